// The console's rich-text viewer: HTML texts from the program's resources or from the caller,
// links found in the text opened by the desktop (web and mail addresses only), and saving of the
// contents as a numbered rich-text file in the documents folder, which is then opened.
#pragma once

#include "Common/NumberedFile.h"

#include <QByteArray>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

class QTextDocument;

class COwnRichEditCtrl : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr int LINK_MARGIN = 5;

    explicit COwnRichEditCtrl(QWidget* pParent = nullptr);

    // Shows the HTML resource ":/html/<id>" (low 16 bits of the id); a missing one leaves the
    // control empty.
    void LoadTextResource(unsigned nResource);
    // Shows the rich (HTML) text.
    void SetRtfText(const QString& strText);
    // Links found in the text become clickable; once per control.
    void EnableLinks();
    bool LinksOn() const { return m_bLinksOn; }

    // Writes the contents to the first free "TarvexVantrel_%03d.rtf" of the documents folder and
    // opens it; a failure is shown to the user. Returns what was written.
    NUMBERED_SAVE SaveAsRtf();

    // The text of a resource's bytes: ANSI, up to the end marker when it follows the first
    // character.
    static QString ResourceText(const QByteArray& bytes);
    // Whether a link may be handed to the desktop: web and mail addresses, nothing else.
    static bool IsOpenableLink(const QUrl& url);
    // The document as rich text (RTF): text with bold, italic and colours, and its pictures.
    static QByteArray DocumentRtf(const QTextDocument& document);

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;

private slots:
    void OnLink(const QUrl& url);

private:
    void ShowText(const QString& strHtml);
    void DetectLinks();

    bool m_bLinksOn = false;
    // The user's selection before a click on a link, given back after it.
    std::optional<QTextCursor> m_selectionBeforeLink;
};
