#pragma once
// NumPy .npz archives, as np.savez and np.savez_compressed write them: a zip of .npy members,
// one per array, named "<name>.npy". Each member is read with the .npy reader's checks and
// picking: a stored member is read in place (only the picked samples, so its CRC-32 is never
// computed), a compressed one inflated as a stream that keeps only the picked samples and then
// goes on to the end of the member, where its CRC-32 and size must match the archive's.
// Two members of one name are one array, as NumPy takes them: the last one holds it.
// A member that holds a 3-D array is a stack of fields, read when named: only its frame is read,
// and a compressed one is inflated up to the frame's last sample. Its CRC-32 is then checked
// only when the member inflates to at most kWholeStackCheck bytes, so that a frame near the
// start of a large stack opens at once (a damaged stream still fails where it is read).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/ByteSource.h"
#include "formats/FieldList.h"
#include "model/LoadedField.h"
#include "model/Viewport.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

// Reads the member named variable (with or without ".npy"), or when variable is empty the first
// field in archive order (a 2-D array Orvanel shows with at least 2 x 2 samples), skipping the
// others. A refusal names sourceName, e.g. "x.npz holds
// no field, no 2-D numeric array of at least 2 x 2 samples (a: 1-D float64 (5,), b: 2-D int64
// (2, 2))", "x.npz: a: the array is 1-D (5,); ..." or "x.npz: a: it is damaged: CRC error".
// cancelled is asked while a compressed member is inflated to its end.
Status ReadNpz(ByteSource& source, const std::string& sourceName, const std::string& variable,
               LoadedField* out, const CancelCheck& cancelled = {}, const Viewport& viewport = {},
               std::uint64_t frame = 0);
Status ReadNpzFile(const std::string& path, const std::string& variable, LoadedField* out,
                   const CancelCheck& cancelled = {}, const Viewport& viewport = {},
                   std::uint64_t frame = 0);

inline constexpr std::uint64_t kWholeStackCheck = std::uint64_t(64) << 20;

// The member ReadNpz reads for variable, as a byte source of its .npy bytes that owns the archive
// and source, so that its array can be read where it lies. Only a stored member is given
// (*stored true); a compressed one leaves *member empty, as it can only be inflated forward. A
// refusal is ReadNpz's.
Status OpenStoredNpzMember(std::unique_ptr<ByteSource> source, const std::string& sourceName,
                           const std::string& variable, std::unique_ptr<ByteSource>* member,
                           bool* stored);

// The arrays of the archive in the order ReadNpz takes them, from their headers.
Status ListNpz(ByteSource& source, const std::string& sourceName, std::vector<FieldEntry>* entries);

}  // namespace orvanel
