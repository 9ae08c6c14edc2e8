// Window kinds of the console: each kind (remote agents, logfile, event-log manager, report,
// system audit) is a template that makes the three parts of one of its windows - the document
// that holds the data, the MDI child frame and the view inside it - and opens them as a tab of
// the main frame's MDI area. The folders that own a kind hand the template their factories.
#pragma once

#include "console/ui/Document.h"

#include <QMdiSubWindow>
#include <QString>

#include <functional>

class QMdiArea;

// An MDI child frame: the document and the view of one window.
class CMDIChildFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    explicit CMDIChildFrame(QWidget* pParent = nullptr) : QMdiSubWindow(pParent) {}

    CDocument* GetDocument() const { return m_pDocument; }
    QWidget* GetView() const { return widget(); }
    unsigned GetTemplateId() const { return m_nTemplateId; }

private:
    friend class CMultiDocTemplate;
    CDocument* m_pDocument = nullptr;
    unsigned m_nTemplateId = 0;
};

class CMultiDocTemplate
{
public:
    struct FACTORIES
    {
        std::function<CDocument*()> makeDocument;
        std::function<CMDIChildFrame*()> makeFrame;
        // The view of the document, shown in the frame.
        std::function<QWidget*(CDocument*)> makeView;
    };

    // nId: the kind's number, which its windows carry; strTitle: the caption of a window whose view
    // sets none.
    CMultiDocTemplate(unsigned nId, const QString& strTitle, FACTORIES factories);

    unsigned GetId() const { return m_nId; }
    const QString& GetTitle() const { return m_strTitle; }

    // Makes a document, its frame and its view, adds the frame to the area and shows it. A factory
    // that is not given makes the plain part.
    CMDIChildFrame* OpenDocumentFile(QMdiArea* pArea) const;

private:
    unsigned m_nId;
    QString m_strTitle;
    FACTORIES m_factories;
};
