#pragma once
// HDF5 files (.h5, .hdf5, .nxs, and any file with HDF5's signature) read with the HDF5 C library.
// HDF5 walks a graph of object headers, B-trees and heaps in many versions of its format, and
// can crash or loop for ever on a damaged file; it runs in a child process
// (formats/FieldReadInChild.h), so that a crash is a refusal and a loop ends with a time limit or
// the user's cancel.
//
// A field is a 2-D dataset of floating-point numbers (float32, float64), integers (converted
// exactly as HDF5 converts them to double), or complex numbers as h5py writes them: a compound
// of two floating-point members named r and i (or real and imag). Dataset rows are display rows.
// Only the shown samples are read, as one selection of points that HDF5 gathers chunk by chunk
// (chunked and compressed datasets included), so an 8 GiB dataset opens at once.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ByteSource.h"
#include "formats/FieldList.h"
#include "model/LoadedField.h"
#include "model/Viewport.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

// Reads the dataset at the path dataset ("/group/data"; the leading "/" may be left out), or when
// it is empty the first field of a depth-first walk of the file's groups in name order. A refusal
// names path: "x.h5 holds no field, no 2-D numeric dataset of at least 2 x 2 samples (/label:
// string 1, /cube: float64 2 x 3 x 4)", "x.h5: no dataset named '/beam' (...)", "x.h5: the HDF5
// library failed on this file (killed by signal 11, Segmentation fault)".
//
// A 3-D dataset (frames x rows x columns) is a stack of fields: frame picks the one read, only
// its shown samples. The walk takes 2-D datasets only; a stack is read when it is named.
Status ReadHdf5File(const std::string& path, const std::string& dataset, LoadedField* out,
                    const CancelCheck& cancelled = {}, std::uint64_t frame = 0,
                    const Viewport& viewport = {});

// The datasets of the file (full paths from "/", depth-first in name order), after the checks of
// a read.
Status ListHdf5File(const std::string& path, std::vector<FieldEntry>* entries,
                    const CancelCheck& cancelled = {});

// Whether HDF5's data lies in the file: the superblock at byte first, or after a user block of
// 512, 1024, ... bytes (first included), says where HDF5's data ends. "" when it is whole or its
// superblock is of a version not checked here; noSignature when no signature is found; else
// "the file is cut short: its HDF5 data ends at byte 3560, the file holds 3000 bytes".
std::string Hdf5CutShort(ByteSource& file, std::uint64_t first, const std::string& noSignature);

}  // namespace orvanel
