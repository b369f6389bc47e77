#include "platform/io/ArranquePrograma.h"

#include "platform/core/Exceptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#ifndef ZELTO_VERSION
#define ZELTO_VERSION "1.0"
#endif

namespace zelto {

namespace {

bool carpetaPrivada(const QByteArray &ruta)
{
    struct stat st {};
    return ruta.startsWith('/') && ::lstat(ruta.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) == 0;
}

} // namespace

void PrepararCarpetaEjecucion()
{
    if (carpetaPrivada(qgetenv("XDG_RUNTIME_DIR")))
        return;
    const QByteArray propia = "/tmp/zelto-" + QByteArray::number(::geteuid());
    if (::mkdir(propia.constData(), 0700) != 0 && errno != EEXIST)
        return;
    if (carpetaPrivada(propia))
        qputenv("XDG_RUNTIME_DIR", propia);
}

void PrepararProgramaSinPantalla()
{
    PrepararCarpetaEjecucion();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString VersionPrograma()
{
    const QString nombre = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("zelto") : QCoreApplication::applicationName();
    return nombre + QLatin1Char(' ') + QStringLiteral(ZELTO_VERSION);
}

QString LeerOpcionesPrograma(QCommandLineParser &parser, const QStringList &argumentos, bool posicionales)
{
    const QCommandLineOption ayuda({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Muestra esta ayuda y termina."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Muestra la versión y termina."));
    parser.addOption(ayuda);
    parser.addOption(version);
    if (!parser.parse(argumentos)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw Exception(QStringLiteral("La opción \"%1\" no existe; use --help para ver las opciones.")
                                .arg(parser.unknownOptionNames().first()));
        throw Exception(parser.errorText());
    }
    if (parser.isSet(ayuda))
        return parser.helpText();
    if (parser.isSet(version))
        return VersionPrograma() + QLatin1Char('\n');
    if (!posicionales && !parser.positionalArguments().isEmpty())
        throw Exception(QStringLiteral("Argumento no reconocido: \"%1\"; use --help para ver las opciones.")
                            .arg(parser.positionalArguments().first()));
    return QString();
}

} // namespace zelto
