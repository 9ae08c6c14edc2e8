// "Alarms": which database's added records the collector sends to the alarms service, and where
// the console finds that service. Every change is written at once; a write the registry store
// refuses puts the control back to what is stored, and a port that is no number from 1 to 65535
// is not written (a line says so, and leaving the field shows the stored port again).
#pragma once

#include "console/admin/service/AlarmsSettings.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CServicePageAlarms : public QWidget
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDC_PRIMARY = 1038, // 1038 + AlarmDatabase
        IDC_ADDRESS = 1180,
        IDC_PORT = 1181,
        IDC_DEFAULTS = 1535,
    };

    // pProduct: the console's store; the page opens its own on the alarms key.
    explicit CServicePageAlarms(QWidget* pParent, CRegistry* pProduct);

    void OnDefaults();

    QRadioButton* GetDatabaseButton(DWORD nDatabase) const { return m_apDatabases.at(nDatabase); }
    QLineEdit* GetAddressEdit() const { return m_pAddress; }
    QLineEdit* GetPortEdit() const { return m_pPort; }
    QPushButton* GetDefaultsButton() const { return m_pDefaults; }
    QLabel* GetPortNote() const { return m_pPortNote; }

private:
    void OnDatabase(DWORD nDatabase);
    void OnAddressEdited(const QString& strAddress);
    void OnPortEdited(const QString& strPort);
    void ShowStoredDatabase();
    void ShowStoredAddress();
    void ShowStoredPort();

    CAlarmsSettings m_settings;

    std::array<QRadioButton*, 4> m_apDatabases{};
    QLineEdit* m_pAddress = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLabel* m_pPortNote = nullptr;
    QPushButton* m_pDefaults = nullptr;
};
