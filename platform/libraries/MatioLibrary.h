#pragma once
// libmatio (and HDF5 behind it) loaded when the first MATLAB file is read, not at every start:
// together they are most of the relocations of a start of the programs, which read .mat files
// far less often than they start.

#include <matio.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {

// clang-format off
#define ORVANEL_MATIO_FUNCTIONS(X)                                                       \
  X(Mat_Open)                                                                            \
  X(Mat_Close) X(Mat_GetVersion) X(Mat_Rewind) X(Mat_VarReadInfo) X(Mat_VarReadNextInfo) \
      X(Mat_VarReadData) X(Mat_VarReadDataLinear) X(Mat_VarFree)
// clang-format on

// The functions of matio that the MATLAB reader calls, under their own names.
struct MatioLibrary {
  ORVANEL_MATIO_FUNCTIONS(ORVANEL_LIBRARY_POINTER)
};

// The library, loaded once, or why it cannot be loaded.
Result<const MatioLibrary*> Matio();

}  // namespace orvanel
