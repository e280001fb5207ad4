/*
 * Each signal handler only sets a flag, since little else is allowed inside one; TakeInterrupt
 * later turns the flags into one request and restores the signals' default action.
 */
#include "cli/interrupt.h"

#include <csignal>
#include <initializer_list>

namespace gtrx {
namespace {

volatile std::sig_atomic_t cancelled = 0;
volatile std::sig_atomic_t stopped = 0;

extern "C" void NoteCancel(int) {
    cancelled = 1;
}

extern "C" void NoteStop(int) {
    stopped = 1;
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
    Handle(SIGINT, NoteCancel);
    Handle(SIGTERM, NoteStop);
    Handle(SIGHUP, NoteStop);
}

Interrupt TakeInterrupt() {
    Interrupt taken = stopped ? Interrupt::Stop : cancelled ? Interrupt::Cancel : Interrupt::None;
    if (taken == Interrupt::None) {
        return taken;
    }
    // Both flags go, so a Cancel that came together with a Stop is not reported by a later call.
    cancelled = 0;
    stopped = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        Handle(signal, SIG_DFL);
    }
    return taken;
}

}  // namespace gtrx
