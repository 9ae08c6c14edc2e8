// "Filtering": which Windows event types and Syslog severities the collector keeps, per database.
// Picking a database only shows its settings; a box the user changes is written at once, and a
// write the registry store refuses puts the box back to what is stored.
#pragma once

#include "console/admin/service/SeverityFilters.h"

#include <QWidget>

#include <array>

class COwnListCtrl;
class QPushButton;
class QRadioButton;

class CServicePageFiltering : public QWidget
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDC_PRIMARY = 1038, // 1038 + database index
        IDC_WINDOWS = 1075,
        IDC_SYSLOG = 1076,
        IDC_COPY_PRIMARY = 1217, // 1217 + database index
    };

    explicit CServicePageFiltering(QWidget* pParent, CRegistry* pRegistry);

    int GetShownDatabase() const { return m_nDatabase; }
    // Shows the settings of a database (0 Primary, 1 Secondary, 2 Complete); writes nothing.
    void ShowDatabase(int nDatabase);
    // Writes the boxes as shown under the names of another database.
    void CopySettingsTo(int nDatabase);

    COwnListCtrl* GetList(FilterKind nKind) const
    {
        return nKind == FilterKind::Syslog ? m_pSyslog : m_pWindows;
    }
    QRadioButton* GetDatabaseButton(int nDatabase) const { return m_apDatabases.at(size_t(nDatabase)); }
    QPushButton* GetCopyButton(int nDatabase) const { return m_apCopy.at(size_t(nDatabase)); }

private:
    void FillList(COwnListCtrl* pList, std::span<const SEVERITY_FILTER_ROW> rows);
    void OnCheckChanged(COwnListCtrl* pList, FilterKind nKind, int nItem);
    QList<SEVERITY_FILTER_STATE> ShownStates() const;

    CSeverityFilters m_filters;
    int m_nDatabase = 0;
    // True while the lists show what is stored: the checks set then are no user's edits.
    bool m_bFilling = false;

    COwnListCtrl* m_pWindows = nullptr;
    COwnListCtrl* m_pSyslog = nullptr;
    std::array<QRadioButton*, CSeverityFilters::DATABASE_COUNT> m_apDatabases{};
    std::array<QPushButton*, CSeverityFilters::DATABASE_COUNT> m_apCopy{};
};
