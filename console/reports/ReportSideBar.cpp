/*
 * Builds and drives the "Selection" dock of a report window: a tool box whose pages are list
 * widgets, each tracked in m_aPages as a group pointer plus its list, kept in the same order as
 * the tool box pages. RebuildGroups asks the frame for its data kind, drops the pages of other
 * kinds, adds a missing "Queries" page at index 0 and the kind's value pages, then refills them
 * from CSideBarGroups. Clicks and Enter presses go through OnItemClicked, which turns the item's
 * stored data into an action: post a pick, refresh a group, or send a query record to the view.
 * The icon size lives in a property on each list and in the client settings; a change is saved and
 * broadcast to the whole window.
 */
#include "console/reports/ReportSideBar.h"

#include "Common/ActivityLog.h"
#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/database/DatabaseSettings.h"
#include "console/database/LogDatabase.h"
#include "console/records/LogQueryDefs.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ImageList.h"
#include "console/ui/ListModel.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QToolBox>

namespace {

// The two tables are parallel: entry i of each gives image index i, which each item stores in
// Qt::UserRole + 1, so both need the same length and order.
constexpr unsigned LARGE_BITMAPS[] = {174, 650, 179, 172, 176, 644, 201};
constexpr unsigned SMALL_BITMAPS[] = {175, 651, 180, 173, 177, 645, 203};
constexpr COLORREF MAGENTA = RGB(255, 0, 255);
constexpr int LARGE_ICON = 32;
constexpr int SMALL_ICON = 16;
constexpr int LARGE_GRID_WIDTH = 136;

// Icon i comes from anBitmaps[i]. If the masked list cannot be made, the result is empty, and
// ApplyIconSize then gives every item an empty icon, since no index is below a size of 0.
QList<QIcon> BuildImages(std::span<const unsigned> anBitmaps)
{
    CBitmapImageList builder;
    for (const unsigned nBitmap : anBitmaps)
        builder.AddBitmap(nBitmap);
    if (!builder.CreateMasked(MAGENTA))
        return {};
    return builder.GetImageList()->Icons();
}

} // namespace

CReportSideBar::CReportSideBar(QWidget* pParent) : QDockWidget(QStringLiteral("Selection"), pParent)
{
    // saveState and restoreState find the bar by its object name.
    setObjectName(QStringLiteral("CReportFrame::m_wndBar"));
    // The same id is used for the dock and for its tool box.
    ControlId::Set(this, ID_SIDE_BAR);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);

    m_pToolBox = new QToolBox(this);
    m_pToolBox->setAccessibleName(QStringLiteral("Selection"));
    m_pToolBox->setMinimumWidth(150);
    m_pToolBox->setFrameShape(QFrame::StyledPanel);
    ControlId::Set(m_pToolBox, ID_SHORTCUT_BAR);
    setWidget(m_pToolBox);

    // The icons are built before the first AddGroup, because setting up a list applies the icon
    // size, which reads these lists.
    m_aLargeImages = BuildImages(LARGE_BITMAPS);
    m_aSmallImages = BuildImages(SMALL_BITMAPS);
    // A "Queries" page is made at once and opened; RebuildGroups then removes it again if the
    // current kind has no queries.
    AddGroup(nullptr);
    m_pToolBox->setCurrentIndex(0);
    RebuildGroups();
}

CReportSideBar::~CReportSideBar() = default;

void CReportSideBar::SetView(QWidget* pView)
{
    // m_pView is a QPointer, so it reads null once the view is destroyed, and clicks then reach no
    // view.
    m_pView = pView;
    // Rebuilding here makes the groups follow the new view's kind.
    RebuildGroups();
}

int CReportSideBar::AskPlatform() const
{
    // The frame's view answers; the system-audit view answers with its own kind.
    QWidget* pFrame = parentWidget();
    // With no frame the answer is 0, a number no data kind uses.
    if (!pFrame)
        return 0;
    return SendMessageToDescendants(pFrame, RegisteredMessage::nMsgGetPlatform, GET_PLATFORM{}).nPlatform;
}

CReportSideBar::GROUP_PAGE* CReportSideBar::FindPage(const QListWidget* pList)
{
    // Returns null for a list that is not one of this bar's pages, which is how eventFilter and
    // OnItemClicked ignore other lists.
    for (GROUP_PAGE& page : m_aPages) {
        if (page.pList == pList)
            return &page;
    }
    return nullptr;
}

CReportSideBar::GROUP_PAGE* CReportSideBar::QueriesPage()
{
    // At most one page has a null group: AddGroup(nullptr) runs only in the constructor, on an
    // empty bar, and in RebuildGroups when no such page exists.
    for (GROUP_PAGE& page : m_aPages) {
        if (!page.pGroup)
            return &page;
    }
    return nullptr;
}

QListWidget* CReportSideBar::AddGroup(const SIDE_BAR_GROUP* pGroup)
{
    auto* pList = new QListWidget(m_pToolBox);
    // A null group stands for the "Queries" page, titled from CSideBarGroups.
    const QString strTitle = pGroup ? pGroup->strTitle.toString() : CSideBarGroups::QUERIES_TITLE.toString();
    pList->setAccessibleName(strTitle);
    SetUpList(pList);
    // The query commands come first.
    if (pGroup) {
        m_pToolBox->addItem(pList, strTitle);
        m_aPages.push_back({pGroup, pList});
    } else {
        m_pToolBox->insertItem(0, pList, strTitle);
        m_aPages.insert(m_aPages.begin(), {pGroup, pList});
    }
    return pList;
}

void CReportSideBar::SetUpList(QListWidget* pList) const
{
    pList->setSelectionMode(QAbstractItemView::SingleSelection);
    pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pList->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyIconSize(pList, CClientSettings::GetInstance()->GetInt(CSideBarGroups::ICON_SIZE_NAME.toString(),
                                                                CSideBarGroups::ICONS_LARGE));
    // This method is const, but connecting and installing the filter need a non-const receiver.
    auto* pThis = const_cast<CReportSideBar*>(this);
    connect(pList, &QListWidget::itemClicked, pThis,
            [pThis, pList](QListWidgetItem* pItem) { pThis->OnItemClicked(pList, pList->row(pItem)); });
    // Enter on an item acts as a click, for keyboard users.
    pList->installEventFilter(pThis);
    connect(pList, &QWidget::customContextMenuRequested, pThis,
            [pThis, pList](const QPoint& pt) { pThis->OnContextMenu(pList, pt); });
}

void CReportSideBar::ApplyIconSize(QListWidget* pList, int nSize) const
{
    // Any code other than ICONS_SMALL counts as large, so an unknown stored value gives large
    // icons; the property keeps the normalised code, which Fill, GetIconSize and SaveIconSize read
    // back.
    const bool bLarge = nSize != CSideBarGroups::ICONS_SMALL;
    const QList<QIcon>& aImages = bLarge ? m_aLargeImages : m_aSmallImages;
    pList->setProperty("iconSizeCode", bLarge ? CSideBarGroups::ICONS_LARGE : CSideBarGroups::ICONS_SMALL);
    // Large icons stand above their texts in one column; small ones beside them.
    pList->setViewMode(bLarge ? QListView::IconMode : QListView::ListMode);
    pList->setFlow(QListView::TopToBottom);
    pList->setWrapping(false);
    pList->setMovement(QListView::Static);
    pList->setResizeMode(QListView::Adjust);
    pList->setWordWrap(bLarge);
    // One cell per item, as wide as the bar at its narrowest, so a text stays on one line.
    pList->setGridSize(bLarge ? QSize(LARGE_GRID_WIDTH, LARGE_ICON + 2 * pList->fontMetrics().height())
                              : QSize());
    pList->setIconSize(bLarge ? QSize(LARGE_ICON, LARGE_ICON) : QSize(SMALL_ICON, SMALL_ICON));
    for (int i = 0; i < pList->count(); ++i) {
        QListWidgetItem* pItem = pList->item(i);
        const int nImage = pItem->data(Qt::UserRole + 1).toInt();
        // An image index past the end of the icon list (or any index when the list is empty) gives
        // no icon.
        pItem->setIcon(nImage < aImages.size() ? aImages[nImage] : QIcon());
        pItem->setTextAlignment(bLarge ? Qt::AlignHCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void CReportSideBar::RebuildGroups()
{
    // Set only while BroadcastReload delivers this bar's own message, so the bar does not rebuild
    // from its own broadcast.
    if (m_bRebuildSuppressed)
        return;
    const int nPlatform = AskPlatform();
    // The groups of another kind go; the kind's own come in the order of the table.
    for (size_t i = m_aPages.size(); i-- > 0;) {
        const GROUP_PAGE& page = m_aPages[i];
        const bool bKeep =
            page.pGroup ? page.pGroup->nPlatform == nPlatform : CSideBarGroups::HasQueries(nPlatform);
        if (bKeep)
            continue;
        // QToolBox::removeItem does not delete the page widget, so the list is deleted here after
        // it is taken out.
        m_pToolBox->removeItem(m_pToolBox->indexOf(page.pList));
        delete page.pList;
        m_aPages.erase(m_aPages.begin() + std::ptrdiff_t(i));
    }
    bool bAdded = false;
    // A new "Queries" page is inserted at index 0 and opened.
    if (CSideBarGroups::HasQueries(nPlatform) && !QueriesPage()) {
        AddGroup(nullptr);
        m_pToolBox->setCurrentIndex(0);
    }
    for (const SIDE_BAR_GROUP* pGroup : CSideBarGroups::GroupsOf(nPlatform)) {
        const bool bExists = std::any_of(m_aPages.begin(), m_aPages.end(),
                                         [&](const GROUP_PAGE& page) { return page.pGroup == pGroup; });
        if (!bExists) {
            AddGroup(pGroup);
            bAdded = true;
        }
    }
    // A kind without queries has its first page opened, but only when a page was added, so an open
    // value group stays open across rebuilds of the same kind.
    if (!CSideBarGroups::HasQueries(nPlatform) && bAdded)
        m_pToolBox->setCurrentIndex(0);

    // Every remaining page is refilled after the set of pages has changed; FillValues decides
    // which value groups really change.
    FillQueries(nPlatform);
    for (GROUP_PAGE& page : m_aPages) {
        if (page.pGroup)
            FillValues(page);
    }
    m_pToolBox->update();
}

void CReportSideBar::Fill(QListWidget* pList, const std::vector<SIDE_BAR_ITEM>& aItems) const
{
    // Painting is off while the items are replaced. Each item keeps its click code in Qt::UserRole
    // and its image index in Qt::UserRole + 1.
    pList->setUpdatesEnabled(false);
    pList->clear();
    for (const SIDE_BAR_ITEM& item : aItems) {
        auto* pItem = new QListWidgetItem(item.strText, pList);
        pItem->setData(Qt::UserRole, item.nData);
        pItem->setData(Qt::UserRole + 1, item.nImage);
    }
    // Re-applying the list's own stored size gives the new items their icons and alignment.
    ApplyIconSize(pList, pList->property("iconSizeCode").toInt());
    pList->setUpdatesEnabled(true);
}

void CReportSideBar::FillQueries(int nPlatform)
{
    if (GROUP_PAGE* pPage = QueriesPage()) {
        Fill(pPage->pList, CSideBarGroups::QueriesItems(nPlatform));
        // Each fill writes the size of the "Queries" page back to the settings.
        SaveIconSize();
    }
}

void CReportSideBar::FillValues(GROUP_PAGE& page)
{
    // A fixed group is made once; a cached one shows the profile's list as it is now.
    if (!page.pGroup->IsCached() && page.pList->count() > 0)
        return;
    Fill(page.pList, CSideBarGroups::ValueItems(*page.pGroup));
    SaveIconSize();
}

void CReportSideBar::SaveIconSize()
{
    // Only the size of the "Queries" page is stored; a bar without that page writes nothing.
    if (GROUP_PAGE* pPage = QueriesPage())
        CClientSettings::GetInstance()->SetInt(CSideBarGroups::ICON_SIZE_NAME.toString(),
                                               pPage->pList->property("iconSizeCode").toInt());
}

int CReportSideBar::GetIconSize() const
{
    for (const GROUP_PAGE& page : m_aPages) {
        if (!page.pGroup)
            return page.pList->property("iconSizeCode").toInt();
    }
    // With no "Queries" page the first page answers, and with no pages at all the answer is large
    // icons.
    return m_aPages.empty() ? CSideBarGroups::ICONS_LARGE
                            : m_aPages.front().pList->property("iconSizeCode").toInt();
}

QStringList CReportSideBar::GetGroupTitles() const
{
    QStringList astrTitles;
    for (int i = 0; i < m_pToolBox->count(); ++i)
        astrTitles.append(m_pToolBox->itemText(i));
    return astrTitles;
}

QListWidget* CReportSideBar::GetGroupList(const QString& strGroup) const
{
    for (int i = 0; i < m_pToolBox->count(); ++i) {
        // Matches on the visible title and returns the first match; null when no title matches or
        // the page is not a list.
        if (m_pToolBox->itemText(i) == strGroup)
            return qobject_cast<QListWidget*>(m_pToolBox->widget(i));
    }
    return nullptr;
}

QStringList CReportSideBar::GetItemTexts(const QString& strGroup) const
{
    QStringList astrTexts;
    if (const QListWidget* pList = GetGroupList(strGroup)) {
        for (int i = 0; i < pList->count(); ++i)
            astrTexts.append(pList->item(i)->text());
    }
    return astrTexts;
}

void CReportSideBar::OnItemClicked(QListWidget* pList, int nItem)
{
    GROUP_PAGE* pPage = FindPage(pList);
    // Enter with no current row arrives as -1 and is ignored here.
    if (!pPage || nItem < 0 || nItem >= pList->count())
        return;
    const QListWidgetItem* pItem = pList->item(nItem);
    // Only the first 511 characters of the item's text are used in a pick or a query.
    const QString strText = pItem->text().left(511);
    const quint32 nData = pItem->data(Qt::UserRole).toUInt();
    const SIDE_BAR_ACTION action = CSideBarGroups::ClickAction(pPage->pGroup == nullptr, nData);
    switch (action.type) {
    case SIDE_BAR_ACTION::Type::None:
        return;
    case SIDE_BAR_ACTION::Type::Post:
        if (m_pView)
            PostMessage(m_pView, RegisteredMessage::nMsgApplyQuery,
                        APPLY_QUERY{APPLY_QUERY_PICK, action.nPick});
        return;
    case SIDE_BAR_ACTION::Type::Refresh:
        RefreshValues(*pPage);
        return;
    case SIDE_BAR_ACTION::Type::Pick:
        break;
    }
    if (!m_pView)
        return;
    // From here on the page is a value group, and its group decides how the text becomes a pick or
    // a query.
    const SIDE_BAR_GROUP& group = *pPage->pGroup;
    const int nKind = CSideBarGroups::ApplyKind(group);
    if (nKind == APPLY_QUERY_SYSAUDIT) {
        // The pick and the query record are locals passed by address, so they must stay alive
        // until the view has handled the message.
        const SYSAUDIT_PICK pick = CSideBarGroups::MakeSysAuditPick(group, strText);
        SendMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{nKind, 0, nullptr, &pick});
    } else if (const std::unique_ptr<CLogQueryCore> pQuery = CSideBarGroups::MakeQuery(group, strText)) {
        SendMessage(m_pView, RegisteredMessage::nMsgApplyQuery, APPLY_QUERY{nKind, 0, pQuery.get()});
    }
}

void CReportSideBar::RefreshValues(GROUP_PAGE& page)
{
    {
        // The wait cursor and the database live only in this block, so the cursor is restored
        // before the list is refilled and the other bars reload.
        CWaitCursor wait;
        CDatabaseSettings* pSettings = CDatabaseSettings::Get();
        CLogDatabase database;
        CSideBarGroups::RefreshValues(
            *page.pGroup, database,
            {pSettings->GetPrimaryDsn(), pSettings->GetSecondaryDsn(), pSettings->GetCompleteDsn()});
    }
    // A refreshed group is refilled at once, then every other bar rebuilds so that it shows the
    // new values too.
    FillValues(page);
    BroadcastReload();
}

void CReportSideBar::BroadcastReload()
{
    // The flag brackets the delivery, so this bar's RebuildGroups returns at once while every
    // other bar rebuilds.
    m_bRebuildSuppressed = true;
    SendMessageToDescendants(window(), RegisteredMessage::nMsgReloadQuery);
    m_bRebuildSuppressed = false;
}

QMenu* CReportSideBar::MakeContextMenu(QListWidget* pList, const QPoint& ptList)
{
    auto* pMenu = new QMenu(this);
    // The menu deletes itself when it closes, so callers do not keep the returned pointer.
    pMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* pLarge = pMenu->addAction(QStringLiteral("Large Icons"), this, &CReportSideBar::OnLargeIcons);
    QAction* pSmall = pMenu->addAction(QStringLiteral("Small Icons"), this, &CReportSideBar::OnSmallIcons);
    pMenu->addSeparator();
    QAction* pDelete = pMenu->addAction(QStringLiteral("Delete"), this, &CReportSideBar::OnDelete);
    pLarge->setCheckable(true);
    pSmall->setCheckable(true);
    pLarge->setData(ID_LARGE_ICONS);
    pSmall->setData(ID_SMALL_ICONS);
    pDelete->setData(ID_DELETE);
    const bool bLarge = GetIconSize() == CSideBarGroups::ICONS_LARGE;
    pLarge->setChecked(bLarge);
    pSmall->setChecked(!bLarge);

    // Reset on every open, so a menu opened over empty space or over another group cannot delete a
    // query chosen earlier.
    m_nContextQuery = -1;
    const GROUP_PAGE* pQueries = QueriesPage();
    if (pQueries && pList == pQueries->pList) {
        if (const QListWidgetItem* pItem = pList->itemAt(ptList)) {
            const quint32 nData = pItem->data(Qt::UserRole).toUInt();
            // Item data below SIDE_BAR_DEFAULT is a saved query's index, which OnDelete removes;
            // other data (commands, time frames) cannot be deleted.
            if (nData < SIDE_BAR_DEFAULT)
                m_nContextQuery = int(nData);
        }
    }
    pDelete->setEnabled(m_nContextQuery >= 0);
    return pMenu;
}

void CReportSideBar::OnContextMenu(QListWidget* pList, const QPoint& ptList)
{
    MakeContextMenu(pList, ptList)->popup(pList->viewport()->mapToGlobal(ptList));
}

void CReportSideBar::OnDelete()
{
    if (m_nContextQuery < 0)
        return;
    // Nothing changes unless the user answers Yes.
    if (CPrompter::Get().MessageBox(this, QStringLiteral("Really delete this query ?"),
                                    QStringLiteral("Delete"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int nPlatform = AskPlatform();
    QString strError;
    bool bSaved = true;
    {
        CWaitCursor wait;
        // The query is removed and the definitions saved; a failed save is logged, but the removal
        // in memory stands.
        if (CLogQueryDefsCore* pDefs = CSideBarGroups::SavedQueries(nPlatform)) {
            pDefs->RemoveAt(m_nContextQuery);
            bSaved = pDefs->Save(&strError);
            if (!bSaved)
                CActivityLog::LogError("%s", strError);
        }
    }
    // The list is refilled and the other bars reloaded even when the save failed, so every window
    // shows the removal now.
    m_nContextQuery = -1;
    FillQueries(nPlatform);
    BroadcastReload();
    // The query would be back after a restart: the user hears it now, not only in the Logfile.
    if (!bSaved)
        CPrompter::Get().MessageBox(this,
                                    Format("The saved queries could not be written, so the query will be "
                                           "back after a restart.\n%s",
                                           strError),
                                    QStringLiteral("Delete"), MB_OK | MB_ICONERROR);
}

void CReportSideBar::SetIconSize(int nSize)
{
    // With a "Queries" page only that page changes here; without one, every page does.
    if (GROUP_PAGE* pQueries = QueriesPage()) {
        ApplyIconSize(pQueries->pList, nSize);
    } else {
        for (const GROUP_PAGE& page : m_aPages)
            ApplyIconSize(page.pList, nSize);
    }
    SaveIconSize();
    // The broadcast reaches every bar of the window, this one included, and each applies the
    // stored size to all its pages.
    SendMessageToDescendants(window(), RegisteredMessage::nMsgReloadIconSize);
}

bool CReportSideBar::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::KeyPress) {
        const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
        auto* pList = qobject_cast<QListWidget*>(pWatched);
        // Return or Enter on one of this bar's lists acts like a click on the current row and is
        // consumed; other keys and other objects go on to the base class.
        if (pList && FindPage(pList) && (nKey == Qt::Key_Return || nKey == Qt::Key_Enter)) {
            OnItemClicked(pList, pList->currentRow());
            return true;
        }
    }
    return QDockWidget::eventFilter(pWatched, pEvent);
}

bool CReportSideBar::event(QEvent* pEvent)
{
    if (pEvent->type() == RegisteredMessage::nMsgReloadIconSize) {
        // The size comes from the settings (large when none is stored), so every bar of the window
        // ends with the same icons.
        const int nSize = CClientSettings::GetInstance()->GetInt(CSideBarGroups::ICON_SIZE_NAME.toString(),
                                                                 CSideBarGroups::ICONS_LARGE);
        for (const GROUP_PAGE& page : m_aPages)
            ApplyIconSize(page.pList, nSize);
        m_pToolBox->update();
        return true;
    }
    return QDockWidget::event(pEvent);
}
