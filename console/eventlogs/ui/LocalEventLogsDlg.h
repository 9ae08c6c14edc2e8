// "Local Event Logs": the event logs of this computer with their record counts; OK loads every
// record of the checked logs into the Primary database (CLocalEventLogLoad) and shows the count
// and the speed. Each load adds all records again.
#pragma once

#include "console/eventlogs/LocalEventLogLoad.h"
#include "platform/win32/Win32Types.h"

#include <QDialog>

#include <memory>

class COwnListCtrl;
class CProgressBarLink;
class QLabel;
class QProgressBar;
class QPushButton;

class CLocalEventLogsDlg : public QDialog
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDD = 142,
        IDC_LIST = 1000,
        IDC_PROGRESS = 1003,
        IDC_LOADING = 1004,
        IDC_TEXT = 1005,
    };

    explicit CLocalEventLogsDlg(QWidget* pParent = nullptr);
    ~CLocalEventLogsDlg() override;

    // Set once a load was started; the main frame then refreshes every window.
    BOOL m_bLoaded = FALSE;
    QString m_strText;

    void OnLoad();
    // Loads one log; the rows it stored.
    DWORD LoadEventLog(const QString& strLog);

    COwnListCtrl* GetList() const { return m_pList; }
    QLabel* GetTextLabel() const { return m_pText; }
    QLabel* GetLoadingLabel() const { return m_pLoading; }
    QProgressBar* GetProgress() const { return m_pProgress; }
    QPushButton* GetOkButton() const { return m_pOk; }

private:
    void OnInitDialog();
    void OnItemChanged();

    CLocalEventLogLoad m_load;
    COwnListCtrl* m_pList = nullptr;
    QLabel* m_pLoading = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pText = nullptr;
    QPushButton* m_pOk = nullptr;
    std::unique_ptr<CProgressBarLink> m_pProgressLink;
};
