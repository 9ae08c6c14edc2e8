#include "Common/ActivityLog.h"

#include <deque>
#include <mutex>
#include <utility>

namespace {

struct HeldLine
{
    LogType nType;
    QString strText;
};

struct CState
{
    // Recursive: a sink may write a line of its own while it takes one.
    std::recursive_mutex mutex;
    CActivityLogSink* pSink = nullptr;
    std::deque<HeldLine> held;
};

CState& State()
{
    static CState state;
    return state;
}

} // namespace

void CActivityLog::AddLine(LogType nType, const QString& strText)
{
    CState& state = State();
    const std::lock_guard lock(state.mutex);
    if (state.pSink) {
        state.pSink->AddLine(nType, strText);
        return;
    }
    state.held.push_back({nType, strText});
    if (static_cast<qsizetype>(state.held.size()) > MAX_HELD_LINES)
        state.held.pop_front();
}

void CActivityLog::Connect(CActivityLogSink* pSink)
{
    CState& state = State();
    const std::lock_guard lock(state.mutex);
    state.pSink = nullptr;
    if (!pSink)
        return;
    // Lines the sink writes while it takes the held ones are held too, so they come after them.
    while (!state.held.empty()) {
        const std::deque<HeldLine> held = std::exchange(state.held, {});
        for (const HeldLine& line : held)
            pSink->AddLine(line.nType, line.strText);
    }
    state.pSink = pSink;
}
