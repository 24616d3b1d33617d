#pragma once
// Reader of the plain-text number tables of the Re/Im import. A table is a run of bytes: bytes
// 0..32 (except 26) separate tokens, the byte 26 ends the table like the end of the file, and a
// token longer than 64 bytes is cut, the rest being the next token.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ByteSource.h"

namespace orvanel {

class TableReader {
 public:
  static constexpr std::size_t kMaxTokenBytes = 64;
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  // The byte that ends a line. kDetect looks at the table once, before the first read: a table
  // that holds no carriage return before its end was written on Unix and ends its lines with LF;
  // any other keeps CR, and LF is then a separator like any other.
  enum class LineEnd { kCarriageReturn, kLineFeed, kDetect };

  // A null source reads as an empty table. The source must outlive the reader.
  explicit TableReader(ByteSource* source, LineEnd lineEnd = LineEnd::kCarriageReturn);

  // Skips separators and returns the value of the next token. Returns 0 when only separators
  // remain, and 0 for a token that is not a number (optional sign, digits, optional '.' and
  // digits, optional exponent with at least one digit; '.' whatever the locale). A number
  // beyond the long double range comes back as an infinity.
  long double ReadTableNumber();

  // True when the next unread byte ends a line (CR, or LF in a table with LF line ends) or is a
  // 26, or the table is exhausted.
  bool AtTableLineEnd();
  // True when the next unread byte is a 26 or the table is exhausted.
  bool AtTableEnd();
  // Skips separators, then tells whether the table ends there: no number is left.
  bool OnlySeparatorsRemain();
  // Reads the rest of the table without converting it, counting its tokens.
  void SkipRemainingTokens();

  bool LineFeedEnds() const { return lineEnd_ == kLineFeedByte; }

  // What has been read so far: the tokens, and those that were not numbers (they read as 0),
  // with the first of them as it stands in the table and the offset where it starts.
  std::uint64_t Tokens() const { return tokens_; }
  std::uint64_t NotNumbers() const { return notNumbers_; }
  const std::string& FirstNotNumber() const { return firstNotNumber_; }
  std::uint64_t FirstNotNumberOffset() const { return firstNotNumberOffset_; }
  std::uint64_t LastTokenOffset() const { return lastTokenOffset_; }

  // The line (1-based) that holds the byte at offset, as an editor counts lines: LF, CR and
  // CR LF each end one. Reads the table again up to offset, so it is meant for the rare notes.
  std::uint64_t LineAt(std::uint64_t offset);

 private:
  static constexpr int kEnd = -1;
  static constexpr std::uint8_t kCarriageReturnByte = 13;
  static constexpr std::uint8_t kLineFeedByte = 10;
  int Peek();
  bool Refill();
  void DetectLineEnd();

  ByteSource* source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t nextOffset_ = 0;  // offset in the source of the byte after the buffer
  bool exhausted_ = false;        // no further bytes will be read from the source
  bool ended_ = false;            // the end has been reached: the file's end, a 26 or an error
  std::uint8_t lineEnd_ = kCarriageReturnByte;
  std::uint64_t tokens_ = 0;
  std::uint64_t notNumbers_ = 0;
  std::string firstNotNumber_;
  std::uint64_t firstNotNumberOffset_ = 0;
  std::uint64_t lastTokenOffset_ = 0;
};

}  // namespace orvanel
