#pragma once
// The clean-up of an interrupted write: the temporaries of the writes in flight are registered,
// and when Ctrl+C, kill, a closed terminal or Ctrl+\ ends the program, the handler removes them
// before the program dies of the signal. SafeWrite registers every temporary it creates.

#include <signal.h>

#include <string>

namespace orvanel {

// For main(): on SIGINT, SIGTERM, SIGHUP or SIGQUIT, removes the temporaries of the writes in
// flight, then dies of the signal as it would have. A signal the process ignores stays ignored.
void InstallInterruptCleanup();

// Registers the temporary at path for removal on an interrupt: its slot, or -1 when the registry
// is full or the path too long for the system anyway. A program with more temporaries at once
// than there are slots still writes them all; an interrupt then leaves the ones without a slot.
int RegisterInFlight(const std::string& path);
// The temporary of the slot is gone or has its final name: the handler leaves it. slot becomes -1.
void UnregisterInFlight(int& slot);

// Holds the interrupts back while a file and its entry in the registry change together, so
// that the handler never sees one without the other.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace orvanel
