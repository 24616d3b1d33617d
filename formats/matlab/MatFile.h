#pragma once
// MATLAB .mat files (v4, v5 compressed or not, and v7.3 through HDF5) read with libmatio. A v4
// or v5 file is walked first (MatStructure.h) and refused when matio could not read it safely; a
// v7.3 file is read in a child process (platform/ChildProcessRead.h), so that a crash of HDF5 is a
// refusal. MATLAB stores matrices column by column: element (r, c) at c * rows + r, dims[0] = rows.
// Array rows are display rows, columns display columns. Only the picked samples are read, one
// picked column (or a bounded run of it) at a time; a whole large variable is never held.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/FieldList.h"
#include "model/LoadedField.h"
#include "model/Viewport.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

// Reads the variable named variable (any 2-D double or single matrix), or when variable is empty
// the first field in the file: a 2-D double or single variable, complex or real, of at least
// 2 x 2 samples. A refusal names path, e.g. "x.mat holds
// no field, no 2-D double or single variable of at least 2 x 2 samples (s: char 1 x 5, n: double
// 2 x 3 x 4)", "x.mat: the variable at byte 128 is damaged: ..." or, when HDF5 gives up on a v7.3
// file by crashing, "x.mat: the HDF5 library failed on this file (killed by signal 11, ...)".
// cancelled is asked while a v7.3 file is read. matio works on paths only, so there is no
// byte-source form of this reader.
// A named H x W x N variable is a stack of N fields of H x W, as MATLAB code indexes it
// (v(:, :, k)); frame k (from 0) is v(:, :, k + 1), and only it is read.
Status ReadMatFile(const std::string& path, const std::string& variable, LoadedField* out,
                   const CancelCheck& cancelled = {}, const Viewport& viewport = {},
                   std::uint64_t frame = 0);

// The variables of the file as matio lists them (a v7.3 file's in a child process), after the
// same checks as a read.
Status ListMatFile(const std::string& path, std::vector<FieldEntry>* entries,
                   const CancelCheck& cancelled = {});

}  // namespace orvanel
