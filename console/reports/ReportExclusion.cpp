/*
 * Picks the text that each record kind is matched by, and edits the shared exclusion list in
 * batches of texts; Commit saves the list and then sends the change notice through one
 * process-wide object.
 */
#include "console/reports/ReportExclusion.h"

#include "console/reports/ExclusionList.h"

const QString& GetExclusionText(const CLogRecordALL& record)
{
    return record.GetRecordText();
}

const QString& GetExclusionText(const CLogRecordOpenVMS& record)
{
    return record.GetMessage();
}

const QString& GetExclusionText(const CLogRecordOther& record)
{
    return record.GetRecordText();
}

const QString& GetExclusionText(const CLogRecordSNMP& record)
{
    return record.GetVarValue();
}

const QString& GetExclusionText(const CLogRecordSyslog& record)
{
    return record.GetMessage();
}

const QString& GetExclusionText(const CLogRecordWindows& record)
{
    return record.GetText();
}

EXCLUSION_EDIT AddExclusionTexts(CExclusionList& list, int nPlatform, const QStringList& astrTexts)
{
    EXCLUSION_EDIT edit;
    for (const QString& strText : astrTexts) {
        // With FALSE, disabled entries count as covering, and with TRUE only enabled ones do. A
        // text equal to one earlier in the batch finds the entry just added and is skipped, so
        // ["a", "a"] gives nChanged 1.
        if (list.IsExcluded(nPlatform, strText, FALSE)) {
            // An enabled entry already hides the record; a disabled one only blocks the new entry,
            // which the user must hear of, or the command seems to do nothing.
            if (!list.IsExcluded(nPlatform, strText, TRUE) && !edit.astrCoveredByDisabled.contains(strText))
                edit.astrCoveredByDisabled.append(strText);
            continue;
        }
        list.Add(nPlatform, TRUE, TRUE, FALSE, strText);
        ++edit.nChanged;
    }
    return edit;
}

EXCLUSION_EDIT RemoveExclusionTexts(CExclusionList& list, int nPlatform, const QStringList& astrTexts)
{
    EXCLUSION_EDIT edit;
    for (const QString& strText : astrTexts) {
        // Each text removes at most the one entry that Find returns; a text with no such entry is
        // skipped without note.
        const int nIndex = list.Find(nPlatform, TRUE, FALSE, strText);
        if (nIndex < 0)
            continue;
        list.RemoveAt(nIndex);
        ++edit.nChanged;
    }
    return edit;
}

CSharedExclusionList& CSharedExclusionList::Get()
{
    static CSharedExclusionList s_shared;
    return s_shared;
}

// Without a list nothing is saved and no Changed notice goes out; a failed save still sends it.
bool CSharedExclusionList::Commit(int nPlatform, QString* pstrError)
{
    if (!m_pList) {
        if (pstrError)
            *pstrError = QStringLiteral("The console has no exclusion list.");
        return false;
    }
    const bool bSaved = m_pList->Save(pstrError);
    emit Changed(nPlatform);
    return bSaved;
}
