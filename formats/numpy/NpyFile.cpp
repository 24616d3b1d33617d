/*
 * Reads NumPy .npy arrays while reading as few bytes as possible. ReadNpyHeader reads the preamble
 * and passes the dict text to ParseNpyDict, which builds PyValue trees with DictParser.
 * CheckNpyArray turns the header into an NpyLayout (element type, byte order, strides, first
 * offset) once the shape, type and sizes pass 64-bit checks. ReadNpy then reads only the displayed
 * picks, grouping nearby ones into reads at ascending offsets, and decodes them into PickedLines
 * (C order) or a ComplexGrid (Fortran order) before conversion. EncodeNpyHeader writes the
 * matching version 1.0 header.
 */
#include "formats/numpy/NpyFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>

#include "formats/Printable.h"

namespace orvanel {

namespace {

// The magic is checked only when the source yields at least these 6 bytes; a shorter source is
// refused as too short.
constexpr std::array<std::uint8_t, 6> kMagic = {0x93, 'N', 'U', 'M', 'P', 'Y'};
constexpr std::uint64_t kVersion1Preamble = 10;  // magic, version, 2-byte length
constexpr std::uint64_t kVersion2Preamble = 12;  // magic, version, 4-byte length
// Used only by EncodeNpyHeader; ReadNpyHeader accepts any header length.
constexpr std::uint64_t kHeaderAlignment = 64;
// A 2-D array of a plain type needs well under 100 bytes of header; the limit only keeps a
// hostile length from allocating gigabytes.
constexpr std::uint64_t kMaxHeaderBytes = std::uint64_t(1) << 20;
// Deeper nesting than a field list of sub-arrays is no dtype NumPy writes; the limit keeps the
// recursive parser's stack small on hostile input.
constexpr int kMaxNesting = 8;

// Picked samples held as the lines of a C-order array are read, one display row a line; display
// rows that repeat an array row show the line read for the first of them.
class PickedLines final : public PickedSamples {
 public:
  // lineOfRow never decreases, because ReadNpy builds it in display order, so its last entry is
  // the highest line. Example: lineOfRow {0, 1, 1} with 3 cols gives 2 lines of 3 (re, im) pairs,
  // which is 12 doubles. An empty lineOfRow gives no storage.
  PickedLines(std::size_t cols, std::vector<int> lineOfRow)
      : cols_(cols),
        lineOfRow_(std::move(lineOfRow)),
        pairs_(2 * cols * (lineOfRow_.empty() ? 0 : std::size_t(lineOfRow_.back()) + 1)) {}
  // The start of a line's 2 * cols doubles, which the caller fills with one pair per inner pick.
  double* Line(int line) { return pairs_.data() + 2 * cols_ * std::size_t(line); }
  // The second argument is ignored. Display rows that map to the same line share its storage, so a
  // repeated row costs no extra read.
  const double* Row(int y, double*) const override {
    return pairs_.data() + 2 * cols_ * std::size_t(lineOfRow_[std::size_t(y)]);
  }
  // x counts pairs, so sample x starts 2 * x doubles into the row.
  std::complex<double> At(int x, int y) const override {
    const double* pair = Row(y, nullptr) + 2 * std::size_t(x);
    return {pair[0], pair[1]};
  }

 private:
  std::size_t cols_;
  std::vector<int> lineOfRow_;
  std::vector<double> pairs_;
};

// A value of the header's Python literal.
struct PyValue {
  // Only the members that match kind are set. A list also fills items (as a tuple does), because
  // Sequence builds it before Value relabels it.
  enum class Kind { kString, kBool, kInt, kTuple, kList } kind = Kind::kInt;
  std::string text;             // a string's contents; the source text of a list
  bool flag = false;            // a bool
  std::uint64_t number = 0;     // an int
  // Set while the digits keep being consumed, so the whole number is still skipped; ParseNpyDict
  // refuses a shape dimension that carries this flag.
  bool numberTooLarge = false;  // an int past 64 bits
  std::vector<PyValue> items;   // a tuple's items
};

// A recursive-descent parser of the literals NumPy writes into headers.
class DictParser {
 public:
  explicit DictParser(std::string_view text) : text_(text) {}

  // Only the first problem is kept, so an outer caller's generic message cannot replace the inner,
  // more precise one. The message gives the position reached when the fault was found. Returns
  // false so callers can write return Fail(...).
  bool Fail(const std::string& what) {
    if (problem_.empty())
      problem_ = "the header is not a valid dict: " + what + " at byte " + std::to_string(pos_);
    return false;
  }
  const std::string& Problem() const { return problem_; }
  std::size_t Pos() const { return pos_; }

  // Skips only spaces and tabs. The header's final '\n' is removed by ParseNpyDict before parsing,
  // and any other line break is a parse error.
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  bool Take(char c) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool Peek(char c) {
    SkipBlanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  // Accepts either quote character. A backslash makes the next character literal with no escape
  // decoding, so \' stays in the string as ' and \n becomes n. A backslash at the very end leads
  // to "not closed".
  bool String(std::string* out) {
    SkipBlanks();
    if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
      return Fail("expected a quoted string");
    const char quote = text_[pos_++];
    out->clear();
    while (pos_ < text_.size() && text_[pos_] != quote) {
      if (text_[pos_] == '\n') return Fail("a string runs past the end of the line");
      if (text_[pos_] == '\\') {
        if (++pos_ >= text_.size()) break;
      }
      out->push_back(text_[pos_++]);
    }
    if (pos_ >= text_.size()) return Fail("a string is not closed");
    ++pos_;
    return true;
  }

  // Chooses the kind from the first character. Digits go to Integer before True/False are tried,
  // and only a tuple or list goes deeper, so depth counts open brackets.
  bool Value(PyValue* v, int depth) {
    // The top-level value is at depth 0, so brackets may nest 8 deep; the ninth inner value is
    // refused before any recursion.
    if (depth > kMaxNesting) return Fail("the values nest too deeply");
    SkipBlanks();
    if (pos_ >= text_.size()) return Fail("expected a value");
    const char c = text_[pos_];
    if (c == '\'' || c == '"') {
      v->kind = PyValue::Kind::kString;
      return String(&v->text);
    }
    if (c >= '0' && c <= '9') return Integer(v);
    if (Word("True")) {
      v->kind = PyValue::Kind::kBool;
      v->flag = true;
      return true;
    }
    if (Word("False")) {
      v->kind = PyValue::Kind::kBool;
      v->flag = false;
      return true;
    }
    // A parenthesised single value without a comma comes back as that value, not as a tuple.
    if (c == '(') return Sequence(v, ')', depth);
    // For a list the raw source text from '[' through ']' is kept; ParseNpyDict stores it as the
    // descr of a structured array without interpreting the fields.
    if (c == '[') {
      const std::size_t start = pos_;
      if (!Sequence(v, ']', depth)) return false;
      v->kind = PyValue::Kind::kList;
      v->text = std::string(text_.substr(start, pos_ - start));
      return true;
    }
    return Fail("expected a string, a number, True, False, a tuple or a list");
  }

 private:
  // Matches only when the word is not followed by a letter, digit or underscore, so "Truex" is not
  // True and pos_ stays where it was.
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    const std::size_t end = pos_ + word.size();
    if (end < text_.size() &&
        (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_'))
      return false;
    pos_ = end;
    return true;
  }

  // Called only when the current character is a digit, so text_[start] below is always valid. No
  // sign is accepted.
  bool Integer(PyValue* v) {
    v->kind = PyValue::Kind::kInt;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const unsigned digit = unsigned(text_[pos_] - '0');
      // Overflow test for number * 10 + digit. For example, once number is 1844674407370955161, a
      // digit above 5 would go past 2^64 - 1, so the flag is set and number stops changing.
      if (v->number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        v->numberTooLarge = true;
      else
        v->number = v->number * 10 + digit;
      ++pos_;
    }
    // As in Python, "0" is allowed but "007" is refused.
    if (text_[start] == '0' && pos_ - start > 1) return Fail("a number has a leading zero");
    // Refuses text like "3.5", "3L" or "3_000" instead of parsing "3" and failing later on a
    // confusing character.
    if (pos_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[pos_])) ||
                                text_[pos_] == '.' || text_[pos_] == '_'))
      return Fail("a dimension is no whole number");
    return true;
  }

  // A tuple or a list. "(x)" without a comma is x itself, as in Python.
  bool Sequence(PyValue* v, char close, int depth) {
    // Skips the opening bracket, which Value has already matched.
    ++pos_;
    std::vector<PyValue> items;
    bool sawComma = false;
    // Each item must be followed by a comma or by the closer. So "(1, 2,)" and "()" parse, while
    // "(1 2)" fails on the first check after the item.
    while (!Take(close)) {
      if (!items.empty() && !sawComma)
        return Fail("expected ',' or '" + std::string(1, close) + "'");
      PyValue item;
      if (!Value(&item, depth + 1)) return false;
      items.push_back(std::move(item));
      sawComma = Take(',');
      if (!sawComma && !Peek(close)) return Fail("expected ',' or '" + std::string(1, close) + "'");
    }
    // "(5)" becomes the int 5, while "(5,)" and "()" remain tuples. A list is never unwrapped.
    if (close == ')' && items.size() == 1 && !sawComma) {
      *v = std::move(items.front());
      return true;
    }
    v->kind = PyValue::Kind::kTuple;
    v->items = std::move(items);
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string problem_;
};

// Prints a shape as Python does: "(5,)" for one dimension, "(300, 1000)" for two and "()" for
// none.
std::string ShapeText(const std::vector<std::uint64_t>& shape) {
  std::string text = "(";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(shape[i]);
  }
  return text + (shape.size() == 1 ? ",)" : ")");
}

// The shown types under every name NumPy reads in a header: a type code with an optional byte
// order ('<' little, '>' big, '=' and '|' this machine's), as in "<c8", "c8", "|f4", "=F" or "d"
// (leading zeros in the size too, "c008"), or a type name without one ("complex64", "double",
// "csingle"). A single trailing comma, a one-field format string, names the type itself.
bool ShownTypeOf(std::string_view descr, ElementType* type, char* order) {
  // Removes only one trailing comma, so "c8," is read as "c8" and "c8,," is refused.
  if (descr.ends_with(',')) descr.remove_suffix(1);
  struct Name {
    std::string_view name;
    ElementType type;
  };
  static constexpr Name kNames[] = {
      {"float32", ElementType::kF4},       {"single", ElementType::kF4},
      {"float64", ElementType::kF8},       {"double", ElementType::kF8},
      {"float", ElementType::kF8},         {"float_", ElementType::kF8},
      {"complex64", ElementType::kC8},     {"csingle", ElementType::kC8},
      {"singlecomplex", ElementType::kC8}, {"complex128", ElementType::kC16},
      {"cdouble", ElementType::kC16},      {"complex", ElementType::kC16},
      {"complex_", ElementType::kC16},     {"cfloat", ElementType::kC16},
  };
  // Names are matched before any byte-order prefix is removed, so a name with a prefix, such as
  // "<float32", fails below because "loat32" is not all digits.
  for (const Name& n : kNames)
    if (descr == n.name) {
      *type = n.type;
      *order = '=';
      return true;
    }
  *order = '=';
  // With no prefix the order stays '=', which CheckNpyArray never byte-swaps, just as it never
  // swaps '|'.
  if (!descr.empty() && std::strchr("<>=|", descr.front()) != nullptr) {
    *order = descr.front();
    descr.remove_prefix(1);
  }
  if (descr.empty()) return false;
  const char code = descr.front();
  const std::string_view digits = descr.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::uint64_t bytes = 0;
  // Leading zeros add nothing ("c008" gives 8). The cap at 1000 stops a long run of digits from
  // overflowing before the size is compared.
  for (const char c : digits) {
    bytes = bytes * 10 + std::uint64_t(c - '0');
    if (bytes > 1000) return false;
  }
  const bool sized = !digits.empty();
  switch (code) {
    // A bare 'f' is taken as float32 here, while the name "float" above is float64.
    case 'f':
      if (sized && bytes != 4 && bytes != 8) return false;
      *type = !sized || bytes == 4 ? ElementType::kF4 : ElementType::kF8;
      return true;
    case 'c':
      // A bare 'c' has size 0 and is refused; only 8 and 16 are accepted.
      if (bytes != 8 && bytes != 16) return false;
      *type = bytes == 8 ? ElementType::kC8 : ElementType::kC16;
      return true;
    case 'd':
    case 'F':
    case 'D':
      // d, F and D carry their size in the letter, so any digits after them are refused.
      if (sized) return false;
      *type = code == 'd' ? ElementType::kF8 : code == 'F' ? ElementType::kC8 : ElementType::kC16;
      return true;
    default:
      return false;
  }
}

// NumPy's name of a dtype given as a type string like "<i8", or the string itself quoted.
std::string DtypeName(const NpyHeader& header) {
  if (header.structured) return "structured";
  ElementType shown;
  char order;
  if (ShownTypeOf(header.descr, &shown, &order)) return ElementTypeName(shown);
  std::string_view d = header.descr;
  // After the shown types, this strips the byte order and names the type from its kind letter and
  // byte count, NumPy style: "<i8" becomes "int64". Anything that cannot be named comes back as
  // the quoted descr.
  if (!d.empty() && std::strchr("<>|=", d.front()) != nullptr) d.remove_prefix(1);
  const std::string quoted = "'" + Printable(header.descr) + "'";
  if (d.empty()) return quoted;
  const char kind = d.front();
  std::string_view rest = d.substr(1);
  if (kind == 'O' && rest.empty()) return "object";
  // Only the '8' after M or m is checked, so a unit suffix such as "M8[ns]" still gives
  // datetime64.
  if (kind == 'M' && rest.substr(0, 1) == "8") return "datetime64";
  if (kind == 'm' && rest.substr(0, 1) == "8") return "timedelta64";
  // Limiting the count to 9 digits keeps stoul and bytes * 8 inside unsigned long. U, S and V are
  // named without regard to their size.
  if (rest.empty() || rest.size() > 9 ||
      !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return quoted;
  const unsigned long bytes = std::stoul(std::string(rest));
  const std::string bits = std::to_string(bytes * 8);
  switch (kind) {
    case 'b':
      return bytes == 1 ? "bool" : quoted;
    case 'i':
      return "int" + bits;
    case 'u':
      return "uint" + bits;
    case 'f':
      return "float" + bits;
    case 'c':
      return "complex" + bits;
    case 'U':
      return "str";
    case 'S':
      return "bytes";
    case 'V':
      return "void";
    default:
      return quoted;
  }
}

// Decodes the byte order explicitly, so the header length reads the same on any host.
std::uint16_t Little16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Little32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

}  // namespace

Status ParseNpyDict(std::string_view text, NpyHeader* header) {
  // NumPy ends the padded header with '\n'. It is removed here, so inside the dict a line break
  // can only cause a parse error.
  if (text.empty() || text.back() != '\n')
    return Refuse("the header does not end with a line break");
  text.remove_suffix(1);
  DictParser parser(text);
  if (!parser.Take('{')) {
    parser.Fail("expected '{'");
    return Refuse(parser.Problem());
  }
  bool haveDescr = false, haveOrder = false, haveShape = false;
  // Starts true so the first key needs no comma before it. A comma is then required between
  // entries, and one trailing comma before '}' is allowed.
  bool sawComma = true;
  while (!parser.Take('}')) {
    if (!sawComma) {
      parser.Fail("expected ',' or '}'");
      return Refuse(parser.Problem());
    }
    std::string key;
    PyValue value;
    if (!parser.String(&key)) return Refuse(parser.Problem());
    if (!parser.Take(':')) {
      parser.Fail("expected ':' after '" + Printable(key) + "'");
      return Refuse(parser.Problem());
    }
    if (!parser.Value(&value, 0)) return Refuse(parser.Problem());
    sawComma = parser.Take(',');

    // Points at the flag of the key just parsed. The value has already been stored when a repeat
    // is found, but the whole header is refused anyway.
    bool* seen = nullptr;
    if (key == "descr") {
      seen = &haveDescr;
      if (value.kind == PyValue::Kind::kString) {
        header->descr = value.text;
        header->structured = false;
      } else if (value.kind == PyValue::Kind::kList) {
        header->descr = value.text;
        header->structured = true;
      } else {
        return Refuse("the header's descr is neither a type string nor a field list");
      }
    } else if (key == "fortran_order") {
      seen = &haveOrder;
      if (value.kind != PyValue::Kind::kBool)
        return Refuse("the header's fortran_order is not True or False");
      header->fortranOrder = value.flag;
    } else if (key == "shape") {
      seen = &haveShape;
      if (value.kind != PyValue::Kind::kTuple) return Refuse("the header's shape is not a tuple");
      header->shape.clear();
      for (const PyValue& item : value.items) {
        if (item.kind != PyValue::Kind::kInt)
          return Refuse("the header's shape holds something other than numbers");
        if (item.numberTooLarge) return Refuse("the header's shape has a dimension past 64 bits");
        header->shape.push_back(item.number);
      }
    } else {
      return Refuse("the header has an unknown key '" + Printable(key) + "'");
    }
    if (*seen) return Refuse("the header names '" + Printable(key) + "' twice");
    *seen = true;
  }
  // Pos() is just past '}'. Only spaces may follow; a tab here is refused, although SkipBlanks
  // accepts tabs inside the dict.
  for (std::size_t i = parser.Pos(); i < text.size(); ++i)
    if (text[i] != ' ')
      return Refuse("the header has more than padding after its dict, at byte " +
                    std::to_string(i));
  if (!haveDescr) return Refuse("the header lacks 'descr'");
  if (!haveOrder) return Refuse("the header lacks 'fortran_order'");
  if (!haveShape) return Refuse("the header lacks 'shape'");
  return {};
}

Status ReadNpyHeader(ByteSource& source, NpyHeader* header) {
  // Read in two steps at ascending offsets, so that a forward-only stream never goes back.
  std::array<std::uint8_t, kVersion2Preamble> preamble{};
  // Only the 10 bytes every version shares are read first. The 2 extra length bytes of versions
  // 2.0 and 3.0 are read next, at a higher offset, once the version is known.
  std::size_t got = source.ReadAt(0, preamble.data(), kVersion1Preamble);
  if (got >= kMagic.size() && !std::equal(kMagic.begin(), kMagic.end(), preamble.begin()))
    return Refuse("not a .npy file: it does not start with \\x93NUMPY");
  // Captures got by reference, so after the second read it reports the total gathered so far.
  auto tooShort = [&] {
    return Refuse("the file holds " + std::to_string(got) +
                  " bytes, fewer than the preamble of a .npy file");
  };
  if (got < kVersion1Preamble) return tooShort();
  header->majorVersion = preamble[6];
  header->minorVersion = preamble[7];
  std::uint64_t preambleBytes = 0;
  std::uint64_t headerBytes = 0;
  if (header->majorVersion == 1 && header->minorVersion == 0) {
    preambleBytes = kVersion1Preamble;
    headerBytes = Little16(preamble.data() + 8);
  } else if ((header->majorVersion == 2 || header->majorVersion == 3) &&
             header->minorVersion == 0) {
    // Adds to got, so the check below covers both reads together: up to 10 bytes from the first
    // and 2 from this one.
    got += source.ReadAt(kVersion1Preamble, preamble.data() + kVersion1Preamble,
                         kVersion2Preamble - kVersion1Preamble);
    if (got < kVersion2Preamble) return tooShort();
    preambleBytes = kVersion2Preamble;
    headerBytes = Little32(preamble.data() + 8);
  } else {
    return Refuse("the .npy format version " + std::to_string(header->majorVersion) + "." +
                  std::to_string(header->minorVersion) +
                  " is unknown; Orvanel reads 1.0, 2.0 and 3.0");
  }
  const std::uint64_t size = source.Size();
  // Written as a subtraction after checking size >= preambleBytes, so a 4-byte length near 2^32
  // cannot wrap the sum.
  if (size < preambleBytes || headerBytes > size - preambleBytes)
    return Refuse("the header of " + std::to_string(headerBytes) +
                  " bytes runs past the end of the file (" + std::to_string(size) + " bytes)");
  // Both this cap and the size check above run before the string is allocated, so a hostile length
  // never reaches the allocation.
  if (headerBytes > kMaxHeaderBytes)
    return Refuse("the header of " + std::to_string(headerBytes) +
                  " bytes is longer than any array header Orvanel shows");
  std::string text(static_cast<std::size_t>(headerBytes), '\0');
  if (source.ReadAt(preambleBytes, text.data(), text.size()) != text.size())
    return Refuse("reading the header stopped early");
  if (Status parsed = ParseNpyDict(text, header); !parsed) return parsed;
  // The preamble and the header text, padding and '\n' included, make up everything before the
  // first element.
  header->dataOffset = preambleBytes + headerBytes;
  return {};
}

std::string NpyTypeName(const NpyHeader& header) { return DtypeName(header); }

std::string DescribeNpyArray(const NpyHeader& header) {
  return std::to_string(header.shape.size()) + "-D " + DtypeName(header) + " " +
         ShapeText(header.shape);
}

Status CheckNpyArray(const NpyHeader& header, std::uint64_t sourceSize, NpyLayout* layout,
                     std::optional<std::uint64_t> frame) {
  // A frame makes a 3-D array a stack. A frame of 0 with a 2-D array still counts as plain 2-D,
  // which is why ReadNpyFile can always pass a frame.
  const bool stack = frame.has_value() && header.shape.size() == 3;
  if (frame.value_or(0) != 0 && header.shape.size() == 2)
    return Refuse("the array is 2-D " + ShapeText(header.shape) +
                  "; it is one field, not a stack of frames");
  if (header.shape.size() != 2 && !stack)
    return Refuse("the array is " + std::to_string(header.shape.size()) + "-D " +
                  ShapeText(header.shape) + "; Orvanel shows 2-D arrays");

  ElementType type = ElementType::kC8;
  char order = '=';
  if (header.structured || !ShownTypeOf(header.descr, &type, &order))
    return Refuse("the array holds " + DtypeName(header) +
                  " values; Orvanel shows float32, float64, complex64 and "
                  "complex128 arrays");
  const bool littleHere = std::endian::native == std::endian::little;
  layout->type = type;
  // Byte swapping is needed only when the stated order differs from the host's; '=' and '|' never
  // swap.
  layout->byteSwapped = (order == '<' && !littleHere) || (order == '>' && littleHere);
  layout->fortranOrder = header.fortranOrder;
  const std::size_t first = stack ? 1 : 0;
  layout->rows = header.shape[first];
  layout->cols = header.shape[first + 1];
  layout->dataOffset = header.dataOffset;
  layout->frames = stack ? header.shape[0] : 0;
  // In C order the last index runs fastest, in Fortran order the first.
  const std::uint64_t frameStep = header.fortranOrder ? 1 : layout->rows * layout->cols;
  // Strides count elements. For Fortran order with N frames and H rows, a[k, r, c] lies at k + N r
  // + N H c, so rowStride is N and colStride is N H. Example: N 4, H 3 gives rowStride 4 and
  // colStride 12. C order gives cols and 1.
  layout->rowStride = header.fortranOrder ? (stack ? header.shape[0] : 1) : layout->cols;
  layout->colStride = header.fortranOrder ? layout->rowStride * layout->rows : 1;

  const std::string sizeText = std::to_string(layout->rows) + " x " + std::to_string(layout->cols);
  if (layout->rows == 0 || layout->cols == 0)
    return Refuse("the array is " + sizeText + ", which holds no samples");
  const std::uint64_t itemBytes = ElementBytes(layout->type);
  // The number of bytes after the header; it is zero rather than wrapping when the header fills
  // the file.
  const std::uint64_t room =
      sourceSize > header.dataOffset ? sourceSize - header.dataOffset : std::uint64_t(0);
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // The products are checked by division before any multiplication, so rows * cols * itemBytes is
  // computed only when it fits in 64 bits.
  const bool overflows =
      layout->rows > most / layout->cols || layout->rows * layout->cols > most / itemBytes;
  if (overflows || layout->rows * layout->cols * itemBytes > room)
    return Refuse("a " + sizeText + " " + ElementTypeName(layout->type) + " array needs " +
                  (overflows ? std::string("more than 2^64")
                             : std::to_string(layout->rows * layout->cols * itemBytes)) +
                  " bytes after the " + std::to_string(header.dataOffset) +
                  "-byte header, the file holds " + std::to_string(room));
  // The check above covers one frame only. Here the requested frame must exist and all frames must
  // fit: 3 frames of 2 x 2 complex64 need 3 * 32 = 96 bytes.
  if (stack) {
    const std::uint64_t frames = header.shape[0];
    const std::uint64_t frameBytes = layout->rows * layout->cols * itemBytes;
    if (*frame >= frames)
      return Refuse("the stack holds " + std::to_string(frames) + " frames (0.." +
                    (frames == 0 ? std::string("none") : std::to_string(frames - 1)) +
                    "); there is no frame " + std::to_string(*frame));
    if (frames > room / frameBytes)
      return Refuse("a stack of " + std::to_string(frames) + " frames of " + sizeText + " " +
                    ElementTypeName(layout->type) + " needs more than the " + std::to_string(room) +
                    " bytes the file holds after its header");
    // Moves to the frame's first element. In C order the frames follow one another in blocks of
    // rows * cols elements; in Fortran order they interleave one element apart, so with complex64
    // frame 2 starts 16 bytes in.
    layout->dataOffset += *frame * frameStep * itemBytes;
  }
  return {};
}

Status ReadNpy(ByteSource& source, const std::string& sourceName, LoadedField* out,
               const NpyReadTuning& tuning, const Viewport& viewport,
               std::optional<std::uint64_t> frame) {
  NpyHeader header;
  NpyLayout layout;
  if (Status read = ReadNpyHeader(source, &header); !read) return read.About(sourceName);
  if (Status shown = CheckNpyArray(header, source.Size(), &layout, frame); !shown)
    return shown.About(sourceName);

  if (std::string why = CheckViewport(viewport, layout.rows, layout.cols); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(layout.rows, layout.cols, viewport);
  // In C order the field is a sequence of rows, in Fortran order of columns: the outer picks
  // choose lines of the file, the inner picks the samples along each line (one after the other,
  // or a stack's frames apart).
  const bool fortran = layout.colStride > layout.rowStride;
  // Lines are the file's contiguous direction. When the two strides are equal (one row or one
  // column), the C-order path is taken and gives the same offsets.
  const auto& outerPick = fortran ? picking.colIndex : picking.rowIndex;
  const auto& innerPick = fortran ? picking.rowIndex : picking.colIndex;
  const int outerCount = fortran ? picking.ShownCols() : picking.ShownRows();
  const int innerCount = fortran ? picking.ShownRows() : picking.ShownCols();
  const std::uint64_t outerStride = fortran ? layout.colStride : layout.rowStride;
  const std::uint64_t innerStride = fortran ? layout.rowStride : layout.colStride;
  const std::uint64_t itemBytes = ElementBytes(layout.type);
  // The last display index of a resampled axis can repeat the array's last index. A repeated
  // line is not read again; a repeated sample along a line is read with its twin. What is read
  // then lies at ascending offsets.
  std::vector<int> lines;  // the first display index of each line read
  std::vector<int> lineOf(static_cast<std::size_t>(outerCount));  // the line each index shows
  // Only neighbouring equal picks are merged. Example: outer picks {0, 5, 9, 9} give lines {0, 1,
  // 2} and lineOf {0, 1, 2, 2}.
  for (int i = 0; i < outerCount; ++i) {
    if (i == 0 || outerPick[std::size_t(i)] != outerPick[std::size_t(i - 1)]) lines.push_back(i);
    lineOf[std::size_t(i)] = int(lines.size()) - 1;
  }
  // The samples as (re, im) pairs, line after line as they are read: in C order the lines are
  // the display's rows, which the conversion takes as they lie; in Fortran order its columns,
  // which are the columns of the display grid.
  const std::size_t lineLength = 2 * std::size_t(innerCount);
  // Exactly one of the two stores exists. In C order each line is a display row in PickedLines; in
  // Fortran order each line is written straight into a grid column.
  auto lineStore = fortran ? nullptr : std::make_unique<PickedLines>(lineLength / 2, lineOf);
  auto grid =
      fortran ? std::make_unique<ComplexGrid>(picking.ShownCols(), picking.ShownRows()) : nullptr;
  // A Fortran line goes to the grid column of the first display index that shows it; later repeats
  // are copied after reading.
  auto lineData = [&](int line) {
    return fortran ? reinterpret_cast<double*>((*grid)[std::size_t(lines[std::size_t(line)])])
                   : lineStore->Line(line);
  };
  const std::uint64_t lineCount = lines.size();
  const std::uint64_t picks = lineCount * std::uint64_t(innerCount);
  // Picks are numbered line by line, so pick p is line p / innerCount, inner pick p % innerCount.
  // The offset is in bytes from the start of the source.
  auto offsetOf = [&](std::uint64_t line, std::uint64_t inner) {
    return layout.dataOffset + (outerPick[std::size_t(lines[std::size_t(line)])] * outerStride +
                                innerPick[std::size_t(inner)] * innerStride) *
                                   itemBytes;
  };

  // At least one element per read, so every run holds at least one pick even if maxRead is tiny.
  const std::size_t maxRead = std::max<std::size_t>(tuning.maxRead, itemBytes);
  std::vector<std::uint8_t> buffer;
  // Each read takes a run of picks whose gaps are small.
  for (std::uint64_t first = 0; first < picks;) {
    // Grows the run while the next pick starts no more than mergeGap bytes past the run's end and
    // the span stays within maxRead. Example: float32 picks at bytes 0, 16 and 32 form one 36-byte
    // read.
    const std::uint64_t start = offsetOf(first / innerCount, first % innerCount);
    std::uint64_t end = start + itemBytes;
    std::uint64_t last = first + 1;
    for (std::uint64_t line = last / innerCount, inner = last % innerCount; last < picks; ++last) {
      const std::uint64_t next = offsetOf(line, inner);
      if (++inner == std::uint64_t(innerCount)) inner = 0, ++line;
      // Offsets increase with pick number, so an offset below end belongs to a repeated sample. It
      // joins the run without lengthening it.
      if (next < end) continue;
      // On a break, last remains the first pick not taken, and the next run starts there.
      if (next - end > tuning.mergeGap || next + itemBytes - start > maxRead) break;
      end = next + itemBytes;
    }
    const std::size_t want = static_cast<std::size_t>(end - start);
    // The buffer only grows and is reused across runs.
    if (buffer.size() < want) buffer.resize(want);
    const std::size_t got = source.ReadAt(start, buffer.data(), want);
    if (got != want)
      return Refuse(sourceName, "reading " + std::to_string(want) + " bytes at offset " +
                                    std::to_string(start) + " stopped after " +
                                    std::to_string(got));
    // The run's samples into their lines, line by line.
    for (std::uint64_t k = first; k < last;) {
      // A run can span lines, so its picks are written one line's share at a time, each into that
      // line's storage.
      const std::uint64_t line = k / innerCount;
      // Stops at the end of the run or at the end of the current line, whichever comes first.
      const std::uint64_t until = std::min(last, (line + 1) * std::uint64_t(innerCount));
      double* pairs = lineData(int(line));
      for (std::uint64_t inner = k % innerCount; k < until; ++k, ++inner) {
        const std::complex<double> value = DecodeElement(
            buffer.data() + (offsetOf(line, inner) - start), layout.type, layout.byteSwapped);
        pairs[2 * inner] = value.real();
        pairs[2 * inner + 1] = value.imag();
      }
    }
    first = last;
  }
  // Only the first display column of each repeated line was written, so later repeats copy the
  // column before it, which has already been filled.
  if (fortran) {
    // A repeated column is a copy of the one read.
    for (int i = 1; i < outerCount; ++i)
      if (outerPick[std::size_t(i)] == outerPick[std::size_t(i - 1)])
        std::copy_n((*grid)[std::size_t(i - 1)], innerCount, (*grid)[std::size_t(i)]);
    // The C-order store needs no copying because PickedLines::Row already maps repeated rows to
    // one line.
    if (Status filled = FillFromComplex(*grid, picking, sourceName, out); !filled) return filled;
  } else if (Status filled = ConvertPicked(*lineStore, picking, sourceName, out); !filled) {
    return filled;
  }
  // This is 0 for a 2-D array, so callers can tell a stack from a single field.
  out->stackFrames = layout.frames;
  return {};
}

Status ReadNpyFile(const std::string& path, LoadedField* out, const Viewport& viewport,
                   std::uint64_t frame) {
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  // Uses the default tuning; a 3-D file with the default frame 0 is read as the first frame of a
  // stack.
  return ReadNpy(**file, path, out, {}, viewport, frame);
}

std::vector<std::uint8_t> EncodeNpyHeader(std::uint64_t rows, std::uint64_t cols,
                                          const std::string& descr, bool fortranOrder) {
  // Both EncodeNpyHeader overloads produce the same header; this one builds the shape {rows, cols}
  // and passes it on.
  return EncodeNpyHeader(std::vector<std::uint64_t>{rows, cols}, descr, fortranOrder);
}

std::vector<std::uint8_t> EncodeNpyHeader(const std::vector<std::uint64_t>& shape,
                                          const std::string& descr, bool fortranOrder) {
  // The dimensions are joined with ", ", with no trailing comma.
  std::string sides;
  for (const std::uint64_t side : shape)
    sides += (sides.empty() ? "" : ", ") + std::to_string(side);
  std::string dict = "{'descr': '" + descr +
                     "', 'fortran_order': " + (fortranOrder ? "True" : "False") + ", 'shape': (" +
                     sides + "), }";
  // Padded with spaces and ended by '\n' so that the elements start aligned, as NumPy does.
  const std::uint64_t unpadded = kVersion1Preamble + dict.size() + 1;
  // Rounds the preamble, dict and '\n' up to a multiple of 64. Example: shape {2, 3}, "<c8", C
  // order gives a 59-byte dict, 70 bytes unpadded, 128 in total, so 58 spaces are added.
  const std::uint64_t total =
      (unpadded + kHeaderAlignment - 1) / kHeaderAlignment * kHeaderAlignment;
  dict.append(static_cast<std::size_t>(total - unpadded), ' ');
  dict.push_back('\n');
  std::vector<std::uint8_t> bytes(kMagic.begin(), kMagic.end());
  bytes.push_back(1);
  bytes.push_back(0);
  // The version 1.0 length field is 2 bytes, little-endian, low byte first, and counts the dict,
  // padding and '\n'.
  bytes.push_back(static_cast<std::uint8_t>(dict.size() & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(dict.size() >> 8));
  bytes.insert(bytes.end(), dict.begin(), dict.end());
  return bytes;
}

}  // namespace orvanel
