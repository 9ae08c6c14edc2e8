// What the report windows do to the console's one exclusion list, without a window: the record
// text that an entry matches for each kind, adding and removing the texts of chosen records, and
// the change notice that every open report window follows.
//
// The list is the application object's; it hands it in at start-up (SetList). A change is saved at
// once, and a write that fails is said to the caller instead of being lost quietly: the list in
// memory has changed, the file has not.
#pragma once

#include "console/records/LogRecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

class CExclusionList;

// The text that the exclusion list matches for a record of each kind.
const QString& GetExclusionText(const CLogRecordALL& record);
const QString& GetExclusionText(const CLogRecordOpenVMS& record);
const QString& GetExclusionText(const CLogRecordOther& record);
const QString& GetExclusionText(const CLogRecordSNMP& record);
const QString& GetExclusionText(const CLogRecordSyslog& record);
const QString& GetExclusionText(const CLogRecordWindows& record);

// What adding or removing the texts of chosen records did to the list.
struct EXCLUSION_EDIT
{
    // Entries added or removed.
    int nChanged = 0;
    // Texts (each once) that got no new entry because only disabled entries cover them: the
    // records stay visible until the user enables such an entry.
    QStringList astrCoveredByDisabled;
};

// Adds an enabled exact entry of the kind for each text that no entry covers yet; texts that are
// equal or that one entry covers give one entry.
EXCLUSION_EDIT AddExclusionTexts(CExclusionList& list, int nPlatform, const QStringList& astrTexts);
// Removes the enabled-or-not exact entry of the kind for each text; entries that match by containing
// the text stay.
EXCLUSION_EDIT RemoveExclusionTexts(CExclusionList& list, int nPlatform, const QStringList& astrTexts);

// The console's exclusion list and the notice of its changes.
class CSharedExclusionList : public QObject
{
    Q_OBJECT

public:
    // A notice that concerns every kind.
    static constexpr int ALL_KINDS = 0;

    static CSharedExclusionList& Get();

    void SetList(CExclusionList* pList) { m_pList = pList; }
    // The list; null until the application has handed it in.
    CExclusionList* GetList() const { return m_pList; }

    // Saves the list and tells every report window that entries of the kind (or of every kind)
    // changed. False with the reason when the file could not be written; the windows are told all
    // the same, since the list they filter with has changed.
    bool Commit(int nPlatform, QString* pstrError = nullptr);

signals:
    void Changed(int nPlatform);

private:
    CExclusionList* m_pList = nullptr;
};
