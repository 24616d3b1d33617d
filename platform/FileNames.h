#pragma once
// File names as the program reads them: the extension is the part from the last '.' after the
// last '/', the point included ("" when there is none).

#include <cctype>
#include <string>

namespace orvanel {

inline std::size_t ExtensionStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
  return dot;
}

// The extension in lower case: ".re" for "a.Re".
inline std::string LowerExtension(const std::string& path) {
  std::string ext = path.substr(ExtensionStart(path));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Replaces the extension by ext, or appends ext to a name without one.
inline std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  return path.substr(0, ExtensionStart(path)) + ext;
}

}  // namespace orvanel
