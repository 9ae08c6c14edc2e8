// Tooltip texts of commands and controls from one table: the "prompt\ntip" text of each id, which
// the command registries of all windows fill as they add their commands. A window that installs
// the manager's tooltips on itself shows, over a child with a control id, that id's tip.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QWidget;

class CShortcutManager : public QObject
{
    Q_OBJECT

public:
    // A tip is cut to what a tooltip buffer of 80 characters holds, terminator included.
    static constexpr int MAX_TIP = 79;
    // Longer texts are cut before the tip is looked for.
    static constexpr int MAX_STRING = 256;

    void SetString(quint32 nID, const QString& strPromptTip);
    QString GetString(quint32 nID) const;

    // The tip of the id: the text after the first line feed up to the next one; empty for id 0,
    // an id without a text, or a text without a line feed.
    QString OnToolTipText(quint32 nID) const;

    // Tooltip requests over pWindow's children with a control id are answered from the table.
    void InstallToolTips(QWidget* pWindow);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QHash<quint32, QString> m_astrStrings;
};

// The one manager of the process.
CShortcutManager* GetShortcutManager();
