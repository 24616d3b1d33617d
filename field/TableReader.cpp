#include "field/TableReader.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>

namespace orvanel {

namespace {

constexpr std::uint8_t kEndOfFileByte = 26;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLastSeparator = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The tables always use '.', so numbers are converted in the "C" locale whatever the user's
// locale says; strtold_l rounds correctly to the 64-bit mantissa of long double.
locale_t NumericCLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Value of a token, 0 when it is not a number of the table syntax. token is NUL-terminated.
long double TokenValue(const char* token, std::size_t length) {
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    if (++i == length) return 0.0L;
  }
  std::size_t mantissaDigits = 0;
  for (; i < length && IsDigit(token[i]); ++i) ++mantissaDigits;
  if (i < length && token[i] == '.') {
    for (++i; i < length && IsDigit(token[i]); ++i) ++mantissaDigits;
  }
  if (i < length && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < length && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    for (; i < length && IsDigit(token[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return 0.0L;
  }
  if (i != length) return 0.0L;
  // "." or "e5": a number without digits is a zero.
  if (mantissaDigits == 0) return negative ? -0.0L : 0.0L;
  const locale_t c = NumericCLocale();
  if (c == static_cast<locale_t>(nullptr)) return std::strtold(token, nullptr);
  return strtold_l(token, nullptr, c);
}

}  // namespace

TableReader::TableReader(ByteSource* source) : source_(source) {
  if (source_ == nullptr) {
    exhausted_ = true;
    ended_ = true;
  } else {
    buffer_.resize(kChunkBytes);
  }
}

bool TableReader::Refill() {
  if (exhausted_) return false;
  const std::uint64_t size = source_->Size();
  if (nextOffset_ >= size) {
    exhausted_ = true;
    return false;
  }
  const std::uint64_t remaining = size - nextOffset_;
  const std::size_t wanted = remaining < kChunkBytes ? std::size_t(remaining) : kChunkBytes;
  const std::size_t got = source_->ReadAt(nextOffset_, buffer_.data(), wanted);
  // A short read is a read error: what arrived is used, and the table ends after it.
  if (got < wanted) exhausted_ = true;
  pos_ = 0;
  len_ = got;
  nextOffset_ += got;
  return got > 0;
}

int TableReader::Peek() {
  if (ended_) return kEnd;
  if (pos_ == len_ && !Refill()) {
    ended_ = true;
    return kEnd;
  }
  const std::uint8_t b = buffer_[pos_];
  if (b == kEndOfFileByte) {
    ended_ = true;
    return kEnd;
  }
  return b;
}

long double TableReader::ReadTableNumber() {
  int b = Peek();
  while (b != kEnd && b <= kLastSeparator) {
    ++pos_;
    b = Peek();
  }
  if (b == kEnd) return 0.0L;
  char token[kMaxTokenBytes + 1];
  std::size_t length = 0;
  while (b != kEnd && b > kLastSeparator && length < kMaxTokenBytes) {
    token[length++] = static_cast<char>(b);
    ++pos_;
    b = Peek();
  }
  token[length] = '\0';
  return TokenValue(token, length);
}

bool TableReader::AtTableLineEnd() {
  const int b = Peek();
  return b == kEnd || b == kCarriageReturn;
}

bool TableReader::AtTableEnd() { return Peek() == kEnd; }

}  // namespace orvanel
