// Reads in a child process: what the reader gives comes back whole, and a reader that dies takes
// only the child with it, leaving the caller's field as it was.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "formats/FieldReadInChild.h"

namespace orvanel {
namespace {

// A field unlike the default one in every member that crosses the pipe.
std::unique_ptr<LoadedField> Patterned() {
  auto field = std::make_unique<LoadedField>();
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      field->samples[x][y] = ApSample{std::uint8_t(x ^ y), std::uint8_t((x + 7 * y) % 240)};
  field->lastCol = 200;
  field->lastRow = 17;
  field->scaleX = 1.25f;
  field->scaleY = 0.5f;
  field->mapHeader = MapSize{300, 18};
  field->note = std::string("a note\nwith a second line and a NUL \0 inside", 44);
  return field;
}

TEST(ChildRead, GivesBackWhatTheReaderGave) {
  const std::unique_ptr<LoadedField> expected = Patterned();
  auto out = std::make_unique<LoadedField>();
  const Status read = ReadInChildProcess(
      [&](LoadedField* loaded) {
        *loaded = *expected;
        return Status();
      },
      std::chrono::seconds(10), Refuse("x", "failed"), out.get());
  ASSERT_TRUE(read) << read.Message();
  EXPECT_TRUE(out->samples == expected->samples);
  EXPECT_EQ(out->lastCol, expected->lastCol);
  EXPECT_EQ(out->lastRow, expected->lastRow);
  EXPECT_EQ(out->scaleX, expected->scaleX);
  EXPECT_EQ(out->scaleY, expected->scaleY);
  EXPECT_EQ(out->mapHeader, expected->mapHeader);
  EXPECT_EQ(out->note, expected->note);
}

TEST(ChildRead, RefusalsAndDeathsLeaveTheFieldAsItWas) {
  struct Case {
    const char* name;
    FieldReader read;
    std::string error;
  };
  const Status failure = Refuse("x.mat", "the library failed on this file");
  const std::string failed = failure.Message();
  auto killedBy = [&](int s) {
    return failed + " (killed by signal " + std::to_string(s) + ", " + strsignal(s) + ")";
  };
  const Case cases[] = {
      {"refusal",
       [](LoadedField* loaded) {
         loaded->lastCol = 3;  // what a refusing reader leaves behind stays in the child
         return Refuse("x.mat", "the variable is 3-D");
       },
       "x.mat: the variable is 3-D"},
      {"abort", [](LoadedField*) -> Status { std::abort(); }, killedBy(SIGABRT)},
      {"segfault",
       [](LoadedField*) -> Status {
         std::raise(SIGSEGV);
         return {};
       },
       killedBy(SIGSEGV)},
      {"exit without an answer", [](LoadedField*) -> Status { _exit(3); },
       failed + " (it exited with status 3)"},
      {"exit 0 without an answer", [](LoadedField*) -> Status { _exit(0); },
       failed + " (it gave no complete answer)"},
      {"exception", [](LoadedField*) -> Status { throw std::bad_alloc(); },
       failed + " (it exited with status 1)"},
      {"endless loop",
       [](LoadedField*) -> Status {
         for (;;) pause();
       },
       failed + " (it gave no answer within 1 s)"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<LoadedField> before = Patterned();
    auto out = std::make_unique<LoadedField>(*before);
    const Status read = ReadInChildProcess(c.read, std::chrono::seconds(1), failure, out.get());
    EXPECT_FALSE(read) << c.name;
    // The refusal comes back whole: its file and reason, not only its words.
    EXPECT_EQ(read.File(), "x.mat") << c.name;
    EXPECT_EQ(read.Message(), c.error) << c.name;
    EXPECT_TRUE(out->samples == before->samples) << c.name;
    EXPECT_EQ(out->lastCol, before->lastCol) << c.name;
    EXPECT_EQ(out->note, before->note) << c.name;
  }
}

// A reader that tells its process id through fd, then waits for ever.
FieldReader TellsAndWaits(int fd) {
  return [fd](LoadedField*) -> Status {
    const pid_t self = getpid();
    if (write(fd, &self, sizeof self) != ssize_t(sizeof self)) _exit(2);
    for (;;) pause();
  };
}

TEST(ChildRead, ACancelledReadEndsItsChild) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = 0;
  const CancelCheck cancelled = [&] {
    // Cancelled once the child is at work.
    if (child == 0 && read(fds[0], &child, sizeof child) != ssize_t(sizeof child)) child = -1;
    return true;
  };
  const std::unique_ptr<LoadedField> before = Patterned();
  auto out = std::make_unique<LoadedField>(*before);
  const Status read = ReadInChildProcess(TellsAndWaits(fds[1]), std::chrono::seconds(60),
                                         Refuse("x", "failed"), out.get(), cancelled);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(read.Message(), "x: failed (cancelled)");
  EXPECT_TRUE(out->samples == before->samples);
  ASSERT_GT(child, 0);
  // Killed and waited for: no such process any more.
  EXPECT_EQ(kill(child, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// A program killed while its child reads (kill -9 of orvanel-render, of the window) takes the
// child with it. The test runs the program as a process of its own, which kills it; the orphaned
// reader is then handed to that process (a subreaper) and must end. Without the link between
// them it would wait for ever, and the test stops waiting after a few seconds.
TEST(ChildRead, TheChildEndsWithItsParent) {
  const pid_t helper = fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    int fds[2];
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || pipe(fds) != 0) _exit(10);
    const pid_t parent = fork();
    if (parent == 0) {
      auto out = std::make_unique<LoadedField>();
      (void)ReadInChildProcess(TellsAndWaits(fds[1]), std::chrono::seconds(60),
                               Refuse("x", "failed"), out.get());
      _exit(11);
    }
    pid_t reader = 0;
    if (parent < 0 || read(fds[0], &reader, sizeof reader) != ssize_t(sizeof reader)) _exit(12);
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(reader, &status, WNOHANG) == reader)
        _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 13);
      usleep(10000);
    }
    kill(reader, SIGKILL);
    _exit(14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "14: the reader outlived its parent";
}

}  // namespace
}  // namespace orvanel
