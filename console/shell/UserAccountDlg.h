// Asks for one account's name and password; after OK the caller reads the name and the digest
// of the password (never the password itself).
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

class CUserAccountDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 200,
        IDC_PROMPT = 1178,
    };

    // With bNameFixed the name cannot be changed (a new password for an existing account).
    CUserAccountDlg(QWidget* pParent, const QString& strPrompt, const QString& strUserName,
                    const QString& strPassword, bool bNameFixed);

    const QString& GetUserName() const { return m_strUserName; }
    const QString& GetDigest() const { return m_strDigest; }

    QLineEdit* GetUserNameEdit() const { return m_pUserName; }
    QLineEdit* GetPasswordEdit() const { return m_pPassword; }
    QPushButton* GetOkButton() const;

public slots:
    void accept() override;

private slots:
    void UpdateOk();

private:
    QString m_strUserName;
    QString m_strPassword;
    QString m_strPrompt;
    bool m_bNameFixed;
    QString m_strDigest;
    QLineEdit* m_pUserName;
    QLineEdit* m_pPassword;
    QDialogButtonBox* m_pButtons;
};
