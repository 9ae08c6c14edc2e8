// The data of one window of the main frame's document area; the window's MDI child owns it. A
// window kind whose data lives elsewhere keeps its document empty. The window kinds themselves
// (templates, MDI children) are the shell's (console/shell/DocTemplate.h); the document sits here
// so that the folders that own a kind can derive theirs.
#pragma once

#include <QObject>

class CDocument : public QObject
{
    Q_OBJECT

public:
    explicit CDocument(QObject* pParent = nullptr) : QObject(pParent) {}
};
