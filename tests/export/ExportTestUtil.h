/*
 * ScratchFolder makes a uniquely named folder under the test framework's temporary directory and
 * deletes it, with everything inside, when the object goes out of scope. An empty path marks a
 * failed creation and makes ok() false. The two free functions read or overwrite a whole file as
 * raw bytes.
 */
#pragma once
// Helpers of the export tests: a scratch folder removed at the end, and whole-file reads.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orvanel::testing_export {

class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp rewrites the six X characters in place, which is why it is handed the writable
    // buffer of pattern.
    std::string pattern = ::testing::TempDir() + "orvanel-export-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace orvanel::testing_export
