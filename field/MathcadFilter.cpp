#include "field/MathcadFilter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "field/ByteSource.h"

namespace orvanel {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::uint8_t kMinus = '-';
constexpr std::uint8_t kBlank = ' ';

// Writes what it can; a failed write is passed over so that the copy goes on.
void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void MathcadConvertPiece(const std::uint8_t* data, std::size_t size, bool& afterDigit,
                         std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    // Mathcad writes "1.5-2.5" for two numbers; a blank makes the minus start the second one.
    if (b == kMinus && afterDigit) out.push_back(kBlank);
    afterDigit = b >= '0' && b <= '9';
    out.push_back(b);
  }
}

std::vector<std::uint8_t> MathcadConvert(const std::vector<std::uint8_t>& source) {
  std::vector<std::uint8_t> out;
  out.reserve(source.size());
  bool afterDigit = false;
  MathcadConvertPiece(source.data(), source.size(), afterDigit, out);
  return out;
}

std::string MathcadOutputName(const std::string& fileName) {
  // The extension runs to the end of the name, so "1" after the extension, or after a name
  // without one, is "1" after the whole name.
  return fileName + "1";
}

void MathcadFilter(const std::string& fileName) {
  std::string ignored;  // the filter reports nothing: a missing source gives an empty output
  const std::unique_ptr<FileSource> source = FileSource::Open(fileName, &ignored);
  const std::string outName = MathcadOutputName(fileName);
  // Non-blocking, and regular files only: a named pipe under the converted name must neither
  // hang the import nor receive the table.
  int out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  struct stat outStat {};
  if (out >= 0 && (::fstat(out, &outStat) != 0 || !S_ISREG(outStat.st_mode))) {
    ::close(out);
    out = -1;
  }
  if (source) {
    std::vector<std::uint8_t> in(kChunkBytes);
    std::vector<std::uint8_t> converted;
    bool afterDigit = false;
    const std::uint64_t size = source->Size();
    for (std::uint64_t offset = 0; offset < size;) {
      const std::uint64_t remaining = size - offset;
      const std::size_t wanted = remaining < kChunkBytes ? std::size_t(remaining) : kChunkBytes;
      const std::size_t got = source->ReadAt(offset, in.data(), wanted);
      converted.clear();
      MathcadConvertPiece(in.data(), got, afterDigit, converted);
      if (out >= 0) WriteAll(out, converted.data(), converted.size());
      // A short read is a read error: the copy ends with what arrived.
      if (got < wanted) break;
      offset += got;
    }
  }
  if (out >= 0) ::close(out);
}

}  // namespace orvanel
