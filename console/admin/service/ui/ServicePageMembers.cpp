/*
 * Builds the page that chooses which domain computers the collector polls: a prompt with a Load
 * button, a checkable list of the domain's computers, three poll-option radio buttons, and All,
 * None, Servers, Refresh and Save. Until OnLoadMembers runs, only the prompt and Load are visible.
 * OnLoadMembers sets up the columns, fills the list through FillList and shows the other controls.
 * FillList asks CPollEventsHelper for the local domain and its members, then checks the names
 * stored in m_members. While it runs, m_bListReady stays false so those checks are not treated as
 * the user's. Each user change of a check, option or list button enables Save, and OnSave
 * validates through CPollMembers::CheckSelection before writing.
 */
#include "console/admin/service/ui/ServicePageMembers.h"

#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/eventlogs/PollEventsHelper.h"
#include "console/ui/ControlIds.h"
#include "console/ui/OwnListCtrl.h"
#include "console/ui/UserToggle.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Column indices into each row. COLUMNS gives the headers in the same order, so the two must
// change together.
enum : int
{
    COLUMN_CHECK = 0,
    COLUMN_NAME = 1,
    COLUMN_TYPE = 2,
    COLUMN_COMMENT = 3,
};

// The check column has an empty header because the row's check box fills it.
const LIST_COLUMN COLUMNS[] = {
    {QString()},
    {QStringLiteral("Name")},
    {QStringLiteral("Type")},
    {QStringLiteral("Comment")},
};

// One label per poll option, indexed by the option number used by SetPollOption and GetPollOption.
// The constructor reads one entry for each of the three slots in m_apOptions.
const char16_t* const OPTION_TEXTS[] = {
    u"A&ll members",
    u"Selected &only\n(Recommended)",
    u"Local computer only\n(default)",
};

} // namespace

CServicePageMembers::CServicePageMembers(QWidget* pParent, CRegistry* pRegistry)
    : QWidget(pParent), m_members(pRegistry)
{
    setObjectName(QStringLiteral("CServicePageMembers"));
    setWindowTitle(QStringLiteral("Domain Members to Poll"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pTop = new QHBoxLayout;
    m_pPrompt = new QLabel(this);
    ControlId::Set(m_pPrompt, IDC_PROMPT);
    pTop->addWidget(m_pPrompt, 1);
    m_pLoad = new QPushButton(QStringLiteral("Load domain members"), this);
    ControlId::Set(m_pLoad, IDC_LOAD);
    pTop->addWidget(m_pLoad);
    pLayout->addLayout(pTop);

    m_pList = new COwnListCtrl(this);
    ControlId::Set(m_pList, IDC_LIST);
    m_pList->setAccessibleName(QStringLiteral("Domain members"));
    pLayout->addWidget(m_pList, 1);

    auto* pOptions = new QHBoxLayout;
    m_pServicePolls = new QLabel(QStringLiteral("Service polls:"), this);
    ControlId::Set(m_pServicePolls, IDC_SERVICE_POLLS);
    pOptions->addWidget(m_pServicePolls, 0, Qt::AlignTop);
    auto* pGroup = new QButtonGroup(this);
    // A radio button's control ID and button-group id both follow its index: option 1 gets
    // IDC_ALL_MEMBERS + 1 = 1039 and group id 1.
    for (DWORD nOption = 0; nOption < m_apOptions.size(); ++nOption) {
        auto* pOption = new QRadioButton(QString::fromUtf16(OPTION_TEXTS[nOption]), this);
        ControlId::Set(pOption, IDC_ALL_MEMBERS + qint32(nOption));
        pGroup->addButton(pOption, int(nOption));
        pOptions->addWidget(pOption, 0, Qt::AlignTop);
        m_apOptions[nOption] = pOption;
    }
    pOptions->addStretch();
    pLayout->addLayout(pOptions);

    auto* pButtons = new QHBoxLayout;
    // Creates a button, gives it a control ID and appends it to the bottom row in call order. This
    // puts Save to the right of the stretch.
    const auto button = [this, pButtons](const QString& strText, qint32 nID) {
        auto* pButton = new QPushButton(strText, this);
        ControlId::Set(pButton, nID);
        pButtons->addWidget(pButton);
        return pButton;
    };
    m_pAll = button(QStringLiteral("&All"), IDC_ALL);
    m_pNone = button(QStringLiteral("&None"), IDC_NONE);
    m_pServers = button(QStringLiteral("&Servers"), IDC_SERVERS);
    m_pRefresh = button(QStringLiteral("&Refresh"), IDC_REFRESH);
    pButtons->addStretch();
    m_pSave = button(QStringLiteral("Sa&ve"), IDC_SAVE);
    pLayout->addLayout(pButtons);
    // Keeps the prompt at the top while the list is hidden; the list takes the room once shown.
    pLayout->addStretch(0);

    // Until the user loads the list, only the prompt and its button show.
    m_pList->setVisible(false);
    // This is the same set of controls that OnLoadMembers shows again.
    for (QWidget* pControl :
         std::initializer_list<QWidget*>{m_pServicePolls, m_pAll, m_pNone, m_pServers, m_pRefresh, m_pSave})
        pControl->setVisible(false);
    for (QRadioButton* pOption : m_apOptions)
        pOption->setVisible(false);

    // Shows the stored option even before the list is loaded. SetPollOption checks it under
    // CProgramCheckScope, so the toggle handler does not enable Save.
    SetPollOption(m_members.GetOption());
    // With the Load button's current text this reads "Press 'Load domain members'...".
    m_pPrompt->setText(Format("Press '%s'...", m_pLoad->text()));

    connect(m_pLoad, &QPushButton::clicked, this, &CServicePageMembers::OnLoadMembers);
    connect(m_pAll, &QPushButton::clicked, this, &CServicePageMembers::OnAll);
    connect(m_pNone, &QPushButton::clicked, this, &CServicePageMembers::OnNone);
    connect(m_pServers, &QPushButton::clicked, this, &CServicePageMembers::OnServers);
    connect(m_pRefresh, &QPushButton::clicked, this, &CServicePageMembers::OnRefresh);
    connect(m_pSave, &QPushButton::clicked, this, &CServicePageMembers::OnSave);
    // Fires only for a change the user makes, so showing a stored option leaves Save as it is.
    OnUserToggle(pGroup, this, [this](int) { m_pSave->setEnabled(true); });
    // A click on the option already chosen changes nothing but still offers Save: the computers
    // shown may differ from the stored list (one that left the domain is dropped at the Save).
    connect(pGroup, &QButtonGroup::idClicked, this, [this] { m_pSave->setEnabled(true); });
    // Only check-state changes count. Text set on rows does not route to OnCheckChanged.
    connect(m_pList->Model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.contains(Qt::CheckStateRole))
                    OnCheckChanged();
            });
    connect(m_pList, &COwnListCtrl::ColumnClicked, m_pList, &COwnListCtrl::OnColumnClick);
    // Any check made before this point is ignored by OnCheckChanged.
    m_bListReady = true;
}

DWORD CServicePageMembers::GetPollOption() const
{
    // Returns the index of the first checked button; with none checked it falls back to
    // POLL_LOCAL_ONLY.
    for (DWORD nOption = 0; nOption < m_apOptions.size(); ++nOption) {
        if (m_apOptions[nOption]->isChecked())
            return nOption;
    }
    return POLL_LOCAL_ONLY;
}

void CServicePageMembers::SetPollOption(DWORD nOption)
{
    const CProgramCheckScope programChecks;
    // std::array::at throws std::out_of_range for an option of 3 or more, such as such a value
    // read from the store.
    m_apOptions.at(nOption)->setChecked(true);
}

void CServicePageMembers::OnLoadMembers()
{
    m_pLoad->setText(QStringLiteral("Loading..."));
    // Columns and check boxes are set up only here. Load is hidden at the end of this method, so
    // they are added once.
    m_pList->InsertColumns(COLUMNS, int(std::size(COLUMNS)));
    m_pList->SetCheckBoxes();
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->AutoSizeColumnsToHeader();
    m_pList->setVisible(true);
    FillList();
    m_pLoad->setVisible(false);
    for (QWidget* pControl :
         std::initializer_list<QWidget*>{m_pServicePolls, m_pAll, m_pNone, m_pServers, m_pRefresh, m_pSave})
        pControl->setVisible(true);
    for (QRadioButton* pOption : m_apOptions)
        pOption->setVisible(true);
    // What is shown now matches the store, so there is nothing yet to save.
    m_pSave->setEnabled(false);
}

void CServicePageMembers::FillList()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Suppresses OnCheckChanged while stored checks are applied, so they neither switch the option
    // nor enable Save.
    m_bListReady = false;
    CPollEventsHelper helper;
    QString strDomain, strComputer, strError;
    // If no domain is found, no members are requested and the list below ends up empty.
    const bool bDomain = helper.GetLocalDomain(strDomain, strComputer, strError);
    m_pPrompt->setText(Format("Windows NT computers in domain %s", strDomain));
    // A refresh shows the stored choice again, as it shows the stored checks.
    SetPollOption(m_members.GetOption());

    // A list that already has rows means this is a Refresh. The first load uses the cache without
    // asking.
    const bool bRefresh = m_pList->HasItems();
    QStringList astrNames, astrComments;
    CUIntArray anTypes;
    if (bDomain) {
        bool bUseCache = true;
        if (bRefresh) {
            // The wait cursor is lifted while the confirmation is up and set again for the scan.
            // Confirming a new scan turns the cache off.
            QApplication::restoreOverrideCursor();
            bUseCache = !CPollEventsHelper::ConfirmDomainScan(this, strDomain);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // What the enumeration could not find is simply not listed.
        helper.GetDomainMembers(nullptr, strDomain, astrNames, astrComments, anTypes, strError, 1,
                                bUseCache ? TRUE : FALSE);
    }
    // Cleared even when there is no domain, so a Refresh without one empties the list.
    m_pList->DeleteAllItems();
    for (qsizetype i = 0; i < astrNames.size(); ++i) {
        const int nItem = m_pList->InsertItem(m_pList->GetItemCount(), QString());
        m_pList->SetItemText(nItem, COLUMN_NAME, astrNames[i]);
        m_pList->SetItemText(nItem, COLUMN_TYPE, CPollEventsHelper::GetServerTypeText(anTypes.value(i)));
        // QStringList::value gives an empty string when the comments list is shorter than the
        // names.
        m_pList->SetItemText(nItem, COLUMN_COMMENT, astrComments.value(i));
    }
    // A stored name that is no longer in the domain gets no row, so it is dropped at the next
    // Save.
    m_pList->CheckItemsByText(m_members.GetList(), COLUMN_NAME);
    m_pList->AutoSizeColumns();
    m_bListReady = true;
    QApplication::restoreOverrideCursor();
}

void CServicePageMembers::OnCheckChanged()
{
    if (!m_bListReady)
        return;
    // Checking or unchecking any row switches the option to "Selected only". SetPollOption does
    // this under CProgramCheckScope, so Save is enabled here rather than by the option handler.
    SetPollOption(POLL_SELECTED_ONLY);
    m_pSave->setEnabled(true);
}

void CServicePageMembers::OnAll()
{
    m_pList->CheckAll();
    m_pSave->setEnabled(true);
}

void CServicePageMembers::OnNone()
{
    m_pList->UncheckAll();
    m_pSave->setEnabled(true);
}

void CServicePageMembers::OnServers()
{
    // Each row whose Type reads "server" in any letter case is checked and every other row is
    // unchecked, so earlier checks on other types are cleared.
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
        m_pList->SetCheck(i,
                          m_pList->GetItemText(i, COLUMN_TYPE).compare(u"server", Qt::CaseInsensitive) == 0);
    m_pSave->setEnabled(true);
}

void CServicePageMembers::OnRefresh()
{
    FillList();
    // FillList reshows the stored option and checks, so the page matches the store again.
    m_pSave->setEnabled(false);
}

void CServicePageMembers::OnSave()
{
    const DWORD nOption = GetPollOption();
    QStringList astrChecked;
    m_pList->GetCheckedTexts(astrChecked, COLUMN_NAME);
    // A refusal message means nothing is written and Save stays enabled.
    if (const std::optional<QString> refusal = CPollMembers::CheckSelection(nOption, astrChecked)) {
        CPrompter::Get().MessageBox(this, *refusal, QStringLiteral("No Selection"), MB_OK | MB_ICONERROR);
        return;
    }
    // A refused write is reported by the store; Save stays enabled so the choice is not lost.
    if (m_members.Save(nOption, astrChecked))
        m_pSave->setEnabled(false);
}
