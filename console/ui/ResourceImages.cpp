/*
 * Builds the Qt resource path for a kind and a resource id, loads the picture from that path, and
 * makes a copy of an image in which one colour key becomes fully transparent.
 */
#include "console/ui/ResourceImages.h"

#include "Common/Format.h"

QString ResourceImagePath(const QString& strKind, unsigned nID)
{
    return Format(":/%s/%u.png", strKind, nID);
}

QImage LoadResourceImage(const QString& strKind, unsigned nID)
{
    return QImage(ResourceImagePath(strKind, nID));
}

QImage MaskedImage(const QImage& image, COLORREF crTransparent)
{
    QImage masked = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = ColourFromRef(crTransparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < masked.height(); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            // Only fully opaque pixels with the key's RGB are cleared to 0; a partly transparent
            // pixel keeps its value even when its colour matches.
            if ((pLine[x] & 0xFFFFFF) == key && qAlpha(pLine[x]) == 0xFF)
                pLine[x] = 0;
        }
    }
    return masked;
}
