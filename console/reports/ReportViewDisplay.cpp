// The report view's commands for the live display, the highlighting of rows and the exclusion
// list.
#include "console/reports/ReportView.h"

#include "Common/ClientSettings.h"
#include "Common/Format.h"
#include "Common/Prompter.h"
#include "console/reports/ExclusionList.h"
#include "console/reports/ReportExclusion.h"
#include "console/ui/CommandTable.h"
#include "console/ui/OwnButton.h"
#include "console/ui/ReportListCtrl.h"
#include "console/ui/UserToggle.h"

#include <QAction>

namespace {

const QString EXCLUSION_CAPTION = QStringLiteral("Exclusion List");

} // namespace

// Connects the highlight buttons and the header clicks, and subscribes to the shared exclusion
// list, so an edit made in any view reaches this one through OnExclusionListChanged.
void CReportView::InitCommandControls()
{
    OnUserToggle(m_btnHighlight, this, [this](bool) { OnHighlightNew(); });
    connect(m_btnRemoveHighlighting, &QAbstractButton::clicked, this, [this] { OnRemoveHighlighting(); });
    connect(m_lstRecords, &COwnListCtrl::ColumnClicked, this, &CReportView::OnColumnClick);
    connect(&CSharedExclusionList::Get(), &CSharedExclusionList::Changed, this,
            &CReportView::OnExclusionListChanged);
    // The list's context menu offers the selected rows to the exclusion list.
    auto* pExclude = new QAction(QStringLiteral("Exclusion: Add to List"), this);
    pExclude->setStatusTip(QStringLiteral("Add current entry to exclusion list"));
    connect(pExclude, &QAction::triggered, this, &CReportView::OnAddToExclusionList);
    m_lstRecords->addAction(pExclude);
}

QAbstractButton* CReportView::GetHighlightButton() const
{
    return m_btnHighlight;
}

QAbstractButton* CReportView::GetRemoveHighlightingButton() const
{
    return m_btnRemoveHighlighting;
}

void CReportView::OnDisplayNewRecords()
{
    // Flips and stores the live setting; the buttons follow it, and turning it off also clears the
    // highlighting.
    m_bLive = m_bLive ? FALSE : TRUE;
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bLive"), m_bLive);
    EnableHighlightButtons();
    if (!m_bLive)
        OnRemoveHighlighting();
}

void CReportView::EnableHighlightButtons()
{
    // Remove Highlighting needs both the live display and m_bHighlight.
    m_btnHighlight->setEnabled(m_bLive);
    m_btnRemoveHighlighting->setEnabled(m_bLive && m_bHighlight);
}

void CReportView::OnUpdateDisplayNewRecords(CCmdUI& cmdUI) const
{
    cmdUI.SetCheck(m_bLive ? 1 : 0);
}

void CReportView::OnRemoveHighlighting()
{
    // No row counts as new or old any more until it is loaded or fetched anew; without times the
    // colouring gives every row its band colours.
    ForgetRowTimes();
    ApplyHighlighting(m_lstRecords);
}

void CReportView::OnExclude()
{
    // Flips and stores the setting, then reloads so that excluded rows are hidden or shown again.
    m_bExclude = m_bExclude ? FALSE : TRUE;
    CClientSettings::GetInstance()->SetBool(QStringLiteral("CReportView::m_bExclude"), m_bExclude);
    OnRefresh();
}

void CReportView::OnUpdateExclude(CCmdUI& cmdUI) const
{
    cmdUI.SetCheck(m_bExclude ? 1 : 0);
}

void CReportView::OnUpdateExclusionEdit(CCmdUI& cmdUI) const
{
    // Any selected row is enough, because the exclusion edits work on all of the selected texts.
    cmdUI.Enable(m_lstRecords->GetSelectedCount() > 0);
}

// Returns one text per selected row in row order, taken from the record map of the view's kind; an
// unknown kind uses the map of all records.
QStringList CReportView::GetSelectedExclusionTexts() const
{
    QStringList astrTexts;
    auto text = [](const auto& mapRecords, DWORD dwKey) -> QString {
        // A key without a cached record counts as an empty record.
        const auto* pRecord = mapRecords.Find(dwKey);
        // An empty text keeps the result at one entry per selected row.
        return pRecord ? GetExclusionText(*pRecord) : QString();
    };
    for (int nItem = 0; nItem < m_lstRecords->GetItemCount(); ++nItem) {
        if (!m_lstRecords->IsItemSelected(nItem))
            continue;
        const DWORD dwKey = m_lstRecords->GetItemData(nItem);
        switch (m_nPlatform) {
        case PLATFORM_WINDOWS:
            astrTexts.append(text(m_mapRecordsWindows, dwKey));
            break;
        case PLATFORM_SYSLOG:
            astrTexts.append(text(m_mapRecordsSyslog, dwKey));
            break;
        case PLATFORM_SNMP:
            astrTexts.append(text(m_mapRecordsSNMP, dwKey));
            break;
        case PLATFORM_OPENVMS:
            astrTexts.append(text(m_mapRecordsOpenVMS, dwKey));
            break;
        case PLATFORM_OTHER:
            astrTexts.append(text(m_mapRecordsOther, dwKey));
            break;
        default:
            astrTexts.append(text(m_mapRecordsALL, dwKey));
            break;
        }
    }
    return astrTexts;
}

void CReportView::OnAddToExclusionList()
{
    CSharedExclusionList& shared = CSharedExclusionList::Get();
    CExclusionList* pList = shared.GetList();
    // Without a loaded list, nothing is added.
    if (!pList)
        return;
    // nChanged counts only the entries the edit actually changed, so nothing is saved when none
    // changed.
    const EXCLUSION_EDIT edit = AddExclusionTexts(*pList, m_nPlatform, GetSelectedExclusionTexts());
    QString strError;
    // A failed save still leaves the edited list in force, as the message tells the user.
    if (edit.nChanged > 0 && !shared.Commit(m_nPlatform, &strError))
        CPrompter::Get().MessageBox(this,
                                    Format("The exclusion list could not be saved:\n%s\n\nThe new entries "
                                           "apply until the console ends.",
                                           strError),
                                    EXCLUSION_CAPTION, MB_OK | MB_ICONWARNING);
    // Texts already covered by disabled entries get no new entry; the message is worded for one
    // text or for several.
    if (!edit.astrCoveredByDisabled.isEmpty())
        CPrompter::Get().MessageBox(
            this,
            edit.astrCoveredByDisabled.size() == 1
                ? QStringLiteral("A disabled entry of the exclusion list already covers the text of the "
                                 "selected record, so no entry was added for it.\n\nEnable that entry in "
                                 "the exclusion-list manager to hide the record.")
                : Format("Disabled entries of the exclusion list already cover %d of the selected texts, "
                         "so no entries were added for them.\n\nEnable those entries in the "
                         "exclusion-list manager to hide the records.",
                         int(edit.astrCoveredByDisabled.size())),
            EXCLUSION_CAPTION, MB_OK | MB_ICONINFORMATION);
}

void CReportView::OnRemoveFromExclusionList()
{
    CSharedExclusionList& shared = CSharedExclusionList::Get();
    CExclusionList* pList = shared.GetList();
    if (!pList)
        return;
    // The same pattern as adding: the edit is saved only when entries changed, and a failed save
    // leaves the edit in force.
    const EXCLUSION_EDIT edit = RemoveExclusionTexts(*pList, m_nPlatform, GetSelectedExclusionTexts());
    QString strError;
    if (edit.nChanged > 0 && !shared.Commit(m_nPlatform, &strError))
        CPrompter::Get().MessageBox(this,
                                    Format("The exclusion list could not be saved:\n%s\n\nThe removed "
                                           "entries stay out until the console ends.",
                                           strError),
                                    EXCLUSION_CAPTION, MB_OK | MB_ICONWARNING);
}

void CReportView::OnExclusionListChanged(int nPlatform)
{
    // Views that show excluded rows, or rows of another kind, look the same after the change.
    if (m_bExclude && (nPlatform == CSharedExclusionList::ALL_KINDS || nPlatform == m_nPlatform))
        OnRefresh();
}
