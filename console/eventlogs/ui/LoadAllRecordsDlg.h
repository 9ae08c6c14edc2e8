// "Load All Records": which databases the interactive poll fills, or a test run that writes
// nothing. OK needs a database or the test run; the test run greys the databases.
#pragma once

#include "platform/win32/Win32Types.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

class CLoadAllRecordsDlg : public QDialog
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDD = 192,
        IDC_GROUP = 1029,
        IDC_PRIMARY = 1032,
        IDC_SECONDARY = 1033,
        IDC_COMPLETE = 1034,
        IDC_TEST_ONLY = 1035,
    };

    CLoadAllRecordsDlg(QWidget* pParent, BOOL bPrimary, BOOL bSecondary, BOOL bComplete, BOOL bTestOnly);

    BOOL GetPrimary() const { return m_bPrimary; }
    BOOL GetSecondary() const { return m_bSecondary; }
    BOOL GetComplete() const { return m_bComplete; }
    BOOL GetTestOnly() const { return m_bTestOnly; }

    QCheckBox* GetCheckBox(qint32 nID) const;
    QGroupBox* GetGroup() const { return m_pGroup; }
    QPushButton* GetOkButton() const { return m_pOk; }

    void accept() override;

private:
    // Reads the boxes and enables what they allow.
    void UpdateControls();

    BOOL m_bPrimary;
    BOOL m_bSecondary;
    BOOL m_bComplete;
    BOOL m_bTestOnly;
    QGroupBox* m_pGroup = nullptr;
    QCheckBox* m_pPrimary = nullptr;
    QCheckBox* m_pSecondary = nullptr;
    QCheckBox* m_pComplete = nullptr;
    QCheckBox* m_pTestOnly = nullptr;
    QPushButton* m_pOk = nullptr;
};
