#include "formats/tables/TablePair.h"

#include <cstdint>
#include <vector>

#include "formats/ByteSource.h"
#include "formats/tables/MathcadCopies.h"
#include "formats/tables/MathcadFilter.h"
#include "formats/tables/ReImImport.h"
#include "platform/FileNames.h"

namespace orvanel {

Status ReadTablePair(const std::string& pickedName, bool mathcad, LoadedField* out) {
  if (!mathcad) return ReadReImFiles(pickedName, out);
  // The filter runs on the picked name as it stands and on its .im partner; the import then
  // reads the two copies, exactly the bytes the filter has just written.
  const TableNames sources{pickedName, FindTableFile(ReplaceExtension(pickedName, ".im"))};
  std::vector<std::uint8_t> real;
  std::vector<std::uint8_t> imaginary;
  if (Status copied = MathcadFilterPair(sources.real, sources.imaginary, &real, &imaginary);
      !copied)
    return copied;
  MemorySource realCopy(real);
  MemorySource imaginaryCopy(imaginary);
  return ReadReIm(&realCopy, &imaginaryCopy, out,
                  {MathcadOutputName(sources.real), MathcadOutputName(sources.imaginary)});
}

}  // namespace orvanel
