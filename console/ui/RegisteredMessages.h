// The requests that the console's windows send each other: event types registered by name once
// per process, before main runs, in a fixed order. A message is sent to one window, sent to all
// descendants of a window (each answers before the send returns), or posted (delivered after the
// sender has gone back to the event loop). Parameters travel typed in the event:
//
//     GET_PLATFORM query = SendMessageToDescendants(pFrame, RegisteredMessage::nMsgGetPlatform,
//                                                   GET_PLATFORM{});
//     ...
//     bool CReportView::event(QEvent* pEvent)            // the handler
//     {
//         if (auto* pQuery = MessageParams<GET_PLATFORM>(pEvent, RegisteredMessage::nMsgGetPlatform))
//             pQuery->nPlatform = m_nPlatform;
//
#pragma once

#include "Common/ActivityLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>

class QObject;
class QWidget;

// Names to event types, process-wide.
class CMessageRegistry
{
public:
    // The type registered under the name; the first call for a name registers a new type.
    static QEvent::Type Register(const QString& strName);
    static std::optional<QEvent::Type> Find(const QString& strName);
    // Every registered name, in the order of registration.
    static QStringList Names();
};

// The console's registered messages, each registered under its qualified name, in this order.
struct RegisteredMessage
{
    static const QEvent::Type nMsgAddLogfile;
    static const QEvent::Type nMsgAllowUpdates;
    static const QEvent::Type nMsgApplyQuery;
    static const QEvent::Type nMsgBrowserData;
    static const QEvent::Type nMsgBrowserSize;
    static const QEvent::Type nMsgGetPlatform;
    static const QEvent::Type nMsgQuery;
    static const QEvent::Type nMsgRedraw;
    static const QEvent::Type nMsgRefresh;
    static const QEvent::Type nMsgRefreshDb;
    static const QEvent::Type nMsgRefreshLive;
    static const QEvent::Type nMsgReloadIconSize;
    static const QEvent::Type nMsgReloadQuery;
    static const QEvent::Type nMsgSetSchema;
    static const QEvent::Type nMsgSetTheme;
    static const QEvent::Type nMsgSkinChanged;
};

// A message without parameters, and the base of those with.
class CMessageEvent : public QEvent
{
public:
    explicit CMessageEvent(QEvent::Type type) : QEvent(type) {}
};

template <class TParams> class TMessageEvent : public CMessageEvent
{
public:
    TMessageEvent(QEvent::Type type, TParams params) : CMessageEvent(type), m_params(std::move(params)) {}
    TParams& Params() { return m_params; }

private:
    TParams m_params;
};

// Parameters of the messages that carry plain values. A handler fills the out fields of a sent
// message, and the sender reads them when the send returns.
struct ADD_LOGFILE // nMsgAddLogfile
{
    LogType nType;
    QString strText;
};
struct ALLOW_UPDATES // nMsgAllowUpdates
{
    bool bAllow;
};
struct QUERY_TEXT // nMsgQuery: the ORDER BY clause, a TAB, the WHERE clause
{
    int nMaxEntries;
    QString strQuery;
};
struct GET_PLATFORM // nMsgGetPlatform
{
    int nPlatform = 0; // out
};
struct BROWSER_SIZE // nMsgBrowserSize
{
    int nRows = 0; // out
};
struct REFRESH_DB // nMsgRefreshDb
{
    int nReason = 0;
};

// The parameters of pEvent when it is the message nType carrying TParams; null otherwise.
template <class TParams> TParams* MessageParams(QEvent* pEvent, QEvent::Type nType)
{
    if (!pEvent || pEvent->type() != nType)
        return nullptr;
    auto* pMessage = dynamic_cast<TMessageEvent<TParams>*>(pEvent);
    return pMessage ? &pMessage->Params() : nullptr;
}

// Sends to one window; answered before it returns.
void SendMessage(QObject* pReceiver, CMessageEvent& event);

// Sends to every descendant of pRoot, not to pRoot itself: depth first, each child before its own
// children, children in their order. Windows of their own (dialogs, menus) that a window owns are
// not its descendants; a dock widget is, floating or not.
void SendMessageToDescendants(QWidget* pRoot, CMessageEvent& event);

inline void SendMessageToDescendants(QWidget* pRoot, QEvent::Type nType)
{
    CMessageEvent event(nType);
    SendMessageToDescendants(pRoot, event);
}

template <class TParams> TParams SendMessageToDescendants(QWidget* pRoot, QEvent::Type nType, TParams params)
{
    TMessageEvent<TParams> event(nType, std::move(params));
    SendMessageToDescendants(pRoot, event);
    return std::move(event.Params());
}

template <class TParams> TParams SendMessage(QObject* pReceiver, QEvent::Type nType, TParams params)
{
    TMessageEvent<TParams> event(nType, std::move(params));
    SendMessage(pReceiver, event);
    return std::move(event.Params());
}

// Posts: the receiver gets the message after the sender has returned to the event loop.
inline void PostMessage(QObject* pReceiver, QEvent::Type nType)
{
    QCoreApplication::postEvent(pReceiver, new CMessageEvent(nType));
}

template <class TParams> void PostMessage(QObject* pReceiver, QEvent::Type nType, TParams params)
{
    // By the time it arrives the sender's locals are gone.
    static_assert(!std::is_pointer_v<TParams>, "a posted message carries values, never pointers");
    QCoreApplication::postEvent(pReceiver, new TMessageEvent<TParams>(nType, std::move(params)));
}
