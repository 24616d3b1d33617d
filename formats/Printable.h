#pragma once
// Bytes of a file as a message may show them: text stays, and every byte that is not printable
// text (a control byte, DEL, a byte of broken UTF-8) becomes \xNN, so that a hostile header can
// put no NUL, no line break and no invalid UTF-8 into a message.

#include <cstdio>
#include <string>
#include <string_view>

namespace orvanel {

inline std::string Printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x06 ? 2
                               : (lead >> 4) == 0x0E ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    bool text = length > 0 && lead >= 0x20 && lead != 0x7F && i + length <= bytes.size();
    for (std::size_t k = 1; text && k < length; ++k)
      text = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    // Overlong forms and UTF-16 surrogates are no text either.
    if (text && length == 2) text = lead >= 0xC2;
    if (text && length == 3) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      text = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0);
    }
    if (text && length == 4) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      text = lead <= 0xF4 && !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
    }
    if (text) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", lead);
    out += escaped;
    ++i;
  }
  return out;
}

}  // namespace orvanel
