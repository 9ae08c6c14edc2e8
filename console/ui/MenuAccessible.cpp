/*
 * Installs a Qt accessibility factory that gives each QMenu a CMenuAccessible and each QAction
 * shown by a menu or menu bar a CMenuItemAccessible; other objects get null, so Qt's own
 * interfaces serve them. The two link into one tree: a menu's children are its actions, an item
 * that opens a submenu has that submenu as its single child, and the submenu names that item as
 * its parent. An item finds its owner afresh on every call, so it follows an action that several
 * menus show.
 */
#include "console/ui/MenuAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>

namespace {

// The menu or menu bar that shows the action, an open one first (a command may sit in a menu and in
// a context menu); null for an action that no menu shows.
QWidget* OwnerOf(const QAction* pAction)
{
    QWidget* pOwner = nullptr;
    for (QObject* pObject : pAction->associatedObjects()) {
        if (!qobject_cast<QMenu*>(pObject) && !qobject_cast<QMenuBar*>(pObject))
            continue;
        auto* pWidget = static_cast<QWidget*>(pObject);
        if (pWidget->isVisible())
            return pWidget;
        // A hidden owner is kept only as a fallback while the loop looks on for a visible one.
        if (!pOwner)
            pOwner = pWidget;
    }
    return pOwner;
}

// Drops each "&" and keeps the character after it, so "&&" gives one "&" and "&File" gives "File";
// a final lone "&" stays.
QString WithoutAmpersands(const QString& strText)
{
    QString strPlain;
    strPlain.reserve(strText.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText[i] == u'&' && i + 1 < strText.size())
            ++i;
        strPlain += strText[i];
    }
    return strPlain;
}

// The character after the one "&" that marks the access key, as "Alt+C"; empty without one.
QString AccessKey(const QString& strText)
{
    for (qsizetype i = 0; i + 1 < strText.size(); ++i) {
        if (strText[i] != u'&')
            continue;
        if (strText[i + 1] != u'&')
            return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(strText[i + 1].toUpper().unicode())))
                .toString(QKeySequence::NativeText);
        // A doubled "&" is a literal ampersand and is skipped whole: in "Save && &Close" the key
        // is the C, giving "Alt+C".
        ++i;
    }
    return {};
}

// An item's accessible view, tied to its action by a QPointer, which becomes null when the action
// is deleted.
class CMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit CMenuItemAccessible(QAction* pAction) : m_pAction(pAction) {}

    // Valid only while the action lives and some menu or menu bar shows it; the methods that read
    // the action or its owner check this first and answer empty or null otherwise.
    bool isValid() const override { return m_pAction && Owner(); }
    QObject* object() const override { return m_pAction; }
    QWindow* window() const override { return isValid() ? Owner()->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return isValid() ? QAccessible::queryAccessibleInterface(Owner()) : nullptr;
    }
    // Only an item that opens a submenu has a child, the submenu's own interface.
    int childCount() const override { return isValid() && m_pAction->menu() ? 1 : 0; }
    QAccessibleInterface* child(int nIndex) const override
    {
        return nIndex == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(m_pAction->menu())
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        return pChild && childCount() == 1 && pChild->object() == m_pAction->menu() ? 0 : -1;
    }
    // The only child that can be hit is the submenu, and only inside its rectangle.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* pMenu = child(0);
        return pMenu && pMenu->rect().contains(x, y) ? pMenu : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}

    // Separators are tested first; a checkable item that also opens a submenu stays a menu item,
    // and an exclusive group makes checkable items radio buttons rather than check boxes.
    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::MenuItem;
        if (m_pAction->isSeparator())
            return QAccessible::Separator;
        if (!m_pAction->isCheckable() || m_pAction->menu())
            return QAccessible::MenuItem;
        const QActionGroup* pGroup = m_pAction->actionGroup();
        return pGroup && pGroup->isExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        // An item counts as hidden when either its action or its owner is hidden; focused means it
        // is the owner's active action.
        state.invisible = !Owner()->isVisible() || !m_pAction->isVisible();
        if (const auto* pMenu = qobject_cast<const QMenu*>(Owner()))
            state.focused = pMenu->activeAction() == m_pAction;
        else if (const auto* pBar = qobject_cast<const QMenuBar*>(Owner()))
            state.focused = pBar->activeAction() == m_pAction;
        state.hotTracked = Owner()->style()->styleHint(QStyle::SH_Menu_MouseTracking) != 0;
        state.disabled = m_pAction->isSeparator() || !m_pAction->isEnabled();
        state.checkable = m_pAction->isCheckable();
        state.checked = m_pAction->isChecked();
        state.hasPopup = m_pAction->menu() != nullptr;
        return state;
    }

    QString text(QAccessible::Text nText) const override
    {
        if (!isValid())
            return {};
        switch (nText) {
        case QAccessible::Name:
            return WithoutAmpersands(m_pAction->text());
        case QAccessible::Accelerator:
            // A set shortcut wins; without one the access key from the text is given, e.g. "Alt+F"
            // for "&File".
            return m_pAction->shortcut().isEmpty() ? AccessKey(m_pAction->text())
                                                   : m_pAction->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        QRect rc;
        if (const auto* pMenu = qobject_cast<const QMenu*>(Owner()))
            rc = pMenu->actionGeometry(m_pAction);
        else if (const auto* pBar = qobject_cast<const QMenuBar*>(Owner()))
            rc = pBar->actionGeometry(m_pAction);
        // actionGeometry is in the owner's coordinates, while an accessible rect is in screen
        // coordinates, so the owner's origin on screen is added.
        return rc.translated(Owner()->mapToGlobal(QPoint(0, 0)));
    }

    void* interface_cast(QAccessible::InterfaceType nType) override
    {
        return nType == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                     : nullptr;
    }

    // Each item offers one action: show menu for a submenu opener, toggle for a checkable item,
    // press otherwise; separators offer none.
    QStringList actionNames() const override
    {
        if (!isValid() || m_pAction->isSeparator())
            return {};
        if (m_pAction->menu())
            return {showMenuAction()};
        return {m_pAction->isCheckable() ? toggleAction() : pressAction()};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    void doAction(const QString& strAction) override
    {
        if (!isValid() || !m_pAction->isEnabled())
            return;
        // Press and toggle both trigger the action as a click does, which for a checkable action
        // also flips its check.
        if (strAction == pressAction() || strAction == toggleAction()) {
            m_pAction->trigger();
            return;
        }
        if (strAction != showMenuAction() || !m_pAction->menu())
            return;
        // Show menu closes an open submenu, otherwise makes the item the owner's active action.
        if (m_pAction->menu()->isVisible())
            m_pAction->menu()->hide();
        else if (auto* pBar = qobject_cast<QMenuBar*>(Owner()))
            pBar->setActiveAction(m_pAction);
        else if (auto* pMenu = qobject_cast<QMenu*>(Owner()))
            pMenu->setActiveAction(m_pAction);
    }

private:
    QWidget* Owner() const { return m_pAction ? OwnerOf(m_pAction) : nullptr; }

    QPointer<QAction> m_pAction;
};

// A menu: its actions are its children, in order.
class CMenuAccessible : public QAccessibleWidget
{
public:
    explicit CMenuAccessible(QMenu* pMenu) : QAccessibleWidget(pMenu, QAccessible::PopupMenu) {}

    // Separators are counted, so child n is actions()[n]; only childAt skips them.
    int childCount() const override { return int(Menu()->actions().size()); }
    QAccessibleInterface* child(int nIndex) const override
    {
        const QList<QAction*> apActions = Menu()->actions();
        return nIndex >= 0 && nIndex < apActions.size()
                   ? QAccessible::queryAccessibleInterface(apActions[nIndex])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        const auto* pAction = pChild ? qobject_cast<const QAction*>(pChild->object()) : nullptr;
        return pAction ? int(Menu()->actions().indexOf(pAction)) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* pAction = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(x, y)));
        return pAction && !pAction->isSeparator() ? QAccessible::queryAccessibleInterface(pAction) : nullptr;
    }
    QString text(QAccessible::Text nText) const override
    {
        const QString strText = QAccessibleWidget::text(nText);
        // A menu with no name of its own is named after its title, e.g. "&File" becomes "File".
        if (strText.isEmpty() && nText == QAccessible::Name)
            return WithoutAmpersands(Menu()->title());
        return strText;
    }
    // A submenu's parent is the item that opens it.
    QAccessibleInterface* parent() const override
    {
        QAction* pOpener = Menu()->menuAction();
        // The parent widget is tried before the opener's other menus; only a menu or menu bar that
        // really lists the opener makes the opener the parent, otherwise the widget's default
        // parent is used.
        QList<QObject*> apCandidates{Menu()->parentWidget()};
        apCandidates += pOpener->associatedObjects();
        for (QObject* pCandidate : apCandidates) {
            const auto* pWidget = qobject_cast<QWidget*>(pCandidate);
            if ((qobject_cast<const QMenu*>(pWidget) || qobject_cast<const QMenuBar*>(pWidget)) &&
                pWidget->actions().contains(pOpener))
                return QAccessible::queryAccessibleInterface(pOpener);
        }
        return QAccessibleWidget::parent();
    }

private:
    QMenu* Menu() const { return static_cast<QMenu*>(widget()); }
};

QAccessibleInterface* MenuFactory(const QString& strClass, QObject* pObject)
{
    if (strClass == QLatin1String("QMenu"))
        return new CMenuAccessible(static_cast<QMenu*>(pObject));
    // An action that no menu or menu bar shows gets null here, which leaves it to Qt.
    if (strClass == QLatin1String("QAction")) {
        auto* pAction = static_cast<QAction*>(pObject);
        if (OwnerOf(pAction))
            return new CMenuItemAccessible(pAction);
    }
    return nullptr;
}

} // namespace

void InstallMenuAccessible()
{
    // A function-local static runs its initialiser once, even with calls from several threads, so
    // repeated calls install the factory once.
    static const bool s_bInstalled = [] {
        QAccessible::installFactory(&MenuFactory);
        return true;
    }();
    Q_UNUSED(s_bInstalled);
}
