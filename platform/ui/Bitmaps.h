#pragma once
// The bitmaps of the screens, looked up by the names the forms use ("copiar", "NOTASB", "Fecha", ...).
// Names are matched without regard to case, since the forms spell some of them both ways.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace zelto {

//! Whether a bitmap of that name exists.
bool HasBitmap(const QString &name);
//! The bitmap; a null pixmap for an unknown name.
QPixmap ZeltoBitmap(const QString &name);
//! The bitmap as an icon (Qt draws the disabled glyph from it).
QIcon ZeltoIcon(const QString &name);
//! Every bitmap name (lower case).
QStringList BitmapNames();

} // namespace zelto
