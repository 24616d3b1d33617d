#include "formats/tables/TableReader.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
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

// Exact powers of ten in long double: 10^27 = 2^27 * 5^27 and 5^27 < 2^64, so each is held
// without rounding by the 64-bit mantissa.
constexpr int kMaxExactPowerOfTen = 27;
constexpr int kMaxExactDigits = 19;  // 10^19 - 1 < 2^64: any 19-digit mantissa is an exact integer

const long double* ExactPowersOfTen() {
  static const auto powers = [] {
    std::array<long double, kMaxExactPowerOfTen + 1> p{};
    p[0] = 1.0L;
    for (int k = 1; k <= kMaxExactPowerOfTen; ++k)
      p[std::size_t(k)] = p[std::size_t(k) - 1] * 10.0L;
    return p;
  }();
  return powers.data();
}

// True when one of the 8 bytes of v may be a separator (0..32): exact for the first such byte,
// which is all that the scan that follows needs.
bool MaySeparate(std::uint64_t v) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  return ((v - kOnes * (kLastSeparator + 1)) & ~v & (kOnes * 0x80)) != 0;
}

// True when the 8 bytes of v are all decimal digits.
bool EightDigits(std::uint64_t v) {
  return (((v & 0xF0F0F0F0F0F0F0F0ull) |
           (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) == 0x3333333333333333ull);
}

// The value of 8 decimal digits, the first in the lowest byte (as they lie in memory).
std::uint64_t EightDigitsValue(std::uint64_t v) {
  v -= 0x3030303030303030ull;
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  return v;
}

// Appends the digits [p, end) to the mantissa, 8 at a time while 8 are left.
std::uint64_t AppendDigits(std::uint64_t mantissa, const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    mantissa = mantissa * 100000000ull + EightDigitsValue(chunk);
    p += 8;
  }
  for (; p < end; ++p) mantissa = mantissa * 10 + std::uint64_t(*p - '0');
  return mantissa;
}

const char* SkipDigits(const char* p, const char* end) {
  while (end - p >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, sizeof chunk);
    if (!EightDigits(chunk)) break;
    p += 8;
  }
  while (p < end && IsDigit(*p)) ++p;
  return p;
}

// The common token, [sign] digits [. digits] with at most 19 digits in all and a separator
// right after it, read in one pass: the value is that of TokenValue below (the mantissa is
// exact, and one division by an exact power of ten rounds once). p has at least
// kFastTokenRoom bytes to read. False, having read nothing, for anything else.
constexpr std::size_t kFastTokenRoom = 40;
bool FastDecimal(const char* p, std::size_t* length, long double* value) {
  const char* const begin = p;
  const bool negative = *p == '-';
  p += (*p == '-') | (*p == '+');
  std::uint64_t mantissa = 0;
  int digits = 0;
  int fractionDigits = 0;
  const auto take = [&](int* count) {
    for (;;) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      if (!EightDigits(word) || digits + 8 > kMaxExactDigits) break;
      mantissa = mantissa * 100000000ull + EightDigitsValue(word);
      p += 8;
      digits += 8;
      *count += 8;
    }
    while (IsDigit(*p) && digits < kMaxExactDigits) {
      mantissa = mantissa * 10 + std::uint64_t(*p - '0');
      ++p;
      ++digits;
      ++*count;
    }
  };
  int integerDigits = 0;
  take(&integerDigits);
  if (*p == '.') {
    ++p;
    take(&fractionDigits);
  }
  // A digit left over (more than 19), an exponent or any other byte: the general way.
  if (digits == 0 || static_cast<std::uint8_t>(*p) > kLastSeparator) return false;
  const long double m = static_cast<long double>(mantissa);
  const long double v = fractionDigits > 0 ? m / ExactPowersOfTen()[fractionDigits] : m;
  *value = negative ? -v : v;
  *length = static_cast<std::size_t>(p - begin);
  return true;
}

// Value of the token [token, token + length) into *value, 0 when it is not a number of the table
// syntax; false for such a token and for one without digits ("." or "e5"), which reads as a zero.
//
// A mantissa of at most 19 significant digits with a decimal exponent of at most 27 either way
// is converted with one multiplication or division of two exact long doubles, which rounds once,
// correctly, as strtold_l does; every other number goes to strtold_l.
bool TokenValue(const char* token, std::size_t length, long double* value) {
  *value = 0.0L;
  const char* p = token;
  const char* const end = token + length;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    if (++p == end) return false;
  }
  const char* const integer = p;
  p = SkipDigits(p, end);
  const char* const integerEnd = p;
  const char* fraction = p;
  const char* fractionEnd = p;
  if (p < end && *p == '.') {
    fraction = p + 1;
    p = fractionEnd = SkipDigits(fraction, end);
  }
  int exponent = 0;
  bool exponentInRange = true;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponentNegative = false;
    if (p < end && (*p == '+' || *p == '-')) exponentNegative = *p++ == '-';
    const char* const digits = p;
    for (; p < end && IsDigit(*p); ++p) {
      if (exponent < 100000)
        exponent = exponent * 10 + (*p - '0');
      else
        exponentInRange = false;
    }
    if (p == digits) return false;
    if (exponentNegative) exponent = -exponent;
  }
  if (p != end) return false;
  if (integerEnd == integer && fractionEnd == fraction) {
    if (negative) *value = -0.0L;
    return false;
  }

  // Leading zeros carry no digit of the mantissa; those after the point only shift the scale.
  const char* first = integer;
  while (first < integerEnd && *first == '0') ++first;
  const char* firstFraction = fraction;
  if (first == integerEnd)
    while (firstFraction < fractionEnd && *firstFraction == '0') ++firstFraction;
  const long significant = (integerEnd - first) + (fractionEnd - firstFraction);
  const long scale = long(exponent) - (fractionEnd - fraction);
  if (significant <= kMaxExactDigits && exponentInRange && scale >= -kMaxExactPowerOfTen &&
      scale <= kMaxExactPowerOfTen) {
    const std::uint64_t mantissa =
        AppendDigits(AppendDigits(0, first, integerEnd), firstFraction, fractionEnd);
    const long double m = static_cast<long double>(mantissa);
    const long double v =
        scale >= 0 ? m * ExactPowersOfTen()[scale] : m / ExactPowersOfTen()[-scale];
    *value = negative ? -v : v;
    return true;
  }
  char text[TableReader::kMaxTokenBytes + 1];
  std::memcpy(text, token, length);
  text[length] = '\0';
  const locale_t c = NumericCLocale();
  *value = c == static_cast<locale_t>(nullptr) ? std::strtold(text, nullptr)
                                               : strtold_l(text, nullptr, c);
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
  const char* const chunk = reinterpret_cast<const char*>(buffer_.data());
  if (len_ - pos_ >= kFastTokenRoom) {
    long double value;
    std::size_t length;
    if (FastDecimal(chunk + pos_, &length, &value)) {
      pos_ += length;
      ++tokens_;
      lastTokenOffset_ = start;
      return value;
    }
  }
  // Most tokens lie wholly in the buffer and are read where they are; one that runs on past its
  // end is gathered first.
  const std::size_t limit = std::min(len_, pos_ + kMaxTokenBytes);
  std::size_t end = pos_;
  while (end + 8 <= limit) {
    std::uint64_t word;
    std::memcpy(&word, chunk + end, sizeof word);
    if (MaySeparate(word)) break;
    end += 8;
  }
  while (end < limit && buffer_[end] > kLastSeparator) ++end;
  const char* token = chunk + pos_;
  std::size_t length = end - pos_;
  char gathered[kMaxTokenBytes];
  if (end == len_ && length < kMaxTokenBytes && !exhausted_) {
    length = 0;
    for (;;) {
      while (pos_ < len_ && length < kMaxTokenBytes && buffer_[pos_] > kLastSeparator)
        gathered[length++] = static_cast<char>(buffer_[pos_++]);
      if (pos_ < len_ || length == kMaxTokenBytes) break;
      const int b = Peek();
      if (b == kEnd || b <= kLastSeparator) break;
    }
    token = gathered;
  } else {
    pos_ = end;
  }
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
