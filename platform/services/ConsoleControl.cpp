/*
 * Delivers SIGINT and SIGTERM to registered console handlers. The first registration asks
 * SignalPipe to catch both signals and starts one detached thread, Watch, which reads them one at
 * a time. The handler list in the shared CConsoleState is guarded by its mutex, and Watch copies
 * it before calling, so handlers run unlocked and may add or remove handlers themselves.
 */
#include "platform/services/ConsoleControl.h"

#include "platform/services/SignalPipe.h"

#include <algorithm>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct CConsoleState
{
    std::mutex mutex;
    std::vector<PHANDLER_ROUTINE> handlers;
    bool bWatching = false;
};

CConsoleState& State()
{
    // Never destroyed: the watching thread lives until the process ends.
    static CConsoleState* s_pState = new CConsoleState;
    return *s_pState;
}

void Watch(int fdSignals)
{
    CConsoleState& state = State();
    for (;;) {
        const int nSignal = SignalPipe::ReadNext(fdSignals);
        // A negative value from the pipe ends the watching thread.
        if (nSignal < 0)
            return;
        std::vector<PHANDLER_ROUTINE> handlers;
        {
            std::lock_guard lock(state.mutex);
            handlers = state.handlers;
        }
        const DWORD nEvent = nSignal == SIGINT ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
        // Reverse iteration calls the newest handler first, and any_of stops at the first one that
        // returns nonzero.
        const bool bHandled =
            std::any_of(handlers.rbegin(), handlers.rend(),
                        [nEvent](PHANDLER_ROUTINE pHandler) { return pHandler(nEvent) != FALSE; });
        if (!bHandled) {
            // Release comes before raise so that the raised signal takes its default action and is
            // not caught again.
            SignalPipe::Release(nSignal);
            std::raise(nSignal);
        }
    }
}

} // namespace

DWORD SetConsoleCtrlHandler(PHANDLER_ROUTINE pHandler, BOOL bAdd)
{
    CConsoleState& state = State();
    std::lock_guard lock(state.mutex);
    if (!bAdd) {
        // Every copy of the pointer is removed; removing a handler that was never added still
        // succeeds.
        std::erase(state.handlers, pHandler);
        return ERROR_SUCCESS;
    }
    // The signals are caught only once, however many handlers are added. A failure leaves
    // bWatching false, so a later call tries again.
    if (!state.bWatching) {
        const int fdSignals = SignalPipe::Catch({SIGINT, SIGTERM});
        if (fdSignals < 0)
            return ERROR_NO_SYSTEM_RESOURCES;
        std::thread(Watch, fdSignals).detach();
        state.bWatching = true;
    }
    // Duplicates are kept, so a handler added twice can be called twice for one signal.
    state.handlers.push_back(pHandler);
    return ERROR_SUCCESS;
}
