#include "field/TableReader.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>

namespace orvanel {

namespace {

constexpr std::uint8_t kEndOfFileByte = 26;
constexpr std::uint8_t kLastSeparator = 32;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The tables always use '.', so numbers are converted in the "C" locale whatever the user's
// locale says; strtold_l rounds correctly to the 64-bit mantissa of long double.
locale_t NumericCLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Value of a token into *value, 0 when it is not a number of the table syntax; false for such a
// token and for one without digits ("." or "e5"), which reads as a zero. token is NUL-terminated.
bool TokenValue(const char* token, std::size_t length, long double* value) {
  *value = 0.0L;
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    if (++i == length) return false;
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
    if (exponentDigits == 0) return false;
  }
  if (i != length) return false;
  if (mantissaDigits == 0) {
    if (negative) *value = -0.0L;
    return false;
  }
  const locale_t c = NumericCLocale();
  *value = c == static_cast<locale_t>(nullptr) ? std::strtold(token, nullptr)
                                               : strtold_l(token, nullptr, c);
  return true;
}

}  // namespace

TableReader::TableReader(ByteSource* source, LineEnd lineEnd) : source_(source) {
  if (lineEnd == LineEnd::kLineFeed) lineEnd_ = kLineFeedByte;
  if (source_ == nullptr) {
    exhausted_ = true;
    ended_ = true;
    return;
  }
  buffer_.resize(kChunkBytes);
  if (lineEnd == LineEnd::kDetect) DetectLineEnd();
}

void TableReader::DetectLineEnd() {
  lineEnd_ = kLineFeedByte;
  while (Refill()) {
    const std::uint8_t* chunk = buffer_.data();
    const auto* cr =
        static_cast<const std::uint8_t*>(std::memchr(chunk, kCarriageReturnByte, len_));
    const std::size_t beforeCr = cr ? std::size_t(cr - chunk) : len_;
    if (std::memchr(chunk, kEndOfFileByte, beforeCr) != nullptr) break;
    if (cr) {
      lineEnd_ = kCarriageReturnByte;
      break;
    }
  }
  // A scan that ended in the first chunk leaves it in the buffer, ready to be read; a longer one
  // starts the reading over.
  if (nextOffset_ > len_) {
    nextOffset_ = 0;
    pos_ = 0;
    len_ = 0;
    exhausted_ = false;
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

// Both loops run over the buffer directly and go through Peek only at its end, where it refills
// or the table ends. A 26 is below 33, so it stops them like a separator and Peek then sees it.
bool TableReader::OnlySeparatorsRemain() {
  for (;;) {
    while (pos_ < len_ && buffer_[pos_] <= kLastSeparator && buffer_[pos_] != kEndOfFileByte)
      ++pos_;
    const int b = Peek();
    if (b == kEnd) return true;
    if (b > kLastSeparator) return false;
  }
}

long double TableReader::ReadTableNumber() {
  if (OnlySeparatorsRemain()) return 0.0L;
  const std::uint64_t start = nextOffset_ - len_ + pos_;
  char token[kMaxTokenBytes + 1];
  std::size_t length = 0;
  for (;;) {
    while (pos_ < len_ && length < kMaxTokenBytes && buffer_[pos_] > kLastSeparator)
      token[length++] = static_cast<char>(buffer_[pos_++]);
    if (pos_ < len_ || length == kMaxTokenBytes) break;
    const int b = Peek();
    if (b == kEnd || b <= kLastSeparator) break;
  }
  token[length] = '\0';
  ++tokens_;
  lastTokenOffset_ = start;
  long double value;
  if (!TokenValue(token, length, &value) && notNumbers_++ == 0) {
    firstNotNumber_.assign(token, length);
    firstNotNumberOffset_ = start;
  }
  return value;
}

void TableReader::SkipRemainingTokens() {
  while (!OnlySeparatorsRemain()) {
    std::size_t length = 0;
    for (int b = Peek(); b != kEnd && b > kLastSeparator && length < kMaxTokenBytes; b = Peek()) {
      ++length;
      ++pos_;
    }
    ++tokens_;
  }
}

bool TableReader::AtTableLineEnd() {
  const int b = Peek();
  return b == kEnd || b == lineEnd_;
}

bool TableReader::AtTableEnd() { return Peek() == kEnd; }

std::uint64_t TableReader::LineAt(std::uint64_t offset) {
  std::uint64_t line = 1;
  if (source_ == nullptr) return line;
  std::vector<std::uint8_t> chunk(kChunkBytes);
  bool afterCarriageReturn = false;
  for (std::uint64_t at = 0; at < offset;) {
    const std::uint64_t left = offset - at;
    const std::size_t wanted = left < kChunkBytes ? std::size_t(left) : kChunkBytes;
    const std::size_t got = source_->ReadAt(at, chunk.data(), wanted);
    for (std::size_t i = 0; i < got; ++i) {
      const std::uint8_t b = chunk[i];
      if (b == kCarriageReturnByte || (b == kLineFeedByte && !afterCarriageReturn)) ++line;
      afterCarriageReturn = b == kCarriageReturnByte;
    }
    if (got < wanted) break;
    at += got;
  }
  return line;
}

}  // namespace orvanel
