/*
 * Loads the shared library named by ORVANEL_MATIO_SONAME, described as "MATLAB files", and fills a
 * MatioLibrary with pointers to the nine matio functions the readers call, each found under its
 * own library name.
 */
#include "field/MatioLibrary.h"

#include "field/SharedLibrary.h"

namespace orvanel {

const MatioLibrary* Matio(std::string* error) {
  return LoadSharedLibrary<MatioLibrary>(
      ORVANEL_MATIO_SONAME, "MATLAB files",
      [](void* handle, MatioLibrary* m) {
        // The && chain stops at the first name that does not resolve, so the later names are not
        // looked up and the lambda returns false.
        return ResolveFunction(handle, "Mat_Open", &m->Open) &&
               ResolveFunction(handle, "Mat_Close", &m->Close) &&
               ResolveFunction(handle, "Mat_GetVersion", &m->GetVersion) &&
               ResolveFunction(handle, "Mat_Rewind", &m->Rewind) &&
               ResolveFunction(handle, "Mat_VarReadInfo", &m->VarReadInfo) &&
               ResolveFunction(handle, "Mat_VarReadNextInfo", &m->VarReadNextInfo) &&
               ResolveFunction(handle, "Mat_VarReadData", &m->VarReadData) &&
               ResolveFunction(handle, "Mat_VarReadDataLinear", &m->VarReadDataLinear) &&
               ResolveFunction(handle, "Mat_VarFree", &m->VarFree);
      },
      error);
}

}  // namespace orvanel
