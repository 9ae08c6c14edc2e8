// "Domain Members to Poll": which computers of this computer's domain the collector polls. The
// list stays empty until the user asks for it (a domain scan can take minutes); Save writes the
// option and the checked computers. A Save the registry store refuses keeps Save enabled, so the
// choice can be saved again.
#pragma once

#include "console/admin/service/PollMembers.h"

#include <QWidget>

#include <array>

class COwnListCtrl;
class QLabel;
class QPushButton;
class QRadioButton;

class CServicePageMembers : public QWidget
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDC_LIST = 1000,
        IDC_SERVICE_POLLS = 1029,
        IDC_ALL_MEMBERS = 1038, // 1038 + option
        IDC_SAVE = 1044,
        IDC_REFRESH = 1081,
        IDC_ALL = 1109,
        IDC_NONE = 1110,
        IDC_PROMPT = 1140,
        IDC_SERVERS = 1143,
        IDC_LOAD = 1172,
    };

    explicit CServicePageMembers(QWidget* pParent, CRegistry* pRegistry);

    DWORD GetPollOption() const;

    void OnLoadMembers();
    void OnAll();
    void OnNone();
    void OnServers();
    void OnRefresh();
    void OnSave();

    COwnListCtrl* GetList() const { return m_pList; }
    QLabel* GetPromptLabel() const { return m_pPrompt; }
    QPushButton* GetLoadButton() const { return m_pLoad; }
    QPushButton* GetSaveButton() const { return m_pSave; }
    QRadioButton* GetOptionButton(DWORD nOption) const { return m_apOptions.at(nOption); }

private:
    void FillList();
    void SetPollOption(DWORD nOption);
    void OnCheckChanged();

    CPollMembers m_members;
    // False while the list is filled: the checks set then are the stored ones, no user's choice.
    bool m_bListReady = false;

    QLabel* m_pPrompt = nullptr;
    QPushButton* m_pLoad = nullptr;
    COwnListCtrl* m_pList = nullptr;
    QLabel* m_pServicePolls = nullptr;
    std::array<QRadioButton*, 3> m_apOptions{};
    QPushButton* m_pAll = nullptr;
    QPushButton* m_pNone = nullptr;
    QPushButton* m_pServers = nullptr;
    QPushButton* m_pRefresh = nullptr;
    QPushButton* m_pSave = nullptr;
};
