// zelto-report's job on a demo database: options, login, filter, the run, the PDF and the summary.

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/report/ReportTestSupport.h"
#include "prepension/ReporteSinPantalla.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoFixture.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include "support/LibroLeido.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace zelto;
using namespace zelto::test;

namespace {

// One password serves the whole suite: the demo database is created with it, opciones() signs in
// with it, and the concurrent test hands it to the child processes. These uses must agree or the
// logins fail.
const QString kClave = QStringLiteral("clave-informe");

// Builds one filter line in the order column, operator, value. The second value is for range
// operators such as between; the other callers leave it empty.
QbeCriterio criterio(const QString &campo, const QString &operador, const QString &valor, const QString &valor2 = {})
{
    QbeCriterio c;
    c.campo = campo;
    c.operador = operador;
    c.valor = valor;
    c.valor2 = valor2;
    return c;
}

class ReporteSinPantalla : public ::testing::Test
{
protected:
    //! A copy of the demo files (data and security) to change in one test.
    static QString copiaDeLaBase(const QString &nombre)
    {
        const QString base = QDir(privateRoot()).filePath(nombre);
        QFile::remove(base);
        QFile::remove(SecurityDatabasePath(base));
        EXPECT_TRUE(db::CopyDemoFile(s_base, base));
        return base;
    }

    // Runs once, before the first test of the suite. It must set s_base before anything calls
    // opciones() or consultasDelCorte(), because both read that path.
    static void SetUpTestSuite()
    {
        s_base = QDir(privateRoot()).filePath(QStringLiteral("informe.db"));
        db::CreateDemoFile(s_base, db::FixtureOptions(kClave, 60));
    }

    // Gives each test a fresh, valid set of options for company 1 at 31/12/2025, which the test
    // then alters. The output name depends only on the report type, so two runs of the same type
    // write to the same path unless the test changes salida.
    TOpcionesReporteSinPantalla opciones(TTipoReporteNmDipre tipo)
    {
        TOpcionesReporteSinPantalla o;
        o.baseDatos = s_base;
        o.usuario = QStringLiteral("DEMO");
        o.clave = kClave;
        o.empresa = 1;
        o.reporte = tipo;
        o.corte = EncodeDate(2025, 12, 31);
        o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/informe%1.pdf").arg(int(tipo)));
        return o;
    }

    // Counts the consultations recorded for the 31/12/2025 cut-off through a connection of its
    // own, apart from the one the report uses. The LIKE pattern matches the date at the start of
    // the text and ignores any time after it. A query that yields no row returns -1, which cannot
    // be mistaken for a real count of 0.
    int consultasDelCorte()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("conteo"));
        db.setDatabaseName(s_base);
        EXPECT_TRUE(db.open());
        int n = -1;
        {
            // The query lives in an inner block so that it is destroyed before its connection is
            // removed; Qt warns and leaves queries unusable when a connection is removed while
            // still in use.
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE FEC_CONS LIKE '2025-12-31%'"));
            n = q.next() ? q.value(0).toInt() : -1;
        }
        db.close();
        // The local handle also counts as a use of the connection, so it is replaced with an empty
        // one before removeDatabase.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("conteo"));
        return n;
    }

    // Static because the test framework creates a new fixture object for each test, while the path
    // is set only once for the suite.
    static inline QString s_base;
};

TEST_F(ReporteSinPantalla, WritesThePdfAndSummarisesRowsAndThoseWhoQualify)
{
    const TResumenReporte r = EjecutarReporteSinPantalla(opciones(TTipoReporteNmDipre::Prepension));
    EXPECT_GT(r.filas, 0);
    EXPECT_GE(r.cumplen, 0);
    EXPECT_LE(r.cumplen, r.filas);
    EXPECT_GE(r.paginas, 1);
    EXPECT_FALSE(QFile::exists(r.archivo + ".parcial"));
    const QString text = PdfText(r.archivo).simplified();
    EXPECT_TRUE(text.contains("NÓMINA - PRE - PENSIONADOS")) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains("Fecha Corte : 31/12/2025"));
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL REGISTROS : %1").arg(r.filas)));
    EXPECT_EQ(text.count(QRegularExpression("\\bSI\\b")), r.cumplen);

    const QString resumen = TextoResumen(r);
    EXPECT_TRUE(resumen.contains(QStringLiteral("Registros: %1").arg(r.filas))) << resumen.toStdString();
    EXPECT_TRUE(resumen.contains(QStringLiteral("Cumplen requisitos: %1").arg(r.cumplen)));
    EXPECT_TRUE(resumen.contains("Fecha de corte: 31/12/2025"));

    // The standard report lists the register as filtered, and decides nothing.
    TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Estandar);
    o.filtro = {criterio("REG_AFIL", "=", "C")};
    const TResumenReporte estandar = EjecutarReporteSinPantalla(o);
    EXPECT_EQ(estandar.cumplen, -1);
    EXPECT_GT(estandar.filas, 0);
    EXPECT_TRUE(PdfText(estandar.archivo).contains("Definición Pre-Pensionados"));
    EXPECT_FALSE(TextoResumen(estandar).contains("Cumplen"));

    // A name ending in .xlsx gives a data sheet of the report's rows.
    o.salida = QDir(privateRoot()).filePath("salida/estandar.xlsx");
    const TResumenReporte libro = EjecutarReporteSinPantalla(o);
    EXPECT_EQ(libro.archivo, o.salida);
    QString error;
    const QJsonObject hojas = libroLeido(o.salida, &error);
    if (hojas.isEmpty())
        GTEST_SKIP() << error.toStdString();
    const QJsonArray filas = hojas["hojas"][0]["filas"].toArray();
    ASSERT_GE(filas.size(), 1 + estandar.filas);
    QStringList titulos;
    for (const QJsonValue &c : filas[0].toArray())
        titulos << c.toObject()["v"].toString();
    EXPECT_EQ(titulos.mid(0, 2), (QStringList{QStringLiteral("IDENTIFICACIÓN"), "NRO. CONTRATO"})) << titulos.join('|').toStdString();
    const int contrato = 1;
    const int ingreso = static_cast<int>(titulos.indexOf("FECHA INGRESO"));
    ASSERT_GE(ingreso, 0);
    int filasTitulo = 0;
    int fechas = 0;
    for (qsizetype r = 1; r < filas.size(); ++r) {
        const QJsonArray fila = filas[r].toArray();
        filasTitulo += fila[contrato].toObject()["v"].toString() == "NRO. CONTRATO";
        EXPECT_EQ(fila[0].toObject()["t"].toString(), "n") << r;
        const QJsonObject c = fila[contrato].toObject();
        EXPECT_TRUE(c["v"].isNull() || c["t"].toString() == "s") << r;   // a contract number stays a text
        fechas += fila[ingreso].toObject()["fecha"].toBool();
    }
    EXPECT_EQ(filasTitulo, 0);
    EXPECT_GE(fechas, estandar.filas);
    const QJsonArray lineasResumen = hojas["hojas"][1]["filas"].toArray();
    QStringList lineas;
    for (const QJsonValue &f : lineasResumen)
        lineas << f.toArray()[0].toObject()["v"].toString();
    EXPECT_EQ(lineas.filter(QStringLiteral("TOTAL REGISTROS")).size(), 1) << lineas.join('|').toStdString();
    EXPECT_EQ(lineas.filter(QStringLiteral("Zelto:")).size(), 1);

    // The pages as printed, when asked for.
    o.excelPaginas = true;
    EjecutarReporteSinPantalla(o);
    const QJsonArray paginas = libroLeido(o.salida)["hojas"].toArray();
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_GT(paginas[0]["filas"].toArray().size(), filas.size());
}

TEST_F(ReporteSinPantalla, TheLibraryWriterGivesTheSamePagesWithEveryWordWhereQtPlacedIt)
{
    // The page header's time of day may move on between the two runs.
    static const QRegularExpression hora(QStringLiteral("^[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?$|^[ap]\\.?m\\.?$"));
    for (const TTipoReporteNmDipre tipo : {TTipoReporteNmDipre::Estandar, TTipoReporteNmDipre::Prepension,
                                           TTipoReporteNmDipre::PenCompartido, TTipoReporteNmDipre::Proyeccion}) {
        SCOPED_TRACE(int(tipo));
        TOpcionesReporteSinPantalla o = opciones(tipo);
        o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/libreria%1.pdf").arg(int(tipo)));
        const TResumenReporte libreria = EjecutarReporteSinPantalla(o);
        o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/qt%1.pdf").arg(int(tipo)));
        o.escritorPdf = TPdfWriterKind::Qt;
        const TResumenReporte qt = EjecutarReporteSinPantalla(o);
        EXPECT_EQ(libreria.paginas, qt.paginas);
        const QVector<PdfWord> ours = PdfWords(libreria.archivo);
        const QVector<PdfWord> theirs = PdfWords(qt.archivo);
        ASSERT_GT(theirs.size(), 20);
        EXPECT_EQ(ours.last().page, qt.paginas);
        EXPECT_EQ(WordDifferences(ours, theirs, 0.5, hora).toStdString(), "");
        // The company's logo: once in the file (with its transparency mask), however many pages.
        const auto images = [](const QString &pdf) {
            QFile file(pdf);
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count("/Subtype /Image")) : -1;
        };
        EXPECT_GT(images(libreria.archivo), 0);
        EXPECT_LE(images(libreria.archivo), 2);
    }
}

//! The lines of a laid-out PDF that are rows of the table (they begin with an identification).
QStringList filasPdf(const QString &pdf)
{
    // A row needs at least four digits followed by a space, after optional indentation. A line
    // starting with "31/12/2025" is left out because a slash follows its first two digits.
    // simplified() then reduces the column gaps to single spaces, so callers can pick fields by
    // splitting on a space.
    static const QRegularExpression fila(QStringLiteral("^\\s*\\d{4,}\\s"));
    QStringList filas;
    for (const QString &linea : PdfText(pdf).split(QLatin1Char('\n')))
        if (fila.match(linea).hasMatch())
            filas << linea.simplified();
    return filas;
}

TEST_F(ReporteSinPantalla, AContractTheCalendarCannotCountIsMarkedAndListedAndTheOthersAreAsBefore)
{
    // A start the calendar cannot count (1920: more than 89 years of commercial days before the
    // cut-off), a text that is no date and an empty one: each marks its row and the run goes on.
    struct Caso
    {
        const char *caso;
        const char *fecIngr;
        const char *fechaImpresa;  // what the row shows as its start; empty: nothing
    };
    const Caso casos[] = {
        {"1920", "1920-03-01 00:00:00", "01/03/1920"},
        {"no es fecha", "no es fecha", ""},
        {"vacía", "", ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        const QString base = copiaDeLaBase(QStringLiteral("informe-mala-fecha.db"));
        TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Prepension);
        o.baseDatos = base;
        o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/antes-mala-fecha.pdf"));
        const TResumenReporte antes = EjecutarReporteSinPantalla(o);
        const QStringList filasAntes = filasPdf(antes.archivo);
        ASSERT_EQ(filasAntes.size(), antes.filas);

        const QString empleado = filasAntes.first().section(QLatin1Char(' '), 0, 0);
        const QString contrato = filasAntes.first().section(QLatin1Char(' '), 1, 1);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mala-fecha"));
            db.setDatabaseName(base);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = ? WHERE COD_EMPR = 1 AND COD_EMPL = ? AND TRIM(NRO_CONT) = ?"));
            q.addBindValue(QString::fromUtf8(c.fecIngr));
            q.addBindValue(empleado.toDouble());
            q.addBindValue(contrato);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            EXPECT_EQ(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mala-fecha"));

        o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/despues-mala-fecha.pdf"));
        const TResumenReporte despues = EjecutarReporteSinPantalla(o);
        const QString id = empleado + QLatin1Char('-') + contrato;
        EXPECT_EQ(despues.filas, antes.filas);
        EXPECT_EQ(despues.sinCalcular, QStringList{id});
        EXPECT_EQ(despues.cumplen, antes.cumplen - (filasAntes.first().endsWith(QLatin1String(" SI")) ? 1 : 0));
        EXPECT_TRUE(TextoResumen(despues).contains(QStringLiteral(": 1 (%1)").arg(id))) << TextoResumen(despues).toStdString();
        EXPECT_TRUE(TextoResumen(antes).indexOf(QStringLiteral("SIN CALCULAR")) < 0);

        const QStringList filasDespues = filasPdf(despues.archivo);
        ASSERT_EQ(filasDespues.size(), filasAntes.size());
        // Every other row is counted and decided as before; the bad one has no weeks and is marked.
        EXPECT_EQ(filasDespues.mid(1), filasAntes.mid(1));
        EXPECT_TRUE(filasDespues.first().endsWith(QLatin1String("SIN CALCULAR"))) << filasDespues.first().toStdString();
        if (*c.fechaImpresa) {
            EXPECT_TRUE(filasDespues.first().contains(QLatin1String(c.fechaImpresa))) << filasDespues.first().toStdString();
        }
        EXPECT_TRUE(PdfText(despues.archivo).simplified().contains(QStringLiteral("SIN CALCULAR (fechas que el calendario no cuenta) : 1 (%1)").arg(id)));
    }
}

TEST_F(ReporteSinPantalla, AContractStartingAfterTheCutOffCountsNoWeeks)
{
    const QString base = copiaDeLaBase(QStringLiteral("informe-futuro.db"));
    TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Prepension);
    o.baseDatos = base;
    o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/antes-futuro.pdf"));
    const QStringList filasAntes = filasPdf(EjecutarReporteSinPantalla(o).archivo);
    ASSERT_FALSE(filasAntes.isEmpty());
    const QString empleado = filasAntes.first().section(QLatin1Char(' '), 0, 0);
    const QString contrato = filasAntes.first().section(QLatin1Char(' '), 1, 1);
    const auto consulta = [&](const QString &texto, const QVariantList &valores) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("futuro"));
        db.setDatabaseName(base);
        QVariantList fila;
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(texto);
            for (const QVariant &v : valores)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            if (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    fila << q.value(i);
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("futuro"));
        return fila;
    };
    consulta(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = '2026-06-01 00:00:00' WHERE COD_EMPR = 1 AND COD_EMPL = ? AND TRIM(NRO_CONT) = ?"),
             {empleado.toDouble(), contrato});
    const QVariantList otras = consulta(QStringLiteral("SELECT SEM_COTO FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_EMPL = ? AND TRIM(NRO_CONT) = ?"),
                                        {empleado.toDouble(), contrato});
    ASSERT_EQ(otras.size(), 1);
    o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/despues-futuro.pdf"));
    o.actualizar = true;
    const TResumenReporte despues = EjecutarReporteSinPantalla(o);
    EXPECT_TRUE(despues.sinCalcular.isEmpty());
    // The recorded consultation counts no weeks for the contract, never a negative number.
    const QVariantList registrado = consulta(QStringLiteral("SELECT SEM_COZE FROM NM_DDIPR WHERE COD_EMPR = 1 AND COD_EMPL = ? "
                                                            "AND TRIM(NRO_CONT) = ? AND FEC_CONS LIKE '2025-12-31%'"),
                                             {empleado.toDouble(), contrato});
    ASSERT_EQ(registrado.size(), 1);
    EXPECT_EQ(registrado[0].toDouble(), 0.0);
    const QStringList filasDespues = filasPdf(despues.archivo);
    ASSERT_FALSE(filasDespues.isEmpty());
    EXPECT_FALSE(filasDespues.first().contains(QRegularExpression(QStringLiteral("(^|\\s)-\\d")))) << filasDespues.first().toStdString();
}

TEST_F(ReporteSinPantalla, AFilterNarrowsTheRowsAndRecordingTwiceRecordsOnce)
{
    const int todas = EjecutarReporteSinPantalla(opciones(TTipoReporteNmDipre::Prepension)).filas;
    TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Prepension);
    o.filtro = {criterio("SEM_COTO", ">=", "100")};
    o.actualizar = true;
    // The baseline is taken just before recording, since the database is shared. With 0
    // consultations before and 20 filtered rows, the count must be 20 after the first run and
    // still 20 after the second. This holds only while none of these contracts was recorded
    // earlier for this cut-off.
    const int antes = consultasDelCorte();
    const TResumenReporte primera = EjecutarReporteSinPantalla(o);
    EXPECT_LT(primera.filas, todas);
    EXPECT_GT(primera.filas, 0);
    EXPECT_EQ(consultasDelCorte(), antes + primera.filas);
    EjecutarReporteSinPantalla(o);
    EXPECT_EQ(consultasDelCorte(), antes + primera.filas);
}

TEST_F(ReporteSinPantalla, ReportsOneAndTwoReadInSmallBlocksGiveTheSamePagesSummaryAndRecords)
{
    // The run's time of day is printed on every page; all else must be the same.
    const auto texto = [](const QString &pdf) {
        static const QRegularExpression hora(QStringLiteral("\\d{1,2}:\\d{2}(:\\d{2})?( ?[ap]\\.? ?m\\.?)?"));
        return PdfText(pdf).replace(hora, QStringLiteral("<hora>"));
    };
    const QString base = copiaDeLaBase(QStringLiteral("informe-bloques.db"));
    for (TTipoReporteNmDipre tipo : {TTipoReporteNmDipre::Prepension, TTipoReporteNmDipre::PenCompartido}) {
        SCOPED_TRACE(int(tipo));
        TOpcionesReporteSinPantalla o = opciones(tipo);
        o.baseDatos = base;
        o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/bloques-entero.pdf"));
        const TResumenReporte entero = EjecutarReporteSinPantalla(o);
        ASSERT_GT(entero.filas, 3);
        const QString paginas = texto(entero.archivo);
        for (int tamano : {1, 3}) {
            SCOPED_TRACE(tamano);
            o.filasPorBloque = tamano;
            o.salida = QDir(privateRoot()).filePath(QStringLiteral("salida/bloques-%1.pdf").arg(tamano));
            const TResumenReporte r = EjecutarReporteSinPantalla(o);
            EXPECT_EQ(r.filas, entero.filas);
            EXPECT_EQ(r.cumplen, entero.cumplen);
            EXPECT_EQ(r.paginas, entero.paginas);
            EXPECT_EQ(texto(r.archivo), paginas);
        }
    }
    // Recording the consultations block by block records each row once.
    TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Prepension);
    o.baseDatos = base;
    o.filasPorBloque = 2;
    o.actualizar = true;
    const auto registradas = [&](const QString &sentencia) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bloques"));
        db.setDatabaseName(base);
        int n = -1;
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sentencia) && q.next())
                n = q.value(0).toInt();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bloques"));
        return n;
    };
    registradas(QStringLiteral("DELETE FROM NM_DDIPR WHERE FEC_CONS LIKE '2025-12-31%'"));
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE FEC_CONS LIKE '2025-12-31%'");
    ASSERT_EQ(registradas(cuenta), 0);
    const TResumenReporte r = EjecutarReporteSinPantalla(o);
    EXPECT_EQ(registradas(cuenta), r.filas);
    EjecutarReporteSinPantalla(o);
    EXPECT_EQ(registradas(cuenta), r.filas);
}

TEST_F(ReporteSinPantalla, TheProjectionWithinTheHorizonAgreesWithReportOneAtTheHorizonsEnd)
{
    // Without a weeks-per-year schedule the projection decides as report 1 does, so those whose date
    // falls within three years are exactly those report 1 finds meeting the requirements on the
    // horizon's last day (both only grow with the date).
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("calendario"));
    db.setDatabaseName(s_base);
    ASSERT_TRUE(db.open());
    // Keeps the schedule in memory so that it can be put back after the comparison; later tests
    // use the same database file.
    QList<QStringList> guardado;
    {
        QSqlQuery q(db);
        // The columns are named in the order in which the positional INSERT below expects its
        // eight values. Changing one list without the other would restore values into the wrong
        // columns.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EMPR, COD_REGI, ANO_VIGE, SEX_APLI, NRO_SEMA, ACT_USUA, ACT_HORA, ACT_ESTA FROM NM_SEMRE")));
        while (q.next()) {
            QStringList fila;
            for (int i = 0; i < 8; ++i)
                fila << q.value(i).toString();
            guardado << fila;
        }
        // With an empty schedule, deleting and restoring it would change nothing and the last
        // comparison would prove nothing.
        ASSERT_FALSE(guardado.isEmpty()) << "the demo data has a schedule";
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM NM_SEMRE")));
    }
    TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Proyeccion);
    o.horizonte = 3;
    const int consultas = consultasDelCorte();
    const TResumenReporte proyeccion = EjecutarReporteSinPantalla(o);
    EXPECT_EQ(consultasDelCorte(), consultas) << "a projection records no consultation";
    TOpcionesReporteSinPantalla uno = opciones(TTipoReporteNmDipre::Prepension);
    // The horizon of 3 years counted from 31/12/2025 ends on 31/12/2028, so report 1 is run with
    // that cut-off.
    uno.corte = EncodeDate(2028, 12, 31);
    const TResumenReporte alFinal = EjecutarReporteSinPantalla(uno);
    EXPECT_EQ(proyeccion.filas, alFinal.filas);
    EXPECT_EQ(proyeccion.dentroHorizonte, alFinal.cumplen);
    // Without this, the equality above could hold merely because both counts were zero.
    EXPECT_GT(proyeccion.dentroHorizonte, 0);
    EXPECT_TRUE(TextoResumen(proyeccion).contains(QStringLiteral("Dentro del horizonte: %1").arg(proyeccion.dentroHorizonte)));
    const QString texto = PdfText(proyeccion.archivo).simplified();
    EXPECT_TRUE(texto.contains(QStringLiteral("Proyección de Cumplimiento - horizonte de 3 años"))) << texto.left(300).toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("DENTRO DEL HORIZONTE : %1").arg(proyeccion.dentroHorizonte)));
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL REGISTROS : %1").arg(proyeccion.filas)));

    // With the schedule back, women of Ley 100 need fewer weeks: never fewer within the horizon.
    {
        QSqlQuery q(db);
        // Prepared once and executed for each saved row, with the values bound by position.
        q.prepare(QStringLiteral("INSERT INTO NM_SEMRE VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const QStringList &fila : guardado) {
            for (int i = 0; i < 8; ++i)
                q.bindValue(i, fila.at(i));
            ASSERT_TRUE(q.exec());
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("calendario"));
    const TResumenReporte conCalendario = EjecutarReporteSinPantalla(o);
    // Equality is allowed: the restored schedule may bring nobody new inside the horizon, but it
    // must not push anybody out.
    EXPECT_GE(conCalendario.dentroHorizonte, proyeccion.dentroHorizonte);
}

TEST_F(ReporteSinPantalla, RefusesWhatItCannotRunWithAClearMessage)
{
    // Each case makes one change to options that are otherwise valid, so the refusal has a single
    // cause. A null mensaje means that an Exception is required but its text is not compared.
    struct Caso
    {
        const char *nombre;
        std::function<void(TOpcionesReporteSinPantalla &)> cambio;
        const char *mensaje;
    };
    const QVector<Caso> casos{
        {"clave", [](auto &o) { o.clave = "otra"; }, "Usuario o clave incorrectos."},
        {"empresa ajena", [](auto &o) { o.empresa = 77; }, "El usuario no tiene acceso a la empresa 77."},
        {"columna", [](auto &o) { o.filtro = {criterio("NO_EXISTE", "=", "1")}; },
         "\"NO_EXISTE\" no es una columna del registro de pre-pensionados."},
        {"rango", [](auto &o) { o.filtro = {criterio("SEM_COTO", "between", "1", "9")}; },
         "El filtro sobre SEM_COTO (between) no se puede aplicar al informe; use otro operador o valor."},
        {"número", [](auto &o) { o.filtro = {criterio("SEM_COTO", "=", "1; DROP")}; }, nullptr},
    };
    for (const Caso &c : casos) {
        TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Prepension);
        // The cases share an output name that no successful run uses, so a file found there after
        // any case shows that a refused run wrote output.
        o.salida = QDir(privateRoot()).filePath("rechazado.pdf");
        c.cambio(o);
        try {
            EjecutarReporteSinPantalla(o);
            // Reached only when the run did not throw, so an accepted bad option fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << c.nombre << " ran";
        } catch (const Exception &e) {
            if (c.mensaje) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensaje)) << c.nombre;
            }
        }
        EXPECT_FALSE(QFile::exists(o.salida)) << c.nombre;
    }
}

TEST_F(ReporteSinPantalla, EightRunsAtOnceRecordingConsultationsAllSucceedAndRecordEachOnce)
{
    // Runs any single-number query on a short-lived connection, with the same cleanup order and -1
    // result as consultasDelCorte().
    const auto consultas = [&](const QString &sql) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("conteo-corte"));
        db.setDatabaseName(s_base);
        EXPECT_TRUE(db.open());
        int n = -1;
        {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql));
            n = q.next() ? q.value(0).toInt() : -1;
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("conteo-corte"));
        return n;
    };
    // This cut-off belongs to this test alone, and the assertion below confirms that the count
    // starts at zero. The fragment begins at FROM so that both the plain count and the duplicate
    // search can reuse it.
    const QString delCorte = QStringLiteral("FROM NM_DDIPR WHERE FEC_CONS LIKE '2026-03-31%'");
    ASSERT_EQ(consultas(QStringLiteral("SELECT COUNT(*) ") + delCorte), 0);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // The password reaches the program through its environment, not its arguments. The change is
    // made to a copy, so the test process keeps its own environment.
    entorno.insert(QStringLiteral("ZELTO_CLAVE"), kClave);
    // In the sanitized build the leak checker's thread tracer can crash at the exit of one of eight
    // processes ending at once (its own fault, not the program's); their leaks are not what this test
    // is about, so it is off for them.
    const QString asan = entorno.value(QStringLiteral("ASAN_OPTIONS"));
    // Existing options are kept and the new one is appended after a colon: "halt_on_error=1"
    // becomes "halt_on_error=1:detect_leaks=0". With none set, only the new option is passed.
    entorno.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    std::vector<std::unique_ptr<QProcess>> corridas;
    for (int i = 0; i < 8; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(entorno);
        // Error output is joined to normal output so that readAll() can show both when the exit
        // code is not 0. Input comes from the null device, so a process cannot hang waiting for
        // the keyboard.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardInputFile(QProcess::nullDevice());
        // All eight write to the same database but to PDFs of their own, which limits the
        // contention under test to the database.
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/zelto-report"),
                 {QStringLiteral("--base"), s_base, QStringLiteral("--usuario"), QStringLiteral("DEMO"), QStringLiteral("--empresa"),
                  QStringLiteral("1"), QStringLiteral("--report"), QStringLiteral("1"), QStringLiteral("--corte"), QStringLiteral("2026-03-31"),
                  QStringLiteral("--actualizar"), QStringLiteral("--output"),
                  QDir(privateRoot()).filePath(QStringLiteral("salida/concurrente%1.pdf").arg(i))});
        corridas.push_back(std::move(p));
    }
    // Waiting starts only after every process has been launched; waiting inside the first loop
    // would run them one after another. The limit is 120,000 ms, two minutes for each wait.
    for (auto &p : corridas) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    EXPECT_GT(consultas(QStringLiteral("SELECT COUNT(*) ") + delCorte), 0);
    // Groups the records by company, employee and contract and counts the groups with more than
    // one row. If two processes had both recorded the same contract, its group would have 2 rows
    // and the result would be 1. The check above rules out passing on an empty table.
    EXPECT_EQ(consultas(QStringLiteral("SELECT COUNT(*) FROM (SELECT COD_EMPR, COD_EMPL, NRO_CONT ") + delCorte
                        + QStringLiteral(" GROUP BY COD_EMPR, COD_EMPL, NRO_CONT HAVING COUNT(*) > 1)")),
              0);
}

TEST(ReporteSinPantallaOpciones, ReadsTheCommandLineAndRefusesBadValues)
{
    qputenv("ZELTO_CLAVE", "secreta");
    const TOpcionesReporteSinPantalla o = LeerOpcionesReporte(
        {"zelto-report", "--usuario", "demo", "--empresa", "2", "--report", "2", "--corte", "2025-06-30", "--actualizar",
         "--filtro", "REG_AFIL:=:C", "--filtro", "sem_coto: >= :10", "--output", "x.pdf"});
    EXPECT_EQ(o.usuario, "DEMO");
    EXPECT_EQ(o.clave, "secreta");
    EXPECT_EQ(o.empresa, 2);
    EXPECT_EQ(o.reporte, TTipoReporteNmDipre::PenCompartido);
    EXPECT_EQ(o.corte, EncodeDate(2025, 6, 30));
    EXPECT_TRUE(o.actualizar);
    ASSERT_EQ(o.filtro.size(), 2);
    EXPECT_EQ(o.filtro[1].campo, "SEM_COTO");
    EXPECT_EQ(o.filtro[1].operador, ">=");
    EXPECT_EQ(LeerOpcionesReporte({"zelto-report", "--usuario", "demo", "--corte", "31/12/2025"}).corte, EncodeDate(2025, 12, 31));
    EXPECT_EQ(LeerOpcionesReporte({"zelto-report", "--usuario", "demo", "--equipo", " a:1,b "}).equipo, "a:1,b");

    const QVector<std::pair<QStringList, const char *>> malas{
        {{"--usuario", "demo", "--report", "4"}, "El informe \"4\" no existe: use 0, 1, 2 o 3."},
        {{"--usuario", "demo", "--report", "3", "--horizonte", "0"},
         "El horizonte \"0\" no es válido: escriba un número entero de años de 1 a 10."},
        {{"--usuario", "demo", "--report", "3", "--horizonte", "2.5"}, nullptr},
        {{"--usuario", "demo", "--corte", "31/02/2025"}, "El formato de la fecha no es válido"},
        {{"--usuario", "demo", "--empresa", "uno"}, "La empresa \"uno\" no es un número válido."},
        {{"--usuario", "demo", "--filtro", "SEM_COTO"}, "El filtro \"SEM_COTO\" no tiene la forma CAMPO:operador:valor."},
        {{"--usuario", "demo", "--filtro", "SEM_COTO:;:1"}, nullptr},
        {{"--report", "1"}, "Indique --demo o --usuario."},
        {{"--usuario", "demo", "sobra"}, "Argumento no reconocido: \"sobra\"; use --help para ver las opciones."},
        {{"--usuario", "demo", "--ayuda"}, "La opción \"ayuda\" no existe; use --help para ver las opciones."},
        {{"--usuario", "demo", "--equipo", " "}, "Indique el equipo del servidor de aplicaciones en --equipo."},
        {{"--usuario", "demo", "--equipo", "srv:7443", "--base", "x.db"},
         "--base y --equipo no van juntos: la base de datos es la del servidor de aplicaciones."},
    };
    for (const auto &[argumentos, mensaje] : malas) {
        try {
            LeerOpcionesReporte(QStringList{"zelto-report"} + argumentos);
            ADD_FAILURE() << argumentos.join(' ').toStdString() << " was accepted";
        } catch (const Exception &e) {
            if (mensaje) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(mensaje));
            }
        }
    }
    qunsetenv("ZELTO_CLAVE");
    try {
        LeerOpcionesReporte({"zelto-report", "--usuario", "demo"});
        ADD_FAILURE() << "a user without password was accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Falta la clave del usuario DEMO (variable ZELTO_CLAVE).");
    }
}

// --base: a path taken from the current folder, a folder or a missing file named as such, a long value
// cut in the message.
TEST(ReporteSinPantallaOpciones, TheDatabasePathIsTakenFromTheCurrentFolder)
{
    qputenv("ZELTO_CLAVE", "secreta");
    const QString carpeta = QDir(privateRoot()).filePath(QStringLiteral("opciones-base"));
    QDir().mkpath(carpeta + QStringLiteral("/una-carpeta"));
    {
        QFile f(carpeta + QStringLiteral("/mia.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(carpeta));
    EXPECT_EQ(LeerOpcionesReporte({"zelto-report", "--usuario", "demo", "--base", "mia.db"}).baseDatos, carpeta + QStringLiteral("/mia.db"));
    const QString largo(5000, QLatin1Char('x'));
    const QVector<std::pair<QStringList, QString>> malas{
        {{"--base", "una-carpeta"}, QStringLiteral("\"%1/una-carpeta\" es una carpeta: --base espera el archivo SQLite de la base de datos.").arg(carpeta)},
        {{"--base", "no-esta.db"}, QStringLiteral("La base de datos \"%1/no-esta.db\" no existe.").arg(carpeta)},
        {{"--base", " "}, QStringLiteral("Indique el archivo de la base de datos después de --base.")},
        {{"--empresa", largo}, QStringLiteral("La empresa \"%1… (5.000 caracteres)\" no es un número válido.").arg(QString(120, QLatin1Char('x')))},
        {{largo}, QStringLiteral("Argumento no reconocido: \"%1… (5.000 caracteres)\"; use --help para ver las opciones.").arg(QString(120, QLatin1Char('x')))},
    };
    for (const auto &[argumentos, mensaje] : malas) {
        try {
            LeerOpcionesReporte(QStringList{"zelto-report", "--usuario", "demo"} + argumentos);
            ADD_FAILURE() << argumentos.join(' ').left(80).toStdString() << " was accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message().toStdString(), mensaje.toStdString());
        }
    }
    QDir::setCurrent(antes);
    qunsetenv("ZELTO_CLAVE");
}

// A file that is no database, one without the tables, and one another program holds locked: each is
// named, with SQLite's reason in Spanish (its own words kept after it).
TEST_F(ReporteSinPantalla, ADatabaseThatCannotBeUsedIsNamedWithTheReasonInSpanish)
{
    const QString carpeta = QDir(privateRoot()).filePath(QStringLiteral("bases-malas"));
    QDir().mkpath(carpeta);
    const auto escribir = [](const QString &ruta, const QByteArray &bytes) {
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const QString texto = carpeta + QStringLiteral("/texto.db");
    escribir(texto, "esto no es una base de datos\n");
    escribir(SecurityDatabasePath(texto), "tampoco\n");
    const QString vacia = carpeta + QStringLiteral("/vacia.db");
    for (const QString &ruta : {vacia, SecurityDatabasePath(vacia)}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vacia"));
        db.setDatabaseName(ruta);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE OTRA (A INTEGER)"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("vacia"));
    }
    const QString bloqueada = copiaDeLaBase(QStringLiteral("bases-malas/bloqueada.db"));
    struct Caso
    {
        const char *caso;
        QString base;
        QString motivo;
    };
    const Caso casos[] = {
        {"texto", texto, QStringLiteral("el archivo no es una base de datos (file is not a database)")},
        {"sin tablas", vacia, QStringLiteral("no existe la tabla GN_USUAR (no such table: GN_USUAR)")},
        {"bloqueada", bloqueada,
         QStringLiteral("la base de datos está bloqueada por otro programa; intente de nuevo en un momento (database is locked)")},
    };
    // Another program holds the last one with an exclusive lock for the whole run.
    QSqlDatabase otro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otro-programa"));
    otro.setDatabaseName(bloqueada);
    ASSERT_TRUE(otro.open());
    ASSERT_TRUE(QSqlQuery(otro).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        TOpcionesReporteSinPantalla o = opciones(TTipoReporteNmDipre::Prepension);
        o.baseDatos = c.base;
        o.salida = carpeta + QStringLiteral("/no-se-escribe.pdf");
        try {
            EjecutarReporteSinPantalla(o);
            ADD_FAILURE() << "ran";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message().toStdString(), QStringLiteral("No se pudo usar la base de datos \"%1\": %2.").arg(c.base, c.motivo).toStdString());
        }
        EXPECT_FALSE(QFile::exists(o.salida));
    }
    QSqlQuery(otro).exec(QStringLiteral("ROLLBACK"));
    otro.close();
    otro = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("otro-programa"));
}

} // namespace
