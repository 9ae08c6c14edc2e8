// The embedded browser of the system-audit windows: it shows our own page files with their scripts
// (the sections open and close). Nothing remote is loaded, and a clicked link that leaves the page
// goes to the desktop's browser.
#pragma once

#include <QWebEngineView>

class QBoxLayout;

class CSysAuditPageView : public QWebEngineView
{
    Q_OBJECT

public:
    // The browser profile belongs to pParent, so that it outlives the view and its page: the parent
    // must delete the view first.
    explicit CSysAuditPageView(QWidget* pParent);
    // A page view of the control id nID that takes the room left in pLayout.
    static CSysAuditPageView* AddTo(QWidget* pParent, QBoxLayout* pLayout, qint32 nID);

    // Loads the file, again when it is the one shown already (it has been written anew). Pages go
    // through their file, whatever their size: the view takes at most 2 MB of HTML as text.
    void ShowFile(const QString& strPath);
    // Whether the browser has finished loading the file last shown.
    bool IsPageLoaded() const { return m_bPageLoaded; }

private:
    bool m_bPageLoaded = false;
};
