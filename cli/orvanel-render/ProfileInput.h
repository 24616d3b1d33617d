#pragma once
// The samples orvanel-render --profile measures. A NumPy .npy file is read at full precision where
// its elements lie, span by span, only the rows the line crosses, so a line across an 8 GiB array
// reads a few megabytes of it. Any other input is measured as the window holds it (amplitude
// bytes / 255 and phase steps of a map, say), which is the input itself only when the display
// holds every sample of it: a larger one is refused.

#include <string>
#include <vector>

#include "analysis/Profile.h"
#include "platform/Status.h"
#include "viewer/Viewer.h"

namespace orvanel {

// The profile of the line on the input at path, which the viewer has loaded. A refusal names the
// file and the reason.
Status MeasureInputProfile(const std::string& path, const Viewer& viewer, const ProfileLine& line,
                           std::vector<ProfileSample>* samples);

}  // namespace orvanel
