#pragma once
// A scratch folder as a whole, for the tests of the write path: what is in it (every file's
// bytes and mode, every link's text, every other kind of entry), a comparison that names each
// difference, the small helpers that fill it, and a tiny file system to mount inside it.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/Files.h"

namespace orvanel::test {

struct Entry {
  char kind;             // 'f' file, 'l' link, 'd' folder, 'p' pipe, 's' socket, 'c' device
  std::string contents;  // a file's bytes, a link's text
  mode_t mode;
  friend bool operator==(const Entry&, const Entry&) = default;
};
using Tree = std::map<std::string, Entry>;  // by path relative to the scratch folder

// Reads no pipe or device: only the bytes of regular files are taken.
inline Tree Snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  Tree tree;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    const std::string path = item.path().string();
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry entry{'?', "", mode_t(st.st_mode & 07777)};
    if (S_ISREG(st.st_mode)) {
      entry.kind = 'f';
      entry.contents = ReadText(path);
    } else if (S_ISLNK(st.st_mode)) {
      entry.kind = 'l';
      entry.contents = fs::read_symlink(item.path()).string();
      entry.mode = 0;
    } else if (S_ISDIR(st.st_mode)) {
      entry.kind = 'd';
    } else if (S_ISFIFO(st.st_mode)) {
      entry.kind = 'p';
    } else if (S_ISSOCK(st.st_mode)) {
      entry.kind = 's';
    } else if (S_ISCHR(st.st_mode)) {
      entry.kind = 'c';
    }
    tree[path.substr(root.size() + 1)] = entry;
  }
  return tree;
}

inline std::string Describe(const Entry& e) {
  std::ostringstream out;
  out << e.kind << " mode " << std::oct << e.mode << std::dec << ", ";
  if (e.kind == 'l') return out.str() + "-> " + e.contents;
  return out.str() + std::to_string(e.contents.size()) + " bytes";
}

// Success, or every entry that is missing, differs or was left behind.
inline ::testing::AssertionResult SameTree(const Tree& got, const Tree& want) {
  std::ostringstream diff;
  for (const auto& [path, entry] : want) {
    const auto found = got.find(path);
    if (found == got.end())
      diff << "\n  " << path << ": missing, expected " << Describe(entry);
    else if (!(found->second == entry))
      diff << "\n  " << path << ": " << Describe(found->second) << ", expected " << Describe(entry)
           << (found->second.contents != entry.contents ? " (bytes differ)" : "");
  }
  for (const auto& [path, entry] : got)
    if (!want.count(path)) diff << "\n  " << path << ": left behind, " << Describe(entry);
  if (diff.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the folder differs:" << diff.str();
}

// What a plain create gives a new file.
inline mode_t PlainCreateMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

inline void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  WriteText(path, bytes);
  chmod(path.c_str(), mode);
}

inline void Link(const std::string& root, const std::string& name, const std::string& target) {
  if (symlink(target.c_str(), (root + "/" + name).c_str()) != 0)
    ADD_FAILURE() << "symlink " << name << ": " << std::strerror(errno);
}

inline void Folder(const std::string& root, const std::string& name, mode_t mode = 0755) {
  std::filesystem::create_directories(root + "/" + name);
  chmod((root + "/" + name).c_str(), mode);
}

// A tmpfs of the given size ("64k"), mounted at path for as long as the object lives. Mounting
// needs root.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& path, const std::string& size = "64k") : path_(path) {
    std::filesystem::create_directory(path);
    mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) umount(path_.c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace orvanel::test
