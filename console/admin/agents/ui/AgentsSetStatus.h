// "Windows Agents: Set Targets": sends a user name, a password and up to three targets to each
// agent that was selected when the dialog opened, logging every step in its log pane. OK sends
// and leaves the dialog open, so the user can read the log and send again; Cancel closes it.
//
// The user name and the targets are kept in the profile; the password is never stored and never
// shown (the log writes twelve "#" in its place).
#pragma once

#include "console/admin/agents/AgentLink.h"
#include "console/ui/BaseDialog.h"

#include <QStringList>

class CLogRichEditCtrl;
class QLineEdit;
class QPushButton;

class CAgentsSetStatus : public CBaseDialog
{
    Q_OBJECT

public:
    enum : quint32
    {
        IDD = 185
    };
    enum : qint32
    {
        IDC_LOG = 1006,
        IDC_USERNAME = 1105,
        IDC_PASSWORD = 1106,
        IDC_TARGET1 = 1107,
        IDC_TARGET2 = 1108,
        IDC_TARGET3 = 1109,
    };

    // The agents, their addresses and their ports, in the order they are sent to.
    CAgentsSetStatus(const QStringList& astrAgents, const QStringList& astrAddresses,
                     const QStringList& astrPorts, QWidget* pParent);
    ~CAgentsSetStatus() override;

    // Whether OK was pressed at least once.
    bool WasOkPressed() const { return m_bOkPressed; }

    // Sends the fields to every agent and logs each step.
    void OnOK();

    // The set-targets exchange with one agent: its result, with the agent's text (or the error)
    // in strResult.
    BOOL SendSetTargets(const QString& strAddress, const QString& strPort, QString& strResult);

    QLineEdit* GetEdit(qint32 nID) const;
    QPushButton* GetOkButton() const { return m_pOk; }
    CLogRichEditCtrl* GetLog() const { return m_pLog; }

protected:
    BOOL OnInitDialog() override;

private:
    void OnChangeFields();
    // The fields with trailing white space taken off.
    void ReadFields();

    QString m_strUsername;
    QString m_strPassword;
    QString m_strTarget1;
    QString m_strTarget2;
    QString m_strTarget3;
    QStringList m_astrAgents;
    QStringList m_astrAddresses;
    QStringList m_astrPorts;
    bool m_bOkPressed = false;
    CAgentLink m_link;

    QLineEdit* m_pUsername = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pTarget1 = nullptr;
    QLineEdit* m_pTarget2 = nullptr;
    QLineEdit* m_pTarget3 = nullptr;
    CLogRichEditCtrl* m_pLog = nullptr;
    QPushButton* m_pOk = nullptr;
};
