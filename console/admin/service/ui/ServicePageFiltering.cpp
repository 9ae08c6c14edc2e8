/*
 * Builds the Filtering page: a radio button per database, a checkable Windows list and Syslog list
 * that share one set of icons, and a copy button per database. ShowDatabase fills both lists from
 * the row tables, with checks taken from CSeverityFilters::IsKept for the database shown.
 * m_bFilling is set meanwhile, so the checks set then are not written. A box the user changes
 * reaches OnCheckChanged through the list model's dataChanged, and that method writes it with
 * SetKept. CopySettingsTo writes the states of all shown rows under another database.
 */
#include "console/admin/service/ui/ServicePageFiltering.h"

#include "console/ui/ControlIds.h"
#include "console/ui/ImageList.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/UserToggle.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Information, warning, error, audit success, audit failure and one spare, each twice, as the
// FILTER_IMAGE_ indexes count them.
constexpr unsigned IMAGE_BITMAPS[] = {155, 156, 154, 157, 158, 639};
constexpr COLORREF IMAGE_MASK = 0xFFFFFF;

// Makes a one-column list with check boxes whose heading and accessible name are strHeading.
// Selection takes whole rows, and the column is first sized to its heading.
COwnListCtrl* MakeList(QWidget* pParent, qint32 nID, const QString& strHeading)
{
    auto* pList = new COwnListCtrl(pParent);
    ControlId::Set(pList, nID);
    pList->setAccessibleName(strHeading);
    const LIST_COLUMN column{strHeading};
    pList->InsertColumns(&column, 1);
    pList->SetCheckBoxes();
    pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    pList->AutoSizeColumnsToHeader();
    return pList;
}

} // namespace

CServicePageFiltering::CServicePageFiltering(QWidget* pParent, CRegistry* pRegistry)
    : QWidget(pParent), m_filters(pRegistry)
{
    setObjectName(QStringLiteral("CServicePageFiltering"));
    setWindowTitle(QStringLiteral("Filtering"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pHelp =
        new QLabel(QStringLiteral("Select entries based on severity to avoid filling up your database "
                                  "with unwanted messages."),
                   this);
    pHelp->setWordWrap(true);
    pLayout->addWidget(pHelp);

    auto* pDatabases = new QHBoxLayout;
    auto* pGroup = new QButtonGroup(this);
    for (int nDatabase = 0; nDatabase < CSeverityFilters::DATABASE_COUNT; ++nDatabase) {
        auto* pButton = new QRadioButton(CSeverityFilters::DatabaseName(nDatabase), this);
        ControlId::Set(pButton, IDC_PRIMARY + nDatabase);
        pGroup->addButton(pButton, nDatabase);
        pDatabases->addWidget(pButton);
        m_apDatabases[size_t(nDatabase)] = pButton;
    }
    pDatabases->addStretch();
    pLayout->addLayout(pDatabases);

    auto* pLists = new QHBoxLayout;
    m_pWindows = MakeList(this, IDC_WINDOWS, QStringLiteral("Windows"));
    m_pSyslog = MakeList(this, IDC_SYSLOG, QStringLiteral("Syslog"));
    CBitmapImageList builder;
    for (const unsigned nBitmap : IMAGE_BITMAPS)
        builder.AddBitmap(nBitmap);
    // If the masked image list cannot be made, both lists stay without icons.
    if (builder.CreateMasked(IMAGE_MASK)) {
        const QList<QIcon> images = builder.GetImageList()->Icons();
        m_pWindows->SetImageList(images);
        m_pSyslog->SetImageList(images);
    }
    pLists->addWidget(m_pWindows);
    pLists->addWidget(m_pSyslog);
    pLayout->addLayout(pLists, 1);

    auto* pCopy = new QGroupBox(QStringLiteral("Copy Settings to..."), this);
    auto* pCopyLayout = new QHBoxLayout(pCopy);
    for (int nDatabase = 0; nDatabase < CSeverityFilters::DATABASE_COUNT; ++nDatabase) {
        auto* pButton = new QPushButton(CSeverityFilters::DatabaseName(nDatabase), pCopy);
        ControlId::Set(pButton, IDC_COPY_PRIMARY + nDatabase);
        // nDatabase is captured by value, so each button copies to its own database.
        connect(pButton, &QPushButton::clicked, this, [this, nDatabase] { CopySettingsTo(nDatabase); });
        pCopyLayout->addWidget(pButton);
        m_apCopy[size_t(nDatabase)] = pButton;
    }
    pCopyLayout->addStretch();
    pLayout->addWidget(pCopy);

    // Picking a database only shows it; ShowDatabase writes nothing.
    OnUserToggle(pGroup, this, [this](int nDatabase) { ShowDatabase(nDatabase); });
    for (const auto& [pList, nKind] :
         {std::pair{m_pWindows, FilterKind::Windows}, std::pair{m_pSyslog, FilterKind::Syslog}}) {
        // Only changes that carry Qt::CheckStateRole are taken as check edits, and only the row of
        // the first changed index is passed on.
        connect(pList->Model(), &QAbstractItemModel::dataChanged, this,
                [this, pList, nKind](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                    if (roles.contains(Qt::CheckStateRole))
                        OnCheckChanged(pList, nKind, first.row());
                });
    }
    // The page starts on database 0 (Primary).
    ShowDatabase(0);
}

void CServicePageFiltering::ShowDatabase(int nDatabase)
{
    m_nDatabase = nDatabase;
    {
        const CProgramCheckScope programChecks;
        // The radio check is made inside a CProgramCheckScope, so calls from the constructor and
        // from the toggle handler itself do not count as a new user choice.
        m_apDatabases.at(size_t(nDatabase))->setChecked(true);
    }
    for (int n = 0; n < CSeverityFilters::DATABASE_COUNT; ++n)
        m_apCopy[size_t(n)]->setEnabled(n != nDatabase);
    // This flag is set around both fills, because the SetCheck calls in FillList can reach
    // OnCheckChanged through dataChanged and would otherwise write each check back.
    m_bFilling = true;
    FillList(m_pSyslog, SyslogFilterRows());
    FillList(m_pWindows, WindowsFilterRows());
    m_bFilling = false;
}

void CServicePageFiltering::FillList(COwnListCtrl* pList, std::span<const SEVERITY_FILTER_ROW> rows)
{
    pList->DeleteAllItems();
    for (const SEVERITY_FILTER_ROW& row : rows) {
        // The item data holds the row's number. OnCheckChanged and ShownStates read it back to
        // name the filter.
        const int nItem = pList->InsertItem(pList->GetItemCount(), QString::fromUtf16(row.pszText));
        pList->SetItemImage(nItem, row.nImage);
        pList->SetItemData(nItem, quintptr(row.nNumber));
        pList->SetCheck(nItem, m_filters.IsKept(row.nKind, m_nDatabase, row.nNumber));
    }
    pList->AutoSizeColumns();
}

void CServicePageFiltering::OnCheckChanged(COwnListCtrl* pList, FilterKind nKind, int nItem)
{
    if (m_bFilling)
        return;
    const int nNumber = int(pList->GetItemData(nItem));
    // The new state is read from the box. A true result from SetKept means the state was stored,
    // so the box is left as it is.
    if (m_filters.SetKept(nKind, m_nDatabase, nNumber, pList->GetCheck(nItem)))
        return;
    // Refused (the store says why): the box shows what the collector will use.
    m_bFilling = true;
    pList->SetCheck(nItem, m_filters.IsKept(nKind, m_nDatabase, nNumber));
    m_bFilling = false;
}

QList<SEVERITY_FILTER_STATE> CServicePageFiltering::ShownStates() const
{
    QList<SEVERITY_FILTER_STATE> states;
    for (const auto& [pList, nKind] :
         {std::pair{m_pSyslog, FilterKind::Syslog}, std::pair{m_pWindows, FilterKind::Windows}}) {
        // Records one state per row of each list, Syslog first, read from the boxes as they are
        // shown.
        for (int i = 0; i < pList->GetItemCount(); ++i)
            states.append({nKind, int(pList->GetItemData(i)), pList->GetCheck(i)});
    }
    return states;
}

void CServicePageFiltering::CopySettingsTo(int nDatabase)
{
    // The states come from the lists, not from the store, so what is copied is exactly what the
    // page shows for the current database.
    m_filters.Write(nDatabase, ShownStates());
}
