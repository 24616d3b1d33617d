#pragma once
// Random-access byte sources for the readers, so that files, tests and fuzzers share one code
// path. A read past the end delivers fewer bytes; it never fails silently as a full read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace orvanel {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to count bytes at offset into dest; returns the number of bytes read.
  virtual std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) = 0;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit MemorySource(const std::vector<std::uint8_t>& bytes)
      : data_(bytes.data()), size_(bytes.size()) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A regular file opened for positioned reads. Open() says why when the file cannot be read
// ("cannot open <path>: <reason>", "cannot open <path>: it is a folder").
class FileSource final : public ByteSource {
 public:
  static Result<std::unique_ptr<FileSource>> Open(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* dest, std::size_t count) override;

 private:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

}  // namespace orvanel
