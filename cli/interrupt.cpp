/*
 * A handler that only sets a flag turns signals into something ordinary code can poll; the first
 * poll that finds the flag set clears it and restores the default signal actions.
 */
#include "cli/interrupt.h"

#include <csignal>

namespace gtrx {
namespace {

// A signal handler may portably write only a few kinds of object, and this type is one of them.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) {
    interrupted = 1;
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART
    sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchInterrupts() {
    Handle(SIGINT, NoteInterrupt);
    Handle(SIGTERM, NoteInterrupt);
}

bool TakeInterrupt() {
    if (!interrupted) {
        return false;
    }
    interrupted = 0;
    Handle(SIGINT, SIG_DFL);
    Handle(SIGTERM, SIG_DFL);
    return true;
}

}  // namespace gtrx
