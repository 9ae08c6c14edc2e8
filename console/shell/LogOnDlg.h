// The log-on to the console with a name and password of its own accounts (UserAccounts.h). It
// ends with OK only after a successful check, which names the user in the application object and
// writes an entry to the Application event log.
#pragma once

#include <QDialog>

class CVantrelConsoleApp;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CLogOnDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 198,
        IDC_USERNAME = 1105,
        IDC_PASSWORD = 1106,
    };

    // A successful log-on names the user in pApp (the program's application object unless given).
    explicit CLogOnDlg(QWidget* pParent = nullptr, CVantrelConsoleApp* pApp = nullptr);

    // Makes this dialog the one the start-up runs when "Authentication" is set.
    static void Install();

    QLineEdit* GetUserNameEdit() const { return m_pUserName; }
    QLineEdit* GetPasswordEdit() const { return m_pPassword; }
    QPushButton* GetOkButton() const;

public slots:
    void accept() override;

private slots:
    void UpdateOk();

private:
    CVantrelConsoleApp* m_pApp;
    QString m_strPassword;
    QString m_strUserName;
    QLineEdit* m_pUserName;
    QLineEdit* m_pPassword;
    QDialogButtonBox* m_pButtons;
};
