#include "field/ChildRead.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Set in builds with a sanitizer only. Its death callback belongs to the parent (libFuzzer saves
// the input it was running as a crash); in the child, dying is an answer and nobody's crash.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace orvanel {

namespace {

constexpr std::uint8_t kBegin[4] = {'O', 'R', 'V', 'F'};
constexpr std::uint8_t kEnd[4] = {'D', 'O', 'N', 'E'};
// A note or an error message longer than this is no answer of a reader.
constexpr std::uint64_t kMaxText = std::uint64_t(1) << 20;
constexpr std::size_t kMaxAnswer = sizeof(FieldGrid) + 2 * kMaxText + 64;

class Writer {
 public:
  void Put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void PutText(const std::string& text) {
    const std::uint64_t n = text.size();
    Put(&n, sizeof n);
    Put(text.data(), text.size());
  }
  std::vector<std::uint8_t> bytes;
};

class Reader {
 public:
  explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool Get(void* p, std::size_t n) {
    if (n > bytes_.size() - at_) return false;
    std::memcpy(p, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  bool GetText(std::string* text) {
    std::uint64_t n = 0;
    if (!Get(&n, sizeof n) || n > kMaxText || n > bytes_.size() - at_) return false;
    text->assign(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_ = 0;
};

std::vector<std::uint8_t> Encode(bool ok, const LoadedField& field, const std::string& error) {
  Writer w;
  w.Put(kBegin, sizeof kBegin);
  const std::uint8_t success = ok ? 1 : 0;
  w.Put(&success, 1);
  if (ok) {
    w.Put(&field.samples, sizeof field.samples);
    w.Put(&field.lastCol, 1);
    w.Put(&field.lastRow, 1);
    w.Put(&field.scaleX, sizeof field.scaleX);
    w.Put(&field.scaleY, sizeof field.scaleY);
    const std::uint8_t hasMap = field.mapHeader.has_value() ? 1 : 0;
    const MapSize map = field.mapHeader.value_or(MapSize{});
    w.Put(&hasMap, 1);
    w.Put(&map.width, sizeof map.width);
    w.Put(&map.height, sizeof map.height);
    w.PutText(field.note);
  } else {
    w.PutText(error);
  }
  w.Put(kEnd, sizeof kEnd);
  return std::move(w.bytes);
}

// The child's answer, when it is complete; the field is built aside and moved to *out only then.
bool Decode(const std::vector<std::uint8_t>& bytes, bool* ok, LoadedField* out,
            std::string* error) {
  Reader r(bytes);
  std::uint8_t mark[4], success = 0;
  if (!r.Get(mark, 4) || std::memcmp(mark, kBegin, 4) != 0 || !r.Get(&success, 1) || success > 1)
    return false;
  auto field = std::make_unique<LoadedField>();
  std::string text;
  if (success == 1) {
    std::uint8_t hasMap = 0;
    MapSize map;
    if (!r.Get(&field->samples, sizeof field->samples) || !r.Get(&field->lastCol, 1) ||
        !r.Get(&field->lastRow, 1) || !r.Get(&field->scaleX, sizeof field->scaleX) ||
        !r.Get(&field->scaleY, sizeof field->scaleY) || !r.Get(&hasMap, 1) || hasMap > 1 ||
        !r.Get(&map.width, sizeof map.width) || !r.Get(&map.height, sizeof map.height) ||
        !r.GetText(&field->note))
      return false;
    if (hasMap == 1) field->mapHeader = map;
  } else if (!r.GetText(&text)) {
    return false;
  }
  if (!r.Get(mark, 4) || std::memcmp(mark, kEnd, 4) != 0 || !r.AtEnd()) return false;
  *ok = success == 1;
  if (*ok)
    *out = *field;
  else if (error)
    *error = text;
  return true;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void RunChild(int fd, const FieldReader& read) {
  // The parent's handlers (removing its temporaries on an interrupt, reporting its crashes)
  // are not the child's business: a signal simply ends it, and the parent tells why.
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  sigemptyset(&dflt.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                      SIGABRT, SIGXCPU, SIGXFSZ})
    sigaction(s, &dflt, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(nullptr);
  // An expected crash leaves no core file behind.
  const struct rlimit noCore {};
  setrlimit(RLIMIT_CORE, &noCore);
  // The library's diagnostics would only repeat, at length, what the refusal says.
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull >= 0) {
    ::dup2(devNull, STDERR_FILENO);
    ::close(devNull);
  }
  try {
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    const bool ok = read(loaded.get(), &error);
    _exit(WriteAll(fd, Encode(ok, *loaded, error)) ? 0 : 1);
  } catch (...) {
    _exit(1);
  }
}

std::string HowItEnded(int status) {
  if (WIFSIGNALED(status)) {
    const int s = WTERMSIG(status);
    const char* name = strsignal(s);
    return "killed by signal " + std::to_string(s) +
           (name != nullptr ? std::string(", ") + name : "");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return "it exited with status " + std::to_string(WEXITSTATUS(status));
  return "it gave no complete answer";
}

}  // namespace

bool ReadInChildProcess(const FieldReader& read, std::chrono::seconds limit,
                        const std::string& failure, LoadedField* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = failure + " (" + why + ")";
    return false;
  };
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("no pipe: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail(std::string("cannot start a process: ") + std::strerror(e));
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(fds[1], read);
  }
  ::close(fds[1]);

  std::vector<std::uint8_t> answer;
  std::uint8_t chunk[1 << 16];
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool late = false, ended = false;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    pollfd ready{fds[0], POLLIN, 0};
    const int polled =
        ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) break;
    if (polled == 0) continue;  // the deadline is checked above
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    ended = n == 0;
    if (n <= 0) break;
    answer.insert(answer.end(), chunk, chunk + n);
    // An answer this long is no answer; closing the pipe ends a child that keeps writing.
    if (answer.size() > kMaxAnswer) break;
  }
  ::close(fds[0]);
  // A child that has not closed its end of the pipe is still at work, or stuck: it is not
  // waited for.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // With SIGCHLD ignored the child is reaped unseen (ECHILD): its answer alone then tells.
  const bool exitedCleanly = waited != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
  bool ok = false;
  if (exitedCleanly && answer.size() <= kMaxAnswer && Decode(answer, &ok, out, error)) return ok;
  if (late) return fail("it gave no answer within " + std::to_string(limit.count()) + " s");
  return fail(waited == pid ? HowItEnded(status) : "it gave no complete answer");
}

}  // namespace orvanel
