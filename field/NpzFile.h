#pragma once
// NumPy .npz archives, as np.savez and np.savez_compressed write them: a zip of .npy members,
// one per array, named "<name>.npy". Each member is read with the .npy reader's checks and
// picking: a stored member is read in place, a compressed one inflated as a stream that stops
// at the member's declared size and keeps only the picked samples.

#include <string>

#include "field/ByteSource.h"
#include "field/LoadedField.h"

namespace orvanel {

// Reads the member named variable (with or without ".npy"), or when variable is empty the first
// member in archive order that holds a 2-D array Orvanel shows, skipping the others. On failure
// returns false and sets *error, prefixed with sourceName, e.g. "x.npz holds no 2-D numeric
// array (a: 1-D float64 (5,), b: 2-D int64 (2, 2))" or "x.npz: a: the array is 1-D (5,); ...".
bool ReadNpz(ByteSource& source, const std::string& sourceName, const std::string& variable,
             LoadedField* out, std::string* error);
bool ReadNpzFile(const std::string& path, const std::string& variable, LoadedField* out,
                 std::string* error);

}  // namespace orvanel
