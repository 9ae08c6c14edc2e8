// Asks for the title under which the current query is saved in the saved-query list of a data
// kind, and asks before that title overwrites a query already in the list. The dialog changes no
// list: after OK the caller reads the title and whether to replace, and stores the query.
#pragma once

#include "console/ui/BaseDialog.h"

#include <QString>

class QLineEdit;
class QPushButton;

class CSaveQueryDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 160
    };
    enum : qint32
    {
        IDC_TITLE = 1001,
    };

    CSaveQueryDlg(QWidget* pParent, const QString& strTitle, int nPlatform);

    // The title as typed, trailing blanks included (after OK).
    const QString& GetTitle() const { return m_strTitle; }
    // TRUE when the user agreed to overwrite the query of that title (after OK).
    BOOL IsReplace() const { return m_bReplace; }

    QLineEdit* GetTitleEdit() const { return m_pTitle; }
    QPushButton* GetOkButton() const { return m_pOk; }

public slots:
    void accept() override;

protected:
    BOOL OnInitDialog() override;

private:
    // OK only for a title that is more than blanks.
    void CheckTitle();

    QString m_strTitle;
    BOOL m_bReplace = FALSE;
    int m_nPlatform;

    QLineEdit* m_pTitle = nullptr;
    QPushButton* m_pOk = nullptr;
};
