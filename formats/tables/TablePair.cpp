#include "formats/tables/TablePair.h"

#include <cstdint>
#include <vector>

#include "formats/ByteSource.h"
#include "formats/tables/MathcadCopies.h"
#include "formats/tables/MathcadFilter.h"
#include "formats/tables/ReImImport.h"
#include "platform/FileNames.h"

namespace orvanel {

bool ReadTablePair(const std::string& pickedName, bool mathcad, LoadedField* out,
                   std::string* error) {
  if (!mathcad) return ReadReImFiles(pickedName, out, error);
  // The filter runs on the picked name as it stands and on its .im partner; the import then
  // reads the two copies, exactly the bytes the filter has just written.
  const TableNames sources{pickedName, FindTableFile(ReplaceExtension(pickedName, ".im"))};
  std::vector<std::uint8_t> real;
  std::vector<std::uint8_t> imaginary;
  if (!MathcadFilterPair(sources.real, sources.imaginary, &real, &imaginary, error)) return false;
  MemorySource realCopy(real);
  MemorySource imaginaryCopy(imaginary);
  return ReadReIm(&realCopy, &imaginaryCopy, out, error,
                  {MathcadOutputName(sources.real), MathcadOutputName(sources.imaginary)});
}

}  // namespace orvanel
