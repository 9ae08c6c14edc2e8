/*
 * Checks how registered messages are delivered among Qt widgets. CNotingWindow appends its name to
 * one log for each registered message it handles; every window shares that log, so its order is
 * the delivery order. The fixture builds a frame with report, view, list and bar below it, plus a
 * QDialog parented to the frame that holds one more window. SendMessageToDescendants runs the
 * handlers before it returns and reaches neither the window it starts from nor the dialog's
 * window. PostMessage delivers only once posted events are processed.
 */
#include "console/ui/RegisteredMessages.h"

#include "tests/support/GuiTest.h"
#include "tests/support/QtPrinters.h"

#include <QDialog>
#include <QWidget>

namespace {

// A window that notes every registered message it gets, in one list shared by all of them.
class CNotingWindow : public QWidget
{
public:
    // Keeps a reference to the log, so the log must exist before every window and outlive it.
    CNotingWindow(const QString& strName, QStringList& astrLog, QWidget* pParent)
        : QWidget(pParent), m_strName(strName), m_astrLog(astrLog)
    {
    }

    // Optional hook run while a platform query is handled, used to act from inside a send.
    std::function<void()> m_onGetPlatform;
    // Zero leaves the query's value as the sender set it; any other value is written into it.
    int m_nPlatform = 0;

protected:
    bool event(QEvent* pEvent) override
    {
        // MessageParams yields the parameters only when the event is that message and carries that
        // type; returning true stops the event here.
        if (auto* pQuery = MessageParams<GET_PLATFORM>(pEvent, RegisteredMessage::nMsgGetPlatform)) {
            m_astrLog.append(m_strName);
            if (m_nPlatform)
                pQuery->nPlatform = m_nPlatform;
            if (m_onGetPlatform)
                m_onGetPlatform();
            return true;
        }
        if (auto* pRefresh = MessageParams<REFRESH_DB>(pEvent, RegisteredMessage::nMsgRefreshDb)) {
            m_astrLog.append(QStringLiteral("%1 refreshes (%2)").arg(m_strName).arg(pRefresh->nReason));
            return true;
        }
        // The reload query carries no parameters, so it is matched on its type alone.
        if (pEvent->type() == RegisteredMessage::nMsgReloadQuery) {
            m_astrLog.append(m_strName + QStringLiteral(" reloads"));
            return true;
        }
        return QWidget::event(pEvent);
    }

private:
    QString m_strName;
    QStringList& m_astrLog;
};

class CRegisteredMessagesGuiTest : public CGuiTest
{
protected:
    // frame: report (view (list)), bar; and a dialog that the frame owns.
    CRegisteredMessagesGuiTest()
        : m_frame(QStringLiteral("frame"), m_astrLog, nullptr),
          m_report(QStringLiteral("report"), m_astrLog, &m_frame),
          m_view(QStringLiteral("view"), m_astrLog, &m_report),
          m_list(QStringLiteral("list"), m_astrLog, &m_view),
          m_bar(QStringLiteral("bar"), m_astrLog, &m_frame), m_dialog(&m_frame),
          m_inDialog(QStringLiteral("dialog"), m_astrLog, &m_dialog)
    {
    }

    // Declared before the windows because members are built in declaration order and each window
    // stores a reference to this log.
    QStringList m_astrLog;
    CNotingWindow m_frame;
    CNotingWindow m_report;
    CNotingWindow m_view;
    CNotingWindow m_list;
    CNotingWindow m_bar;
    QDialog m_dialog;
    CNotingWindow m_inDialog;
};

TEST_F(CRegisteredMessagesGuiTest, SentToAllDescendantsDepthFirstBeforeTheSendReturns)
{
    // Only the view answers. The returned struct is the query after every handler has run, so the
    // sender sees 2.
    m_view.m_nPlatform = 2;
    const GET_PLATFORM query =
        SendMessageToDescendants(&m_frame, RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{});
    EXPECT_EQ(m_astrLog, (QStringList{QStringLiteral("report"), QStringLiteral("view"),
                                      QStringLiteral("list"), QStringLiteral("bar")}));
    EXPECT_EQ(query.nPlatform, 2);

    // Without anyone to answer, the out value stays as the sender set it.
    m_astrLog.clear();
    // The bar has no children, and the window a send starts from is not itself sent to, so nothing
    // is logged.
    EXPECT_EQ(SendMessageToDescendants(&m_bar, RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{}).nPlatform,
              0);
    EXPECT_TRUE(m_astrLog.isEmpty());
}

TEST_F(CRegisteredMessagesGuiTest, PostedMessageArrivesAfterTheSenderReturns)
{
    // The view, handling a sent message, posts a refresh to itself.
    m_view.m_onGetPlatform = [this] {
        // Posted during the send, so it must arrive after the bar, the last window sent to.
        PostMessage(&m_view, RegisteredMessage::nMsgRefreshDb, REFRESH_DB{1});
        m_astrLog.append(QStringLiteral("view posted"));
    };
    SendMessageToDescendants(&m_frame, RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{});
    EXPECT_EQ(m_astrLog.constLast(), QStringLiteral("bar"));
    EXPECT_FALSE(m_astrLog.contains(QStringLiteral("view refreshes (1)")));

    ProcessPostedEvents();
    EXPECT_EQ(m_astrLog, (QStringList{QStringLiteral("report"), QStringLiteral("view"),
                                      QStringLiteral("view posted"), QStringLiteral("list"),
                                      QStringLiteral("bar"), QStringLiteral("view refreshes (1)")}));
}

TEST_F(CRegisteredMessagesGuiTest, MessageWithoutParametersAndOneWindow)
{
    // Starting at the report reaches view and list, but not the report itself.
    SendMessageToDescendants(&m_report, RegisteredMessage::nMsgReloadQuery);
    EXPECT_EQ(m_astrLog, (QStringList{QStringLiteral("view reloads"), QStringLiteral("list reloads")}));

    m_astrLog.clear();
    CMessageEvent reload(RegisteredMessage::nMsgReloadQuery);
    // SendMessage delivers to the one window named, at once; the post to the list waits for
    // ProcessPostedEvents.
    SendMessage(&m_bar, reload);
    PostMessage(&m_list, RegisteredMessage::nMsgReloadQuery);
    EXPECT_EQ(m_astrLog, QStringList{QStringLiteral("bar reloads")});
    ProcessPostedEvents();
    EXPECT_EQ(m_astrLog, (QStringList{QStringLiteral("bar reloads"), QStringLiteral("list reloads")}));
}

} // namespace
