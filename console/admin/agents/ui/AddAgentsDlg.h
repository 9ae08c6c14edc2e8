// "Add Agents": one or more agents, by dotted address or by name, separated by commas. OK stays
// disabled until the text names at least one agent.
#pragma once

#include "console/ui/BaseDialog.h"

#include <QStringList>

class QLineEdit;
class QPushButton;

class CAddAgentsDlg : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 134
    };
    enum : qint32
    {
        IDC_AGENTS = 1001
    };

    explicit CAddAgentsDlg(QWidget* pParent);

    // The agents entered, once the dialog has ended with OK (ParseAgentEntries).
    const QStringList& GetAgents() const { return m_astrAgents; }

    QLineEdit* GetEdit() const { return m_pEdit; }
    QPushButton* GetOkButton() const { return m_pOk; }

public slots:
    void accept() override;

private:
    void OnChangeAgents();

    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pOk = nullptr;
    QStringList m_astrAgents;
};
