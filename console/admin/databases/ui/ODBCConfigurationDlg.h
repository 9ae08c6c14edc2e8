// "ODBC Configuration": which data source serves as each of the three log databases, how long
// Primary and Secondary keep their records, whether the collector updates them, and ("Advanced...")
// the extra connection parameters per data source. Nothing is written before OK, and OK writes
// only three distinct data sources; then it checks their structure (a new, empty data source gets
// its tables) and ends with Accepted, after which the caller reloads what shows the databases.
//
// The boxes offer the driver manager's data sources. A configured one that is no longer listed is
// shown marked "(not found)" and stays selected, so OK after another change keeps it.
#pragma once

#include "console/admin/databases/DataSourceChoices.h"
#include "console/admin/databases/ODBCConfiguration.h"
#include "console/ui/BaseDialog.h"

#include <QList>

#include <array>
#include <memory>

class CDSNParameters;
class COwnComboBox;
class QCheckBox;
class QPushButton;

class CODBCConfigurationDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 170
    };
    enum : qint32
    {
        IDC_PRIMARY_UPDATE = 1032,
        IDC_SECONDARY_UPDATE = 1033,
        IDC_PRIMARY_DSN = 1058,
        IDC_SECONDARY_DSN = 1059,
        IDC_COMPLETE_DSN = 1062,
        IDC_PRIMARY_PERIOD = 1063,
        IDC_SECONDARY_PERIOD = 1064,
        IDC_ADVANCED = 1272,
        IDC_DEFAULTS = 1535,
    };

    // Reads the settings and the connection parameters as they are stored now.
    explicit CODBCConfigurationDlg(QWidget* pParent);
    ~CODBCConfigurationDlg() override;

    // 0 Primary, 1 Secondary, 2 Complete.
    COwnComboBox* GetDsnBox(int nIndex) const { return m_apDsn[nIndex]; }
    // 0 Primary, 1 Secondary.
    COwnComboBox* GetPeriodBox(int nIndex) const { return m_apPeriod[nIndex]; }
    QCheckBox* GetUpdateBox(int nIndex) const { return m_apUpdate[nIndex]; }
    QPushButton* GetOkButton() const { return m_pOk; }
    QPushButton* GetDefaultsButton() const { return m_pDefaults; }
    QPushButton* GetAdvancedButton() const { return m_pAdvanced; }
    // The data source that the box's selected entry names; empty with none.
    QString GetSelectedDsn(int nIndex) const;
    // The hours of the box's selected period.
    DWORD GetSelectedHours(int nIndex) const;
    // The working copy of the connection parameters.
    const CDSNParameters& GetParameters() const { return *m_pParameters; }

public slots:
    void accept() override;

private:
    void FillDsnBox(int nIndex, const QString& strStored);
    void FillPeriodBox(int nIndex, DWORD nHours);
    void SelectPeriod(int nIndex, DWORD nHours);
    DATABASE_CHOICES GetChoices() const;
    void OnDefaults();
    void OnAdvanced();
    void EnableOk();

    QStringList m_astrListed;
    // The entries of each data-source box; an entry's item data is its index here.
    std::array<QList<DSN_CHOICE>, 3> m_aChoices;
    std::array<COwnComboBox*, 3> m_apDsn{};
    std::array<COwnComboBox*, 2> m_apPeriod{};
    std::array<QCheckBox*, 2> m_apUpdate{};
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pDefaults = nullptr;
    QPushButton* m_pAdvanced = nullptr;
    std::unique_ptr<CDSNParameters> m_pParameters;
};
