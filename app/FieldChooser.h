#pragma once
// The question which field of a file to show, for a file of several: a small list of their names,
// sizes and types, the first one chosen.

#include <optional>
#include <string>
#include <vector>

#include "formats/FieldList.h"

class QWidget;

namespace orvanel {

// The name of the field chosen, or nothing when the user cancels.
std::optional<std::string> ChooseFieldDialog(QWidget* parent, const std::string& path,
                                             const std::vector<FieldEntry>& fields);

}  // namespace orvanel
