#include "platform/InterruptCleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace orvanel {

namespace {

// The temporaries in flight, for the interrupt handler. Global by necessity: a signal handler
// can reach nothing else. Fixed-size and lock-free so that the handler may read it.
constexpr int kInFlightSlots = 64;
enum SlotState : int { kSlotFree = 0, kSlotFilling = 1, kSlotInUse = 2 };
static_assert(std::atomic<int>::is_always_lock_free);

struct InFlightSlot {
  std::atomic<int> state{kSlotFree};
  char path[PATH_MAX]{};
};
// All zeros, so constant: it lies in pages that nothing touches until a save registers in them
// (run-time initialisation would fault in all of its 64 pages at every start).
constinit InFlightSlot gInFlight[kInFlightSlots];

void RemoveInFlightAndRedeliver(int signalNumber) {
  for (InFlightSlot& slot : gInFlight)
    if (slot.state.load() == kSlotInUse) unlink(slot.path);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(signalNumber, &byDefault, nullptr);
  // Still blocked inside the handler: delivered, by default, as soon as the handler returns.
  raise(signalNumber);
}

// The signals that end a program from outside while it writes: Ctrl+C, kill, a closed terminal,
// Ctrl+\.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

// A slot index, or -1 when the registry is full or the path too long for the system anyway. A
// program with more temporaries at once than there are slots still writes them all; an interrupt
// then leaves the ones without a slot.
int RegisterInFlight(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kInFlightSlots; ++i) {
    int expected = kSlotFree;
    if (gInFlight[i].state.compare_exchange_strong(expected, kSlotFilling)) {
      std::memcpy(gInFlight[i].path, path.c_str(), path.size() + 1);
      gInFlight[i].state.store(kSlotInUse);
      return i;
    }
  }
  return -1;
}

void UnregisterInFlight(int& slot) {
  if (slot >= 0) gInFlight[slot].state.store(kSlotFree);
  slot = -1;
}

InterruptsHeld::InterruptsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signalNumber : kInterrupts) sigaddset(&held, signalNumber);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void InstallInterruptCleanup() {
  for (const int signalNumber : kInterrupts) {
    struct sigaction previous {};
    if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveInFlightAndRedeliver;
    sigemptyset(&cleanup.sa_mask);
    // No other interrupt breaks into the cleanup.
    for (const int other : kInterrupts) sigaddset(&cleanup.sa_mask, other);
    sigaction(signalNumber, &cleanup, nullptr);
  }
}

}  // namespace orvanel
