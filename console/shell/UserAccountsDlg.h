// Edits the accounts file: adds accounts, deletes them and gives one a new password. Works on its
// own copy; only OK writes the file, and OK ends the dialog only when the file was written.
#pragma once

#include "console/shell/UserAccounts.h"

#include <QDialog>
#include <QHash>

#include <functional>

class COwnListCtrl;
class CUserAccountDlg;
class QDialogButtonBox;
class QPushButton;

class CUserAccountsDlg : public QDialog
{
    Q_OBJECT

public:
    enum : int
    {
        IDD = 199,
        IDC_LIST = 1000,
        IDC_ADD = 1174,
        IDC_DELETE = 1175,
        IDC_PASSWORD = 1106,
    };

    explicit CUserAccountsDlg(QWidget* pParent = nullptr,
                              const QString& strPath = CUserAccounts::GetFilePath());

    // How the one-account dialog is run; the default runs it modally. Tests fill it in instead.
    using AccountDialogRunner = std::function<int(CUserAccountDlg&)>;
    void SetAccountDialogRunner(AccountDialogRunner runner) { m_runAccountDlg = std::move(runner); }

    COwnListCtrl* GetList() const { return m_pList; }
    QPushButton* GetAddButton() const { return m_pAdd; }
    QPushButton* GetDeleteButton() const { return m_pDelete; }
    QPushButton* GetPasswordButton() const { return m_pPassword; }

public slots:
    void accept() override;
    void OnAdd();
    void OnDelete();
    void OnPassword();

private slots:
    void OnItemChanged();

private:
    int RunAccountDlg(CUserAccountDlg& dlg);

    COwnListCtrl* m_pList;
    // User name to stored password text; names are case-sensitive.
    QHash<QString, QString> m_mapPasswords;
    CUserAccounts m_accounts;
    AccountDialogRunner m_runAccountDlg;
    QPushButton* m_pAdd;
    QPushButton* m_pDelete;
    QPushButton* m_pPassword;
    QDialogButtonBox* m_pButtons;
};
