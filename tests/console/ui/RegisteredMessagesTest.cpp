/*
 * Checks CMessageRegistry, which gives each message name one QEvent type. The sixteen program
 * messages are registered by name, in a fixed order, before main runs. Register returns the
 * existing type for a name already known, and Find looks names up without registering them.
 * MessageParams hands out parameters only when both the message type and the parameter type match.
 */
#include "console/ui/RegisteredMessages.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RegisteredMessages, RegisteredByNameInTheirOrderBeforeMain)
{
    const QStringList astrExpected = {
        QStringLiteral("RegisteredMessage::nMsgAddLogfile"),
        QStringLiteral("RegisteredMessage::nMsgAllowUpdates"),
        QStringLiteral("RegisteredMessage::nMsgApplyQuery"),
        QStringLiteral("RegisteredMessage::nMsgBrowserData"),
        QStringLiteral("RegisteredMessage::nMsgBrowserSize"),
        QStringLiteral("RegisteredMessage::nMsgGetPlatform"),
        QStringLiteral("RegisteredMessage::nMsgQuery"),
        QStringLiteral("RegisteredMessage::nMsgRedraw"),
        QStringLiteral("RegisteredMessage::nMsgRefresh"),
        QStringLiteral("RegisteredMessage::nMsgRefreshDb"),
        QStringLiteral("RegisteredMessage::nMsgRefreshLive"),
        QStringLiteral("RegisteredMessage::nMsgReloadIconSize"),
        QStringLiteral("RegisteredMessage::nMsgReloadQuery"),
        QStringLiteral("RegisteredMessage::nMsgSetSchema"),
        QStringLiteral("RegisteredMessage::nMsgSetTheme"),
        QStringLiteral("RegisteredMessage::nMsgSkinChanged"),
    };
    // Nothing in this program registers more: but for the names that tests register in the same
    // process ("Test::..."), the list is exactly the sixteen, in order.
    QStringList astrNames = CMessageRegistry::Names();
    // Other tests in the same process register Test:: names, and test order can vary, so those
    // names are dropped before the comparison.
    astrNames.removeIf([](const QString& strName) { return strName.startsWith(QStringLiteral("Test::")); });
    EXPECT_EQ(astrNames, astrExpected);

    // Same order as the names, so types[i] belongs to astrExpected[i].
    const QEvent::Type types[] = {
        RegisteredMessage::nMsgAddLogfile,  RegisteredMessage::nMsgAllowUpdates,
        RegisteredMessage::nMsgApplyQuery,  RegisteredMessage::nMsgBrowserData,
        RegisteredMessage::nMsgBrowserSize, RegisteredMessage::nMsgGetPlatform,
        RegisteredMessage::nMsgQuery,       RegisteredMessage::nMsgRedraw,
        RegisteredMessage::nMsgRefresh,     RegisteredMessage::nMsgRefreshDb,
        RegisteredMessage::nMsgRefreshLive, RegisteredMessage::nMsgReloadIconSize,
        RegisteredMessage::nMsgReloadQuery, RegisteredMessage::nMsgSetSchema,
        RegisteredMessage::nMsgSetTheme,    RegisteredMessage::nMsgSkinChanged,
    };
    // Sixteen distinct values in the set show that no two names share a type.
    std::set<int> distinct;
    for (qsizetype i = 0; i < astrExpected.size(); ++i) {
        SCOPED_TRACE(qUtf8Printable(astrExpected[i]));
        EXPECT_EQ(CMessageRegistry::Find(astrExpected[i]), types[i]);
        // Qt's range for custom event types runs from QEvent::User to QEvent::MaxUser.
        EXPECT_GE(types[i], QEvent::User);
        EXPECT_LE(types[i], QEvent::MaxUser);
        distinct.insert(types[i]);
    }
    EXPECT_EQ(distinct.size(), 16u);
}

TEST(RegisteredMessages, OneNameOneType)
{
    const QEvent::Type nType = CMessageRegistry::Register(QStringLiteral("Test::nMsgOther"));
    // Registering a name again returns the type it got the first time.
    EXPECT_EQ(CMessageRegistry::Register(QStringLiteral("Test::nMsgOther")), nType);
    EXPECT_EQ(CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgQuery")),
              RegisteredMessage::nMsgQuery);
    // Find does not register: an unknown name gives nullopt.
    EXPECT_EQ(CMessageRegistry::Find(QStringLiteral("Test::nMsgUnknown")), std::nullopt);
    // Names are in registration order and a repeated Register adds no entry, so the nMsgQuery call
    // above left this name last.
    EXPECT_EQ(CMessageRegistry::Names().constLast(), QStringLiteral("Test::nMsgOther"));
}

TEST(RegisteredMessages, ParamsOnlyOfTheirMessage)
{
    TMessageEvent<GET_PLATFORM> event(RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{});
    EXPECT_NE(MessageParams<GET_PLATFORM>(&event, RegisteredMessage::nMsgGetPlatform), nullptr);
    EXPECT_EQ(MessageParams<GET_PLATFORM>(&event, RegisteredMessage::nMsgBrowserSize), nullptr);
    // The right message with the wrong parameter type also gives null.
    EXPECT_EQ(MessageParams<BROWSER_SIZE>(&event, RegisteredMessage::nMsgGetPlatform), nullptr);
    CMessageEvent bare(RegisteredMessage::nMsgGetPlatform);
    // A bare CMessageEvent of the right type has no parameters to give.
    EXPECT_EQ(MessageParams<GET_PLATFORM>(&bare, RegisteredMessage::nMsgGetPlatform), nullptr);
}

} // namespace
