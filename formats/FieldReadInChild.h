#pragma once
// A field read in a child process (platform/ChildProcessRead.h), for readers whose library may
// crash on a malformed file: the loaded field crosses the pipe whole, or the read is refused.

#include <chrono>
#include <functional>
#include <string>

#include "model/LoadedField.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

using FieldReader = std::function<Status(LoadedField* out)>;

// Runs read in a forked child and returns what it returned: done with *out as it filled it, or
// its refusal. When the child ends without a complete answer, fails with failure, its reason
// followed by how the child ended: "x.mat: the HDF5 library failed on this file (killed by
// signal 11, Segmentation fault)"; a child that has not answered within limit (a library caught
// in a loop) is killed: "... (it gave no answer within 10 s)". *out is written only when done.
//
// The child is the one of RunInChildProcess, with its limits on what read may use; cancelled is
// asked as there, a cancelled read failing with failure and " (cancelled)".
Status ReadInChildProcess(const FieldReader& read, std::chrono::seconds limit,
                          const Status& failure, LoadedField* out,
                          const CancelCheck& cancelled = {});

}  // namespace orvanel
