// "Alarms": which database's added records the collector sends to the alarms service, and where
// the console finds that service. Every change is written at once; a write the registry store
// refuses puts the control back to what is stored. A text that may not be stored (a port that is
// no number from 1 to 65535, an address of more than 128 characters) is not written: a note
// under the field (also its accessible description) says why and which value stays in use, and
// leaving the field shows that value again.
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
    ~CServicePageAlarms() override;

    void OnDefaults();

    QRadioButton* GetDatabaseButton(DWORD nDatabase) const { return m_apDatabases.at(nDatabase); }
    QLineEdit* GetAddressEdit() const { return m_pAddress; }
    QLineEdit* GetPortEdit() const { return m_pPort; }
    QPushButton* GetDefaultsButton() const { return m_pDefaults; }
    QLabel* GetPortNote() const { return m_pPortNote; }
    QLabel* GetAddressNote() const { return m_pAddressNote; }

private:
    void OnDatabase(DWORD nDatabase);
    void OnAddressEdited(const QString& strAddress);
    void OnPortEdited(const QString& strPort);
    void ShowStoredDatabase();
    void ShowStoredAddress();
    void ShowStoredPort();
    static void ShowStored(QLineEdit* pEdit, QLabel* pNote, const QString& strStored);
    static void ShowNote(QLineEdit* pEdit, QLabel* pNote, const QString& strNote);

    CAlarmsSettings m_settings;

    std::array<QRadioButton*, 4> m_apDatabases{};
    QLineEdit* m_pAddress = nullptr;
    QLabel* m_pAddressNote = nullptr;
    QLineEdit* m_pPort = nullptr;
    QLabel* m_pPortNote = nullptr;
    QPushButton* m_pDefaults = nullptr;
};
