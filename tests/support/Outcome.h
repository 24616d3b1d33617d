#pragma once
// What the tests read of a Status: whether the call was done, and its message (empty when it
// was), which they compare word for word.

#include <string>

#include "platform/Status.h"

namespace orvanel {

inline bool Done(const Status& outcome, std::string* message) {
  if (message) *message = outcome.Message();
  return outcome.Ok();
}

}  // namespace orvanel
