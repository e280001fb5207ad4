// Ctrl-C (SIGINT) and SIGTERM as requests to cancel the run.
#pragma once

namespace gtrx {

// Catches SIGINT and SIGTERM from now on. Blocking reads and waits are
// interrupted rather than restarted, so a prompt gives up at once.
void CatchInterrupts();

// True once after each caught signal. The signals are then no longer caught:
// a second Ctrl-C ends the program at once.
bool TakeInterrupt();

}  // namespace gtrx
