#pragma once
// A task done in a child process, for libraries that cannot be kept from crashing on a malformed
// file by any check that is reasonable to make first (HDF5, under v7.3 MATLAB files). The child
// runs the task and sends back its answer or its refusal through a pipe; a crash, an abort or a
// kill ends only the child, and the task fails cleanly.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"

namespace orvanel {

// Asked now and then during a long read: true when the user no longer wants it (Cancel in the
// window, Ctrl+C in Python). Empty: never.
using CancelCheck = std::function<bool()>;
// How often a read in a child process asks its CancelCheck.
inline constexpr std::chrono::milliseconds kCancelPollInterval{50};

// Runs task in a forked child, and returns what it returned: done with *answer as it filled it
// (at most 2 MiB), or its refusal. When the child ends without a complete answer, fails with
// failure, its reason followed by " (" + how it ended + ")", e.g. "x.mat: the HDF5 library failed
// on this file (killed by signal 11, Segmentation fault)"; a child that has not answered within
// limit (a library caught in a loop) is killed: "... (it gave no answer within 10 s)".
//
// The child is a fork without exec, so task must use nothing but memory, files and the library
// it reads with: no other thread of the parent exists in the child, and a lock such a thread
// held at the fork stays taken there (glibc keeps malloc and stdio usable). The child's
// standard error goes to /dev/null, its signals of termination to their default action, and it
// ends with _exit, running no exit handler of the parent. It also ends when the thread that
// started it does (the parent killed, say): it never outlives the read it was started for.
//
// cancelled is asked every kCancelPollInterval while the child works; when it says true, the
// child is killed at once and the read fails with failure and " (cancelled)".
using ChildTask = std::function<Status(std::string* answer)>;
Status RunInChildProcess(const ChildTask& task, std::chrono::seconds limit, const Status& failure,
                         std::string* answer, const CancelCheck& cancelled = {});

// An answer as bytes, put together in order and read back in the same order.
class ByteWriter {
 public:
  void Put(const void* p, std::size_t n);
  void PutText(const std::string& text);  // its length, then its bytes
  std::vector<std::uint8_t> bytes;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  // False, taking nothing, when fewer than n bytes (or a text longer than most) remain.
  bool Get(void* p, std::size_t n);
  bool GetText(std::string* text, std::uint64_t most);
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace orvanel
