#pragma once
// A field read in a child process (platform/ChildProcessRead.h), for readers whose library may
// crash on a malformed file: the loaded field crosses the pipe whole, or the read is refused.

#include <chrono>
#include <functional>
#include <string>

#include "model/LoadedField.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

using FieldReader = std::function<bool(LoadedField* out, std::string* error)>;

// Runs read in a forked child and returns what it returned: true with *out as it filled it, or
// false with its *error. When the child ends without a complete answer, returns false with
// *error = failure + " (" + how it ended + ")", e.g. "x.mat: the HDF5 library failed on this file
// (killed by signal 11, Segmentation fault)"; a child that has not answered within limit (a
// library caught in a loop) is killed: "... (it gave no answer within 10 s)". *out is written
// only on success.
//
// The child is the one of RunInChildProcess, with its limits on what read may use; cancelled is
// asked as there, a cancelled read failing with *error = failure + " (cancelled)".
bool ReadInChildProcess(const FieldReader& read, std::chrono::seconds limit,
                        const std::string& failure, LoadedField* out, std::string* error,
                        const CancelCheck& cancelled = {});

}  // namespace orvanel
