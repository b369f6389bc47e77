/*
 * Turns a form's bitmap name into the path of a PNG among the Qt resources and loads it as a
 * pixmap or icon, starting those resources before any lookup.
 */
#include "platform/ui/Bitmaps.h"

#include <QDir>
#include <QFile>

// Resources of a static library need an explicit start; it must stand outside any namespace.
static void initZeltoUiResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(zelto_ui);
        return true;
    }();
    (void)done;
}

namespace zelto {

static QString resourcePath(const QString &name)
{
    return QStringLiteral(":/zelto/bitmaps/") + name.trimmed().toLower() + QStringLiteral(".png");
}

bool HasBitmap(const QString &name)
{
    initZeltoUiResources();
    // A blank name is refused here, as it would give the path of a file called just ".png".
    return !name.trimmed().isEmpty() && QFile::exists(resourcePath(name));
}

QPixmap ZeltoBitmap(const QString &name)
{
    // HasBitmap also starts the resources, so it must run before the load.
    if (!HasBitmap(name))
        return QPixmap();
    return QPixmap(resourcePath(name));
}

QIcon ZeltoIcon(const QString &name)
{
    const QPixmap pixmap = ZeltoBitmap(name);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QStringList BitmapNames()
{
    initZeltoUiResources();
    QStringList names;
    for (const QString &file : QDir(QStringLiteral(":/zelto/bitmaps")).entryList(QDir::Files, QDir::Name))
        names << file.chopped(4);
    return names;
}

} // namespace zelto
