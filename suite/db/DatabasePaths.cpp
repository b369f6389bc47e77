/*
 * Builds the suite's default file names by joining fixed endings to a root folder or a data file
 * name; no check is made here that the named file exists.
 */
#include "suite/db/DatabasePaths.h"

#include "platform/io/ZeltoPaths.h"

namespace zelto {

QString ZeltoRootFolder()
{
    return ZeltoPaths::Root();
}

QString DefaultDatabasePath()
{
    return DatabasePathFor(ZeltoRootFolder());
}

QString DefaultDemoSettingsPath()
{
    return DemoSettingsPathFor(ZeltoRootFolder());
}

QString DemoSettingsPathFor(const QString &root)
{
    return root + QStringLiteral("/demo.ini");
}

QString DatabasePathFor(const QString &root)
{
    return root + QStringLiteral("/Datos/zelto.db");
}

QString SecurityDatabasePath(const QString &dataPath)
{
    QString base = dataPath;
    // Case is ignored: "/a/Z.DB" becomes "/a/Z.seguridad.db".
    if (base.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        base.chop(3);
    return base + QStringLiteral(".seguridad.db");
}

} // namespace zelto
