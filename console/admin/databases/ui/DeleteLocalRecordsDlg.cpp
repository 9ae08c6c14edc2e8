/*
 * Wraps a CDeleteLocalRecords worker, built from the data source name, in a dialog that can run it
 * once. The constructor shows the worker's total and ready texts and a bar from 0 to the worker's
 * PROGRESS_END. It enables OK only when the worker says it can delete. accept asks for
 * confirmation, then runs the worker on the GUI thread through adapters over the bar and status
 * label. It shows the finished text and disables OK, leaving the dialog open; only Cancel closes
 * it.
 */
#include "console/admin/databases/ui/DeleteLocalRecordsDlg.h"

#include "Common/Prompter.h"
#include "console/admin/databases/ui/ProgressDisplay.h"
#include "console/ui/ControlIds.h"
#include "console/ui/StatusLabel.h"
#include "console/ui/WaitCursor.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDeleteLocalRecordsDlg::CDeleteLocalRecordsDlg(QWidget* pParent, const QString& strDsn)
    : CBaseDialog(IDD, pParent), m_work(strDsn)
{
    SetResizable(FALSE);
    setObjectName(QStringLiteral("CDeleteLocalRecordsDlg"));
    setWindowTitle(QStringLiteral("Delete Local Records"));

    auto* pLayout = new QVBoxLayout(this);
    auto* pIntro = new QLabel(
        QStringLiteral(
            "Press 'OK' to delete all records added using the 'Load Local' option from the database."),
        this);
    pIntro->setWordWrap(true);
    pLayout->addWidget(pIntro);

    // m_work is built in the initializer list, so its total text is read here, before any deletion
    // has run.
    m_pTotal = new QLabel(m_work.TotalText(), this);
    ControlId::Set(m_pTotal, IDC_TOTAL);
    pLayout->addWidget(m_pTotal);
    m_pStatus = new CStatusLabel(QStringLiteral("Status"), this);
    m_pStatus->setText(m_work.ReadyText());
    ControlId::Set(m_pStatus, IDC_STATUS);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setWordWrap(true);
    m_pStatus->setMinimumWidth(420);
    pLayout->addWidget(m_pStatus);
    m_pProgress = new QProgressBar(this);
    ControlId::Set(m_pProgress, IDC_PROGRESS);
    m_pProgress->setRange(0, CDeleteLocalRecords::PROGRESS_END);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    pLayout->addWidget(m_pProgress);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = pButtons->button(QDialogButtonBox::Ok);
    m_pOk->setDefault(true);
    // With nothing to delete, OK starts disabled, and accept then returns at once.
    m_pOk->setEnabled(m_work.CanDelete());
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDeleteLocalRecordsDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDeleteLocalRecordsDlg::reject);
    pLayout->addWidget(pButtons);
}

CDeleteLocalRecordsDlg::~CDeleteLocalRecordsDlg() = default;

void CDeleteLocalRecordsDlg::accept()
{
    // accept is a public slot reachable without the button, so a disabled OK, as after a finished
    // run, makes it a no-op.
    if (!m_pOk->isEnabled())
        return;
    // Any answer but Yes returns before m_bStarted changes, so WasStarted stays FALSE and the
    // caller reloads nothing.
    if (CPrompter::Get().MessageBox(
            this,
            QStringLiteral("Really delete all locally added records (this may take a few "
                           "minutes)?"),
            QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const CWaitCursor wait;
    // Set before Run, so the caller reloads even when the run fails partway.
    m_bStarted = TRUE;
    // The adapters wrap the dialog's own widgets and live only for this call.
    CProgressBarDisplay progress(m_pProgress);
    CStatusLineDisplay status(m_pStatus);
    const LOCAL_DELETE_RESULT result = m_work.Run(&progress, &status);
    status.SetWindowText(CDeleteLocalRecords::FinishedText(result));
    status.UpdateWindow();
    // CBaseDialog::accept is never called, so the dialog stays open showing the result; disabling
    // OK blocks a second run.
    m_pOk->setEnabled(false);
}
