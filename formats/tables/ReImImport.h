#pragma once
// Import of a complex field from two text tables, the real part and the imaginary part, one
// number per sample. Position c of line r of the real-part table becomes column c, row r.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ByteSource.h"
#include "model/FieldStore.h"
#include "model/LoadedField.h"
#include "platform/FileNames.h"

namespace orvanel {

// The two tables read for a picked real-part name: .re/.im, or .re1/.im1 in Mathcad mode.
struct TableNames {
  std::string real;
  std::string imaginary;
};
TableNames TableNamesFor(const std::string& pickedName, bool mathcad);

// How the notes of an import name tables read from sources without a file name.
inline const TableNames kUnnamedTables{"the real-part table", "the imaginary-part table"};

// Tokens of one table that are not numbers (each reads as 0): how many, the first as it stands
// in the table, and its line (1-based; LF, CR and CR LF each end a line, as in an editor).
struct NotNumbers {
  std::uint64_t count = 0;
  std::string first;
  std::uint64_t firstLine = 0;
};

// What the reading loop counted: the longest line and the number of lines (both 8-bit, as the
// loop counts them), the largest column and row at which a sample was stored, and what the
// notes of an import are made from.
struct ReImCounts {
  std::uint8_t longestLine = 0;
  std::uint8_t lineCount = 0;
  std::uint8_t lastStoredCol = 0;
  std::uint8_t lastStoredRow = 0;
  std::uint64_t realTokens = 0;
  std::uint64_t imaginaryTokens = 0;  // to the end of the table, also those left unread
  NotNumbers realNotNumbers;
  NotNumbers imaginaryNotNumbers;
  // The line of the real-part table where the first row of more than 256 numbers starts (its
  // numbers after the 256th wrap round onto the start of the row); 0 when none does.
  std::uint64_t firstWrappedLine = 0;
  // The real-part table holds no CR, and a line feed ended a row before its last number.
  bool lineFeedRows = false;
};

// The phase in steps of a quotient q = im / re: Round(atan(q) * 120 * (1 / pi)) in extended
// precision, -60..60, found among the quotients where the rounding changes.
long long QuotientSteps(long double q);

// The reading loop alone, writing straight into grid. Each line of the real-part table is a
// row: lines end with CR, or with LF in a table that holds no CR before its end; a line break
// that follows blanks after a number ends no line. The loop ends after the last number of the
// real-part table (one pass for a table without numbers). An overflow refuses the tables; the
// samples before the failing one are then already written.
// With magnitudes, each sample's |z| in single precision goes there too ([x * 256 + y]).
Status ReadReImSamples(FieldGrid& grid, ByteSource* real, ByteSource* imaginary, ReImCounts* counts,
                       std::vector<float>* magnitudes = nullptr);

// The reading loop and the extent: fills *out with the samples (those that no table reaches
// have amplitude 0 and phase 0) and lastCol, lastRow as the largest stored column and row. A
// null source reads as an empty table. out->note gets a line for each finding that makes the
// field likely not what was meant (a missing table, unequal tables, tokens that are not
// numbers, a line of more than 256 numbers, LF line ends), naming the tables as names gives
// them; it is empty for a clean pair. A value that overflows refuses the tables, naming no file:
// "Invalid floating point operation" or "Floating point overflow".
Status ReadReIm(ByteSource* real, ByteSource* imaginary, LoadedField* out,
                const TableNames& names = kUnnamedTables);

// The same from a picked real-part file name: the tables named .re and .im, named by their
// paths in the note. A table that is missing or cannot be opened reads as empty. (The Mathcad
// mode reads the converted copies that formats/tables/MathcadCopies.h writes, from the bytes it
// wrote.)
Status ReadReImFiles(const std::string& pickedName, LoadedField* out);

// Table names are made by swapping extensions, which may not match the letter case of the
// files on a case-sensitive file system: a name that does not exist is then looked up in its
// folder without regard to case (the first match in name order wins).
std::string FindTableFile(const std::string& name);

// A note that tells only what is normal for the input: a table with LF line ends, as NumPy and
// the editors of Linux and macOS write them. It deserves a quiet line, not a warning.
bool IsRoutineNote(const std::string& note);

}  // namespace orvanel
