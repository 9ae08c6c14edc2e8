// The console's pictures are Qt resources of our own, one PNG per resource id, in a folder per
// kind: ":/bitmaps/132.png" is bitmap 132 (resources/bitmaps/). This is the one place that turns a
// resource id into a picture.
#pragma once

#include "console/ui/OwnControls.h"

#include <QImage>
#include <QString>

QString ResourceImagePath(const QString& strKind, unsigned nID);
// Null when the resource is missing.
QImage LoadResourceImage(const QString& strKind, unsigned nID);
inline QImage LoadBitmapResource(unsigned nID)
{
    return LoadResourceImage(QStringLiteral("bitmaps"), nID);
}

// The image with every pixel of the colour made fully transparent (ARGB32); the colour key of
// toolbar bitmaps, image lists and the logo.
QImage MaskedImage(const QImage& image, COLORREF crTransparent);
