/*
 * Decides once per process whether Qt WebEngine starts without its sandbox, and as root adds the
 * switch to the engine's flags variable. Prepare reads the environment and passes it, with the
 * arguments and the root check, to Decide. It keeps the result in one function-local state and
 * writes the flags back. IsOff and LogState read that state afterwards.
 */
#include "console/ui/WebEngineSandbox.h"

#include "Common/ActivityLog.h"
#include "platform/hosts/HostModel.h"

#include <QtGlobal>

namespace WebEngineSandbox {

namespace {

const char FLAGS_VARIABLE[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char DISABLE_VARIABLE[] = "QTWEBENGINE_DISABLE_SANDBOX";
const char NO_SANDBOX[] = "--no-sandbox";

// Chromium takes a switch with one or two dashes and ignores a value given to this one.
bool IsNoSandbox(QByteArrayView word)
{
    // Example: "--no-sandbox=1" and "-no-sandbox" both reduce to "no-sandbox", but
    // "--no-sandboxes" does not.
    while (word.startsWith('-'))
        word = word.sliced(1);
    if (const qsizetype nEquals = word.indexOf('='); nEquals >= 0)
        word = word.first(nEquals);
    return word == QByteArrayView("no-sandbox");
}

struct STATE
{
    bool bPrepared = false;
    DECISION decision;
};

STATE& State()
{
    static STATE state;
    return state;
}

} // namespace

DECISION Decide(bool bSuperUser, const std::optional<QByteArray>& flags, bool bDisableSet,
                const QStringList& astrArguments)
{
    bool bFlagged = false;
    if (flags) {
        // simplified collapses every run of whitespace to one space, so splitting on a single
        // space yields each switch once.
        for (const QByteArray& word : flags->simplified().split(' '))
            bFlagged = bFlagged || IsNoSandbox(word);
    }
    const qsizetype nEngineArguments = astrArguments.indexOf(QStringLiteral("--webEngineArgs"));
    // When "--webEngineArgs" is absent, indexOf gives -1 and the loop condition stops before
    // reading any argument.
    for (qsizetype i = nEngineArguments + 1; nEngineArguments >= 0 && i < astrArguments.size(); ++i)
        bFlagged = bFlagged || IsNoSandbox(astrArguments[i].toUtf8());

    DECISION decision;
    if (bSuperUser) {
        decision.bOff = true;
        decision.strReason = QStringLiteral("the console runs as root");
        // Example: unflagged flags of " --disable-gpu " become "--disable-gpu --no-sandbox"; flags
        // that are unset or blank become "--no-sandbox" alone.
        if (!bFlagged && !bDisableSet) {
            const QByteArray given = flags ? flags->trimmed() : QByteArray();
            decision.flags = given.isEmpty() ? QByteArray(NO_SANDBOX) : given + ' ' + NO_SANDBOX;
        }
    } else if (bFlagged || bDisableSet) {
        // Without root, the user's own switches are only reported: flags stays empty, so the
        // variable is not rewritten.
        decision.bOff = true;
        decision.strReason = QStringLiteral("its environment or arguments switch it off");
    }
    return decision;
}

void Prepare(const QStringList& astrArguments)
{
    STATE& state = State();
    if (state.bPrepared)
        return;
    state.bPrepared = true;
    std::optional<QByteArray> flags;
    if (qEnvironmentVariableIsSet(FLAGS_VARIABLE))
        flags = qgetenv(FLAGS_VARIABLE);
    state.decision =
        Decide(Hosts::RunsAsSuperUser(), flags, qEnvironmentVariableIsSet(DISABLE_VARIABLE), astrArguments);
    // The variable is rewritten only when Decide produced new flags; otherwise the user's value
    // stays as it was set.
    if (state.decision.flags)
        qputenv(FLAGS_VARIABLE, *state.decision.flags);
}

bool IsOff()
{
    return State().decision.bOff;
}

void LogState()
{
    if (IsOff())
        CActivityLog::Log(LOG_WARNING,
                          "The embedded web browser runs without its sandbox (%s): "
                          "the pages it shows run no scripts.",
                          State().decision.strReason);
}

} // namespace WebEngineSandbox
