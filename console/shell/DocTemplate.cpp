/*
 * Opens one window of a kind: it makes the frame, document and view from the template's factories,
 * or as plain parts, wires them together and shows them in the MDI area.
 */
#include "console/shell/DocTemplate.h"

#include <QMdiArea>

CMultiDocTemplate::CMultiDocTemplate(unsigned nId, const QString& strTitle, FACTORIES factories)
    : m_nId(nId), m_strTitle(strTitle), m_factories(std::move(factories))
{
}

CMDIChildFrame* CMultiDocTemplate::OpenDocumentFile(QMdiArea* pArea) const
{
    CMDIChildFrame* pFrame = m_factories.makeFrame ? m_factories.makeFrame() : new CMDIChildFrame;
    // The frame deletes itself on close, and the document, parented to the frame, goes with it.
    pFrame->setAttribute(Qt::WA_DeleteOnClose);
    pFrame->m_nTemplateId = m_nId;
    CDocument* pDocument = m_factories.makeDocument ? m_factories.makeDocument() : new CDocument;
    pDocument->setParent(pFrame);
    pFrame->m_pDocument = pDocument;
    QWidget* pView = m_factories.makeView ? m_factories.makeView(pDocument) : new QWidget;
    pFrame->setWidget(pView);
    // A view with a title of its own names the frame; otherwise the template's title does.
    pFrame->setWindowTitle(pView->windowTitle().isEmpty() ? m_strTitle : pView->windowTitle());
    pArea->addSubWindow(pFrame);
    pFrame->show();
    return pFrame;
}
