// The options every program shares (-h/--help, -v/--version, exit 2 for an unknown option), a start
// without XDG_RUNTIME_DIR or a display that prints no warning, the parser's own messages in Spanish, and
// manual pages that list every option of each program's --help.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Outcome of one child process. codigo keeps -1 when the program does not start or does not finish
// in time, turns to -2 when it crashes, and otherwise holds the real exit code, so a check against
// 0 or 2 cannot pass by accident.
struct Corrida
{
    int codigo = -1;
    QString salida;
    QString errores;
};

Corrida correr(const QString &programa, const QStringList &argumentos)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Only these four are taken out, so the child starts as on a machine without a session even
    // when the tests run inside a desktop; the rest of the environment stays.
    for (const char *variable : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        entorno.remove(QString::fromLatin1(variable));
    QProcess p;
    p.setProcessEnvironment(entorno);
    // A program that reads its standard input meets end of file at once instead of waiting for a
    // keyboard.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + programa, argumentos);
    Corrida c;
    // On a timeout the output read so far is still returned, and the QProcess destructor ends the
    // child.
    if (p.waitForFinished(60000))
        c.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    c.salida = QString::fromUtf8(p.readAllStandardOutput());
    c.errores = QString::fromUtf8(p.readAllStandardError());
    return c;
}

//! The long options a help text lists at the start of its lines ("  -h, --help", "  --base <archivo>").
QStringList opcionesDeLaAyuda(const QString &ayuda)
{
    static const QRegularExpression opcion(QStringLiteral("^\\s+(?:-\\w, )?(--[\\w-]+)"), QRegularExpression::MultilineOption);
    QStringList opciones;
    for (auto m = opcion.globalMatch(ayuda); m.hasNext();)
        opciones << m.next().captured(1);
    return opciones;
}

QStringList programas() { return QStringLiteral(ZELTO_PROGRAMAS).split(QLatin1Char(',')); }

TEST(Programas, AnswerHelpAndVersionAndRefuseUnknownOptionsTheSameWay)
{
    for (const char *programa : {"zelto", "zelto-report", "zelto-avisos", "zelto-demodb"}) {
        const QString nombre = QString::fromLatin1(programa);
        SCOPED_TRACE(programa);
        for (const char *ayuda : {"--help", "-h"}) {
            const Corrida c = correr(nombre, {QString::fromLatin1(ayuda)});
            EXPECT_EQ(c.codigo, 0) << c.errores.toStdString();
            EXPECT_TRUE(c.salida.contains(QStringLiteral("--version"))) << c.salida.toStdString();
            EXPECT_TRUE(c.errores.isEmpty()) << c.errores.toStdString();
        }
        for (const char *version : {"--version", "-v"}) {
            const Corrida c = correr(nombre, {QString::fromLatin1(version)});
            EXPECT_EQ(c.codigo, 0) << c.errores.toStdString();
            EXPECT_TRUE(c.salida.startsWith(nombre + QStringLiteral(" 1."))) << c.salida.toStdString();
            EXPECT_TRUE(c.errores.isEmpty()) << c.errores.toStdString();
        }
        const Corrida c = correr(nombre, {QStringLiteral("--no-existe")});
        EXPECT_EQ(c.codigo, 2);
        EXPECT_EQ(c.errores.trimmed(),
                  nombre + QStringLiteral(": La opción \"no-existe\" no existe; use --help para ver las opciones."));
    }
}

TEST(Programas, ARunWithoutRuntimeFolderPrintsNoWarning)
{
    // The report reaches the window system (offscreen) and fails for want of a login: no warning first.
    const Corrida c = correr(QStringLiteral("zelto-report"), {QStringLiteral("--report"), QStringLiteral("1")});
    EXPECT_EQ(c.codigo, 2);
    EXPECT_EQ(c.errores.trimmed(), QStringLiteral("zelto-report: Indique --demo o --usuario."));
}

TEST(Programas, EveryOptionOfEachProgramsHelpIsInItsManualPage)
{
    for (const QString &programa : programas()) {
        SCOPED_TRACE(programa.toStdString());
        const Corrida ayuda = correr(programa, {QStringLiteral("--help")});
        ASSERT_EQ(ayuda.codigo, 0) << ayuda.errores.toStdString();
        EXPECT_TRUE(ayuda.salida.startsWith(QStringLiteral("Uso: %1").arg(programa))) << ayuda.salida.left(80).toStdString();
        const QStringList opciones = opcionesDeLaAyuda(ayuda.salida);
        EXPECT_GE(opciones.size(), 3) << ayuda.salida.toStdString();
        EXPECT_TRUE(opciones.contains(QStringLiteral("--help")));

        QFile pagina(QDir(QStringLiteral(ZELTO_CARPETA_MANUALES)).filePath(programa + QStringLiteral(".1")));
        ASSERT_TRUE(pagina.open(QIODevice::ReadOnly)) << pagina.fileName().toStdString();
        const QString roff = QString::fromUtf8(pagina.readAll());
        EXPECT_TRUE(roff.startsWith(QStringLiteral(".TH ")));
        EXPECT_TRUE(roff.contains(QStringLiteral("\n.SH NOMBRE\n")));
        EXPECT_TRUE(roff.contains(QStringLiteral("\n.SH DESCRIPCIÓN\n")));
        EXPECT_FALSE(roff.contains(QStringLiteral("DO NOT MODIFY")));
        for (const QString &opcion : opciones) {
            // An option as the page prints it in bold at the head of its entry.
            QString escrita = opcion;
            escrita.replace(QLatin1Char('-'), QStringLiteral("\\-"));
            EXPECT_TRUE(roff.contains(QStringLiteral("\\fB%1\\fR").arg(escrita))) << opcion.toStdString();
        }
    }
}

TEST(Programas, TheParsersOwnMessagesAreSpanish)
{
    struct Caso
    {
        const char *programa;
        QStringList argumentos;
        const char *mensaje;
    };
    const Caso casos[] = {
        {"zelto-report", {"--base"}, "zelto-report: Falta el valor de la opción \"--base\"."},
        {"zelto", {"--empresa"}, "zelto: Falta el valor de la opción \"--empresa\"."},
        {"zelto-demodb", {"--root"}, "zelto-demodb: Falta el valor de la opción \"--root\"."},
        {"zelto-report", {"--demo=1"}, "zelto-report: La opción \"--demo\" no lleva valor."},
        {"zelto-demodb", {"--nada"}, "zelto-demodb: La opción \"nada\" no existe; use --help para ver las opciones."},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.programa);
        const Corrida s = correr(QString::fromLatin1(caso.programa), caso.argumentos);
        EXPECT_EQ(s.codigo, 2);
        EXPECT_EQ(s.errores.trimmed().toStdString(), caso.mensaje);
    }
    for (const QString &programa : programas()) {
        const Corrida ayuda = correr(programa, {QStringLiteral("--help")});
        for (const char *ingles : {"Usage:", "Options:", "Displays ", "Arguments:"})
            EXPECT_FALSE(ayuda.salida.contains(QLatin1String(ingles))) << programa.toStdString() << ": " << ingles;
    }
}

} // namespace
