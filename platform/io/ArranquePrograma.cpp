#include "platform/io/ArranquePrograma.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"
#include "platform/io/CarpetaEjecucion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTranslator>

#ifndef ZELTO_VERSION
#define ZELTO_VERSION "1.0"
#endif

namespace zelto {

namespace {

//! The texts the command-line parser writes itself (the usage line, the headings of the help, its
//! errors), in Spanish. Qt's own catalogue needs a package at run time and leaves some in English.
class TextosLineaOrdenes : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return QString();
        static const QHash<QByteArray, QString> textos{
            {"Usage: %1", QStringLiteral("Uso: %1")},
            {"[options]", QStringLiteral("[opciones]")},
            {"Options:", QStringLiteral("Opciones:")},
            {"Arguments:", QStringLiteral("Argumentos:")},
            {"Missing value after '%1'.", QStringLiteral("Falta el valor de la opción \"%1\".")},
            {"Unknown option '%1'.", QStringLiteral("La opción \"%1\" no existe.")},
            {"Unknown options: %1.", QStringLiteral("Las opciones %1 no existen.")},
            {"Unexpected value after '%1'.", QStringLiteral("La opción \"%1\" no lleva valor.")},
            {"Displays help on commandline options.", QStringLiteral("Muestra esta ayuda y termina.")},
            {"Displays help, including generic Qt options.", QStringLiteral("Muestra la ayuda con las opciones generales de Qt y termina.")},
            {"Displays version information.", QStringLiteral("Muestra la versión y termina.")},
        };
        return textos.value(QByteArray(sourceText));
    }
};

//! Puts the parser's Spanish texts in place once, when the program's application object exists.
void instalarTextosLineaOrdenes()
{
    static QPointer<TextosLineaOrdenes> textos;   // goes with the application object that owns it
    if (textos || !QCoreApplication::instance())
        return;
    textos = new TextosLineaOrdenes(QCoreApplication::instance());
    QCoreApplication::installTranslator(textos);
}

} // namespace

void PrepararCarpetaEjecucion()
{
    const std::string carpeta = CarpetaEjecucionPrivada();
    if (!carpeta.empty() && qgetenv("XDG_RUNTIME_DIR") != QByteArray::fromStdString(carpeta))
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(carpeta));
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
    instalarTextosLineaOrdenes();
    const QCommandLineOption ayuda({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Muestra esta ayuda y termina."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Muestra la versión y termina."));
    parser.addOption(ayuda);
    parser.addOption(version);
    if (!parser.parse(argumentos)) {
        if (!parser.unknownOptionNames().isEmpty())
            throw Exception(QStringLiteral("La opción \"%1\" no existe; use --help para ver las opciones.")
                                .arg(ValorParaMensaje(parser.unknownOptionNames().first())));
        throw Exception(parser.errorText());
    }
    if (parser.isSet(ayuda)) {
        // The usage line names the program, not the path it was started by.
        QString texto = parser.helpText();
        const QString camino = argumentos.isEmpty() ? QString() : argumentos.first();
        const QString uso = QCoreApplication::translate("QCommandLineParser", "Usage: %1").arg(camino);
        if (!camino.isEmpty() && texto.startsWith(uso))
            texto.replace(0, uso.size(), QCoreApplication::translate("QCommandLineParser", "Usage: %1").arg(QFileInfo(camino).fileName()));
        return texto;
    }
    if (parser.isSet(version))
        return VersionPrograma() + QLatin1Char('\n');
    if (!posicionales && !parser.positionalArguments().isEmpty())
        throw Exception(QStringLiteral("Argumento no reconocido: \"%1\"; use --help para ver las opciones.")
                            .arg(ValorParaMensaje(parser.positionalArguments().first())));
    return QString();
}

} // namespace zelto
