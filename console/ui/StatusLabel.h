// A label whose text is news: a window's status line, a result or a note that the program rewrites.
// A screen reader reads the text itself as the label's name (the purpose, "Status", while the text
// is empty) and the purpose as its description, and hears each change: QLabel announces a new text
// as a change of the name (NameChanged, over AT-SPI "accessible-name") as long as the label has no
// accessible name of its own, so never give it one. A label named with setAccessibleName reads that
// name only, and is silent about its text.
#pragma once

#include <QLabel>

class CStatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CStatusLabel(const QString& strPurpose, QWidget* pParent = nullptr);

    const QString& Purpose() const { return m_strPurpose; }
    // The text as a screen reader reads it: plain text, the purpose while there is none.
    QString SpokenText() const;

private:
    QString m_strPurpose;
};
