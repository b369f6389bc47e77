// Word merges on the in-process server with the demo data: the default name and files, the data file's
// lines and bytes, the overwrite question, the template package (unzipped and parsed here) handed to a
// stand-in word processor, saving and running a merge again, the merged letters, and the delete and
// edit dialogs.
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/maker/TZsListCodigo.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"
#include "tests/library/BaseDePrueba.h"
#include "dialogs/UINFOP50.h"
#include "tools/CombinacionWord.h"
#include "tools/UCrearWord.h"
#include "tools/UEditarWord.h"
#include "tools/UEliminarWord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>
#include "support/TextosRecortados.h"

#include <gtest/gtest.h>

using namespace zelto;

namespace {

// The same password goes to CreateDemoFile and to LoginForTest, so both must read this constant.
// kPrograma is stored in FOR_CWOR by insertarCombinacion and handed to the dialogs, which is how
// inserted rows are found. kForma ends up in the default file names, as in
// CW_Data01_FrmNmDipre.txt.
const QString kClave = QStringLiteral("clave-de-prueba");
const QString kPrograma = QStringLiteral("ZNmDipre");
const QString kForma = QStringLiteral("FrmNmDipre");

// The server and the helpers below open this same database, so a test can check stored rows
// without going through the dialogs it is testing.
QString rutaBase() { return test::privateRoot() + QStringLiteral("/word.db"); }

// Gives back the first row alone, or an empty list when there is none. Callers index [0] directly
// on a COUNT, which yields a row even for an empty table, and check the list first where the row
// may be absent. Statements that change data go through here too, with the result ignored.
QVariantList sql(const QString &texto, const QVariantList &valores = {})
{
    const QList<QVariantList> filas = test::Filas(rutaBase(), texto, valores);
    return filas.isEmpty() ? QVariantList() : filas.first();
}

// A file that cannot be opened gives empty bytes, the same as an empty file, so a missing file
// shows up as a failed comparison in the caller.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The function returns void because ASSERT_TRUE needs it; a
// failed open records the failure and leaves this helper, while the calling test goes on.
void escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

//! One entry of a package, through the system's unzip (independent of the code under test).
QByteArray descomprimir(const QString &zip, const QString &entrada)
{
    QProcess p;
    QString patron = entrada;  // unzip reads the name as a pattern: brackets stand for themselves
    // "[Content_Types].xml" becomes "[[]Content_Types].xml": a set holding just the opening
    // bracket, which matches that one character. Left as it was, the brackets would be read as a
    // set of letters and the entry would not be found.
    patron.replace(QLatin1Char('['), QStringLiteral("[[]"));
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, patron});
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

//! Elements of an XML part by local name, each with its attributes by qualified name, and the text.
struct TXml
{
    // QMultiMap::values returns the most recently inserted value first, so with several elements
    // of one name, [0] is the last of them in the part. Indexing with [0] reads naturally where
    // the part has a single such element.
    QList<QXmlStreamAttributes> elementos(const QString &nombre) const { return m_elementos.values(nombre); }
    int cuantos(const QString &nombre) const { return int(m_elementos.count(nombre)); }
    QString texto;
    bool valido = false;
    QMultiMap<QString, QXmlStreamAttributes> m_elementos;
};

// Elements are filed by local name, so w:pgSz is looked up as "pgSz", while its attributes keep
// their prefix, as in "w:w". Text from the whole part runs together in texto, field instructions
// included. A parse error ends the loop and leaves valido false with the elements read so far;
// empty input ends that way as well.
TXml parsear(const QByteArray &bytes)
{
    TXml x;
    QXmlStreamReader r(bytes);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement())
            x.m_elementos.insert(r.name().toString(), r.attributes());
        else if (r.isCharacters())
            x.texto += r.text();
    }
    x.valido = !r.hasError();
    return x;
}

// Gives each test a fresh demo database, a logged-in connection and an empty output folder. The
// usual path is abrirMaestro, then dialogo or preparado, then queued answers, then the click being
// tested, and last a look at the files, the recorded messages and the GN_CWORD rows.
class CombinacionWordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old database goes first and the new one must exist before the login opens it.
        // GN_CWORD is emptied so that the suggested number starts at 1, which the file names
        // expected in the tests depend on. The output folder is recreated empty, so the overwrite
        // question appears where a test put a file or generated one before.
        QFile::remove(rutaBase());
        db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave));
        sql(QStringLiteral("DELETE FROM GN_CWORD"));
        appserver::LoginForTest(conn, rutaBase(), QStringLiteral("DEMO"), kClave, 1);
        carpeta = test::privateRoot() + QStringLiteral("/combina/");
        QDir(carpeta).removeRecursively();
        QDir().mkpath(carpeta);
    }

    //! The company's first two contracts, the first with an accented internal code.
    void abrirMaestro(int registros = 2)
    {
        // The lowest COD_EMPL of company 1 is also the first record of the master opened below,
        // since both queries sort by it. Its new COD_INTE mixes ñ with the euro sign, which is
        // byte 0x80 in Windows-1252 and three bytes in UTF-8, so the file tests can tell the
        // encodings apart. The update has to come before Open for the record to carry it.
        const QVariantList primero = sql(QStringLiteral("SELECT COD_EMPL FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL LIMIT 1"));
        ASSERT_FALSE(primero.isEmpty());
        sql(QStringLiteral("UPDATE NM_DIPRE SET COD_INTE = ? WHERE COD_EMPR = 1 AND COD_EMPL = ?"),
            {QStringLiteral("Año € ñ"), primero[0]});
        maestro = std::make_unique<SClientDataSet>();
        maestro->setObjectName(QStringLiteral("QryNmDipre"));
        maestro->SetProviderName(QStringLiteral("DtsPNmDipre"));
        maestro->SetRemoteServer(&conn);
        maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1 ORDER BY A.COD_EMPL LIMIT ")
                                + QString::number(registros));
        maestro->Open();
        // The demo data must hold at least this many contracts for company 1. A failure here
        // leaves this helper but not the test that called it.
        ASSERT_EQ(maestro->RecordCount(), registros);
        // This label, not the column name, becomes the heading in the data file and the name of
        // the merge field in the template. The other two columns used by preparado appear there
        // under their own names.
        maestro->FieldByName(QStringLiteral("COD_INTE")).SetDisplayLabel(QStringLiteral("Código Interno"));
    }

    // Needs abrirMaestro first. The dialog gets a plain pointer to the master, which the fixture
    // keeps owning, so the master has to outlive it. The program name is set before
    // AbrirCombinaciones looks up the stored merges. FormShow is left to the caller, because a
    // stored merge is also run on a dialog that was never shown.
    std::unique_ptr<TFrmCrearWord> dialogo()
    {
        auto d = std::make_unique<TFrmCrearWord>(nullptr, &conn);
        d->gStCodiUsua = QStringLiteral("DEMO");
        d->gStNombProg = kPrograma;
        d->gStForma = kForma;
        d->gQrPrinc = maestro.get();
        d->AbrirCombinaciones();
        d->CargarCampos();
        return d;
    }

    // Moves the columns one at a time, so the order of campos decides the order of the chosen list
    // and with it the order of columns in the file. Each pass also clears the highlight of the
    // other entries, so one click moves one column.
    static void seleccionar(TFrmCrearWord &d, const QStringList &campos)
    {
        for (const QString &c : campos) {
            for (int i = 0; i < d.ZLCDisp->Count(); ++i)
                d.ZLCDisp->SetSelected(i, d.ZLCDisp->CodigoAt(i) == c);
            d.SpeedButton1Click();
        }
    }

    //! A dialog on its default name, with the files in the test's folder and three columns chosen.
    std::unique_ptr<TFrmCrearWord> preparado()
    {
        auto d = dialogo();
        // FormShow fills in the default names and the desktop folder, so the folders are replaced
        // after it; the other way round the test would write to the desktop. The folder text ends
        // in a slash because the file name is joined straight onto it.
        d->FormShow();
        d->LblDireDatos->setText(carpeta);
        d->LblDirePlantilla->setText(carpeta);
        seleccionar(*d, {QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"), QStringLiteral("COD_INTE")});
        return d;
    }

    // Stores a row under kPrograma, so dialogs opened for that program list it. The template path
    // comes before the data path in the arguments. The user is OTRO, unlike the DEMO login, which
    // lets a test see whether a later change touched ACT_USUA.
    static void insertarCombinacion(int numero, const QString &nombre, const QString &plan, const QString &data,
                                    const QString &campos = QStringLiteral("COD_EMPL"))
    {
        sql(QStringLiteral("INSERT INTO GN_CWORD (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA, "
                           "CAM_GENE) VALUES ('OTRO', '2020-01-01 00:00:00', 'A', ?, ?, ?, ?, ?, ?)"),
            {kPrograma, numero, nombre, plan, data, campos});
    }

    static int filas() { return sql(QStringLiteral("SELECT COUNT(*) FROM GN_CWORD"))[0].toInt(); }

    // Members are destroyed in reverse order, so the connection, declared first, is still there
    // when the master that points at it goes away.
    SDCOMConnection conn;
    std::unique_ptr<SClientDataSet> maestro;
    // Stands in for the message boxes and file pickers. An answer has to be queued before the
    // click that asks for it, and the texts shown can be read back afterwards.
    ScriptedDialogScope dialogs;
    QString carpeta;
};

} // namespace

TEST(CombinacionWordReglas, NamesListsAndLines)
{
    EXPECT_EQ(ArchivoDatosPorDefecto(3, kForma), QStringLiteral("CW_Data03_FrmNmDipre.txt"));
    EXPECT_EQ(ArchivoPlantillaPorDefecto(12, kForma), QStringLiteral("CW_Plan12_FrmNmDipre.docx"));
    // The suggestion is one more than the highest number in use: none gives 1, and {1, 3} gives 4,
    // leaving the gap at 2 unfilled.
    EXPECT_EQ(NumeroCombinacionSugerido({}), 1);
    EXPECT_EQ(NumeroCombinacionSugerido({1, 3}), 4);
    // Names are trimmed, and the list ends at the first empty one: the double comma after NRO_CONT
    // cuts off COD_INTE.
    EXPECT_EQ(CamposDeLista(QStringLiteral(" COD_EMPL , NRO_CONT,,COD_INTE")),
              (QStringList{QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT")}));
    // A tab or line break inside a value would move the columns of the record.
    EXPECT_EQ(LineaArchivoPlano({QStringLiteral("a"), QString(), QStringLiteral("b\tc\r\nd")}),
              QStringLiteral("a\t\tb c  d\t\r\n"));
    struct Caso
    {
        QString texto;
        bool utf8;
        QByteArray bytes;
    };
    // In Windows-1252 ñ is F1 and the euro sign 80, one byte each; omega has no code there and
    // turns into a question mark. With utf8 set, ñ takes the two bytes C3 B1.
    for (const Caso &c : {Caso{QStringLiteral("Año €"), false, QByteArray("A\xF1o \x80")},
                          Caso{QStringLiteral("Ωx"), false, QByteArray("?x")},
                          Caso{QStringLiteral("Año"), true, QByteArray("A\xC3\xB1o")}})
        EXPECT_EQ(BytesArchivoPlano(c.texto, c.utf8), c.bytes) << c.texto.toStdString();
    // The tab that closes each line must not count as one more, empty column, nor the final line
    // break as one more record: two headings and one record come back. The lone byte F1 is read as
    // the Windows-1252 ñ.
    const TDatosCombinacion datos = LeerArchivoPlano(QByteArray("Nombre\tA\xF1o\t\r\nx\t1\t\r\n"));
    EXPECT_EQ(datos.titulos, (QStringList{QStringLiteral("Nombre"), QStringLiteral("Año")}));
    ASSERT_EQ(datos.registros.size(), 1);
    EXPECT_EQ(datos.registros[0], (QStringList{QStringLiteral("x"), QStringLiteral("1")}));
}

TEST_F(CombinacionWordTest, TheFirstMergeGetsNumberOneAndTheDesktopFolder)
{
    abrirMaestro();
    auto d = dialogo();
    d->FormShow();
    EXPECT_EQ(d->EdtNomRepo->text(), QStringLiteral("Combinación Word 1"));
    EXPECT_EQ(d->EdtFileDatos->text(), QStringLiteral("CW_Data01_FrmNmDipre.txt"));
    EXPECT_EQ(d->EdtFilePlantilla->text(), QStringLiteral("CW_Plan01_FrmNmDipre.docx"));
    // FormShow is expected to create this folder as well as show it, which the isDir check below
    // confirms.
    const QString escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                               + QStringLiteral("/Zelto Combinacion Word/");
    EXPECT_EQ(d->LblDireDatos->text(), escritorio);
    EXPECT_EQ(d->LblDirePlantilla->text(), escritorio);
    EXPECT_TRUE(QFileInfo(escritorio).isDir());
    // Creating the template and saving stay disabled until BitBtn5Click has written a data file.
    EXPECT_FALSE(d->BitBtnCrearP->isEnabled());
    EXPECT_FALSE(d->BitBtnGuardar->isEnabled());
    // CAS_CONT never, the company and audit columns only for auditors.
    EXPECT_EQ(d->ZLCDisp->IndexOfCodigo(QStringLiteral("CAS_CONT")), -1);
    EXPECT_EQ(d->ZLCDisp->IndexOfCodigo(QStringLiteral("ACT_USUA")), -1);
    EXPECT_GE(d->ZLCDisp->IndexOfCodigo(QStringLiteral("COD_EMPL")), 0);

    insertarCombinacion(1, QStringLiteral("Uno"), QStringLiteral("a.docx"), QStringLiteral("a.txt"));
    insertarCombinacion(2, QStringLiteral("Dos"), QStringLiteral("b.docx"), QStringLiteral("b.txt"));
    // A second dialog is opened because the merges are loaded in dialogo, before the rows existed
    // for the first one. With 1 and 2 stored, both the suggested name and MaximoForma give 3, so
    // MaximoForma returns the next free number and not the highest one stored.
    auto otro = dialogo();
    otro->FormShow();
    EXPECT_EQ(otro->EdtNomRepo->text(), QStringLiteral("Combinación Word 3"));
    EXPECT_EQ(otro->MaximoForma(kPrograma), 3);
}

TEST_F(CombinacionWordTest, GenerateChecksInOrder)
{
    abrirMaestro();
    auto d = dialogo();
    d->FormShow();
    // Returns the message of the refusal, or an empty string if the click went through, so a
    // missing refusal appears as a mismatch of texts and the sequence continues.
    auto falla = [&] {
        try {
            d->BitBtn5Click();
        } catch (const Exception &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(falla(), QStringLiteral("No Ha Seleccionado ningun Campo."));
    seleccionar(*d, {QStringLiteral("COD_EMPL")});
    d->EdtFileDatos->clear();
    EXPECT_EQ(falla(), QStringLiteral("No Hay Definido Archivo de Datos."));
    // The data file name stays empty from the step before. That the closed query, and then the
    // query without records, are reported instead shows that both are checked ahead of the file
    // name.
    maestro->Close();
    EXPECT_EQ(falla(), QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
    maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A WHERE 1 = 0"));
    maestro->Open();
    EXPECT_EQ(falla(), QStringLiteral("El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
    d->gQrPrinc = nullptr;
    // Calls the writer directly, past the checks of BitBtn5Click: without a master it has to
    // refuse by itself.
    EXPECT_THROW(d->GenerarArchivoPlano(carpeta + QStringLiteral("x.txt"), {}, {}), Exception);
}

TEST_F(CombinacionWordTest, TheDataFileHasAHeadingAndOneTabTerminatedLinePerRecordInWindows1252)
{
    abrirMaestro();
    auto d = preparado();
    d->BitBtn5Click();
    EXPECT_TRUE(d->gBoGeneroReporte);
    EXPECT_TRUE(d->BitBtnCrearP->isEnabled());
    EXPECT_TRUE(d->BitBtnGuardar->isEnabled());
    EXPECT_TRUE(dialogs->Messages().isEmpty());  // a new file asks nothing
    const QByteArray bytes = leer(carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"));
    // The heading and two records end in three line feeds, so the split gives four pieces, the
    // last one empty. Each line carries three tabs, one after each of its three columns, and the
    // carriage return left by the split follows the last tab.
    const QList<QByteArray> lineas = bytes.split('\n');
    ASSERT_EQ(lineas.size(), 4);  // three lines and what follows the last line feed
    EXPECT_TRUE(lineas.last().isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lineas[i].endsWith("\t\r")) << i;
        EXPECT_EQ(lineas[i].count('\t'), 3) << i;
    }
    // The literal is split after \xF3 because d is a hexadecimal digit: joined, the escape would
    // take in the d of "digo".
    EXPECT_TRUE(lineas[0].startsWith("COD_EMPL\tNRO_CONT\tC\xF3" "digo Interno\t"));
    EXPECT_TRUE(lineas[1].contains("\tA\xF1o \x80 \xF1\t")) << lineas[1].toStdString();
    maestro->First();
    EXPECT_TRUE(lineas[1].startsWith(maestro->FieldByName(QStringLiteral("COD_EMPL")).GetAsString().toLatin1() + '\t'));
    // The master is given back on its first record, its controls enabled.
    EXPECT_EQ(maestro->RecNo(), 1);
    EXPECT_FALSE(maestro->ControlsDisabled());
}

TEST_F(CombinacionWordTest, NoToTheOverwriteKeepsTheOldFileAndYesKeepsItsEncoding)
{
    abrirMaestro();
    auto d = preparado();
    const QString ruta = carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt");
    // The é is written as C3 A9, which marks the old file as UTF-8. The path is the default one,
    // so the click finds this file and has to ask.
    const QByteArray viejo("viejo\t\r\ncontenido \xC3\xA9\t\r\n");
    escribir(ruta, viejo);
    dialogs->QueueAnswer(IDNO);
    d->BitBtn5Click();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"));
    EXPECT_EQ(leer(ruta), viejo);
    EXPECT_FALSE(d->BitBtnGuardar->isEnabled());
    // The old file was UTF-8: the new one stays UTF-8.
    dialogs->QueueAnswer(IDYES);
    d->BitBtn5Click();
    const QByteArray nuevo = leer(ruta);
    EXPECT_TRUE(nuevo.contains("C\xC3\xB3" "digo Interno\t")) << nuevo.toStdString();
    EXPECT_TRUE(nuevo.contains("A\xC3\xB1o \xE2\x82\xAC"));
}

TEST_F(CombinacionWordTest, TheStopButtonOfTheProgressWindowEndsTheRecords)
{
    abrirMaestro(3);
    auto d = preparado();
    bool visto = false;
    QTimer vigia;
    // BitBtn5Click does not return until the writing ends, so the click on the stop button must
    // come from a timer started beforehand. With an interval of 0 it fires whenever the writer
    // lets events run. The window is looked up on each tick because it may not exist yet, and
    // visto limits the test to one click.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto *info = d->findChild<TFrmInfoP50 *>();
        if (info && info->isVisible() && !visto) {
            visto = true;
            info->BDetenerProceso()->click();
        }
    });
    vigia.start(0);
    d->BitBtn5Click();
    EXPECT_TRUE(visto);
    const QByteArray bytes = leer(carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"));
    // A complete file would have four line feeds, one for the heading and three for the records.
    // At least one and fewer than four means that the heading was written and that one or more
    // records were left out. The master must still be back on its first record after the stop.
    EXPECT_GE(bytes.count('\n'), 1);
    EXPECT_LT(bytes.count('\n'), 4) << bytes.toStdString();
    EXPECT_EQ(maestro->RecNo(), 1);
}

TEST_F(CombinacionWordTest, AFileThatCannotBeWrittenGivesTheMessageWithTheReasonAndLeavesTheOldOne)
{
    abrirMaestro();
    auto d = preparado();
    d->LblDireDatos->setText(carpeta + QStringLiteral("no/existe/"));
    try {
        d->BitBtn5Click();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral(
            "Error Creando el Archivo de Datos. Verifique que el Directorio Exista y que el Nombre del Archivo este Correcto.\r\r")));
        // The fixed text with its two carriage returns is 114 characters long, so more than 120
        // means that a reason of at least seven characters follows it.
        EXPECT_GT(e.Message().size(), 120);
    }
    // The refusal must also undo the state: no report counts as generated, and the controls of the
    // master are enabled again although the write failed.
    EXPECT_FALSE(d->gBoGeneroReporte);
    EXPECT_FALSE(maestro->ControlsDisabled());
}

TEST_F(CombinacionWordTest, AMissingTemplateIsCreatedBeforeTheWordProcessorStarts)
{
    abrirMaestro();
    // A stand-in word processor on the PATH, named in the program settings.
    const QString bin = test::privateRoot() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString registro = test::privateRoot() + QStringLiteral("/argumentos.txt");
    QFile::remove(registro);
    escribir(bin + QStringLiteral("/procesador-prueba"),
             QStringLiteral("#!/bin/sh\n: > '%1.tmp'\nfor a in \"$@\"; do echo \"$a\" >> '%1.tmp'; "
                            "[ -f \"$a\" ] && echo EXISTE >> '%1.tmp'; done\nmv '%1.tmp' '%1'\n")
                 .arg(registro)
                 .toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/procesador-prueba"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    QDir().mkpath(ZeltoPaths::Root() + QStringLiteral("/Version"));
    escribir(ZeltoPaths::Root() + QStringLiteral("/Version/Programas.ini"), "[Programas]\nwinword.exe=procesador-prueba\n");

    auto d = preparado();
    d->BitBtn5Click();
    EXPECT_FALSE(d->AbriendoPlantilla());
    d->BitBtnCrearPClick();
    // While the word processor starts the dialog shows it is busy, and then comes back.
    EXPECT_TRUE(d->AbriendoPlantilla());
    d->MostrarAbriendoPlantilla(1);
    QElapsedTimer espera;
    espera.start();
    while (d->AbriendoPlantilla() && espera.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(d->AbriendoPlantilla());
    QElapsedTimer reloj;
    reloj.start();
    while (!QFile::exists(registro) && reloj.elapsed() < 10000)
        QThread::msleep(20);
    qputenv("PATH", path);
    QFile::remove(ZeltoPaths::Root() + QStringLiteral("/Version/Programas.ini"));
    const QString plantilla = carpeta + QStringLiteral("CW_Plan01_FrmNmDipre.docx");
    EXPECT_EQ(QString::fromUtf8(leer(registro)), plantilla + QStringLiteral("\nEXISTE\n"));
    EXPECT_TRUE(dialogs->Messages().isEmpty());

    const TXml tipos = parsear(descomprimir(plantilla, QStringLiteral("[Content_Types].xml")));
    ASSERT_TRUE(tipos.valido);
    QStringList partes;
    for (const auto &a : tipos.elementos(QStringLiteral("Override")))
        partes << a.value(QStringLiteral("PartName")).toString();
    EXPECT_TRUE(partes.contains(QStringLiteral("/word/document.xml")));
    EXPECT_TRUE(partes.contains(QStringLiteral("/word/styles.xml")));
    // The type said outright: 12 points of Times New Roman.
    const TXml estilos = parsear(descomprimir(plantilla, QStringLiteral("word/styles.xml")));
    ASSERT_TRUE(estilos.valido);
    EXPECT_EQ(estilos.elementos(QStringLiteral("sz")).value(0).value(QStringLiteral("w:val")), QStringLiteral("24"));
    const TXml rels = parsear(descomprimir(plantilla, QStringLiteral("_rels/.rels")));
    ASSERT_EQ(rels.cuantos(QStringLiteral("Relationship")), 1);
    EXPECT_EQ(rels.elementos(QStringLiteral("Relationship"))[0].value(QStringLiteral("Target")), QStringLiteral("word/document.xml"));

    const TXml doc = parsear(descomprimir(plantilla, QStringLiteral("word/document.xml")));
    ASSERT_TRUE(doc.valido);
    ASSERT_EQ(doc.cuantos(QStringLiteral("pgSz")), 1);
    const QXmlStreamAttributes hoja = doc.elementos(QStringLiteral("pgSz"))[0];
    EXPECT_EQ(hoja.value(QStringLiteral("w:w")), QStringLiteral("12240"));
    EXPECT_EQ(hoja.value(QStringLiteral("w:h")), QStringLiteral("15840"));
    const QXmlStreamAttributes margen = doc.elementos(QStringLiteral("pgMar"))[0];
    EXPECT_EQ(margen.value(QStringLiteral("w:left")), QStringLiteral("1701"));
    EXPECT_EQ(margen.value(QStringLiteral("w:right")), QStringLiteral("1701"));
    EXPECT_EQ(margen.value(QStringLiteral("w:top")), QStringLiteral("1417"));
    EXPECT_EQ(margen.value(QStringLiteral("w:bottom")), QStringLiteral("1417"));
    // One merge field per chosen column, named as the data file's heading names it.
    EXPECT_EQ(doc.cuantos(QStringLiteral("instrText")), 3);
    EXPECT_TRUE(doc.texto.contains(QStringLiteral(" MERGEFIELD \"Código Interno\" ")));

    const TXml ajustes = parsear(descomprimir(plantilla, QStringLiteral("word/settings.xml")));
    ASSERT_EQ(ajustes.cuantos(QStringLiteral("mailMerge")), 1);
    EXPECT_EQ(ajustes.elementos(QStringLiteral("mainDocumentType"))[0].value(QStringLiteral("w:val")), QStringLiteral("formLetters"));
    EXPECT_EQ(ajustes.elementos(QStringLiteral("dataType"))[0].value(QStringLiteral("w:val")), QStringLiteral("textFile"));
    EXPECT_EQ(ajustes.elementos(QStringLiteral("query"))[0].value(QStringLiteral("w:val")),
              QStringLiteral("SELECT * FROM ") + carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"));
    const TXml origen = parsear(descomprimir(plantilla, QStringLiteral("word/_rels/settings.xml.rels")));
    const QXmlStreamAttributes rel = origen.elementos(QStringLiteral("Relationship"))[0];
    EXPECT_EQ(rel.value(QStringLiteral("TargetMode")), QStringLiteral("External"));
    EXPECT_TRUE(rel.value(QStringLiteral("Target")).endsWith(QStringLiteral("CW_Data01_FrmNmDipre.txt")));
}

TEST_F(CombinacionWordTest, WithoutAWordProcessorTheUserIsTold)
{
    abrirMaestro();
    QDir().mkpath(ZeltoPaths::Root() + QStringLiteral("/Version"));
    escribir(ZeltoPaths::Root() + QStringLiteral("/Version/Programas.ini"), "[Programas]\nwinword.exe=no-hay-tal-programa\n");
    auto d = preparado();
    d->BitBtn5Click();
    d->BitBtnCrearPClick();
    // The settings file is removed before the assertions, so that a failing ASSERT, which leaves
    // the test, cannot leave it behind for the next one.
    QFile::remove(ZeltoPaths::Root() + QStringLiteral("/Version/Programas.ini"));
    ASSERT_EQ(dialogs->Messages().size(), 1);
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("No Fue Posible Abrir la Aplicación Word\rPosiblemente No se encuentra instalado."));
    EXPECT_EQ(dialogs->Last().icon, MessageIcon::Error);
    // The template is written before the program is looked for, so it remains on disk even though
    // nothing could open it.
    EXPECT_TRUE(QFile::exists(carpeta + QStringLiteral("CW_Plan01_FrmNmDipre.docx")));
}

TEST_F(CombinacionWordTest, SavedMergeIsStoredAndRunsAgainWithTheColumnsTheMasterStillHas)
{
    abrirMaestro();
    auto d = preparado();
    dialogs->QueueAnswer(IDYES);
    try {
        // The three columns are chosen but BitBtn5Click has not run, so there is no data file yet
        // and saving must be refused.
        d->GuardarReporte();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Archivo de Datos no Existe o no ha sido Generado."));
    }
    d->BitBtn5Click();
    QDir().mkpath(ZeltoPaths::Root() + QStringLiteral("/Version"));
    // The program named here does not exist, so the next click creates the template without
    // starting anything. The error message it shows is dropped by the Clear that follows.
    escribir(ZeltoPaths::Root() + QStringLiteral("/Version/Programas.ini"), "[Programas]\nwinword.exe=no-hay-tal-programa\n");
    d->BitBtnCrearPClick();
    dialogs->Clear();
    dialogs->QueueAnswer(IDYES);
    d->BitBtnGuardarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Desea Guardar Esta Definición de Combinación con Word?"));
    EXPECT_TRUE(d->gBoCreoReporte);
    // Saving leaves the dialog ready for another merge: the chosen columns are emptied and the
    // save button is off.
    EXPECT_EQ(d->ZLCSele->Count(), 0);
    EXPECT_FALSE(d->BitBtnGuardar->isEnabled());
    const QVariantList fila = sql(QStringLiteral("SELECT RMT_CWOR, NOM_CWOR, RUT_DATA, RUT_PLAN, CAM_GENE, ACT_ESTA, ACT_USUA FROM GN_CWORD"));
    ASSERT_EQ(fila.size(), 7);
    EXPECT_EQ(fila[0].toInt(), 1);
    EXPECT_EQ(fila[1].toString().trimmed(), QStringLiteral("Combinación Word 1"));
    EXPECT_EQ(fila[2].toString().trimmed(), carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"));
    EXPECT_EQ(fila[3].toString().trimmed(), carpeta + QStringLiteral("CW_Plan01_FrmNmDipre.docx"));
    // The columns are stored in the order they were chosen, joined by commas without spaces, which
    // is the kind of list CamposDeLista splits again.
    EXPECT_EQ(fila[4].toString().trimmed(), QStringLiteral("COD_EMPL,NRO_CONT,COD_INTE"));
    EXPECT_EQ(fila[5].toString(), QStringLiteral("A"));

    // Run again later, with a column the master no longer has: the rest are written.
    sql(QStringLiteral("UPDATE GN_CWORD SET CAM_GENE = 'NRO_CONT,YA_NO_EXISTE,COD_EMPL'"));
    auto otra = dialogo();
    dialogs->Clear();
    dialogs->QueueAnswer(IDYES);
    otra->AbrirCombinacion(1);
    QFile::remove(ZeltoPaths::Root() + QStringLiteral("/Version/Programas.ini"));
    // The first message is checked, not the last, because the settings file still names a missing
    // program while the merge runs, and its error may follow the overwrite question.
    EXPECT_EQ(dialogs->Messages().front().text, QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"));
    const QByteArray datos = leer(carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"));
    EXPECT_TRUE(datos.startsWith("NRO_CONT\tCOD_EMPL\t\r\n")) << datos.toStdString();
    EXPECT_EQ(datos.count('\n'), 3);
    // An unknown number does nothing; a missing template says which.
    dialogs->Clear();
    otra->AbrirCombinacion(9);
    EXPECT_TRUE(dialogs->Messages().isEmpty());
    QFile::remove(carpeta + QStringLiteral("CW_Plan01_FrmNmDipre.docx"));
    try {
        otra->AbrirCombinacion(1);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Archivo de Plantilla de Word ") + carpeta
                                   + QStringLiteral("CW_Plan01_FrmNmDipre.docx no Encontrato."));
    }
}

TEST_F(CombinacionWordTest, TheMergedDocumentHasOnePagePerRecordWithItsValues)
{
    abrirMaestro(3);
    auto d = preparado();
    d->BitBtn5Click();
    d->BitBtnCombinarClick();
    const QString docx = carpeta + QStringLiteral("CW_Plan01_FrmNmDipre_Combinada.docx");
    const QString pdf = carpeta + QStringLiteral("CW_Plan01_FrmNmDipre_Combinada.pdf");
    EXPECT_TRUE(dialogs->Last().text.contains(docx));
    const TXml doc = parsear(descomprimir(docx, QStringLiteral("word/document.xml")));
    ASSERT_TRUE(doc.valido);
    int saltos = 0;
    for (const auto &br : doc.elementos(QStringLiteral("br")))
        saltos += br.value(QStringLiteral("w:type")) == QLatin1String("page");
    EXPECT_EQ(saltos, 2);
    EXPECT_EQ(doc.cuantos(QStringLiteral("instrText")), 0);
    EXPECT_EQ(doc.cuantos(QStringLiteral("sectPr")), 1);
    for (maestro->First(); !maestro->Eof(); maestro->Next())
        EXPECT_TRUE(doc.texto.contains(maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString()));
    EXPECT_TRUE(doc.texto.contains(QStringLiteral("Año € ñ")));
    // The letters are no longer a main document of a merge.
    EXPECT_EQ(parsear(descomprimir(docx, QStringLiteral("word/settings.xml"))).cuantos(QStringLiteral("mailMerge")), 0);
    EXPECT_TRUE(leer(pdf).startsWith("%PDF"));
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (texto.waitForFinished(10000) && texto.exitCode() == 0) {
        const QString paginas = QString::fromUtf8(texto.readAllStandardOutput());
        EXPECT_EQ(paginas.count(QLatin1Char('\f')), 3) << paginas.toStdString();  // one form feed after each page
        EXPECT_TRUE(paginas.contains(QStringLiteral("Año € ñ")));
    }

    // Letters merged earlier are replaced only on Yes.
    const QByteArray antes = leer(docx);
    escribir(docx, "editada");
    dialogs->QueueAnswer(IDNO);
    d->BitBtnCombinarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Desea Sobreescribir las Cartas Combinadas Existentes?"));
    EXPECT_EQ(leer(docx), QByteArray("editada"));
    dialogs->QueueAnswer(IDYES);
    d->BitBtnCombinarClick();
    EXPECT_EQ(leer(docx).size(), antes.size());

    // A template edited in a word processor: the fields as simple fields between the user's text.
    const QString propia = carpeta + QStringLiteral("propia.docx");
    CrearPlantillaWord(propia, carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"), {});
    QByteArray cuerpo = descomprimir(propia, QStringLiteral("word/document.xml"));
    cuerpo.replace("<w:p/>", "<w:p><w:r><w:t xml:space=\"preserve\">Estimado </w:t></w:r><w:fldSimple w:instr=\" MERGEFIELD "
                             "NRO_CONT \"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>");
    ASSERT_TRUE(cuerpo.contains("fldSimple"));
    const QString trabajo = carpeta + QStringLiteral("zip");
    QDir().mkpath(trabajo + QStringLiteral("/word"));
    escribir(trabajo + QStringLiteral("/word/document.xml"), cuerpo);
    QProcess zip;
    zip.setWorkingDirectory(trabajo);
    zip.start(QStringLiteral("zip"), {propia, QStringLiteral("word/document.xml")});
    if (!zip.waitForFinished(10000) || zip.exitCode() != 0)
        GTEST_SKIP() << "zip is not available";
    EXPECT_EQ(CombinarCorrespondencia(propia, carpeta + QStringLiteral("CW_Data01_FrmNmDipre.txt"), carpeta + QStringLiteral("p.docx"),
                                      QString()),
              3);
    const TXml propiaDoc = parsear(descomprimir(carpeta + QStringLiteral("p.docx"), QStringLiteral("word/document.xml")));
    maestro->First();
    EXPECT_TRUE(propiaDoc.texto.startsWith(QStringLiteral("Estimado ") + maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString()));
    EXPECT_EQ(propiaDoc.cuantos(QStringLiteral("fldSimple")), 0);
}

TEST_F(CombinacionWordTest, DeletingTwoHighlightedMergesDeletesTheirFourFilesAndNoDeletesNothing)
{
    QStringList archivos;
    for (int i = 1; i <= 3; ++i) {
        archivos << carpeta + QStringLiteral("d%1.txt").arg(i) << carpeta + QStringLiteral("p%1.docx").arg(i);
        escribir(archivos[archivos.size() - 2], "x");
        escribir(archivos.last(), "x");
        insertarCombinacion(i, QStringLiteral("Carta %1").arg(i), archivos.last(), archivos[archivos.size() - 2]);
    }
    {
        TFrmEliminarWord d(nullptr, &conn);
        d.CargarCombinaciones(kPrograma);
        ASSERT_EQ(d.ZLC->Items(), (QStringList{QStringLiteral("Carta 1"), QStringLiteral("Carta 2"), QStringLiteral("Carta 3")}));
        // Nothing highlighted: no question, the clerk is told and the dialog stays.
        dialogs->Clear();
        d.BitBtn1Click();
        ASSERT_EQ(dialogs->Messages().size(), 1);
        EXPECT_EQ(dialogs->Last().text, QStringLiteral("Seleccione las combinaciones con Word que desea eliminar."));
        EXPECT_EQ(dialogs->Last().buttons, TMsgDlgButtons(mbOK));
        EXPECT_FALSE(d.EliminoPlantilla());
        EXPECT_NE(d.result(), QDialog::Accepted);
        d.ZLC->SetSelected(0, true);
        d.ZLC->SetSelected(2, true);
        dialogs->QueueAnswer(IDNO);
        d.BitBtn1Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.EliminoPlantilla());
        EXPECT_EQ(dialogs->Last().text, QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"));
    }
    EXPECT_EQ(filas(), 3);
    TFrmEliminarWord d(nullptr, &conn);
    d.CargarCombinaciones(kPrograma);
    d.ZLC->SetSelected(0, true);
    d.ZLC->SetSelected(2, true);
    dialogs->QueueAnswer(IDYES);
    d.BitBtn1Click();
    ASSERT_TRUE(d.EliminoPlantilla());
    EXPECT_TRUE(d.EliminarSeleccionadas().isEmpty());
    EXPECT_EQ(filas(), 1);
    EXPECT_EQ(sql(QStringLiteral("SELECT RMT_CWOR FROM GN_CWORD"))[0].toInt(), 2);
    for (int i : {0, 1, 4, 5})
        EXPECT_FALSE(QFile::exists(archivos[i])) << i;
    EXPECT_TRUE(QFile::exists(archivos[2]));
    EXPECT_TRUE(QFile::exists(archivos[3]));
}

TEST_F(CombinacionWordTest, ARowNamingAFileOfAnotherKindOrALinkLeavesItInPlace)
{
    const QString ajeno = carpeta + QStringLiteral("nomina.xlsx");
    const QString enlace = carpeta + QStringLiteral("enlace.docx");
    const QString destino = carpeta + QStringLiteral("importante.docx");
    escribir(ajeno, "x");
    escribir(destino, "x");
    ASSERT_TRUE(QFile::link(destino, enlace));
    QDir().mkpath(carpeta + QStringLiteral("carpeta.txt"));
    insertarCombinacion(1, QStringLiteral("Rara"), enlace, ajeno);
    // The second row names a template that does not exist and a folder whose name ends in .txt, so
    // the extension alone would let it pass.
    insertarCombinacion(2, QStringLiteral("Ya borrada"), carpeta + QStringLiteral("no.docx"), carpeta + QStringLiteral("carpeta.txt"));
    TFrmEliminarWord d(nullptr, &conn);
    d.CargarCombinaciones(kPrograma);
    d.ZLC->SetSelected(0, true);
    d.ZLC->SetSelected(1, true);
    // Called directly, without the question. Of the four paths named by the two rows, three stay:
    // the .xlsx, the link and the folder. The missing no.docx is not reported, since there is
    // nothing left to delete.
    const QStringList quedan = d.EliminarSeleccionadas();
    EXPECT_EQ(quedan.size(), 3) << quedan.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFile::exists(ajeno));
    EXPECT_TRUE(QFileInfo(enlace).isSymLink());
    EXPECT_TRUE(QFile::exists(destino));
    EXPECT_TRUE(QFileInfo(carpeta + QStringLiteral("carpeta.txt")).isDir());
    EXPECT_EQ(filas(), 0);  // the rows go all the same
}

TEST_F(CombinacionWordTest, ALongFolderShowsWholeInTheEditDialog)
{
    const QString carpetaLarga = QStringLiteral("/home/usuario.nomina/Documentos/Zelto/Combinaciones/");
    insertarCombinacion(5, QStringLiteral("Larga"), carpetaLarga + QStringLiteral("plan.docx"), carpetaLarga + QStringLiteral("d.txt"),
                        QStringLiteral("COD_EMPL"));
    TFrmEditarWord d(nullptr, &conn);
    d.CargarCombinaciones(kPrograma);
    d.show();
    d.ZLC->setCurrentRow(0);
    EXPECT_EQ(d.LblDireDatos->text(), carpetaLarga);
    EXPECT_EQ(d.LblDireDatos->toolTip(), carpetaLarga);
    const QStringList recortados = test::TextosRecortados(d);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CombinacionWordTest, ChoosingAMergeFillsTheBoxesWithoutEnablingUpdateAndTypingEnablesIt)
{
    insertarCombinacion(4, QStringLiteral("Aviso"), QStringLiteral("/srv/cartas/plan.docx"), QStringLiteral("/srv/datos/d.txt"),
                        QStringLiteral("COD_EMPL,NRO_CONT"));
    TFrmEditarWord d(nullptr, &conn);
    d.CargarCombinaciones(kPrograma);
    EXPECT_FALSE(d.BitBtnAceptar->isEnabled());
    // Choosing the row sets the text of the same boxes that the user types in, and the button must
    // tell the two apart. Paths are split after the last slash, so /srv/datos/d.txt gives the
    // folder /srv/datos/ and the name d.txt.
    d.ZLC->setCurrentRow(0);
    EXPECT_EQ(d.EdtNomRepo->text(), QStringLiteral("Aviso"));
    EXPECT_EQ(d.LblDireDatos->text(), QStringLiteral("/srv/datos/"));
    EXPECT_EQ(d.EdtFileDatos->text(), QStringLiteral("d.txt"));
    EXPECT_EQ(d.LblDirePlantilla->text(), QStringLiteral("/srv/cartas/"));
    EXPECT_EQ(d.EdtFilePlantilla->text(), QStringLiteral("plan.docx"));
    EXPECT_FALSE(d.BitBtnAceptar->isEnabled());
    // Emptying the box counts as an edit too: the button comes on, and the empty name is refused
    // later, when the change is accepted. After that refusal the button stays on so the entry can
    // be corrected.
    d.EdtFileDatos->setText(QString());
    EXPECT_TRUE(d.BitBtnAceptar->isEnabled());
    dialogs->QueueAnswer(IDYES);
    try {
        d.BitBtnAceptarClick();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nombre Archivo de Datos Inválido."));
    }
    EXPECT_TRUE(d.BitBtnAceptar->isEnabled());
    d.EdtFileDatos->setText(QStringLiteral("nuevo.txt"));
    d.EdtNomRepo->setText(QStringLiteral("Aviso nuevo"));
    dialogs->QueueAnswer(IDYES);
    d.BitBtnAceptarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"));
    EXPECT_FALSE(d.BitBtnAceptar->isEnabled());
    EXPECT_EQ(d.ZLC->ItemText(0), QStringLiteral("Aviso nuevo"));
    // The name and the data path change, while the template, the column list and the user who made
    // the row stay as insertarCombinacion stored them.
    const QVariantList fila = sql(QStringLiteral("SELECT NOM_CWOR, RUT_DATA, RUT_PLAN, CAM_GENE, ACT_USUA FROM GN_CWORD"));
    EXPECT_EQ(fila[0].toString().trimmed(), QStringLiteral("Aviso nuevo"));
    EXPECT_EQ(fila[1].toString().trimmed(), QStringLiteral("/srv/datos/nuevo.txt"));
    EXPECT_EQ(fila[2].toString().trimmed(), QStringLiteral("/srv/cartas/plan.docx"));
    EXPECT_EQ(fila[3].toString().trimmed(), QStringLiteral("COD_EMPL,NRO_CONT"));
    EXPECT_EQ(fila[4].toString().trimmed(), QStringLiteral("OTRO"));
    // A path longer than the column holds is refused with its reason, the row as it was.
    d.EdtFilePlantilla->setText(QString(160, QLatin1Char('x')) + QStringLiteral(".docx"));
    dialogs->QueueAnswer(IDYES);
    EXPECT_THROW(d.BitBtnAceptarClick(), Exception);
    EXPECT_EQ(sql(QStringLiteral("SELECT RUT_PLAN FROM GN_CWORD"))[0].toString().trimmed(), QStringLiteral("/srv/cartas/plan.docx"));
    // A folder picked with the button counts as an edit.
    dialogs->QueueFileName(QStringLiteral("/srv/otra"));
    d.SBFileDataClick();
    EXPECT_EQ(d.LblDireDatos->text(), QStringLiteral("/srv/otra/"));
    EXPECT_TRUE(d.BitBtnAceptar->isEnabled());
}
