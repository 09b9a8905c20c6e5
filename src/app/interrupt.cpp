/*
 * Swaps in handlers for two signals that only record the signal's number, lets the run poll it
 * through InterruptSignal, and puts the earlier handlers back at the end.
 */
#include "app/interrupt.h"

#include <csignal>

namespace app {
namespace {
volatile std::sig_atomic_t g_signal = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction g_old[2];
bool g_caught[2] = {false, false};

// Storing to a volatile sig_atomic_t is among the few things a signal handler may do.
void Note(int sig) { g_signal = sig; }
} // namespace

InterruptCatcher::InterruptCatcher() {
    g_signal = 0;
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], nullptr, &g_old[i]);
        if (g_old[i].sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = Note;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;  // the game's own reads and writes go on; the loops look at the flag
        g_caught[i] = sigaction(kSignals[i], &sa, nullptr) == 0;
    }
}

InterruptCatcher::~InterruptCatcher() {
    for (int i = 0; i < 2; ++i)
        if (g_caught[i]) sigaction(kSignals[i], &g_old[i], nullptr);
    // Cleared so that LeaveInterruptsToParent does nothing once the handlers are back.
    g_caught[0] = g_caught[1] = false;
}

int InterruptSignal() { return g_signal; }

void LeaveInterruptsToParent() {
    for (int i = 0; i < 2; ++i)
        if (g_caught[i]) std::signal(kSignals[i], SIG_IGN);
}

} // namespace app
