// The embedded web browser (Qt WebEngine) keeps its page processes in a sandbox that Chromium
// refuses to start for root: it ends the whole program at the browser's first use. So the program
// decides, once and before its application object, whether the engine starts without it: as root
// it must. A view without the sandbox then runs no scripts of the pages it shows
// (console/sysaudit/ui/SysAuditPageView.cpp), since those pages are built from other computers'
// results.
//
// The console's main and the window tests' main both call Prepare, so that the tests, which run
// as root in CI, go through the program's own handling.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace WebEngineSandbox {

struct DECISION
{
    // The engine runs without its sandbox.
    bool bOff = false;
    // The new value of QTWEBENGINE_CHROMIUM_FLAGS; nothing when it stays as it is.
    std::optional<QByteArray> flags;
    // Why, for the activity log; empty while the sandbox is on.
    QString strReason;
};

// bSuperUser: the process runs as root. flags: QTWEBENGINE_CHROMIUM_FLAGS, nothing when unset.
// bDisableSet: QTWEBENGINE_DISABLE_SANDBOX is set (the engine takes any value, "0" too).
// astrArguments: the program's arguments, of which the engine takes those after "--webEngineArgs".
// What the user set stays; as root "--no-sandbox" is added to it unless it is there already.
DECISION Decide(bool bSuperUser, const std::optional<QByteArray>& flags, bool bDisableSet,
                const QStringList& astrArguments);

// Decides for this process and sets the engine's flags. Before the QApplication, while no other
// thread reads the environment; later calls change nothing.
void Prepare(const QStringList& astrArguments);

// Whether this process's engine runs without its sandbox, as Prepare decided (false before it).
bool IsOff();

// Says so in the activity log, once per call, when the sandbox is off; the start-up calls it.
void LogState();

} // namespace WebEngineSandbox
