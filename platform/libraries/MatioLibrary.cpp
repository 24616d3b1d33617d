/*
 * Loads libmatio once through the shared loader, and a failure says MATLAB files need it.
 */
#include "platform/libraries/MatioLibrary.h"

namespace orvanel {

Result<const MatioLibrary*> Matio() {
  return LoadSharedLibrary<MatioLibrary>(ORVANEL_MATIO_SONAME, "MATLAB files",
                                         ORVANEL_RESOLVE_LIBRARY(ORVANEL_MATIO_FUNCTIONS));
}

}  // namespace orvanel
