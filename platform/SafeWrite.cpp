#include "platform/SafeWrite.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/InterruptCleanup.h"

namespace orvanel {

namespace {

constexpr char kStandardOutputName[] = "-";
constexpr char kTemporaryPrefix[] = ".orvanel-";
constexpr int kTemporaryRandomChars = 6;
// As many names as mkstemp tries before it gives up on a crowded folder.
constexpr int kTemporaryAttempts = 100;
// The kernel's own limit on a chain of symbolic links.
constexpr int kMaxLinksFollowed = 40;
// Streamed writes are gathered up to this size before they reach the file.
constexpr std::size_t kWriteBufferSize = 64 * 1024;
constexpr char kNotRegular[] = "is not a regular file";

// ---------------------------------------------------------------------------------------------
// Names

// The folder part of a path with its final '/', or "" for a bare name.
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh name in the folder; the file is created exclusively, so a clash only costs a retry.
std::string TemporaryName(const std::string& folder) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTemporaryRandomChars];
  if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mix = std::uint64_t(now.tv_nsec) ^ (std::uint64_t(now.tv_sec) << 20) ^
                        (std::uint64_t(getpid()) << 40);
    for (unsigned char& c : random) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      c = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string name = folder + kTemporaryPrefix;
  for (unsigned char c : random) name += kChars[c % (sizeof kChars - 1)];
  return name;
}

struct ResolvedTarget {
  std::string path;  // the file a rename replaces
  bool exists = false;
  struct stat status {};
};

// Follows the chain of links from path to the file that a write replaces. Returns 0 or an errno.
int FollowLinks(const std::string& path, ResolvedTarget* target) {
  std::string current = path;
  for (int followed = 0; followed <= kMaxLinksFollowed; ++followed) {
    if (lstat(current.c_str(), &target->status) != 0) {
      if (errno != ENOENT) return errno;
      target->path = current;
      target->exists = false;
      return 0;
    }
    if (!S_ISLNK(target->status.st_mode)) {
      target->path = current;
      target->exists = true;
      return 0;
    }
    char link[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), link, sizeof link);
    if (length < 0) return errno;
    if (length == 0) return ENOENT;
    if (std::size_t(length) >= sizeof link) return ENAMETOOLONG;
    const std::string next(link, std::size_t(length));
    // A relative link is read from the folder that holds it, not from ours.
    current = next.front() == '/' ? next : FolderPart(current) + next;
  }
  return ELOOP;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// System calls

const FileSystemCalls& FileSystemCalls::System() {
  static const FileSystemCalls calls{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
      [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](const char* existing, const char* newName) { return ::link(existing, newName); },
      [](const char* path) { return ::unlink(path); },
  };
  return calls;
}

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void IgnoreBrokenPipeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

// ---------------------------------------------------------------------------------------------
// OutputSet

struct OutputSet::Output {
  std::string path;  // as the caller named it
  bool toStandardOutput = false;
  std::string target;       // the file that is replaced, at the end of any links
  std::string folder;       // the target's folder with its final '/', or ""
  bool replacing = false;   // the target exists
  struct stat replaced {};  // and is this file
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string temporary;
  int fd = -1;
  int temporarySlot = -1;
  std::string backup;  // a second name of the replaced file while the set is renamed
  int backupSlot = -1;
  bool renamed = false;
  std::vector<std::uint8_t> pending;  // bytes not yet written (all of them for standard output)
};

OutputSet::OutputSet(const FileSystemCalls* calls)
    : calls_(calls ? *calls : FileSystemCalls::System()) {
  IgnoreFileSizeSignal();
}

OutputSet::~OutputSet() {
  if (!committed_) RemoveEverythingUncommitted();
}

Status OutputSet::Fail(const Output& output, const std::string& reason) {
  if (failure_.Ok()) failure_ = Refuse(output.path, reason, Status::Wording::kCannotCreate);
  RemoveEverythingUncommitted();
  return failure_;
}

Status OutputSet::FailWithErrno(const Output& output, int error) {
  return Fail(output, std::strerror(error));
}

Status OutputSet::Closed() const {
  return failure_.Ok() ? Refuse("these outputs are written already") : failure_;
}

Result<OutputSet::OutputId> OutputSet::Open(const std::string& path, OutputKind kind) {
  if (!failure_.Ok() || committed_) return Closed();
  Output output;
  output.path = path;
  if (path == kStandardOutputName) return OpenStandardOutput(std::move(output));
  // The programs turn these into usage errors; here they are simply no file.
  if (path.empty() || path.back() == '/') return FailWithErrno(output, ENOENT);
  if (Status found = FindTarget(output, kind); !found) return found;
  if (Status once = CheckNotOpenTwice(output); !once) return once;
  // In the set before its temporary exists, so that a failure from here on removes it.
  outputs_.push_back(std::move(output));
  if (Status created = CreateTemporary(outputs_.back()); !created) return created;
  return outputs_.size() - 1;
}

Result<OutputSet::OutputId> OutputSet::OpenStandardOutput(Output output) {
  // A reader that has gone (head, a closed pipe) is a failed write, not the end of the process.
  IgnoreBrokenPipeSignal();
  for (const Output& other : outputs_)
    if (other.toStandardOutput) return Fail(output, "the same file as " + other.path);
  output.toStandardOutput = true;
  outputs_.push_back(std::move(output));
  return outputs_.size() - 1;
}

Status OutputSet::FindTarget(Output& output, OutputKind kind) {
  ResolvedTarget resolved;
  if (kind == OutputKind::kScratchCopy) {
    resolved.path = output.path;
    if (lstat(output.path.c_str(), &resolved.status) == 0)
      resolved.exists = true;
    else if (errno != ENOENT)
      return FailWithErrno(output, errno);
  } else if (const int error = FollowLinks(output.path, &resolved); error != 0) {
    return FailWithErrno(output, error);
  }
  if (NamePart(resolved.path).empty()) return FailWithErrno(output, ENOENT);
  if (resolved.exists && !S_ISREG(resolved.status.st_mode)) return Fail(output, kNotRegular);
  // Replacing a file the process may not write would defeat its protection. The effective ids
  // decide, so root may, as with every other tool.
  if (resolved.exists && faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0)
    return FailWithErrno(output, errno);
  output.target = resolved.path;
  output.folder = FolderPart(resolved.path);
  output.replacing = resolved.exists;
  output.replaced = resolved.status;
  return {};
}

Status OutputSet::CheckNotOpenTwice(Output& output) {
  struct stat folder {};
  if (stat(output.folder.empty() ? "." : output.folder.c_str(), &folder) != 0)
    return FailWithErrno(output, errno);
  output.folderDevice = folder.st_dev;
  output.folderInode = folder.st_ino;
  const std::string name = NamePart(output.target);
  for (const Output& other : outputs_)
    if (!other.toStandardOutput && other.folderDevice == folder.st_dev &&
        other.folderInode == folder.st_ino && NamePart(other.target) == name)
      return Fail(output, "the same file as " + other.path);
  return {};
}

Status OutputSet::CreateTemporary(Output& output) {
  // A replaced file gets its mode back below; a new one gets what a plain create gives.
  const mode_t createMode = output.replacing ? 0600 : 0666;
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryAttempts && error == EEXIST; ++attempt) {
    const std::string temporary = TemporaryName(output.folder);
    const InterruptsHeld held;
    output.fd = calls_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    error = output.fd < 0 ? errno : 0;
    if (output.fd >= 0) {
      output.temporary = temporary;
      output.temporarySlot = RegisterInFlight(temporary);
    }
  }
  if (output.fd < 0) return FailWithErrno(output, error);
  if (!output.replacing) return {};
  // Best effort: only root may give a file away, and a file kept by another user is still
  // better written than refused.
  const struct stat& replaced = output.replaced;
  if (replaced.st_uid != geteuid() || replaced.st_gid != getegid())
    calls_.fchown(output.fd, replaced.st_uid, replaced.st_gid);
  // After the owner, which clears the set-id bits.
  if (calls_.fchmod(output.fd, replaced.st_mode & 07777) != 0) return FailWithErrno(output, errno);
  return {};
}

bool OutputSet::WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = calls_.write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

Status OutputSet::Flush(Output& output) {
  if (output.pending.empty()) return {};
  if (!WriteAll(output.fd, output.pending.data(), output.pending.size()))
    return FailWithErrno(output, errno);
  output.pending.clear();
  return {};
}

Status OutputSet::Write(OutputId id, const void* data, std::size_t size) {
  if (!failure_.Ok() || committed_ || id >= outputs_.size()) return Closed();
  Output& output = outputs_[id];
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (output.toStandardOutput) {
    output.pending.insert(output.pending.end(), bytes, bytes + size);
    return {};
  }
  if (output.pending.size() + size <= kWriteBufferSize) {
    output.pending.insert(output.pending.end(), bytes, bytes + size);
    return {};
  }
  if (!Flush(output)) return failure_;
  if (size >= kWriteBufferSize) {
    if (!WriteAll(output.fd, bytes, size)) return FailWithErrno(output, errno);
    return {};
  }
  output.pending.assign(bytes, bytes + size);
  return {};
}

Status OutputSet::Commit() {
  if (!failure_.Ok() || committed_) return Closed();
  for (Output& output : outputs_) {
    if (output.toStandardOutput) continue;
    if (!Flush(output)) return failure_;
    if (calls_.fsync(output.fd) != 0) return FailWithErrno(output, errno);
    const int fd = output.fd;
    output.fd = -1;
    if (calls_.close(fd) != 0) return FailWithErrno(output, errno);
  }
  // Standard output cannot be taken back, and a file can: it gets its bytes first, and when they
  // cannot be written, no file is replaced.
  for (Output& output : outputs_) {
    if (!output.toStandardOutput) continue;
    if (!WriteAll(STDOUT_FILENO, output.pending.data(), output.pending.size()))
      return FailWithErrno(output, errno);
    output.pending.clear();
  }
  if (!RenameAll()) return failure_;
  committed_ = true;

  // The renames are on disk only once their folders are; a folder that cannot be synced (some
  // file systems refuse) does not undo a complete write.
  std::vector<std::string> synced;
  for (const Output& output : outputs_) {
    if (output.toStandardOutput ||
        std::find(synced.begin(), synced.end(), output.folder) != synced.end())
      continue;
    synced.push_back(output.folder);
    const int fd = ::open(output.folder.empty() ? "." : output.folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      calls_.fsync(fd);
      calls_.close(fd);
    }
  }
  return {};
}

Status OutputSet::RenameAll() {
  std::size_t files = 0;
  for (const Output& output : outputs_) files += output.toStandardOutput ? 0 : 1;
  // One rename is atomic by itself; with more, a failure part-way must be undone, so each
  // replaced target keeps a second name until all are in place.
  const bool keepBackups = files > 1;

  for (Output& output : outputs_) {
    if (output.toStandardOutput) continue;
    struct stat status {};
    if (lstat(output.target.c_str(), &status) != 0) continue;
    // The target may have changed since Open(); a rename would replace a pipe or a socket.
    if (!S_ISREG(status.st_mode)) return Fail(output, kNotRegular);
    if (!keepBackups) continue;
    int error = EEXIST;
    for (int attempt = 0; attempt < kTemporaryAttempts && error == EEXIST; ++attempt) {
      const std::string backup = TemporaryName(output.folder);
      const InterruptsHeld held;
      error = calls_.link(output.target.c_str(), backup.c_str()) == 0 ? 0 : errno;
      if (error == 0) {
        output.backup = backup;
        output.backupSlot = RegisterInFlight(backup);
      }
    }
    if (error != 0) return FailWithErrno(output, error);
  }

  {
    // No interrupt between the renames: the set is replaced as a whole or not at all.
    const InterruptsHeld held;
    for (Output& output : outputs_) {
      if (output.toStandardOutput) continue;
      if (calls_.rename(output.temporary.c_str(), output.target.c_str()) != 0) {
        const int error = errno;
        // Put back, newest first, what was already replaced.
        for (auto done = outputs_.rbegin(); done != outputs_.rend(); ++done) {
          if (!done->renamed) continue;
          if (!done->backup.empty()) {
            // Should even this fail, the old file stays under its second name rather than be
            // removed with the temporaries.
            calls_.rename(done->backup.c_str(), done->target.c_str());
            done->backup.clear();
            UnregisterInFlight(done->backupSlot);
          } else {
            calls_.unlink(done->target.c_str());
          }
          done->renamed = false;
        }
        return FailWithErrno(output, error);
      }
      output.renamed = true;
      output.temporary.clear();
      UnregisterInFlight(output.temporarySlot);
    }
  }

  for (Output& output : outputs_) {
    if (output.backup.empty()) continue;
    const InterruptsHeld held;
    calls_.unlink(output.backup.c_str());
    output.backup.clear();
    UnregisterInFlight(output.backupSlot);
  }
  return {};
}

void OutputSet::RemoveEverythingUncommitted() {
  for (Output& output : outputs_) {
    if (output.fd >= 0) calls_.close(output.fd);
    output.fd = -1;
    output.pending.clear();
    const InterruptsHeld held;
    if (!output.temporary.empty()) calls_.unlink(output.temporary.c_str());
    output.temporary.clear();
    UnregisterInFlight(output.temporarySlot);
    if (!output.backup.empty()) calls_.unlink(output.backup.c_str());
    output.backup.clear();
    UnregisterInFlight(output.backupSlot);
  }
}

// ---------------------------------------------------------------------------------------------
// One file

Status SaveFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                          OutputKind kind, const FileSystemCalls* calls) {
  OutputSet set(calls);
  const Result<OutputSet::OutputId> output = set.Open(path, kind);
  if (!output) return output.Failure();
  if (Status written = set.Write(*output, bytes); !written) return written;
  return set.Commit();
}

Status SaveFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return SaveFileAtomically(path, std::span<const std::uint8_t>(bytes), OutputKind::kFile);
}

}  // namespace orvanel
