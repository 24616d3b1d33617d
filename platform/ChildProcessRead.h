#pragma once
// A read done in a child process, for libraries that cannot be kept from crashing on a
// malformed file by any check that is reasonable to make first (HDF5, under v7.3 MATLAB files).
// The child runs the reader and sends back the loaded field or the refusal through a pipe; a
// crash, an abort or a kill ends only the child, and the read is refused cleanly.

#include <chrono>
#include <functional>
#include <string>

#include "model/LoadedField.h"

namespace orvanel {

using FieldReader = std::function<bool(LoadedField* out, std::string* error)>;
// Asked now and then during a long read: true when the user no longer wants it (Cancel in the
// window, Ctrl+C in Python). Empty: never.
using CancelCheck = std::function<bool()>;
// How often a read in a child process asks its CancelCheck.
inline constexpr std::chrono::milliseconds kCancelPollInterval{50};

// Runs read in a forked child and returns what it returned: true with *out as it filled it, or
// false with its *error. When the child ends without a complete answer, returns false with
// *error = failure + " (" + how it ended + ")", e.g. "x.mat: the HDF5 library failed on this file
// (killed by signal 11, Segmentation fault)"; a child that has not answered within limit (a
// library caught in a loop) is killed: "... (it gave no answer within 10 s)". *out is written
// only on success.
//
// The child is a fork without exec, so read must use nothing but memory, files and the library
// it reads with: no other thread of the parent exists in the child, and a lock such a thread
// held at the fork stays taken there (glibc keeps malloc and stdio usable). The child's
// standard error goes to /dev/null, its signals of termination to their default action, and it
// ends with _exit, running no exit handler of the parent. It also ends when the thread that
// started it does (the parent killed, say): it never outlives the read it was started for.
//
// cancelled is asked every kCancelPollInterval while the child works; when it says true, the
// child is killed at once and the read fails with *error = failure + " (cancelled)".
bool ReadInChildProcess(const FieldReader& read, std::chrono::seconds limit,
                        const std::string& failure, LoadedField* out, std::string* error,
                        const CancelCheck& cancelled = {});

// The same for any answer that fits in bytes: the child's task fills *answer (at most a few MiB)
// or *error, and the parent gets back exactly that, or a failure as above.
using ChildTask = std::function<bool(std::string* answer, std::string* error)>;
bool RunInChildProcess(const ChildTask& task, std::chrono::seconds limit,
                       const std::string& failure, std::string* answer, std::string* error,
                       const CancelCheck& cancelled = {});

}  // namespace orvanel
