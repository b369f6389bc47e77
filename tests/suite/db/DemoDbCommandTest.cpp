// The zelto-demodb command as a start script runs it.
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <gtest/gtest.h>
#include "tests/support/DiscoLleno.h"

namespace {

// The code is the command's exit code, -1 when it did not start or finish in time, or -2 when it
// crashed; the tests compare it with 0 or 1, so both negative values fail them.
struct CommandRun
{
    int code = -1;
    QString output;
};

// Standard input is the null device, so a command that asked for input would read end of file
// instead of hanging the test. Errors and normal output arrive merged in one text.
CommandRun demodb(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelto-demodb"), arguments);
    CommandRun r;
    if (p.waitForFinished(120000))
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

TEST(DemoDbCommand, CreatesTheRootOnceAndRefusesBadArguments)
{
    const QString root = zelto::test::privateRoot() + QStringLiteral("/raiz");
    CommandRun r = demodb({QStringLiteral("--root"), root, QStringLiteral("--employees"), QStringLiteral("25")});
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    const QFileInfo database(root + QStringLiteral("/Datos/zelto.db"));
    const QFileInfo settings(root + QStringLiteral("/demo.ini"));
    ASSERT_TRUE(database.isFile());
    ASSERT_TRUE(settings.isFile());
    // Password hashes and passwords: only the owner reads them.
    for (const QFileInfo &f : {database, settings})
        EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions()) << f.filePath().toStdString();
    QSettings ini(settings.filePath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Demo/Usuario")).toString(), QStringLiteral("DEMO"));
    EXPECT_GE(ini.value(QStringLiteral("Demo/Clave")).toString().size(), 12);
    // QFileInfo equality compares the files referred to, so the settings may spell the path
    // differently.
    EXPECT_EQ(QFileInfo(ini.value(QStringLiteral("Demo/BaseDatos")).toString()), database);

    // A second run keeps the database and its users.
    const QDateTime written = database.lastModified();
    r = demodb({QStringLiteral("--root"), root});
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("se conserva")));
    // A QFileInfo caches what it has read, so a new one is needed to see a time changed by the
    // second run.
    EXPECT_EQ(QFileInfo(database.filePath()).lastModified(), written);

    // One fault per line: a word for a number, a count of zero, a day-first date, an unknown
    // engine. The second root, "raiz2", is not used before, so a database found there afterwards
    // could only come from a refused run.
    const QStringList bad[] = {
        {QStringLiteral("--root"), root + QStringLiteral("2"), QStringLiteral("--bench"), QStringLiteral("mil")},
        {QStringLiteral("--root"), root + QStringLiteral("2"), QStringLiteral("--employees"), QStringLiteral("0")},
        {QStringLiteral("--root"), root + QStringLiteral("2"), QStringLiteral("--reference-date"), QStringLiteral("31/01/2025")},
        {QStringLiteral("--schema"), QStringLiteral("oracle")},
    };
    for (const QStringList &arguments : bad) {
        r = demodb(arguments);
        EXPECT_EQ(r.code, 1) << arguments.join(' ').toStdString();
        // The prefix shows that the command itself refused the arguments.
        EXPECT_TRUE(r.output.startsWith(QStringLiteral("zelto-demodb: "))) << r.output.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("2/Datos/zelto.db")));

    // Printing the schema needs no root folder, and BYTEA shows that the PostgreSQL types were
    // chosen.
    r = demodb({QStringLiteral("--schema"), QStringLiteral("postgresql")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.output.contains(QStringLiteral("CREATE TABLE NM_DIPRE")));
    EXPECT_TRUE(r.output.contains(QStringLiteral("BYTEA")));
}

// --force replaces a Zelto database and a users' file the command wrote, and nothing else: a mistyped
// path names the file and leaves it as it was.
TEST(DemoDbCommand, ForceReplacesOnlyWhatTheCommandWrote)
{
    const QString carpeta = zelto::test::privateRoot() + QStringLiteral("/forzar");
    QDir().mkpath(carpeta);
    const auto escribir = [](const QString &ruta, const QByteArray &bytes) {
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const auto leer = [](const QString &ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no está)");
    };
    const QString base = carpeta + QStringLiteral("/zelto.db");
    const QString ini = carpeta + QStringLiteral("/demo.ini");
    const QStringList argumentos{QStringLiteral("--database"), base, QStringLiteral("--ini"), ini, QStringLiteral("--employees"),
                                 QStringLiteral("5"), QStringLiteral("--force")};
    CommandRun r = demodb(argumentos);
    ASSERT_EQ(r.code, 0) << r.output.toStdString();
    r = demodb(argumentos);  // its own files: replaced
    EXPECT_EQ(r.code, 0) << r.output.toStdString();

    const QString otraBase = carpeta + QStringLiteral("/otra.db");
    {
        // A SQLite database of some other program.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otra"));
        db.setDatabaseName(otraBase);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("otra"));
    const QByteArray otraAntes = leer(otraBase);
    const QString texto = carpeta + QStringLiteral("/passwd");
    escribir(texto, "root:x:0:0:root:/root:/bin/bash\n");
    const QString ajustes = carpeta + QStringLiteral("/ajustes.ini");
    escribir(ajustes, "[Propio]\nClave=1\n");
    struct Caso
    {
        const char *caso;
        QStringList argumentos;
        QString archivo;
        QByteArray antes;
        const char *motivo;
    };
    const Caso casos[] = {
        {"--database sobre un texto", {QStringLiteral("--database"), texto, QStringLiteral("--ini"), ini, QStringLiteral("--force")},
         texto, leer(texto), "no es una base de datos de Zelto (no es un archivo de SQLite)"},
        {"--database sobre otra base", {QStringLiteral("--database"), otraBase, QStringLiteral("--ini"), ini, QStringLiteral("--force")},
         otraBase, otraAntes, "no es una base de datos de Zelto (le falta la tabla de empresas GN_EMPRE)"},
        {"--ini sobre un texto", {QStringLiteral("--database"), base, QStringLiteral("--ini"), texto, QStringLiteral("--force")},
         texto, leer(texto), "no es un archivo de usuarios de demostración escrito por zelto-demodb"},
        {"--ini ajeno sin --force, base nueva", {QStringLiteral("--database"), carpeta + QStringLiteral("/nueva.db"), QStringLiteral("--ini"), ajustes},
         ajustes, leer(ajustes), "no es un archivo de usuarios de demostración escrito por zelto-demodb"},
    };
    for (const char *opcion : {"--database", "--ini"}) {
        SCOPED_TRACE(opcion);
        const QString otro = QString::fromLatin1(opcion) == QLatin1String("--ini") ? QStringLiteral("--database") : QStringLiteral("--ini");
        r = demodb({QString::fromLatin1(opcion), carpeta, otro, carpeta + QStringLiteral("/otro-archivo"), QStringLiteral("--force")});
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        EXPECT_EQ(r.output.trimmed().toStdString(),
                  QStringLiteral("zelto-demodb: \"%1\" es una carpeta: %2 espera el archivo %3.")
                      .arg(carpeta, QString::fromLatin1(opcion),
                           QString::fromLatin1(opcion) == QLatin1String("--ini") ? QStringLiteral("de usuarios a escribir") : QStringLiteral("SQLite a crear"))
                      .toStdString());
    }
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        r = demodb(c.argumentos + QStringList{QStringLiteral("--employees"), QStringLiteral("5")});
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        EXPECT_EQ(r.output.trimmed().toStdString(),
                  QStringLiteral("zelto-demodb: No se reemplaza %1: %2.").arg(c.archivo, QString::fromUtf8(c.motivo)).toStdString());
        EXPECT_EQ(leer(c.archivo), c.antes);
    }
    EXPECT_FALSE(QFileInfo::exists(carpeta + QStringLiteral("/nueva.db")));
}

// A full disk: a first run fails with the reason in Spanish and leaves nothing behind; with an old
// database there, --force fails the same way and the old database and its users' file stay whole.
TEST(DemoDbCommand, AFullDiskLeavesNoHalfDatabaseAndKeepsTheOldOne)
{
    zelto::test::EnDiscoPropio([](const QString &carpeta) {
        const auto leer = [](const QString &ruta) {
            QFile f(ruta);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no está)");
        };
        const QString base = carpeta + QStringLiteral("/zelto.db");
        const QString ini = carpeta + QStringLiteral("/demo.ini");
        const QStringList argumentos{QStringLiteral("--database"), base, QStringLiteral("--ini"), ini,
                                     QStringLiteral("--employees"), QStringLiteral("3")};
        CommandRun r = demodb(argumentos);
        ASSERT_EQ(r.code, 0) << r.output.toStdString();
        const QByteArray viejaBase = leer(base);
        const QByteArray viejoIni = leer(ini);
        zelto::test::LlenarDisco(carpeta);
        r = demodb(argumentos + QStringList{QStringLiteral("--force")});
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.startsWith(QStringLiteral("zelto-demodb: "))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("la base de datos o el disco están llenos"))
                    || r.output.contains(QStringLiteral("no queda espacio en el dispositivo")))
            << r.output.toStdString();
        EXPECT_EQ(leer(base), viejaBase);
        EXPECT_EQ(leer(ini), viejoIni);
        const QStringList quedan = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(quedan, (QStringList{QStringLiteral("demo.ini"), QStringLiteral("relleno"), QStringLiteral("zelto.db"),
                                       QStringLiteral("zelto.seguridad.db")}))
            << quedan.join(QLatin1Char(' ')).toStdString();
    }, "4m");
}

} // namespace
