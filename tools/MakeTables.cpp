// Writes the source of the tables declared in render/BuiltTables.h, computed by the functions
// that a start would run. Usage: orvanel-make-tables OUTPUT.cpp

#include <cstdio>
#include <memory>
#include <string>

#include "model/Legend.h"
#include "render/BuiltTables.h"

namespace {

// Prints the bytes of a table as a braced list of rows.
template <std::size_t Rows, std::size_t Cols, typename Cell, typename Print>
void PrintRows(std::FILE* out, const std::array<std::array<Cell, Cols>, Rows>& table, Print print) {
  std::fputs("{{\n", out);
  for (const auto& row : table) {
    std::fputs("  {{", out);
    for (std::size_t i = 0; i < Cols; ++i) {
      if (i > 0) std::fputs(",", out);
      print(out, row[i]);
    }
    std::fputs("}},\n", out);
  }
  std::fputs("}}", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvanel-make-tables OUTPUT.cpp\n");
    return 2;
  }
  using namespace orvanel;
  auto legend = std::make_unique<LegendGrid>();
  BuildLegend(*legend);
  const auto levels = std::make_unique<IntensityLevels>(BuildIntensityLevels(true, true));

  // Written beside the output and renamed over it, so that a failed run leaves no half file for
  // the build to take.
  const std::string output = argv[1];
  const std::string partial = output + ".partial";
  std::FILE* out = std::fopen(partial.c_str(), "w");
  if (out == nullptr) {
    std::perror(partial.c_str());
    return 1;
  }
  std::fputs(
      "// Made by orvanel-make-tables while the program was built; not to be edited.\n"
      "#include \"render/BuiltTables.h\"\n\nnamespace orvanel {\n\n"
      "const LegendGrid kBuiltLegend = ",
      out);
  PrintRows(out, *legend, [](std::FILE* f, ApSample s) {
    std::fprintf(f, "{%u,%u}", unsigned(s.amplitude), unsigned(s.phase));
  });
  std::fputs(";\n\nconst IntensityLevels kBuiltIntensityLevels = ", out);
  PrintRows(out, *levels, [](std::FILE* f, std::uint8_t v) { std::fprintf(f, "%u", unsigned(v)); });
  std::fputs(";\n\n}  // namespace orvanel\n", out);
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written || std::rename(partial.c_str(), output.c_str()) != 0) {
    std::perror(output.c_str());
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
