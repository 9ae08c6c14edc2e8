// "Store / Forward": whether the collector keeps its records in this computer's databases and to
// which computers it forwards them. Nothing is written until Save; a Save the registry store
// refuses leaves the page modified, so the changes can be saved again.
#pragma once

#include "console/admin/service/ForwardTargets.h"

#include <QWidget>

class CRegistry;
class COwnListCtrl;
class QCheckBox;
class QPushButton;

class CServicePageStoreForward : public QWidget
{
    Q_OBJECT

public:
    enum : qint32
    {
        IDC_STORE = 1032,
        IDC_FORWARD = 1033,
        IDC_LIST = 1075,
        IDC_ADD = 1173,
        IDC_DELETE = 1174,
        IDC_SAVE = 1227,
    };

    explicit CServicePageStoreForward(QWidget* pParent, CRegistry* pRegistry);

    // The rows as the list shows them.
    QList<FORWARD_TARGET> GetTargets() const;
    bool IsModified() const { return m_bModified; }

    void OnAdd();
    void OnDelete();
    void OnSave();

    COwnListCtrl* GetList() const { return m_pList; }
    QCheckBox* GetStoreBox() const { return m_pStore; }
    QCheckBox* GetForwardBox() const { return m_pForward; }
    QPushButton* GetAddButton() const { return m_pAdd; }
    QPushButton* GetDeleteButton() const { return m_pDelete; }
    QPushButton* GetSaveButton() const { return m_pSave; }

private:
    void AddRow(const FORWARD_TARGET& target);
    void SortAndSize();
    void SetModified(bool bModified);
    void UpdateButtons();

    CForwardTargets m_targets;
    bool m_bModified = false;
    bool m_bFilling = false;

    COwnListCtrl* m_pList = nullptr;
    QCheckBox* m_pStore = nullptr;
    QCheckBox* m_pForward = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pDelete = nullptr;
    QPushButton* m_pSave = nullptr;
};
