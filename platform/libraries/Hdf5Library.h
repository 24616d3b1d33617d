#pragma once
// The HDF5 C library loaded when the first HDF5 file is read, not at every start.

#include <hdf5.h>

#include <string>

#include "platform/libraries/SharedLibrary.h"

namespace orvanel {

// clang-format off
#define ORVANEL_HDF5_FUNCTIONS(X)                                                                \
  X(H5open)                                                                                      \
  X(H5Eset_auto2) X(H5Fopen) X(H5Fclose) X(H5Literate) X(H5Oopen) X(H5Oclose) X(H5Iget_type)     \
  X(H5Dopen2) X(H5Dclose) X(H5Dget_space) X(H5Dget_type) X(H5Dread)                              \
  X(H5Sget_simple_extent_ndims) X(H5Sget_simple_extent_dims) X(H5Sselect_elements)               \
  X(H5Screate_simple) X(H5Sclose) X(H5Tget_class) X(H5Tget_size) X(H5Tget_sign)                  \
  X(H5Tget_nmembers) X(H5Tget_member_name) X(H5Tget_member_type) X(H5Tcreate) X(H5Tinsert)       \
  X(H5Tclose) X(H5free_memory) X(H5T_NATIVE_DOUBLE_g)
// clang-format on

// The functions of HDF5 that the HDF5 reader calls, under their own names, and the identifier
// of the native double type (H5T_NATIVE_DOUBLE_g, valid once H5open has run).
struct Hdf5Library {
  ORVANEL_HDF5_FUNCTIONS(ORVANEL_LIBRARY_POINTER)
};

// The library, loaded and started once, its printing of errors to standard error turned off,
// or why it cannot be loaded.
Result<const Hdf5Library*> Hdf5();

}  // namespace orvanel
