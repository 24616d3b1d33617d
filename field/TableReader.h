#pragma once
// Reader of the plain-text number tables of the Re/Im import. A table is a run of bytes: bytes
// 0..32 (except 26) separate tokens, the byte 26 ends the table like the end of the file, and a
// token longer than 64 bytes is cut, the rest being the next token.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/ByteSource.h"

namespace orvanel {

class TableReader {
 public:
  static constexpr std::size_t kMaxTokenBytes = 64;
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  // A null source reads as an empty table. The source must outlive the reader.
  explicit TableReader(ByteSource* source);

  // Skips separators and returns the value of the next token. Returns 0 when only separators
  // remain, and 0 for a token that is not a number (optional sign, digits, optional '.' and
  // digits, optional exponent with at least one digit; '.' whatever the locale). A number
  // beyond the long double range comes back as an infinity.
  long double ReadTableNumber();

  // True when the next unread byte is a carriage return or a 26, or the table is exhausted.
  bool AtTableLineEnd();
  // True when the next unread byte is a 26 or the table is exhausted.
  bool AtTableEnd();

 private:
  static constexpr int kEnd = -1;
  int Peek();
  bool Refill();

  ByteSource* source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t nextOffset_ = 0;  // offset in the source of the byte after the buffer
  bool exhausted_ = false;        // no further bytes will be read from the source
  bool ended_ = false;            // the end has been reached: the file's end, a 26 or an error
};

}  // namespace orvanel
