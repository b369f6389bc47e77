// Report 1 (pre-pensioners with active contracts) over the benchmark database: the whole client run
// (login, report query, row calculation with its lookups, layout, PDF) beside one SQL statement on
// the same SQLite file that computes the same age, total weeks and decision, the floor no client can
// beat. Prints both and their ratio; asserts nothing. A third run lays out and writes the same number
// of rows from memory, to tell the engine's share from the data's.
//
// The database: $ZELTO_BENCH_DB (made by `zelto-demodb --bench 100000 --password <clave>`, the
// password in $ZELTO_BENCH_CLAVE), else one made here once under $TMPDIR/zelto-bench with
// $ZELTO_BENCH_EMPLOYEES employees (100000 unless told).

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/ReportExport.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "prepension/ReporteSinPantalla.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoData.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace zelto;

namespace {

const QDate kCorte(2025, 12, 31);
const int kEmpresa = 1;

struct Base
{
    QString archivo;
    QString clave;
};

Base &base()
{
    static Base b;
    return b;
}

void prepararBase()
{
    Base &b = base();
    b.archivo = qEnvironmentVariable("ZELTO_BENCH_DB");
    b.clave = qEnvironmentVariable("ZELTO_BENCH_CLAVE", QStringLiteral("clave-bench"));
    if (!b.archivo.isEmpty())
        return;
    const int empleados = qEnvironmentVariableIntValue("ZELTO_BENCH_EMPLOYEES") > 0
                              ? qEnvironmentVariableIntValue("ZELTO_BENCH_EMPLOYEES")
                              : 100000;
    const QString carpeta = QDir::temp().filePath(QStringLiteral("zelto-bench"));
    QDir().mkpath(carpeta);
    b.archivo = QDir(carpeta).filePath(QStringLiteral("bench-%1.db").arg(empleados));
    // A file of the time the users lived in the data file has no security file beside it: made again.
    if (QFileInfo::exists(b.archivo) && QFileInfo::exists(SecurityDatabasePath(b.archivo)))
        return;
    DemoOptions opciones;
    opciones.employees = empleados;
    opciones.password = b.clave;
    opciones.minimalHashCost = true;
    std::fprintf(stderr, "Creando la base de prueba de %d empleados en %s...\n", empleados, qPrintable(b.archivo));
    CreateDemoDatabase(b.archivo, opciones, true);
}

struct Medida
{
    double segundos = 0.0;
    int filas = 0;
    int cumplen = 0;
};
Medida g_informe;
Medida g_sql;

void BM_Informe1Completo(benchmark::State &state)
{
    TOpcionesReporteSinPantalla o;
    o.baseDatos = base().archivo;
    o.usuario = QStringLiteral("DEMO");
    o.clave = base().clave;
    o.empresa = kEmpresa;
    o.reporte = TTipoReporteNmDipre::Prepension;
    o.corte = FromQDate(kCorte);
    o.salida = QDir::temp().filePath(QStringLiteral("zelto-bench/informe1.pdf"));
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        const TResumenReporte r = EjecutarReporteSinPantalla(o);
        g_informe = {reloj.nsecsElapsed() / 1e9, r.filas, r.cumplen};
    }
    state.counters["filas"] = g_informe.filas;
    state.counters["cumplen"] = g_informe.cumplen;
    state.counters["filas/s"] = benchmark::Counter(g_informe.filas * double(state.iterations()), benchmark::Counter::kIsRate);
}

//! The engine alone: the same layout over as many rows held in memory (layout and PDF, no server).
void BM_MaquetaYPdf(benchmark::State &state)
{
    const int filas = g_informe.filas > 0 ? g_informe.filas : 25000;
    QVector<QVector<Variant>> datos;
    datos.reserve(filas);
    for (int i = 0; i < filas; ++i)
        datos.append({Variant(70000000.0 + i), Variant(QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'))),
                      Variant(QStringLiteral("GARCÍA TORRES")), Variant(QStringLiteral("ANA LUCÍA")),
                      Variant(QStringLiteral("ASISTENTE ADMINISTRATIVO")), Variant::FromDate(EncodeDate(1999, 9, 15)),
                      Variant(QStringLiteral("Ley 100")), Variant(QStringLiteral("FONDO PROTECCIÓN FUTURA")),
                      Variant(1300.0 + i % 50), Variant(55 + i % 10), Variant(i % 3 == 0 ? "SI" : "NO")});
    const QStringList campos{"COD_EMPL", "NRO_CONT", "DtfApellidos", "DtfNombrePen", "DtfNmbCargo", "DtfFec_ingr",
                             "DtfREF_AFIL", "DtfNmbFondoAFP", "DtfTOT_SEMA", "DtfEdad", "DtfCUMPLE"};
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelto-bench/maqueta.pdf"));
    for (auto _ : state) {
        TReport report;
        PrepararReporteNmDipre(report, TTipoReporteNmDipre::Prepension, QStringLiteral("Zelto"), QStringLiteral("DEMO"),
                               FromQDate(kCorte));
        report.SetDataSource(FuentesReporteNmDipre::Empresa,
                             std::make_unique<TMemoryReportDataSource>(QStringList{"nom_empr", "nit_empr", "bmp_repo"},
                                                                       QVector<QVector<Variant>>{{Variant(QStringLiteral("EMPRESA")),
                                                                                                  Variant(860012345.0), Variant::Null()}}));
        report.SetDataSource(FuentesReporteNmDipre::Reporte, std::make_unique<TMemoryReportDataSource>(campos, datos));
        TReportExport::ToPdf(*report.Prepare(), pdf);
    }
    state.counters["filas/s"] = benchmark::Counter(filas * double(state.iterations()), benchmark::Counter::kIsRate);
}

//! Commercial (30/360) days from `desde` to the cut-off, both ends counted, a month's last day as its
//! 30th (the start's only outside February), as the library counts them.
QString diasComerciales(const QString &desde)
{
    const QString dia = QStringLiteral(
        "(CASE WHEN date(%1) = date(%1, 'start of month', '+1 month', '-1 day') %2 THEN 30 "
        "ELSE CAST(strftime('%d', %1) AS INTEGER) END)");
    const QString inicio = dia.arg(desde, QStringLiteral("AND strftime('%m', %1) <> '02'").arg(desde));
    const int diaCorte = kCorte.day() == kCorte.daysInMonth() ? 30 : kCorte.day();
    return QStringLiteral("(360 * (%1 - CAST(strftime('%Y', %4) AS INTEGER)) + 30 * (%2 - CAST(strftime('%m', %4) AS INTEGER)) "
                          "+ (%3 - %5) + 1)")
        .arg(kCorte.year())
        .arg(kCorte.month())
        .arg(diaCorte)
        .arg(desde, inicio);
}

QString sentencia()
{
    const QString edad = QStringLiteral("(%1 / 360)").arg(diasComerciales(QStringLiteral("date(B.FEC_NACI, '+1 day')")));
    const QString decimas = QStringLiteral("(CAST(ROUND(COALESCE(D.SEM_COTO, 0) * 10) AS INTEGER) + (%1 * 10 / 7))")
                                .arg(diasComerciales(QStringLiteral("C.FEC_INGR")));
    return QStringLiteral(
               "SELECT D.COD_EMPL, D.NRO_CONT, edad, decimas / 10.0 AS semanas, "
               "CASE WHEN R.COD_REGI IS NULL OR R.TOP_SEMA * 10 > decimas THEN 'NO' "
               "     WHEN B.SEX_EMPL = 'F' THEN CASE WHEN COALESCE(edad, 0) >= R.EDM_MINI THEN 'SI' ELSE 'NO' END "
               "     WHEN B.SEX_EMPL = 'M' THEN CASE WHEN COALESCE(edad, 0) >= R.EDH_MINI THEN 'SI' ELSE 'NO' END "
               "     ELSE 'NO' END AS cumple "
               "FROM (SELECT D.*, E.COD_REGI AS REGI, C.FEC_INGR, %1 AS decimas FROM NM_DIPRE D "
               "      JOIN NM_EMREG E ON E.COD_EMPR = D.COD_EMPR AND E.COD_EMPL = D.COD_EMPL AND E.NRO_CONT = D.NRO_CONT "
               "      JOIN NM_CONTR C ON C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT "
               "      WHERE D.COD_EMPR = %3 AND C.IND_ACTI = 'A') D "
               "LEFT JOIN (SELECT B.*, %2 AS edad FROM BI_EMPLE B) B ON B.COD_EMPR = D.COD_EMPR AND B.COD_EMPL = D.COD_EMPL "
               "LEFT JOIN NM_REREG R ON R.COD_EMPR = D.COD_EMPR AND R.COD_REGI = D.REGI")
        .arg(decimas, edad)
        .arg(kEmpresa);
}

void BM_UnaSentenciaSql(benchmark::State &state)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(base().archivo);
    if (!db.open()) {
        state.SkipWithError(qPrintable(db.lastError().text()));
        return;
    }
    const QString texto = sentencia();
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(texto)) {
            state.SkipWithError(qPrintable(q.lastError().text()));
            break;
        }
        Medida m;
        while (q.next()) {
            ++m.filas;
            if (q.value(4).toString() == QLatin1String("SI"))
                ++m.cumplen;
        }
        m.segundos = reloj.nsecsElapsed() / 1e9;
        // The floor: the fastest of the runs.
        if (g_sql.segundos == 0.0 || m.segundos < g_sql.segundos)
            g_sql = m;
    }
    state.counters["filas"] = g_sql.filas;
    state.counters["cumplen"] = g_sql.cumplen;
    state.counters["filas/s"] = benchmark::Counter(g_sql.filas * double(state.iterations()), benchmark::Counter::kIsRate);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
}

} // namespace

BENCHMARK(BM_Informe1Completo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_UnaSentenciaSql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaquetaYPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        prepararBase();
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_reporte: %s\n", qPrintable(e.Message()));
        return 1;
    }
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_reporte: %s\n", qPrintable(e.Message()));
        return 1;
    }
    benchmark::Shutdown();
    std::printf("\nInforme 1 completo: %.2f s, %d filas (%d cumplen), %.0f filas/s\n", g_informe.segundos, g_informe.filas,
                g_informe.cumplen, g_informe.segundos > 0 ? g_informe.filas / g_informe.segundos : 0.0);
    std::printf("Una sentencia SQL:  %.3f s, %d filas (%d cumplen), %.0f filas/s\n", g_sql.segundos, g_sql.filas, g_sql.cumplen,
                g_sql.segundos > 0 ? g_sql.filas / g_sql.segundos : 0.0);
    if (g_sql.segundos > 0 && g_informe.segundos > 0)
        std::printf("Proporción informe / SQL: %.1f\n", g_informe.segundos / g_sql.segundos);
    return 0;
}
