/*
 * Draws the logo and the version lines as one block centred in the given area. The text lines are
 * measured first so the logo can be raised by half their height; then each line is centred
 * horizontally under the logo. The lines, their total height and the logo position stay on the
 * object for the accessors after Paint.
 */
#include "console/ui/MDIBackground.h"

#include "console/ui/FontFactory.h"
#include "console/ui/ResourceImages.h"
#include "console/ui/UxTheme.h"

#include "Common/VersionInfo.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>

bool CMDIBackground::LoadTileBitmap(QImage& bitmap)
{
    bitmap = LoadBitmapResource(IDB_TILE);
    return !bitmap.isNull();
}

QStringList CMDIBackground::TextLines(bool bFullText)
{
    const CVersionInfo version;
    QStringList astrLines = {QStringLiteral(" "), version.GetVersionText()};
    const QString strSpecial = version.GetSpecialBuild();
    if (!strSpecial.isEmpty())
        astrLines.append(strSpecial);
    if (bFullText) {
        astrLines.append(QStringLiteral(" "));
        astrLines.append(version.GetLegalCopyright());
    }
    return astrLines;
}

void CMDIBackground::MakeFont(QWidget* pWnd)
{
    // 11 points at the window's pixels per inch.
    const CFontFactory factory(pWnd);
    // The sign of FontHeight's result is dropped, since a pixel size must be positive.
    m_nFontHeight = std::abs(CFontFactory::FontHeight(11, factory.PixelsPerInch()));
    m_font = QFont(QStringLiteral("MS Sans Serif"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setPixelSize(m_nFontHeight);
    // Weight 100 of 1000: the thinnest the face has.
    m_font.setWeight(QFont::Thin);
    m_font.setStyleStrategy(QFont::PreferQuality);
}

void CMDIBackground::Paint(QWidget* pWnd, QPainter* pDC, int cx, int cy, bool bText, bool bFullText)
{
    // A second paint with the same object starts afresh instead of adding its lines again.
    m_astrLines.clear();
    m_nTextHeight = 0;
    const QImage logo = LoadBitmapResource(IDB_LOGO);
    const int nW = logo.width();
    const int nH = logo.height();
    if (bText) {
        MakeFont(pWnd);
        m_astrLines.append(TextLines(bFullText));
        const QFontMetrics metrics(m_font, pDC->device());
        for (const QString& strLine : m_astrLines)
            m_nTextHeight += metrics.size(Qt::TextSingleLine, strLine).height();
    }
    // The logo and the text below it are centred together: for an 800 x 600 area, a 200 x 100 logo
    // and 60 pixels of text, the logo goes to (300, 220) and the text starts at y 320.
    m_ptLogo = QPoint((cx - nW) / 2, (cy - nH - m_nTextHeight) / 2);
    DrawTransparentBitmap(pDC, logo, m_ptLogo.x(), m_ptLogo.y(), 0xFFFFFF);
    if (bText) {
        pDC->save();
        pDC->setFont(m_font);
        pDC->setPen(Qt::black);
        pDC->setBackgroundMode(Qt::TransparentMode);
        const QFontMetrics metrics(m_font, pDC->device());
        int nY = m_ptLogo.y() + nH;
        for (const QString& strLine : m_astrLines) {
            const int nWidth = metrics.horizontalAdvance(strLine);
            // drawText takes the baseline, hence the ascent added to the line's top.
            pDC->drawText(QPoint(cx / 2 - nWidth / 2, nY + metrics.ascent()), strLine);
            nY += metrics.size(Qt::TextSingleLine, strLine).height();
        }
        pDC->restore();
    }
}
