/*
 * Checks WebEngineSandbox::Decide. From whether the process runs as the superuser, the engine's
 * flags variable, whether the disable variable is set, and the program's arguments, it works out
 * whether the engine's sandbox is off, any new flags value to set, and the reason. Each table row
 * gives the inputs and the expected decision. An empty newFlags means the flags are to be left as
 * they are.
 */
#include "console/ui/WebEngineSandbox.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(WebEngineSandbox, OnlyRootGoesWithoutItAndWhatTheUserSetStays)
{
    const QString ROOT = QStringLiteral("the console runs as root");
    const QString USER = QStringLiteral("its environment or arguments switch it off");
    // The inputs come first (superuser, flags, disable variable set, arguments), then the expected
    // result: off, new flags and reason.
    struct Case
    {
        bool bSuperUser;
        std::optional<QByteArray> flags;
        bool bDisableSet;
        QStringList astrArguments;
        bool bOff;
        std::optional<QByteArray> newFlags;
        QString strReason;
    };
    // A flag that only begins with the switch, such as "--no-sandboxes", does not count and gets
    // the switch appended, while the single-dash form does count. Blank flags are replaced, and
    // surrounding spaces are trimmed from flags that are kept.
    const Case cases[] = {
        {false, std::nullopt, false, {}, false, std::nullopt, {}},
        {false, QByteArray("--disable-gpu"), false, {"-m"}, false, std::nullopt, {}},
        {true, std::nullopt, false, {}, true, QByteArray("--no-sandbox"), ROOT},
        {true, QByteArray("  "), false, {}, true, QByteArray("--no-sandbox"), ROOT},
        // The user's own flags are kept and the switch added after them.
        {true,
         QByteArray(" --disable-gpu  --lang=de "),
         false,
         {},
         true,
         QByteArray("--disable-gpu  --lang=de --no-sandbox"),
         ROOT},
        {true,
         QByteArray("--no-sandboxes"),
         false,
         {},
         true,
         QByteArray("--no-sandboxes --no-sandbox"),
         ROOT},
        // Switched off already: nothing is added.
        {true, QByteArray("--lang=de --no-sandbox"), false, {}, true, std::nullopt, ROOT},
        {true, QByteArray("-no-sandbox"), false, {}, true, std::nullopt, ROOT},
        {true, std::nullopt, true, {}, true, std::nullopt, ROOT},
        {true, std::nullopt, false, {"--webEngineArgs", "--no-sandbox"}, true, std::nullopt, ROOT},
        // The engine reads only what follows "--webEngineArgs".
        {true, std::nullopt, false, {"--no-sandbox"}, true, QByteArray("--no-sandbox"), ROOT},
        // Without root only the user switches it off, in any of the engine's three ways.
        {false, QByteArray("--no-sandbox"), false, {}, true, std::nullopt, USER},
        {false, std::nullopt, true, {}, true, std::nullopt, USER},
        {false,
         std::nullopt,
         false,
         {"-m", "--webEngineArgs", "--lang=de", "--no-sandbox"},
         true,
         std::nullopt,
         USER},
        {false, std::nullopt, false, {"--no-sandbox"}, false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const WebEngineSandbox::DECISION decision =
            WebEngineSandbox::Decide(c.bSuperUser, c.flags, c.bDisableSet, c.astrArguments);
        // Unset flags print as "(unset)", so each failure message names the inputs of its case.
        const std::string strCase =
            ::testing::PrintToString(c.bSuperUser) + " " + c.flags.value_or("(unset)").toStdString() + " " +
            ::testing::PrintToString(c.bDisableSet) + " " + ::testing::PrintToString(c.astrArguments);
        EXPECT_EQ(decision.bOff, c.bOff) << strCase;
        EXPECT_EQ(decision.flags, c.newFlags) << strCase;
        EXPECT_EQ(decision.strReason, c.strReason) << strCase;
    }
}

} // namespace
