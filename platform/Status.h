#pragma once
// What a read or a write came to: done, or failed, with the file it was about and the reason.
// Every reader and writer answers with a Status, or with a Result that carries a value when it
// is done; the user reads Message(), in which the file and the reason stand in one of a few
// fixed wordings. A failure is made in one place only, by Refuse().

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace orvanel {

class [[nodiscard]] Status {
 public:
  // How the message puts the file and the reason.
  enum class Wording {
    kFileColonReason,  // "x.npy: the array is 1-D (5,)"; the reason alone when there is no file
    kFileThenReason,   // "x.png is a PNG picture, not a field"
    kCannotOpen,       // "cannot open x.npy: No such file or directory"
    kCannotRead,       // "cannot read x.npy: Input/output error"
    kCannotCreate,     // "Cannot create file out.bmp: Permission denied"
  };

  // Done.
  Status() = default;

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }

  // The file the failure is about ("" when none is named), and why, without the file.
  const std::string& File() const { return file_; }
  const std::string& Reason() const { return reason_; }
  Wording HowWorded() const { return wording_; }
  // What the user reads: the file and the reason in the failure's wording; "" when done.
  std::string Message() const;

  // The same failure said of file, by a caller that knows the name the step that found it did
  // not: "the array is 1-D (5,)" becomes "x.npy: the array is 1-D (5,)".
  Status About(std::string file) const;
  // The same failure with more said after the reason: "... (cancelled)".
  Status Adding(const std::string& more) const;

 private:
  friend Status Refuse(std::string file, std::string reason, Wording wording);

  bool failed_ = false;
  Wording wording_ = Wording::kFileColonReason;
  std::string file_;
  std::string reason_;
};

// The one way to fail: file is refused for reason, in the given wording. A step that does not
// know the file's name gives the reason alone; its caller tells the file (Status::About).
Status Refuse(std::string file, std::string reason,
              Status::Wording wording = Status::Wording::kFileColonReason);
inline Status Refuse(std::string reason) { return Refuse({}, std::move(reason)); }

// A value, or the Status that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : failure_(std::move(failure)) { assert(!failure_.Ok()); }

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return value_.has_value(); }
  // Why there is no value; done when there is one.
  const Status& Failure() const { return failure_; }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status failure_;
};

}  // namespace orvanel
