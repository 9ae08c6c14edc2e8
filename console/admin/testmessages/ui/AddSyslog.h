// "Add Syslog": sends one test Syslog message as a UDP datagram to a collector's address, so that
// an administrator can check what the collector receives. OK sends and leaves the dialog open;
// Cancel closes it. The address, facility, severity and message are kept in the profile, stored
// before anything is sent.
#pragma once

#include "console/ui/BaseDialog.h"

#include <array>
#include <cstdint>
#include <optional>

class COwnComboBox;
class QLineEdit;
class QPushButton;

class CAddSyslog : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 348
    };
    enum : qint32
    {
        IDC_MESSAGE = 1001,
        IDC_FACILITY = 1063,
        IDC_SEVERITY = 1064,
        IDC_ADDRESS = 1066,
        IDC_LOCAL = 1067,
    };

    // The collector's port: 514 unless a test sets another.
    static void SetPort(std::uint16_t nPort);
    static std::uint16_t GetPort();

    explicit CAddSyslog(QWidget* pParent);

    // Fills in this computer's first IPv4 address (127.0.0.1 when it has none).
    void OnLocal();
    // Stores the fields and sends the message; an "Error" box says why when it could not be sent.
    void OnOK();

    // The four bytes of the address field; nothing while it holds no whole dotted address.
    std::optional<std::array<std::uint8_t, 4>> GetAddress() const;

    QLineEdit* GetAddressEdit() const { return m_pAddress; }
    QPushButton* GetLocalButton() const { return m_pLocal; }
    COwnComboBox* GetFacilityCombo() const { return m_pFacility; }
    COwnComboBox* GetSeverityCombo() const { return m_pSeverity; }
    QLineEdit* GetMessageEdit() const { return m_pMessage; }
    QPushButton* GetOkButton() const { return m_pOk; }

protected:
    BOOL OnInitDialog() override;

private:
    void OnChangeFields();

    std::array<std::uint8_t, 4> m_abyAddress{127, 0, 0, 1};
    DWORD m_dwFacility = 1;
    DWORD m_dwSeverity = 6;
    QString m_strMessage;
    QLineEdit* m_pAddress = nullptr;
    QPushButton* m_pLocal = nullptr;
    COwnComboBox* m_pFacility = nullptr;
    COwnComboBox* m_pSeverity = nullptr;
    QLineEdit* m_pMessage = nullptr;
    QPushButton* m_pOk = nullptr;
};
