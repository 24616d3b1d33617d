#include "platform/libraries/MatioLibrary.h"

namespace orvanel {

const MatioLibrary* Matio(std::string* error) {
  return LoadSharedLibrary<MatioLibrary>(ORVANEL_MATIO_SONAME, "MATLAB files",
                                         ORVANEL_RESOLVE_LIBRARY(ORVANEL_MATIO_FUNCTIONS), error);
}

}  // namespace orvanel
