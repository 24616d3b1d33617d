#pragma once
// The one way the programs write a file: a write either completes, or leaves every existing file
// exactly as it was, says why, and leaves no temporary behind.
//
// Each output is written to a temporary file (".orvanel-XXXXXX") in its target's folder, synced,
// given the mode (and, where allowed, the owner) of the file it replaces, and renamed over the
// target; then the folder is synced. A target that is a symbolic link is written through: the
// link stays and the file at the end of its chain is replaced. A target that exists but is not a
// regular file (a folder, a pipe, a device, a socket) is refused without being opened, and so is a
// file the process may not write. The name "-" is standard output.
//
// A failure is a Status worded "Cannot create file <path>: <reason>", where <path> is the name
// the caller gave and <reason> the system's text ("No such file or directory",
// "Permission denied", "No space left on device", "File too large", ...) or "is not a regular
// file".

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"

namespace orvanel {

// The system calls the safe path makes on the files it creates and renames, so that tests can
// make any of them fail. The defaults are the real calls; each returns what the call returns and
// sets errno like it.
struct FileSystemCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd, uid_t owner, gid_t group)> fchown;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* existing, const char* newName)> link;
  std::function<int(const char* path)> unlink;

  // The real calls.
  static const FileSystemCalls& System();
};

enum class OutputKind {
  // A file the user named: links are written through.
  kFile,
  // A file the program keeps for itself beside its input (the Mathcad copies): never written
  // through a link; a link or any other non-regular file under its name is refused and left alone.
  kScratchCopy,
};

// Several outputs written as one: each is streamed into its own temporary, and Commit() renames
// them into place only when every one is complete. If a rename fails part-way, the targets
// already replaced are put back. Whatever has not been committed when the set is destroyed (or
// when any step fails) is removed.
//
// Every method fails once any step has failed, with the first failure, which Failure() keeps.
// Standard output ("-") gets its bytes only at Commit(), after every file is complete and before
// any is renamed into place: if writing them fails (a full disk, a reader that has gone), no file
// is replaced and Error() names "-". Opening "-" ignores SIGPIPE, so that a closed pipe is such a
// failure and not the end of the process.
class OutputSet {
 public:
  using OutputId = std::size_t;

  // calls: the system calls to make; null for the real ones.
  explicit OutputSet(const FileSystemCalls* calls = nullptr);
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Checks the target and creates its temporary. Two outputs that name the same final file
  // (also through links) are refused.
  Result<OutputId> Open(const std::string& path, OutputKind kind = OutputKind::kFile);

  // Appends bytes to an output.
  Status Write(OutputId output, const void* data, std::size_t size);
  Status Write(OutputId output, std::span<const std::uint8_t> bytes) {
    return Write(output, bytes.data(), bytes.size());
  }
  Status Write(OutputId output, std::string_view text) {
    return Write(output, text.data(), text.size());
  }

  // Syncs every output, writes standard output, and renames each file over its target.
  Status Commit();

  // The first failure; done while nothing has failed.
  const Status& Failure() const { return failure_; }

 private:
  struct Output;

  // The steps of Open().
  Result<OutputId> OpenStandardOutput(Output output);
  Status FindTarget(Output& output, OutputKind kind);
  Status CheckNotOpenTwice(Output& output);
  Status CreateTemporary(Output& output);

  Status Fail(const Output& output, const std::string& reason);
  Status FailWithErrno(const Output& output, int error);
  // The failure of a call on a set that has failed, or been committed.
  Status Closed() const;
  Status Flush(Output& output);
  bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);
  Status RenameAll();
  void RemoveEverythingUncommitted();

  const FileSystemCalls& calls_;
  std::vector<Output> outputs_;
  Status failure_;
  bool committed_ = false;
};

// Writes bytes to path through an OutputSet of one output.
Status SaveFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
Status SaveFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                          OutputKind kind, const FileSystemCalls* calls = nullptr);

// Makes a write beyond the file-size limit an ordinary error ("File too large") instead of a
// signal that kills the process. Every OutputSet calls it; harmless to call again.
void IgnoreFileSizeSignal();

// Makes a write to a pipe without a reader an ordinary error ("Broken pipe").
void IgnoreBrokenPipeSignal();

}  // namespace orvanel
