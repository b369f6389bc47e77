// The options every program shares (-h/--help, -v/--version, exit 2 for an unknown option) and a start
// without XDG_RUNTIME_DIR or a display that prints no warning.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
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

TEST(Programas, AnswerHelpAndVersionAndRefuseUnknownOptionsTheSameWay)
{
    for (const char *programa : {"zelto", "zelto-report", "zelto-demodb"}) {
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
        // The whole error text is compared, not a part of it, so one extra warning line before or
        // after the message fails the test.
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

} // namespace
