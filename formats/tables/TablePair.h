#pragma once
// The pair of Re/Im tables that File, Open Re, Im reads for a picked real-part name.

#include <string>

#include "model/LoadedField.h"
#include "platform/Status.h"

namespace orvanel {

// File, Open Re, Im after the dialog: the tables of a picked real-part name, in the Mathcad
// mode first converted into their copies .re1 and .im1, which are then read.
Status ReadTablePair(const std::string& pickedName, bool mathcad, LoadedField* out);

}  // namespace orvanel
