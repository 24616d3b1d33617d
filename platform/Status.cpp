/*
 * Turns a failure's file, reason and wording into the message the user reads, and makes new
 * failures from a copy of an old one with only the file or the reason changed; Refuse is the one
 * place that sets every field of a failure.
 */
#include "platform/Status.h"

namespace orvanel {

std::string Status::Message() const {
  if (!failed_) return {};
  switch (wording_) {
    case Wording::kFileColonReason:
      // Without a file, Refuse("bad") reads just "bad", not ": bad".
      return file_.empty() ? reason_ : file_ + ": " + reason_;
    case Wording::kFileThenReason:
      return file_ + " " + reason_;
    case Wording::kCannotOpen:
      return "cannot open " + file_ + ": " + reason_;
    case Wording::kCannotRead:
      return "cannot read " + file_ + ": " + reason_;
    case Wording::kCannotCreate:
      return "Cannot create file " + file_ + ": " + reason_;
  }
  // Only a wording value outside the enum gets here, and then the reason stands alone.
  return reason_;
}

Status Status::About(std::string file) const {
  Status about = *this;
  about.file_ = std::move(file);
  return about;
}

Status Status::Adding(const std::string& more) const {
  Status added = *this;
  added.reason_ += more;
  return added;
}

Status Refuse(std::string file, std::string reason, Status::Wording wording) {
  Status failure;
  failure.failed_ = true;
  failure.wording_ = wording;
  failure.file_ = std::move(file);
  failure.reason_ = std::move(reason);
  return failure;
}

}  // namespace orvanel
