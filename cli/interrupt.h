// Signals that end a run: Ctrl-C (SIGINT) cancels it, keeping what was
// gathered; SIGTERM and SIGHUP (kill, timeout, a terminal that closed) stop
// it, keeping the previous output.
#pragma once

namespace gtrx {

enum class Interrupt { None, Cancel, Stop };

// Catches SIGINT, SIGTERM and SIGHUP from now on. Blocking reads and waits
// are interrupted rather than restarted, so a prompt gives up at once.
void CatchInterrupts();

// What the signals caught since the last call ask for: Stop when SIGTERM or
// SIGHUP came, else Cancel when SIGINT did. Once one has been taken, the
// signals are no longer caught: a second one ends the program at once.
Interrupt TakeInterrupt();

}  // namespace gtrx
