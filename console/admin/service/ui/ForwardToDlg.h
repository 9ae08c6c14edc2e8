// "Forward To": the address and port of one computer that the collector forwards its records to.
// OK stays disabled, and a line says why, while a field is empty, holds a control character (the
// collector would read a tab or line break as the start of another target), or the port is no
// number from 1 to 65535.
#pragma once

#include "console/admin/service/ForwardTargets.h"
#include "console/ui/BaseDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CForwardToDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 212
    };
    enum : qint32
    {
        IDC_ADDRESS = 1180,
        IDC_PORT = 1181,
    };

    explicit CForwardToDlg(QWidget* pParent);

    // The fields as entered, without blanks at either end; an enabled target.
    FORWARD_TARGET GetTarget() const;

    QLineEdit* GetAddressEdit() const { return m_pAddress; }
    QLineEdit* GetPortEdit() const { return m_pPort; }
    QPushButton* GetOkButton() const { return m_pOk; }
    QLabel* GetReasonLabel() const { return m_pReason; }

public slots:
    // Ends the dialog only with fields that can be taken, however it was asked to.
    void accept() override;

private:
    void OnChangeFields();

    QLineEdit* m_pAddress = nullptr;
    QLineEdit* m_pPort = nullptr;
    QPushButton* m_pOk = nullptr;
    QLabel* m_pReason = nullptr;
};
