// The report manager on the in-process server with the demo data: only the reports of programs the
// user may open are listed; copy, delete, export and import are stored in GN_DREPO; an imported file
// the report engine cannot read is refused.
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportSerializer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"
#include "suite/siblings/ZOpManRepo/FrmManRepo.h"
#include "suite/siblings/ZOpManRepo/ManRepo.h"
#include "support/TestEnv.h"
#include "tests/library/BaseDePrueba.h"
#include "tools/ReporteDinamico.h"

#include <QFile>
#include <QLabel>
#include <QTreeWidget>
#include "support/TextosRecortados.h"

#include <gtest/gtest.h>
#include "tests/support/DiscoLleno.h"

using namespace zelto;

namespace {

// The fixture and the login in SetUp both take this value, so the demo user's password matches on
// both sides.
const QString kClave = QStringLiteral("clave-de-prueba");

// A fixed path: every test of this fixture uses the same file, so SetUp has to rebuild it each
// time.
QString rutaBase() { return test::privateRoot() + QStringLiteral("/manrepo.db"); }

// Works on the database file directly instead of through conn, so the checks compare what was
// really stored with what the manager or the window claims. It also runs the INSERT and UPDATE
// statements, whose result is ignored.
QVector<QVariantList> sql(const QString &texto, const QVariantList &valores = {})
{
    return test::Filas(rutaBase(), texto, valores);
}

// Builds a one-field design from the initial template and serialises it, using the field name for
// both halves of the pair. The tests call it again to get the expected bytes, so the same field
// has to give the same bytes every time.
QByteArray plano(const QString &campo)
{
    return TReportSerializer::ToBytes(*FormaQuickDesigner(*CrearPlantillaInicial(), {{campo, campo}}));
}

// The fixed author OTRO tells these rows apart from those written by the logged-in user DEMO, and
// the fixed time is what the window test expects to read as 04/03/2021 05:06. The bound values
// follow the order of the question marks.
void insertarReporte(const QString &programa, int numero, const QString &nombre, const QByteArray &definicion)
{
    sql(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN) "
                       "VALUES ('OTRO', '2021-03-04 05:06:00', 'A', ?, ?, ?, ?, ?)"),
        {programa, numero, nombre, kRutaPlantillaDinamica, definicion});
}

class ManRepoTest : public ::testing::Test
{
protected:
    // The order matters: the file must exist before rows are added, and the login comes last so
    // that the session opens on complete data.
    void SetUp() override
    {
        QFile::remove(rutaBase());
        db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave));
        // A program of the suite the demo user has no rights on.
        sql(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG, ACT_USUA, ACT_HORA, ACT_ESTA) "
                           "VALUES ('ZSinPerm', 'Sin permiso', 'ADMIN', '2020-01-01 00:00:00', 'A')"));
        insertarReporte(QStringLiteral("ZNmDipre"), 1, QStringLiteral("Activos"), plano(QStringLiteral("COD_EMPL")));
        // The lower-case code is deliberate: the tests expect this report under ZNmDipre, so
        // programs must match without regard to case. The numbers 1 and 4 leave a gap, which keeps
        // a report's number distinct from its position.
        insertarReporte(QStringLiteral("znmdipre"), 4, QStringLiteral("Semanas"), plano(QStringLiteral("SEM_COTI")));
        insertarReporte(QStringLiteral("ZBiEmple"), 2, QStringLiteral("Empleados"), plano(QStringLiteral("NOM_EMPL")));
        // The one report the user must not reach; its count has to stay at 1 after each refused
        // operation.
        insertarReporte(QStringLiteral("ZSinPerm"), 1, QStringLiteral("Ajeno"), plano(QStringLiteral("COD_EMPL")));
        appserver::LoginForTest(conn, rutaBase(), QStringLiteral("DEMO"), kClave, 1);
    }
    // Ignores case on both sides, so ZNmDipre counts the rows 1 and 4 together and gives 2 after
    // SetUp. COUNT returns a row even when nothing matches, so the indexing holds.
    int filas(const QString &programa) const
    {
        return int(sql(QStringLiteral("SELECT COUNT(*) FROM GN_DREPO WHERE UPPER(FOR_DREP) = UPPER(?)"), {programa})[0][0].toInt());
    }

    SDCOMConnection conn;
    // Answers and file names have to be queued before the click that opens the dialog, because the
    // click handler runs the dialog to its end.
    ScriptedDialogScope dialogs;
};

} // namespace

TEST_F(ManRepoTest, ListsOnlyTheReportsOfPermittedProgramsAndCopiesAmongThem)
{
    TManejadorReportes m(&conn, QStringLiteral("DEMO"));
    QStringList programas;
    for (const TProgramaPermitido &p : m.Programas())
        programas << p.codigo;
    EXPECT_TRUE(programas.contains(QStringLiteral("ZNmDipre")));
    EXPECT_TRUE(programas.contains(QStringLiteral("ZBiEmple")));
    EXPECT_FALSE(programas.contains(QStringLiteral("ZSinPerm")));

    QStringList listados;
    for (const TReporteGuardado &r : m.Reportes())
        listados << r.programa + QLatin1Char('/') + QString::number(r.numero) + QLatin1Char(' ') + r.nombre + QLatin1Char(' ') + r.autor;
    // Checks order and spelling as well as content: sorted by program and then number, with the
    // row stored as znmdipre shown as ZNmDipre.
    EXPECT_EQ(listados, QStringList({"ZBiEmple/2 Empleados OTRO", "ZNmDipre/1 Activos OTRO", "ZNmDipre/4 Semanas OTRO"}));

    // The copy does not keep its source number 4: ZBiEmple holds number 2, so the copy becomes 3,
    // and that number is returned.
    EXPECT_EQ(m.Copiar(QStringLiteral("ZNmDipre"), 4, QStringLiteral("ZBiEmple")), 3);
    const QVector<QVariantList> copia = sql(QStringLiteral("SELECT NOM_DREP, ACT_USUA, REP_PLAN FROM GN_DREPO WHERE FOR_DREP = 'ZBiEmple' AND RMT_DREP = 3"));
    ASSERT_EQ(copia.size(), 1);
    EXPECT_EQ(copia[0][0].toString(), QStringLiteral("Semanas"));
    // The copy belongs to the user who made it, not to OTRO, the author of the source.
    EXPECT_EQ(copia[0][1].toString().trimmed(), QStringLiteral("DEMO"));
    EXPECT_EQ(copia[0][2].toByteArray(), plano(QStringLiteral("SEM_COTI")));

    // Tries the forbidden program as target and then as source. Report 1 exists in both programs,
    // so a refusal cannot come from a missing report, and the message names ZSinPerm in both
    // directions.
    for (const auto &[origen, destino] : QVector<std::pair<QString, QString>>{{"ZNmDipre", "ZSinPerm"}, {"ZSinPerm", "ZNmDipre"}}) {
        try {
            m.Copiar(origen, 1, destino);
            ADD_FAILURE() << "copied " << origen.toStdString() << " to " << destino.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No tiene permiso sobre el programa ZSinPerm."));
        }
    }
    // A refused copy must leave no row behind on either side.
    EXPECT_EQ(filas(QStringLiteral("ZSinPerm")), 1);
    EXPECT_EQ(filas(QStringLiteral("ZNmDipre")), 2);
    // Deleting checks the permission by itself; the count that follows shows the row survived.
    EXPECT_THROW(m.Eliminar(QStringLiteral("ZSinPerm"), 1), Exception);
    EXPECT_EQ(filas(QStringLiteral("ZSinPerm")), 1);
}

TEST_F(ManRepoTest, TheWindowShowsTheChosenReportAndDeletesItOnlyWhenConfirmed)
{
    TFrmManRepo w(&conn, QStringLiteral("DEMO"), 1, QStringLiteral("Pre Pensionados"));
    QTreeWidgetItem *dipre = nullptr;
    for (int i = 0; i < w.ArbReportes->topLevelItemCount(); ++i) {
        QTreeWidgetItem *nodo = w.ArbReportes->topLevelItem(i);
        EXPECT_FALSE(nodo->text(0).startsWith(QStringLiteral("ZSinPerm")));
        if (nodo->text(0).startsWith(QStringLiteral("ZNmDipre - ")))
            dipre = nodo;
    }
    ASSERT_NE(dipre, nullptr);
    EXPECT_EQ(dipre->childCount(), 2);
    ASSERT_TRUE(w.Seleccionar(QStringLiteral("ZNmDipre"), 4));
    EXPECT_EQ(w.LblNombre->text(), QStringLiteral("Semanas"));
    EXPECT_EQ(w.LblNumero->text(), QStringLiteral("4"));
    EXPECT_EQ(w.LblAutor->text(), QStringLiteral("OTRO"));
    EXPECT_EQ(w.LblFecha->text(), QStringLiteral("04/03/2021 05:06"));
    // Every program and report name of the tree reads whole, those out of sight too.
    w.ArbReportes->expandAll();
    const QStringList recortados = test::VistasRecortadas(w);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();

    dialogs->QueueAnswer(IDNO);
    w.BtnEliminarClick();
    EXPECT_EQ(filas(QStringLiteral("ZNmDipre")), 2);
    dialogs->QueueAnswer(IDYES);
    w.BtnEliminarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"));
    EXPECT_EQ(filas(QStringLiteral("ZNmDipre")), 1);
    EXPECT_FALSE(w.Seleccionar(QStringLiteral("ZNmDipre"), 4));
    EXPECT_TRUE(w.Seleccionar(QStringLiteral("ZNmDipre"), 1));
}

TEST_F(ManRepoTest, AnExportedDefinitionImportsAgainAndAnUnreadableOneIsRefused)
{
    TFrmManRepo w(&conn, QStringLiteral("DEMO"), 1, QStringLiteral("Pre Pensionados"));
    const QString archivo = test::privateRoot() + QStringLiteral("/Activos.zrd");
    ASSERT_TRUE(w.Seleccionar(QStringLiteral("ZNmDipre"), 1));
    dialogs->QueueFileName(archivo);
    w.BtnExportarClick();
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The export is the stored definition byte for byte, with nothing added around it.
    EXPECT_EQ(f.readAll(), plano(QStringLiteral("COD_EMPL")));
    f.close();

    // No report has number 0, yet the selection succeeds and the import below lands in ZBiEmple: 0
    // picks the program itself.
    ASSERT_TRUE(w.Seleccionar(QStringLiteral("ZBiEmple"), 0));
    dialogs->QueueFileName(archivo);
    w.BtnImportarClick();
    // Ordering by number puts the existing report 2 at index 0 and the imported one at index 1.
    const QVector<QVariantList> importado = sql(QStringLiteral("SELECT RMT_DREP, NOM_DREP, REP_PLAN FROM GN_DREPO WHERE FOR_DREP = 'ZBiEmple' ORDER BY RMT_DREP"));
    ASSERT_EQ(importado.size(), 2);
    EXPECT_EQ(importado[1][0].toInt(), 3);
    // The exported bytes equal plano's output, which was never given this name, so it comes from
    // the file name Activos.zrd without its extension.
    EXPECT_EQ(importado[1][1].toString(), QStringLiteral("Activos"));
    EXPECT_EQ(importado[1][2].toByteArray(), plano(QStringLiteral("COD_EMPL")));
    EXPECT_EQ(w.LblNombre->text(), QStringLiteral("Activos"));

    const QString basura = test::privateRoot() + QStringLiteral("/Roto.zrd");
    // Three kinds of unreadable input: plain text, an empty file, and a real definition cut off
    // after 40 bytes.
    for (const QByteArray &contenido : {QByteArray("no es un reporte"), QByteArray(), plano(QStringLiteral("COD_EMPL")).left(40)}) {
        QFile b(basura);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
        b.write(contenido);
        // Closing writes the buffered bytes out, so the import reads the full content of this
        // round.
        b.close();
        try {
            TManejadorReportes(&conn, QStringLiteral("DEMO")).Importar(basura, QStringLiteral("ZBiEmple"), QStringLiteral("Roto"));
            ADD_FAILURE() << "imported " << contenido.toStdString();
        } catch (const EConvertError &e) {
            // An exception of another type would escape this handler and fail the test. The check
            // covers just the start of the message, leaving room for a detail after it.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El archivo \"Roto.zrd\" no es una definición de reporte válida"))) << e.Message().toStdString();
        }
    }
    // Reports 2 and 3 remain, so none of the three refused files left a row.
    EXPECT_EQ(filas(QStringLiteral("ZBiEmple")), 2);
}

TEST_F(ManRepoTest, ThePreviewLaysTheReportOutWithTheCompanyRow)
{
    const QString empresa = sql(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1"))[0][0].toString().trimmed();
    QStringList textos;
    // Takes the place of the preview window: the handler prepares the report and collects the text
    // of each item on each page. It holds textos by reference, so textos is declared first and
    // outlives it.
    TReportPreviewHandlerScope vista([&textos](TReport &reporte, QWidget *) {
        const std::unique_ptr<TPreparedReport> preparado = reporte.Prepare();
        for (const TPreparedPage &pagina : preparado->pages)
            for (const TPreparedItem &item : pagina.items)
                textos << item.text;
        return 1;
    });
    TFrmManRepo w(&conn, QStringLiteral("DEMO"), 1, QStringLiteral("Pre Pensionados"));
    ASSERT_TRUE(w.Seleccionar(QStringLiteral("ZNmDipre"), 4));
    w.BtnVistaPreviaClick();
    EXPECT_TRUE(textos.contains(QStringLiteral("Usuario: DEMO"))) << textos.join(QLatin1Char('|')).toStdString();
    // Looks for the company name inside longer texts too, since the layout may print it with other
    // words.
    EXPECT_TRUE(std::any_of(textos.begin(), textos.end(), [&](const QString &t) { return t.contains(empresa); }))
        << empresa.toStdString() << ": " << textos.join(QLatin1Char('|')).toStdString();

    // A stored definition the engine cannot read is not previewed.
    sql(QStringLiteral("UPDATE GN_DREPO SET REP_PLAN = ? WHERE FOR_DREP = 'ZBiEmple'"), {QByteArray("roto")});
    // Emptied so that the last check speaks for the second preview alone.
    textos.clear();
    ASSERT_TRUE(w.Seleccionar(QStringLiteral("ZBiEmple"), 2));
    // The selection above still works with a broken definition; the failure appears on preview,
    // before the handler receives anything.
    EXPECT_THROW(w.BtnVistaPreviaClick(), EConvertError);
    EXPECT_TRUE(textos.isEmpty());
}

// A full disk: the exported definition fails naming the file and the reason, the old file stays whole.
TEST_F(ManRepoTest, AnExportToAFullDiskLeavesTheOldFileWhole)
{
    test::EnDiscoPropio([this](const QString &carpeta) {
        const QString archivo = QDir(carpeta).filePath(QStringLiteral("Activos.zrd"));
        {
            QFile viejo(archivo);
            ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
            viejo.write("viejo");
        }
        test::LlenarDisco(carpeta);
        try {
            TManejadorReportes(&conn, QStringLiteral("DEMO")).Exportar(QStringLiteral("ZNmDipre"), 1, archivo);
            ADD_FAILURE() << "written on a full disk";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.Message().toStdString(),
                      QStringLiteral("No se pudo escribir el archivo \"%1\": no queda espacio en el dispositivo.").arg(archivo).toStdString());
        }
        QFile leido(archivo);
        ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
        EXPECT_EQ(leido.readAll(), QByteArray("viejo"));
    });
}

// Hostile definitions: ones the reader takes but the layout could not (deep brackets, nested calls, an
// unknown band for an aggregate) and ones the reader refuses (a version beyond any integer) are all
// refused by the import, with the reason, and nothing is stored.
TEST_F(ManRepoTest, ADefinitionThatCouldNotBeLaidOutIsRefusedAtImport)
{
    const auto conMemo = [](const QString &texto) {
        auto definicion = FormaQuickDesigner(*CrearPlantillaInicial(), {{QStringLiteral("COD_EMPL"), QStringLiteral("COD_EMPL")}});
        for (const auto &pagina : definicion->pages)
            for (const auto &banda : pagina->bands)
                for (const auto &objeto : banda->objects)
                    if (objeto->Kind() == TReportObjectKind::Memo) {
                        static_cast<TReportMemo &>(*objeto).text = texto;
                        return TReportSerializer::ToBytes(*definicion);
                    }
        return QByteArray();
    };
    struct Caso
    {
        const char *caso;
        QByteArray plano;
        const char *motivo;
    };
    const Caso casos[] = {
        {"10.000 paréntesis", conMemo("[" + QString(10000, QLatin1Char('(')) + "1" + QString(10000, QLatin1Char(')')) + "]"),
         "anida más de 100 niveles"},
        {"TRIM anidados", conMemo("[" + QStringLiteral("TRIM(").repeated(3000) + "'x'" + QString(3000, QLatin1Char(')')) + "]"),
         "anida más de 100 niveles"},
        {"suma sin banda", conMemo(QStringLiteral("[SUM(1, NoExiste)]")), "no tiene una banda de datos"},
        {"versión 1e127", plano(QStringLiteral("COD_EMPL")).replace("\"version\":1", "\"version\":1e127"), "version"},
    };
    const QString archivo = test::privateRoot() + QStringLiteral("/Hostil.zrd");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_FALSE(c.plano.isEmpty());
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.plano);
        f.close();
        try {
            TManejadorReportes(&conn, QStringLiteral("DEMO")).Importar(archivo, QStringLiteral("ZBiEmple"), QStringLiteral("Hostil"));
            ADD_FAILURE() << "imported";
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("El archivo \"Hostil.zrd\" no es una definición de reporte válida: ")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.motivo))) << e.Message().toStdString();
            EXPECT_LT(e.Message().size(), 500);
        }
    }
    EXPECT_EQ(filas(QStringLiteral("ZBiEmple")), 1);
}
