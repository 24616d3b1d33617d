/*
 * Loads HDF5 through the shared loader and, on the first successful call only, runs H5open and
 * turns off HDF5's automatic error printing; a failed load skips both.
 */
#include "platform/libraries/Hdf5Library.h"

#include <mutex>

namespace orvanel {

Result<const Hdf5Library*> Hdf5() {
  const Result<const Hdf5Library*> loaded = LoadSharedLibrary<Hdf5Library>(
      ORVANEL_HDF5_SONAME, "HDF5 files", ORVANEL_RESOLVE_LIBRARY(ORVANEL_HDF5_FUNCTIONS));
  if (!loaded) return loaded;
  static std::once_flag started;
  std::call_once(started, [&] {
    (*loaded)->H5open();
    (*loaded)->H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  });
  return loaded;
}

}  // namespace orvanel
