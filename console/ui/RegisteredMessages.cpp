/*
 * Maps message names to Qt event types under one mutex. Each new name takes a fresh number from
 * QEvent::registerEventType, and the names are kept in registration order. The console's message
 * constants are defined here during static initialisation. SendMessage delivers an event
 * synchronously to one receiver. SendMessageToDescendants walks a widget's children depth first,
 * skips windows of their own other than dock widgets, and holds each child through a QPointer
 * because a handler may delete widgets.
 */
#include "console/ui/RegisteredMessages.h"

#include <QDockWidget>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QWidget>

namespace {

// The one shared table: each name's event type, and the names in registration order. Every access
// is made under its mutex.
struct REGISTRY
{
    QMutex mutex;
    QHash<QString, QEvent::Type> types;
    QStringList astrNames;
};

// Made on first use: the registrations below run during static initialisation.
REGISTRY& Registry()
{
    static REGISTRY registry;
    return registry;
}

} // namespace

QEvent::Type CMessageRegistry::Register(const QString& strName)
{
    REGISTRY& registry = Registry();
    QMutexLocker lock(&registry.mutex);
    const auto it = registry.types.constFind(strName);
    // A name registered again returns its first type, so no second event type is used up.
    if (it != registry.types.constEnd())
        return *it;
    // Each call takes a new number from Qt's user range of event types.
    const auto nType = static_cast<QEvent::Type>(QEvent::registerEventType());
    registry.types.insert(strName, nType);
    registry.astrNames.append(strName);
    return nType;
}

std::optional<QEvent::Type> CMessageRegistry::Find(const QString& strName)
{
    REGISTRY& registry = Registry();
    QMutexLocker lock(&registry.mutex);
    const auto it = registry.types.constFind(strName);
    if (it == registry.types.constEnd())
        return std::nullopt;
    return *it;
}

QStringList CMessageRegistry::Names()
{
    REGISTRY& registry = Registry();
    QMutexLocker lock(&registry.mutex);
    // The list is copied under the lock, so the caller reads it without holding the mutex.
    return registry.astrNames;
}

// Definition order is registration order.
const QEvent::Type RegisteredMessage::nMsgAddLogfile =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgAddLogfile"));
const QEvent::Type RegisteredMessage::nMsgAllowUpdates =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgAllowUpdates"));
const QEvent::Type RegisteredMessage::nMsgApplyQuery =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgApplyQuery"));
const QEvent::Type RegisteredMessage::nMsgBrowserData =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgBrowserData"));
const QEvent::Type RegisteredMessage::nMsgBrowserSize =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgBrowserSize"));
const QEvent::Type RegisteredMessage::nMsgGetPlatform =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgGetPlatform"));
const QEvent::Type RegisteredMessage::nMsgQuery =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgQuery"));
const QEvent::Type RegisteredMessage::nMsgRedraw =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgRedraw"));
const QEvent::Type RegisteredMessage::nMsgRefresh =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgRefresh"));
const QEvent::Type RegisteredMessage::nMsgRefreshDb =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgRefreshDb"));
const QEvent::Type RegisteredMessage::nMsgRefreshLive =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgRefreshLive"));
const QEvent::Type RegisteredMessage::nMsgReloadIconSize =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgReloadIconSize"));
const QEvent::Type RegisteredMessage::nMsgReloadQuery =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgReloadQuery"));
const QEvent::Type RegisteredMessage::nMsgSetSchema =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgSetSchema"));
const QEvent::Type RegisteredMessage::nMsgSetTheme =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgSetTheme"));
const QEvent::Type RegisteredMessage::nMsgSkinChanged =
    CMessageRegistry::Register(QStringLiteral("RegisteredMessage::nMsgSkinChanged"));

void SendMessage(QObject* pReceiver, CMessageEvent& event)
{
    // A null receiver is ignored. Otherwise sendEvent returns only after the receiver has handled
    // the event, so any out fields are filled by then.
    if (pReceiver)
        QCoreApplication::sendEvent(pReceiver, &event);
}

namespace {

bool IsDescendantWindow(const QWidget* pWidget)
{
    // A child that is not a window is a descendant. A dock widget counts even when floating, when
    // it is a window.
    return !pWidget->isWindow() || qobject_cast<const QDockWidget*>(pWidget);
}

void SendToChildren(QWidget* pParent, CMessageEvent& event)
{
    // A handler may close windows: the list is taken first and every child checked before its turn.
    QList<QPointer<QWidget>> apChildren;
    // Only direct children are listed here; deeper levels come from the recursion under each
    // child.
    for (QObject* pChild : pParent->children()) {
        auto* pWidget = qobject_cast<QWidget*>(pChild);
        if (pWidget && IsDescendantWindow(pWidget))
            apChildren.append(pWidget);
    }
    for (const QPointer<QWidget>& pChild : apChildren) {
        // A child deleted by an earlier handler is skipped.
        if (!pChild)
            continue;
        QCoreApplication::sendEvent(pChild, &event);
        // The recursion runs only if the child survived its own handler, and its children are
        // listed afresh.
        if (pChild)
            SendToChildren(pChild, event);
    }
}

} // namespace

void SendMessageToDescendants(QWidget* pRoot, CMessageEvent& event)
{
    // A null root sends nothing.
    if (pRoot)
        SendToChildren(pRoot, event);
}
