#include "platform/ChildProcessRead.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// Set in builds with a sanitizer only. Its death callback belongs to the parent (libFuzzer saves
// the input it was running as a crash); in the child, dying is an answer and nobody's crash.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace orvanel {

namespace {

constexpr std::uint8_t kBegin[4] = {'O', 'R', 'V', 'F'};
constexpr std::uint8_t kEnd[4] = {'D', 'O', 'N', 'E'};
// An error message longer than this is no answer of a task.
constexpr std::uint64_t kMaxText = std::uint64_t(1) << 20;
// Nor is an answer longer than this (a field and its note take about 1.2 MiB at the most).
constexpr std::uint64_t kMaxAnswerText = std::uint64_t(2) << 20;
constexpr std::size_t kMaxAnswer = kMaxAnswerText + kMaxText + 64;

// What crosses the pipe: a mark, success or not, the answer or the refusal (its file, reason and
// wording), a mark.
std::vector<std::uint8_t> Encode(const Status& outcome, const std::string& answer) {
  ByteWriter w;
  w.Put(kBegin, sizeof kBegin);
  const std::uint8_t success = outcome.Ok() ? 1 : 0;
  w.Put(&success, 1);
  if (outcome.Ok()) {
    w.PutText(answer);
  } else {
    w.PutText(outcome.File());
    w.PutText(outcome.Reason());
    const auto wording = static_cast<std::uint8_t>(outcome.HowWorded());
    w.Put(&wording, 1);
  }
  w.Put(kEnd, sizeof kEnd);
  return std::move(w.bytes);
}

// The child's answer, when it is complete: its outcome, and its answer in *answer.
std::optional<Status> Decode(const std::vector<std::uint8_t>& bytes, std::string* answer) {
  ByteReader r(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::uint8_t mark[4], success = 0;
  if (!r.Get(mark, 4) || std::memcmp(mark, kBegin, 4) != 0 || !r.Get(&success, 1) || success > 1)
    return std::nullopt;
  std::string text, file;
  std::uint8_t wording = 0;
  if (success == 1) {
    if (!r.GetText(&text, kMaxAnswerText)) return std::nullopt;
  } else if (!r.GetText(&file, kMaxText) || !r.GetText(&text, kMaxText) || !r.Get(&wording, 1) ||
             wording > static_cast<std::uint8_t>(Status::Wording::kCannotCreate)) {
    return std::nullopt;
  }
  if (!r.Get(mark, 4) || std::memcmp(mark, kEnd, 4) != 0 || !r.AtEnd()) return std::nullopt;
  if (success == 0)
    return Refuse(std::move(file), std::move(text), static_cast<Status::Wording>(wording));
  if (answer) *answer = std::move(text);
  return Status();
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

[[noreturn]] void RunChild(int fd, const ChildTask& task, pid_t parent) {
  // A child whose parent has gone (killed, or ended without waiting) would read on for nobody:
  // it is killed with the thread that started it. The parent may have gone before this line.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) _exit(1);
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
    std::string answer;
    const Status outcome = task(&answer);
    _exit(WriteAll(fd, Encode(outcome, answer)) ? 0 : 1);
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

void ByteWriter::Put(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  bytes.insert(bytes.end(), b, b + n);
}

void ByteWriter::PutText(const std::string& text) {
  const std::uint64_t n = text.size();
  Put(&n, sizeof n);
  Put(text.data(), text.size());
}

bool ByteReader::Get(void* p, std::size_t n) {
  if (n > bytes_.size() - at_) return false;
  std::memcpy(p, bytes_.data() + at_, n);
  at_ += n;
  return true;
}

bool ByteReader::GetText(std::string* text, std::uint64_t most) {
  std::uint64_t n = 0;
  if (!Get(&n, sizeof n) || n > most || n > bytes_.size() - at_) return false;
  text->assign(bytes_.data() + at_, static_cast<std::size_t>(n));
  at_ += static_cast<std::size_t>(n);
  return true;
}

Status RunInChildProcess(const ChildTask& task, std::chrono::seconds limit, const Status& failure,
                         std::string* answer, const CancelCheck& cancelled) {
  auto fail = [&](const std::string& why) { return failure.Adding(" (" + why + ")"); };
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("no pipe: ") + std::strerror(errno));
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail(std::string("cannot start a process: ") + std::strerror(e));
  }
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(fds[1], task, parent);
  }
  ::close(fds[1]);

  std::vector<std::uint8_t> received;
  std::uint8_t chunk[1 << 16];
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool late = false, ended = false, stopped = false;
  for (;;) {
    if (cancelled && cancelled()) {
      stopped = true;
      break;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    // Woken at least every poll interval to ask whether the read is still wanted.
    const std::int64_t wait =
        cancelled ? std::min<std::int64_t>(left.count(), kCancelPollInterval.count())
                  : std::min<std::int64_t>(left.count(), 1 << 30);
    pollfd ready{fds[0], POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(wait));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) break;
    if (polled == 0) continue;  // the deadline and the cancel are checked above
    const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    ended = n == 0;
    if (n <= 0) break;
    received.insert(received.end(), chunk, chunk + n);
    // An answer this long is no answer; closing the pipe ends a child that keeps writing.
    if (received.size() > kMaxAnswer) break;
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
  if (stopped) return fail("cancelled");
  // With SIGCHLD ignored the child is reaped unseen (ECHILD): its answer alone then tells.
  const bool exitedCleanly = waited != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (exitedCleanly && received.size() <= kMaxAnswer)
    if (std::optional<Status> outcome = Decode(received, answer)) return *outcome;
  if (late) return fail("it gave no answer within " + std::to_string(limit.count()) + " s");
  return fail(waited == pid ? HowItEnded(status) : "it gave no complete answer");
}

}  // namespace orvanel
