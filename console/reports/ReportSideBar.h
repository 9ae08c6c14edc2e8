// The "Selection" side bar of a report window: a tool box of groups, one open at a time, each a
// list of items with icons. The "Queries" group offers the query commands, fixed time frames and
// the saved queries of the window's kind; the value groups of the kind offer the values of one
// field each. A click hands a pick code or a query record to the view through nMsgApplyQuery;
// the bar never reads records and never writes SQL. What the groups hold is CSideBarGroups'.
#pragma once

#include "console/reports/SideBarGroups.h"

#include <QDockWidget>
#include <QIcon>
#include <QList>
#include <QPointer>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolBox;

class CReportSideBar : public QDockWidget
{
    Q_OBJECT

public:
    static constexpr int ID_SIDE_BAR = 101;
    static constexpr int ID_SHORTCUT_BAR = 102;
    // The commands of the context menu.
    static constexpr int ID_LARGE_ICONS = 32789;
    static constexpr int ID_SMALL_ICONS = 32790;
    static constexpr int ID_DELETE = 32791;

    explicit CReportSideBar(QWidget* pParent = nullptr);
    ~CReportSideBar() override;

    // The view to which picks go; the groups follow its kind from now on.
    void SetView(QWidget* pView);
    QWidget* GetView() const { return m_pView; }

    // Makes the groups of the current kind and fills them; nothing while this bar's own reload
    // broadcast is delivered.
    void RebuildGroups();
    // Keeps the "Queries" group's icon size as the size of every side bar.
    void SaveIconSize();

    // The group titles in their order, and the texts of a group's items.
    QStringList GetGroupTitles() const;
    QStringList GetItemTexts(const QString& strGroup) const;
    QToolBox* GetToolBox() const { return m_pToolBox; }
    QListWidget* GetGroupList(const QString& strGroup) const;
    // 1 large or 2 small icons, of the "Queries" group (or of the first group when it has none).
    int GetIconSize() const;

    // A click on an item, as the list reports it.
    void OnItemClicked(QListWidget* pList, int nItem);
    // The context menu at a point of a group's list (its own coordinates); the caller shows it.
    QMenu* MakeContextMenu(QListWidget* pList, const QPoint& ptList);
    void OnLargeIcons() { SetIconSize(CSideBarGroups::ICONS_LARGE); }
    void OnSmallIcons() { SetIconSize(CSideBarGroups::ICONS_SMALL); }
    void OnDelete();

protected:
    bool event(QEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    struct GROUP_PAGE
    {
        // Null for the "Queries" group.
        const SIDE_BAR_GROUP* pGroup;
        QListWidget* pList;
    };

    int AskPlatform() const;
    GROUP_PAGE* FindPage(const QListWidget* pList);
    GROUP_PAGE* QueriesPage();
    QListWidget* AddGroup(const SIDE_BAR_GROUP* pGroup);
    void SetUpList(QListWidget* pList) const;
    void ApplyIconSize(QListWidget* pList, int nSize) const;
    void FillQueries(int nPlatform);
    void FillValues(GROUP_PAGE& page);
    void Fill(QListWidget* pList, const std::vector<SIDE_BAR_ITEM>& aItems) const;
    void RefreshValues(GROUP_PAGE& page);
    void SetIconSize(int nSize);
    // Every side bar of the main window rebuilds its groups, this one excepted.
    void BroadcastReload();
    void OnContextMenu(QListWidget* pList, const QPoint& ptList);

    QToolBox* m_pToolBox = nullptr;
    // Set while this bar's own nMsgReloadQuery is delivered.
    bool m_bRebuildSuppressed = false;
    std::vector<GROUP_PAGE> m_aPages;
    // The saved query under the mouse when the context menu opened; -1 for none.
    int m_nContextQuery = -1;
    QList<QIcon> m_aLargeImages;
    QList<QIcon> m_aSmallImages;
    QPointer<QWidget> m_pView;
};
