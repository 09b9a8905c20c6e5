// Ctrl+C and SIGTERM end a run the way its end would: the frame in progress finishes, the mode
// prints its lines and its summary (marked interrupted), a recording gets its end line, and the
// process exits with 128 + the signal (130 for Ctrl+C, 143 for SIGTERM).
#pragma once

namespace app {

// Notes SIGINT and SIGTERM instead of dying of them, while alive; a signal that arrives ignored
// (a game started in the background of a script) stays ignored. The old handlers come back after.
class InterruptCatcher {
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;
};

// The signal that asked the run to stop, or 0.
int InterruptSignal();
// A forked worker leaves the signals to its parent (a Ctrl+C reaches the whole process group):
// it ignores them, and the parent ends it.
void LeaveInterruptsToParent();

} // namespace app
