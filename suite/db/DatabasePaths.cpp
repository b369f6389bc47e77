#include "suite/db/DatabasePaths.h"

#include <QDir>

namespace zelto {

QString ZeltoRootFolder()
{
    const QString root = qEnvironmentVariable("ZELTO_ROOT").trimmed();
    if (!root.isEmpty())
        return QDir::cleanPath(root);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/Zelto"));
}

QString DefaultDatabasePath()
{
    return ZeltoRootFolder() + QStringLiteral("/Datos/zelto.db");
}

QString DefaultDemoSettingsPath()
{
    return ZeltoRootFolder() + QStringLiteral("/demo.ini");
}

} // namespace zelto
