#include "io/interruption.h"

#include <csignal>

namespace interruptionState {
volatile std::sig_atomic_t caught = 0;
}

namespace {

extern "C" void noteSignal(int signal)
{
    interruptionState::caught = signal;
}

} // namespace

void catchInterruptions()
{
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // A signal the caller ignores (nohup, a shell's background job) stays ignored.
    const int signals[] = { SIGINT, SIGTERM };
    for (int signal : signals) {
        struct sigaction before;
        if (sigaction(signal, 0, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, 0);
    }
}
