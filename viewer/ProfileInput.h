#pragma once
// The samples a profile is measured on. For orvanel-render --profile: A NumPy .npy file is read at
// full precision where its elements lie, span by span, only the rows the line crosses, so a line
// across an 8 GiB array reads a few megabytes of it. Any other input is measured as the window
// holds it (amplitude bytes / 255 and phase steps of a map, say), which is the input itself only
// when the display holds every sample of it: a larger one is refused.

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

// The window measures the field it shows: a .npy file from the file (ReadsNpyFile says so; any
// thread may read it, and a refusal names the file), anything else from the samples the display
// holds. Those cover the part of the input shown, one sample per display pixel: the line is
// carried onto the display grid, measured there with the same count of samples and carried back,
// so that positions and distances are the input's own; the width becomes as many display samples
// as span that many input samples across the line.
bool ReadsNpyFile(const std::string& path);
Status MeasureNpyProfile(const std::string& path, const ProfileLine& line,
                         std::vector<ProfileSample>* samples, std::uint64_t frame = 0);
Status MeasureShownProfile(const Viewer& viewer, const ProfileLine& line,
                           std::vector<ProfileSample>* samples);

}  // namespace orvanel
