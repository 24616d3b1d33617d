#pragma once
// The converted copies of the Mathcad compatibility mode: a table's copy with a blank before
// every minus sign that follows a digit, written beside it under its name with "1" appended to
// the extension (".re" -> ".re1").

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace orvanel {

// Converts fileName into its copy, the program's own scratch file: written safely and never
// through a link (a link, folder or other non-regular file under the copy's name is refused and
// left alone). A missing or unreadable source gives an empty copy. On success *converted holds
// exactly the bytes written, which is what the import then reads; a copy that cannot be
// written is refused, naming the copy and the reason.
Status MathcadFilter(const std::string& fileName, std::vector<std::uint8_t>* converted);

// Both tables of a pair converted, their copies written all or none: a copy that cannot be
// written leaves the other one as it was too.
Status MathcadFilterPair(const std::string& real, const std::string& imaginary,
                         std::vector<std::uint8_t>* realCopy,
                         std::vector<std::uint8_t>* imaginaryCopy);

}  // namespace orvanel
