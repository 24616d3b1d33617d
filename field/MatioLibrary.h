#pragma once
// libmatio (and HDF5 behind it) loaded when the first MATLAB file is read, not at every start:
// together they are most of the relocations of a start of the programs, which read .mat files
// far less often than they start.

#include <matio.h>

#include <string>

namespace orvanel {

struct MatioLibrary {
  mat_t* (*Open)(const char* name, int mode);
  int (*Close)(mat_t* mat);
  enum mat_ft (*GetVersion)(mat_t* mat);
  int (*Rewind)(mat_t* mat);
  matvar_t* (*VarReadInfo)(mat_t* mat, const char* name);
  matvar_t* (*VarReadNextInfo)(mat_t* mat);
  int (*VarReadData)(mat_t* mat, matvar_t* matvar, void* data, int* start, int* stride, int* edge);
  int (*VarReadDataLinear)(mat_t* mat, matvar_t* matvar, void* data, int start, int stride,
                           int edge);
  void (*VarFree)(matvar_t* matvar);
};

// The library, loaded once; null with *error saying why when it cannot be loaded.
const MatioLibrary* Matio(std::string* error);

}  // namespace orvanel
