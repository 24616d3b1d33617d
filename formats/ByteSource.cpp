/*
 * Implements the two byte sources: a memory buffer copied from by offset, and a regular file read
 * with pread, which needs no shared seek position. Open checks the file's kind before a FileSource
 * exists, so each FileSource holds an open descriptor that its destructor closes.
 */
#include "formats/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvanel {

std::size_t MemorySource::ReadAt(std::uint64_t offset, void* dest, std::size_t count) {
  // An offset at or past the end reads nothing; otherwise the count is clipped, e.g. size 10,
  // offset 7, count 8 copies 3 bytes.
  if (offset >= size_) return 0;
  const std::size_t available = static_cast<std::size_t>(size_ - offset);
  const std::size_t n = count < available ? count : available;
  std::memcpy(dest, data_ + offset, n);
  return n;
}

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path) {
  using Wording = Status::Wording;
  // Without O_NONBLOCK, opening a named pipe would wait for a writer and hang the window.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Refuse(path, std::strerror(errno), Wording::kCannotOpen);
  struct stat st {};
  Status opened;
  if (::fstat(fd, &st) != 0)
    opened = Refuse(path, std::strerror(errno), Wording::kCannotRead);
  else if (S_ISDIR(st.st_mode))
    opened = Refuse(path, "it is a folder", Wording::kCannotOpen);
  else if (!S_ISREG(st.st_mode))
    opened = Refuse(path, "it is not a regular file", Wording::kCannotOpen);
  // Every refusal closes the descriptor here, since no FileSource owns it yet.
  if (!opened.Ok()) {
    ::close(fd);
    return opened;
  }
  return std::unique_ptr<FileSource>(new FileSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileSource::~FileSource() { ::close(fd_); }

std::size_t FileSource::ReadAt(std::uint64_t offset, void* dest, std::size_t count) {
  std::size_t done = 0;
  auto* out = static_cast<char*>(dest);
  // pread may deliver fewer bytes than asked, so the loop resumes at offset + done until count
  // bytes arrive or a read gives nothing.
  while (done < count) {
    const ssize_t n = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file or a read error: the caller sees a short read
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace orvanel
