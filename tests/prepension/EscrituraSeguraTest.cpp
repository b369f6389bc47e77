// Every writer of files for the user, on the paths that used to lose data: a FIFO, a folder or a link
// to one where the file goes, a read-only folder and a full disk. The old file stays whole, the message
// names the file and the system's reason, and zelto-report exits non-zero.
//
// The full disk and the read-only folder are small tmpfs mounts in a private mount namespace
// (tests/support/DiscoLleno.h: root only, skipped with a message where it cannot mount).

#include "framework/FormaMaestroExportar.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/io/IniFile.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportSerializer.h"
#include "platform/report/ReportSpreadsheet.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "suite/db/DemoData.h"
#include "suite/db/DemoFixture.h"
#include "tools/CombinacionWord.h"
#include "tests/support/DiscoLleno.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelto;

namespace {

const QByteArray kViejo = "[S]\nK=viejo\n";

std::unique_ptr<TClientDataSet> datos()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->setObjectName(QStringLiteral("CdsPrueba"));
    ds->AddField(QStringLiteral("NOM_EMPL"), TFieldType::ftString, 40);
    ds->AddField(QStringLiteral("SEM_COTO"), TFieldType::ftFloat);
    ds->CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("NOM_EMPL")).SetAsString(QStringLiteral("Peña %1").arg(i));
        ds->FieldByName(QStringLiteral("SEM_COTO")).SetAsFloat(100.5 * i);
        ds->Post();
    }
    return ds;
}

TPreparedReport paginas()
{
    TPreparedReport report;
    report.name = QStringLiteral("Prueba");
    TPreparedPage page;
    page.size = QSizeF(216, 279);
    for (int i = 0; i < 3; ++i) {
        TPreparedItem item;
        item.rect = QRectF(10 + 40 * i, 10, 38, 5);
        item.text = QStringLiteral("celda %1").arg(i);
        item.lines = QStringList{item.text};
        page.items.append(item);
    }
    report.pages.append(page);
    return report;
}

//! A Word template and its data file outside the folders under test (made once).
QString plantillaDePrueba()
{
    const QString ruta = QDir(test::privateRoot()).filePath(QStringLiteral("plantilla-combinar.docx"));
    const QString datos = QDir(test::privateRoot()).filePath(QStringLiteral("datos-combinar.txt"));
    if (!QFileInfo::exists(ruta)) {
        EscribirArchivoCompleto(datos, QByteArray("NOM_EMPL\t\r\nPe\xf1" "a\t\r\nRuiz\t\r\n"));
        CrearPlantillaWord(ruta, datos, {QStringLiteral("NOM_EMPL")});
    }
    return ruta;
}

QString datosDePrueba()
{
    plantillaDePrueba();
    return QDir(test::privateRoot()).filePath(QStringLiteral("datos-combinar.txt"));
}

struct Escritor
{
    const char *nombre;
    const char *archivo;
    std::function<void(const QString &)> escribir;
};

//! Every writer the project has for the user's files, each as its callers use it.
QVector<Escritor> escritores()
{
    return {
        {"bytes", "a.txt", [](const QString &p) { EscribirArchivoCompleto(p, QByteArray("nuevo")); }},
        {"INI", "Textos.ini", [](const QString &p) { TIniFile(p).WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("nuevo")); }},
        {"definición de informe", "informe.json",
         [](const QString &p) { TReportSerializer::SaveToFile(*DisenoReporteNmDipre(TTipoReporteNmDipre::Prepension, QStringLiteral("Z")), p); }},
        {"paquete XML", "datos.xml", [](const QString &p) { datos()->SaveToFile(p); }},
        {"PDF", "informe.pdf", [](const QString &p) { TReportExport::ToPdf(paginas(), p); }},
        {"libro del informe", "informe.xlsx", [](const QString &p) { TReportSpreadsheet::ToXlsx(paginas(), p); }},
        {"exportar texto", "exporta.txt", [](const QString &p) { ExportarTexto(*datos(), false, p); }},
        {"exportar XML", "exporta.xml", [](const QString &p) { ExportarXml(*datos(), p); }},
        {"exportar Excel", "exporta.xlsx",
         [](const QString &p) { ExportarLibroExcel(*datos(), {QStringLiteral("NOM_EMPL"), QStringLiteral("SEM_COTO")}, p); }},
        {"datos de demostración", "demo.ini", [](const QString &p) { WriteDemoSettings(p, QStringLiteral("zelto.db"), DemoSummary()); }},
        {"exportar MS Access", "exporta.mdb",
         [](const QString &p) { ExportarBaseAccess(*datos(), {QStringLiteral("NOM_EMPL"), QStringLiteral("SEM_COTO")}, QStringLiteral("Datos"), p); }},
        {"plantilla de Word", "plantilla.docx",
         [](const QString &p) { CrearPlantillaWord(p, QStringLiteral("/datos.txt"), {QStringLiteral("NOM_EMPL")}); }},
        {"cartas combinadas", "cartas.docx",
         [](const QString &p) { CombinarCorrespondencia(plantillaDePrueba(), datosDePrueba(), p, QString()); }},
        {"cartas combinadas en PDF", "cartas.pdf",
         [](const QString &p) {
             const QString docx = QDir(test::privateRoot()).filePath(QStringLiteral("cartas-aparte.docx"));
             CombinarCorrespondencia(plantillaDePrueba(), datosDePrueba(), docx, p);
         }},
    };
}

QByteArray leer(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no se pudo leer)");
}

void escribir(const QString &archivo, const QByteArray &bytes)
{
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

//! Runs the writer and returns its error message (empty when it did not fail).
QString fallaDe(const Escritor &e, const QString &archivo)
{
    try {
        e.escribir(archivo);
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

//! Every writer on a file that holds the old content in `carpeta`, where nothing can be written: each
//! fails naming the file and `motivo`, the old file is whole and nothing else is left in the folder.
void fallanSinTocarLoViejo(const QString &carpeta, const QString &motivo)
{
    const QStringList antes = QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
    for (const Escritor &e : escritores()) {
        SCOPED_TRACE(e.nombre);
        const QString archivo = QDir(carpeta).filePath(QString::fromLatin1(e.archivo));
        const QString mensaje = fallaDe(e, archivo);
        EXPECT_TRUE(mensaje.contains(archivo)) << mensaje.toStdString();
        EXPECT_TRUE(mensaje.contains(motivo, Qt::CaseInsensitive)) << mensaje.toStdString();
        EXPECT_EQ(leer(archivo), kViejo);
    }
    EXPECT_EQ(QDir(carpeta).entryList(QDir::Files | QDir::Hidden), antes);
}

//! The headless report writing to `salida`: its exit code and what it printed on stderr.
std::pair<int, QString> reporteSinPantalla(const QString &salida)
{
    const QString base = QDir(test::privateRoot()).filePath(QStringLiteral("escritura.db"));
    if (!QFileInfo::exists(base))
        db::CreateDemoFile(base, db::FixtureOptions(QStringLiteral("clave"), 20));
    QProcess p;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("ZELTO_CLAVE"), QStringLiteral("clave"));
    p.setProcessEnvironment(entorno);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelto-report"),
            {QStringLiteral("--base"), base, QStringLiteral("--usuario"), QStringLiteral("DEMO"), QStringLiteral("--empresa"),
             QStringLiteral("1"), QStringLiteral("--corte"), QStringLiteral("2025-12-31"), QStringLiteral("--output"), salida});
    if (!p.waitForFinished(120000))
        return {-1, QStringLiteral("no terminó")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardError())};
}

TEST(EscrituraSegura, AnOutputPathThatIsNoRegularFileIsRefusedAndLeftAsItWas)
{
    const QString carpeta = QDir(test::privateRoot()).filePath(QStringLiteral("especiales"));
    QDir().mkpath(carpeta);
    const QString fifo = carpeta + QStringLiteral("/tubo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString subcarpeta = carpeta + QStringLiteral("/carpeta");
    QDir().mkpath(subcarpeta);
    struct Destino
    {
        const char *caso;
        QString ruta;
    };
    const QString aTubo = carpeta + QStringLiteral("/enlace-a-tubo");
    const QString aDispositivo = carpeta + QStringLiteral("/enlace-a-null");
    const QString aNada = carpeta + QStringLiteral("/enlace-a-nada");
    QFile::link(fifo, aTubo);
    QFile::link(QStringLiteral("/dev/null"), aDispositivo);
    QFile::link(carpeta + QStringLiteral("/no-existe"), aNada);
    const Destino destinos[] = {{"FIFO", fifo}, {"carpeta", subcarpeta}, {"enlace a un FIFO", aTubo},
                                {"enlace a un dispositivo", aDispositivo}, {"enlace a nada", aNada}};
    for (const Escritor &e : escritores()) {
        for (const Destino &d : destinos) {
            SCOPED_TRACE(std::string(e.nombre) + " sobre " + d.caso);
            const QString mensaje = fallaDe(e, d.ruta);
            EXPECT_EQ(mensaje.toStdString(),
                      QStringLiteral("No se pudo escribir el archivo \"%1\": ya existe y no es un archivo normal.").arg(d.ruta).toStdString());
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(subcarpeta).isDir());
    EXPECT_FALSE(QFileInfo::exists(carpeta + QStringLiteral("/no-existe")));
    // Nothing but what was planted: no temporary file left behind.
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System).size(), 5);

    const auto [codigo, errores] = reporteSinPantalla(fifo);
    EXPECT_EQ(codigo, 1);
    EXPECT_TRUE(errores.contains(QStringLiteral("ya existe y no es un archivo normal"))) << errores.toStdString();
}

TEST(EscrituraSegura, ALinkToARegularFileIsWrittenThroughAndStaysALink)
{
    const QString carpeta = QDir(test::privateRoot()).filePath(QStringLiteral("enlaces"));
    QDir().mkpath(carpeta);
    for (const Escritor &e : escritores()) {
        SCOPED_TRACE(e.nombre);
        const QString destino = carpeta + QStringLiteral("/real-") + QString::fromLatin1(e.archivo);
        const QString enlace = carpeta + QLatin1Char('/') + QString::fromLatin1(e.archivo);
        escribir(destino, kViejo);
        ASSERT_TRUE(QFile::link(destino, enlace));
        EXPECT_EQ(fallaDe(e, enlace).toStdString(), "");
        EXPECT_TRUE(QFileInfo(enlace).isSymLink());
        EXPECT_NE(leer(destino), kViejo);
    }
}

// Two users: a link that another user planted where this one writes is not followed, by any writer,
// and the file it points at stays as it was; so is a link in a sticky folder anyone may write unless
// its owner is the user or the folder's owner (the kernel's protected_symlinks rule).
TEST(EscrituraSegura, ALinkPlantedByAnotherUserIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root (lchown)";
    const uid_t otro = 65534;  // nobody: a user that is neither this one nor root
    const QString carpeta = QDir(test::privateRoot()).filePath(QStringLiteral("ajenos"));
    const QString compartida = carpeta + QStringLiteral("/compartida");
    QDir().mkpath(compartida);
    ASSERT_EQ(::chmod(QFile::encodeName(compartida).constData(), 01777), 0);
    // The folder of another user: a link there owned by root is neither the user's nor the folder owner's.
    const QString deOtro = carpeta + QStringLiteral("/de-otro");
    QDir().mkpath(deOtro);
    ASSERT_EQ(::chmod(QFile::encodeName(deOtro).constData(), 01777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(deOtro).constData(), otro, otro), 0);
    struct Caso
    {
        const char *caso;
        QString carpeta;
        uid_t dueno;
        const char *motivo;  // empty: followed
    };
    const Caso casos[] = {
        {"enlace de otro usuario", carpeta, otro, "es un enlace de otro usuario y no se sigue"},
        {"enlace de otro usuario en carpeta compartida", compartida, otro, "es un enlace de otro usuario y no se sigue"},
        {"enlace propio en carpeta compartida", compartida, ::geteuid(), ""},
    };
    for (const Escritor &e : escritores()) {
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(e.nombre) + ": " + c.caso);
            const QString destino = carpeta + QStringLiteral("/victima-") + QString::fromLatin1(e.archivo);
            const QString enlace = c.carpeta + QLatin1Char('/') + QString::fromLatin1(e.archivo);
            escribir(destino, kViejo);
            QFile::remove(enlace);
            ASSERT_TRUE(QFile::link(destino, enlace));
            ASSERT_EQ(::lchown(QFile::encodeName(enlace).constData(), c.dueno, c.dueno), 0);
            const QString mensaje = fallaDe(e, enlace);
            if (*c.motivo) {
                EXPECT_EQ(mensaje.toStdString(),
                          QStringLiteral("No se pudo escribir el archivo \"%1\": %2.").arg(enlace, QString::fromUtf8(c.motivo)).toStdString());
                EXPECT_EQ(leer(destino), kViejo);
            } else {
                EXPECT_EQ(mensaje.toStdString(), "");
                EXPECT_NE(leer(destino), kViejo);
            }
            EXPECT_TRUE(QFileInfo(enlace).isSymLink());
        }
    }
}

// The sticky-folder rule where the user is not root: run again as another user (setpriv), who finds a
// link owned by root in a third user's sticky folder, pointing at the second user's own file.
TEST(EscrituraSegura, ARootLinkInAThirdUsersStickyFolderIsNotFollowed)
{
    const QByteArray enlaceHijo = qgetenv("ZELTO_PRUEBA_ENLACE_AJENO");
    if (!enlaceHijo.isEmpty()) {
        const QString enlace = QString::fromLocal8Bit(enlaceHijo);
        const QString destino = QFileInfo(enlace).symLinkTarget();
        for (const Escritor &e : {escritores()[0], escritores()[1]}) {
            SCOPED_TRACE(e.nombre);
            EXPECT_EQ(fallaDe(e, enlace).toStdString(),
                      QStringLiteral("No se pudo escribir el archivo \"%1\": es un enlace en una carpeta compartida y no se sigue.").arg(enlace).toStdString());
        }
        EXPECT_EQ(leer(destino), kViejo);
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "two other users need root (chown, setpriv)";
    const uid_t usuario = 65534, tercero = 65533;
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/zelto-enlaces-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString suya = base.path() + QStringLiteral("/suya");
    const QString compartida = base.path() + QStringLiteral("/compartida");
    QDir().mkpath(suya);
    QDir().mkpath(compartida);
    ASSERT_EQ(::chown(QFile::encodeName(suya).constData(), usuario, usuario), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(compartida).constData(), 01777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(compartida).constData(), tercero, tercero), 0);
    const QString destino = suya + QStringLiteral("/a.txt");
    escribir(destino, kViejo);
    ASSERT_EQ(::chown(QFile::encodeName(destino).constData(), usuario, usuario), 0);
    const QString enlace = compartida + QStringLiteral("/a.txt");
    ASSERT_TRUE(QFile::link(destino, enlace));  // owned by root, who runs this part
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("ZELTO_PRUEBA_ENLACE_AJENO"), enlace);
    entorno.insert(QStringLiteral("HOME"), base.path());
    p.setProcessEnvironment(entorno);
    p.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(usuario), QStringLiteral("--regid=%1").arg(usuario),
                                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                                        QStringLiteral("--gtest_filter=EscrituraSegura.ARootLinkInAThirdUsersStickyFolderIsNotFollowed")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString salida = QString::fromUtf8(p.readAll());
    if (p.error() == QProcess::FailedToStart)
        GTEST_SKIP() << "no setpriv here";
    EXPECT_EQ(p.exitCode(), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << salida.toStdString();
    EXPECT_EQ(leer(destino), kViejo);
    // Root itself follows it: the link's owner is the user then.
    EXPECT_EQ(MotivoEnlaceAjeno(enlace), QString());
}

//! Inside the private mount namespace: `lleno` is a full tmpfs, `solo` a read-only one, each holding
//! the old files.
void enCarpetasMontadas(const QString &raiz)
{
    const QString lleno = raiz + QStringLiteral("/lleno");
    const QString solo = raiz + QStringLiteral("/solo");
    for (const QString &carpeta : {lleno, solo})
        for (const Escritor &e : escritores())
            escribir(QDir(carpeta).filePath(QString::fromLatin1(e.archivo)), kViejo);
    for (const QString &carpeta : {lleno, solo})
        escribir(QDir(carpeta).filePath(QStringLiteral("informe-cli.pdf")), kViejo);
    test::LlenarDisco(lleno);
    ASSERT_EQ(::mount("none", QFile::encodeName(solo).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    // The system's reason as Qt words it, in the translation the programs load (Spanish).
    fallanSinTocarLoViejo(lleno, QCoreApplication::translate("QIODevice", "No space left on device"));
    // "Existing file %1 is not writable", as QSaveFile words it in that translation.
    fallanSinTocarLoViejo(solo, QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable").section(QStringLiteral("%1"), -1).trimmed());
    for (const QString &carpeta : {lleno, solo}) {
        SCOPED_TRACE(carpeta.toStdString());
        const QString salida = QDir(carpeta).filePath(QStringLiteral("informe-cli.pdf"));
        const auto [codigo, errores] = reporteSinPantalla(salida);
        EXPECT_EQ(codigo, 1) << errores.toStdString();
        EXPECT_TRUE(errores.startsWith(QStringLiteral("zelto-report: No se pudo escribir el archivo \"%1\": ").arg(salida)))
            << errores.toStdString();
        EXPECT_EQ(leer(salida), kViejo);
    }
}

// The workbooks are built in a private temporary folder first: when that folder's disk is full, they
// fail with a Spanish reason (libxlsxwriter words its own in English) and the old file stays whole.
TEST(EscrituraSegura, AFullTemporaryFolderFailsTheWorkbooksInSpanish)
{
    test::EnDiscoPropio([](const QString &temporal) {
        const QString carpeta = QDir(test::privateRoot()).filePath(QStringLiteral("temporal-lleno"));
        QDir().mkpath(carpeta);
        qputenv("TMPDIR", QFile::encodeName(temporal));
        test::LlenarDisco(temporal);
        for (const Escritor &e : escritores()) {
            if (!QByteArray(e.archivo).endsWith(".xlsx"))
                continue;
            SCOPED_TRACE(e.nombre);
            const QString archivo = QDir(carpeta).filePath(QString::fromLatin1(e.archivo));
            escribir(archivo, kViejo);
            const QString mensaje = fallaDe(e, archivo);
            EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se pudo escribir el libro de Excel \"%1\": ").arg(archivo))) << mensaje.toStdString();
            EXPECT_TRUE(mensaje.contains(QStringLiteral("no queda espacio en el dispositivo"))
                        || mensaje.contains(QStringLiteral("no se pudo crear el archivo temporal del libro")))
                << mensaje.toStdString();
            EXPECT_FALSE(mensaje.contains(QStringLiteral("Error"))) << mensaje.toStdString();
            EXPECT_EQ(leer(archivo), kViejo);
        }
        qunsetenv("TMPDIR");
    });
}

TEST(EscrituraSegura, AFullDiskAndAReadOnlyFolderLeaveTheOldFileWhole)
{
    test::EnDiscoPropio([](const QString &raiz) {
        // Two more small file systems inside the private one: one to fill, one to make read-only.
        for (const char *nombre : {"lleno", "solo"}) {
            const QString carpeta = raiz + QLatin1Char('/') + QLatin1String(nombre);
            ASSERT_TRUE(QDir().mkpath(carpeta));
            ASSERT_EQ(::mount("tmpfs", QFile::encodeName(carpeta).constData(), "tmpfs", 0, "size=256k"), 0) << nombre;
        }
        enCarpetasMontadas(raiz);
    });
}

} // namespace
