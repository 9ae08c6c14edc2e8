/*
 * Builds the Databases panel in code: four buttons stacked at the left and the list filling the
 * rest, with the anchor layout stretching only the list. A refresh request arrives as a registered
 * event and restarts a single-shot timer, so a burst of requests ends in a single FillList. The
 * Refresh button calls FillList directly instead. The Compact button follows the selection and is
 * enabled only for one selected row whose DBMS text CActiveDatabases accepts. Compaction, purge
 * and ODBC configuration each end by rebuilding the list so it shows their effect.
 */
#include "console/admin/databases/ui/ActiveDSNsPane.h"

#include "Common/Clock.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/admin/databases/ui/ODBCConfigurationDlg.h"
#include "console/admin/databases/ui/PurgeRecordsDlg.h"
#include "console/ui/ControlIds.h"
#include "console/ui/ImageList.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/RegisteredMessages.h"
#include "console/ui/WaitCursor.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPushButton>

namespace {

// Pixels of this colour become transparent when the masked image list is built.
constexpr COLORREF MAGENTA = RGB(255, 0, 255);
// Row images: bitmap 654 is image 0, bitmap 653 image 2 (a masked list has each twice).
constexpr unsigned ROW_BITMAPS[] = {654, 653};

// The panel as it is laid out; the list takes every change of its size.
constexpr int MARGIN = 7;
constexpr int BUTTON_WIDTH = 96;
constexpr int BUTTON_HEIGHT = 25;
constexpr int BUTTON_GAP = 5;
// The height is 4*25 + 3*5 + 2*7 = 129 pixels, exactly the column of buttons with its margins.
constexpr QSize DESIGN_SIZE(600, 4 * BUTTON_HEIGHT + 3 * BUTTON_GAP + 2 * MARGIN);
constexpr ANCHOR_ITEM ANCHORS[] = {{CActiveDSNsPane::IDC_LIST, 2, 2, 0, 0}};

// The title of every message box that compaction shows.
const QString CAPTION = QStringLiteral("Compact");

} // namespace

CActiveDSNsPane::CActiveDSNsPane(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("ActiveDSNsPane"));
    setAccessibleName(QStringLiteral("Active databases"));
    resize(DESIGN_SIZE);
    // Every button stays in sight.
    setMinimumHeight(DESIGN_SIZE.height());

    // Each entry creates one button, gives it its control id and writes its pointer into the
    // member, which later code and GetButton rely on.
    struct BUTTON
    {
        qint32 nID;
        const char16_t* pszText;
        QPushButton** ppButton;
    };
    const BUTTON buttons[] = {
        {IDC_COMPACT, u"&Compact", &m_pCompact},
        {IDC_PURGE, u"P&urge", &m_pPurge},
        {IDC_REFRESH, u"&Refresh", &m_pRefresh},
        {IDC_ODBC_CONFIG, u"&ODBC Config", &m_pODBCConfig},
    };
    int nTop = MARGIN;
    for (const BUTTON& button : buttons) {
        auto* pButton = new QPushButton(QString::fromUtf16(button.pszText), this);
        ControlId::Set(pButton, button.nID);
        pButton->setGeometry(MARGIN, nTop, BUTTON_WIDTH, BUTTON_HEIGHT);
        pButton->setAutoDefault(false);
        *button.ppButton = pButton;
        // The button tops come out at 7, 37, 67 and 97.
        nTop += BUTTON_HEIGHT + BUTTON_GAP;
    }
    // Compact stays off until a single compactable row is selected.
    m_pCompact->setEnabled(false);

    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setAccessibleName(QStringLiteral("Active Database DSNs"));
    // The list starts at 7+96+7 = 110 and is 600-110-7 = 483 wide and 129-14 = 115 high.
    const int nListLeft = MARGIN + BUTTON_WIDTH + MARGIN;
    m_pList->setGeometry(nListLeft, MARGIN, DESIGN_SIZE.width() - nListLeft - MARGIN,
                         DESIGN_SIZE.height() - 2 * MARGIN);
    std::vector<LIST_COLUMN> columns;
    for (const CActiveDatabases::COLUMN& column : CActiveDatabases::COLUMNS)
        columns.push_back(
            {QString::fromUtf16(column.pszHeading), column.bRightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT});
    m_pList->InsertColumns(columns.data(), int(columns.size()));
    CBitmapImageList images;
    for (const unsigned nBitmap : ROW_BITMAPS)
        images.AddBitmap(nBitmap);
    // If the masked list cannot be created, the list has no images but rows still fill.
    if (images.CreateMasked(MAGENTA))
        m_pList->SetImageList(images.GetImageList()->Icons());

    m_anchors.SetAnchors(ANCHORS);
    // The bar keeps the panel's size with the main window's layout.
    m_anchors.SetGeometryKept(FALSE);
    m_anchors.Attach(this, nullptr, IDD);

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(REFRESH_DELAY_MS);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CActiveDSNsPane::FillList);
    connect(m_pCompact, &QPushButton::clicked, this, &CActiveDSNsPane::CompactDatabase);
    connect(m_pPurge, &QPushButton::clicked, this, &CActiveDSNsPane::OnPurge);
    connect(m_pRefresh, &QPushButton::clicked, this, &CActiveDSNsPane::FillList);
    connect(m_pODBCConfig, &QPushButton::clicked, this, &CActiveDSNsPane::OnODBCConfig);
    // A change of selection, a model reset and removed rows can each change which row is selected,
    // so each of them re-checks the Compact button.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CActiveDSNsPane::UpdateCompactButton);
    connect(m_pList->Model(), &QAbstractItemModel::modelReset, this, &CActiveDSNsPane::UpdateCompactButton);
    connect(m_pList->Model(), &QAbstractItemModel::rowsRemoved, this, &CActiveDSNsPane::UpdateCompactButton);
}

CActiveDSNsPane::~CActiveDSNsPane() = default;

QPushButton* CActiveDSNsPane::GetButton(qint32 nID) const
{
    return qobject_cast<QPushButton*>(ControlId::Find(this, nID));
}

bool CActiveDSNsPane::event(QEvent* pEvent)
{
    // The event type is compared with the registered message number, not with one of Qt's own
    // types.
    if (pEvent->type() == RegisteredMessage::nMsgRefresh) {
        // Every request starts the wait again: a burst ends in one rebuild.
        m_refreshTimer.start();
        return true;
    }
    return QWidget::event(pEvent);
}

void CActiveDSNsPane::resizeEvent(QResizeEvent* pEvent)
{
    m_anchors.ApplyAnchors();
    QWidget::resizeEvent(pEvent);
}

void CActiveDSNsPane::FillList()
{
    // A direct rebuild cancels any timed one still waiting, so the list is not rebuilt twice.
    m_refreshTimer.stop();
    const bool bTrace = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    const CWaitCursor wait;
    // The rows are read before the list is cleared, so the old rows stay visible while the reading
    // runs under the wait cursor.
    const std::vector<CActiveDatabases::ROW> rows = CActiveDatabases::ReadRows(bTrace);
    m_pList->DeleteAllItems();
    for (const CActiveDatabases::ROW& row : rows) {
        // The first text becomes the item, and the other columns are set on it one by one.
        const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), row.astrTexts[0]);
        for (int nCol = 1; nCol < CActiveDatabases::COL_COUNT; ++nCol)
            m_pList->SetItemText(nItem, nCol, row.astrTexts[nCol]);
        m_pList->SetItemImage(nItem, row.bUpdated ? IMAGE_UPDATED : IMAGE_NOT_UPDATED);
    }
    m_pList->AutoSizeColumnsToHeader();
    // GetFillCount exposes this counter.
    ++m_nFills;
    UpdateCompactButton();
}

void CActiveDSNsPane::UpdateCompactButton()
{
    const int nItem = m_pList->GetSelectedItem();
    // && stops at IsSingleSelection, so GetItemText is never asked for row -1 when nothing is
    // selected.
    m_pCompact->setEnabled(
        m_pList->IsSingleSelection() &&
        CActiveDatabases::IsCompactable(m_pList->GetItemText(nItem, CActiveDatabases::COL_DBMS)));
}

void CActiveDSNsPane::OnODBCConfig()
{
    CODBCConfigurationDlg dlg(this);
    // A cancelled dialog has changed nothing, so there is no rebuild and no broadcast.
    if (dlg.exec() != QDialog::Accepted)
        return;
    FillList();
    // After the change, every window under the main window gets the database refresh message as
    // well.
    SendMessageToDescendants(window(), RegisteredMessage::nMsgRefreshDb, REFRESH_DB{1});
}

void CActiveDSNsPane::OnPurge()
{
    CPurgeRecordsDlg dlg(this);
    // The rebuild does not depend on how the dialog closed, since rows may already have been
    // deleted.
    dlg.exec();
    FillList();
}

void CActiveDSNsPane::CompactDatabase()
{
    const int nItem = m_pList->GetSelectedItem();
    if (nItem < 0)
        return;
    CPrompter& prompter = CPrompter::Get();
    // CompactDatabase is public and can be called without the button, so the checks are made again
    // here.
    if (!CActiveDatabases::IsCompactable(m_pList->GetItemText(nItem, CActiveDatabases::COL_DBMS))) {
        prompter.MessageBox(this, QStringLiteral("Only Archive databases can be compacted."), CAPTION,
                            MB_OK | MB_ICONWARNING);
        return;
    }
    // An empty openServices reads this computer's service table.
    if (!CActiveDatabases::IsCollectorStopped(m_services.openServices)) {
        prompter.MessageBox(this,
                            QStringLiteral("The Pellion Service must be stopped before a database can be "
                                           "compacted."),
                            CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // An unset hasReportWindows counts as no report windows, and no question is asked.
    if (m_services.hasReportWindows && m_services.hasReportWindows()) {
        if (prompter.MessageBox(this, QStringLiteral("All report windows will now be closed - continue ?"),
                                CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        // Their connections would otherwise hold the compaction for the driver's lock time-out.
        if (m_services.closeReportWindows)
            m_services.closeReportWindows();
    }
    const QString strDsn = m_pList->GetItemText(nItem, CActiveDatabases::COL_DSN);
    const QString strFile = m_pList->GetItemText(nItem, CActiveDatabases::COL_FILE);
    if (prompter.MessageBox(this,
                            Format("The database \"%s\" will now be compacted, this may take a few minutes.\n"
                                   "\nContinue ?",
                                   strFile),
                            CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    CActiveDatabases::COMPACTION result;
    {
        const CWaitCursor wait;
        result = CActiveDatabases::Compact(strDsn, CClock::Get().Now());
    }
    if (result.bDone)
        prompter.MessageBox(
            this,
            Format("The database file has been compacted, the new file is now in use.\n\n"
                   "The old file has been saved as:\n\t%s\n\nYou can safely delete this file.",
                   result.strSavedCopy),
            CAPTION, MB_OK | MB_ICONINFORMATION);
    else
        prompter.MessageBox(
            this, Format("The database \"%s\" could not be compacted.\n\n%s", strFile, result.strError),
            CAPTION, MB_OK | MB_ICONERROR);
    // The list is rebuilt after both outcomes, so the file and DBMS columns show the current
    // state.
    FillList();
}
