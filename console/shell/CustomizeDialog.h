// "Customize": which toolbars are shown, and whether their buttons carry their captions under the
// icons. The frame saves the bar layout as soon as the dialog closes.
#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QListWidget;
class QToolBar;

class CCustomizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CCustomizeDialog(QWidget* pParent = nullptr);

    // One entry per bar, checked when the bar is shown.
    void Load(const QList<QToolBar*>& apBars);
    // Shows and hides the bars as checked.
    void Store() const;

    QListWidget* GetBarList() const { return m_pBars; }

private:
    QListWidget* m_pBars;
    QList<QToolBar*> m_apBars;
};
