// Ctrl-C (SIGINT) and SIGTERM end a run between two texts, not inside one:
// the handler only notes the signal, reads that wait for input return, and
// the input loop stops before the next text, so that the output ends with a
// whole line or record and the summary says where the run stopped.
#ifndef ISSN_TOOL_INTERRUPTION_H
#define ISSN_TOOL_INTERRUPTION_H

#include <csignal>

// Installs the handlers (without SA_RESTART, so that a waiting read returns).
void catchInterruptions();
// The signal that asked the run to stop, or 0. Inline: the input loop asks
// after every item.
namespace interruptionState {
extern volatile std::sig_atomic_t caught;
}
inline int interruption()
{
    return interruptionState::caught;
}

#endif // ISSN_TOOL_INTERRUPTION_H
