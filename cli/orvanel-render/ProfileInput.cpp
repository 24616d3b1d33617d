/*
 * Measures a profile along a line through the field, reading it from the input file when FieldRows
 * can open it and otherwise from the samples the viewer displays. MeasureInputProfile picks the
 * source; each path hands MeasureProfile a reader of column spans for one row. Measured then
 * merges the results, and a read failure or refusal takes precedence over the profile's own error
 * message.
 */
#include "cli/orvanel-render/ProfileInput.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>

#include "formats/FieldRows.h"
#include "model/Types.h"

namespace orvanel {

namespace {

Status Measured(const std::string& path, bool measured, const std::string& lineError,
                Status readError) {
  // A failed reader also makes MeasureProfile fail, so the more specific read failure is reported
  // first.
  if (!readError) return readError;
  if (!measured) return Refuse(path, lineError);
  return {};
}

Status MeasureRows(FieldRows& rows, const std::string& path, const ProfileLine& line,
                   std::vector<ProfileSample>* samples) {
  // Set by the reader at the first non-finite sample and reported instead of the rows' own
  // failure.
  Status refusal;
  const ComplexSpanReader read = [&](std::int64_t row, std::int64_t firstCol, std::int64_t count,
                                     std::complex<double>* out) {
    if (!rows.Read(row, firstCol, count, out)) return false;
    for (std::int64_t i = 0; i < count; ++i) {
      if (std::isfinite(out[i].real()) && std::isfinite(out[i].imag())) continue;
      // NaN if either part is NaN, otherwise infinite.
      const bool nan = std::isnan(out[i].real()) || std::isnan(out[i].imag());
      refusal =
          Refuse(path, "the sample at row " + std::to_string(row) + ", column " +
                           std::to_string(firstCol + i) + " is " + (nan ? "NaN" : "infinite"));
      return false;
    }
    return true;
  };
  std::string error;
  const bool measured = MeasureProfile(std::int64_t(rows.Cols()), std::int64_t(rows.Rows()), line,
                                       read, samples, &error);
  return Measured(path, measured, error, refusal.Ok() ? rows.Failure() : refusal);
}

// The field as the display holds it: amplitude bytes over 255, phase steps of a turn.
Status MeasureShown(const std::string& path, const Viewer& viewer, const ProfileLine& line,
                    std::vector<ProfileSample>* samples) {
  // A scale other than 1 means that the display holds only some of the samples, so a profile from
  // it would skip samples.
  if (viewer.FieldScaleX() != 1.0f || viewer.FieldScaleY() != 1.0f)
    return Refuse(path,
                  "the field is larger than the display, which holds only some of its samples; "
                  "--profile reads every sample of a .npy file");
  const FieldStore& store = viewer.Store();
  const ComplexSpanReader read = [&store](std::int64_t row, std::int64_t firstCol,
                                          std::int64_t count, std::complex<double>* out) {
    for (std::int64_t i = 0; i < count; ++i) {
      // fieldMap is indexed by column first, then row.
      const ApSample s = store.fieldMap[std::size_t(firstCol + i)][std::size_t(row)];
      // kPhaseSteps / 2 steps make pi, so with 240 steps a phase of 60 gives pi/2; amplitude 255
      // gives magnitude 1.
      out[i] = std::polar(s.amplitude / 255.0, s.phase * kPi / (kPhaseSteps / 2));
    }
    return true;
  };
  std::string error;
  // lastCol and lastRow are inclusive indices, hence the +1 for the counts.
  const bool measured =
      MeasureProfile(store.lastCol + 1, store.lastRow + 1, line, read, samples, &error);
  return Measured(path, measured, error, {});
}

}  // namespace

Status MeasureInputProfile(const std::string& path, const Viewer& viewer, const ProfileLine& line,
                           std::vector<ProfileSample>* samples) {
  std::unique_ptr<FieldRows> rows;
  if (Status opened = FieldRows::Open(path, viewer.FieldVariable(), viewer.FieldFrame(), &rows);
      !opened)
    return opened;
  // A successful open with no rows means the file cannot be read that way, so the displayed store
  // is used.
  if (rows) return MeasureRows(*rows, path, line, samples);
  return MeasureShown(path, viewer, line, samples);
}

}  // namespace orvanel
