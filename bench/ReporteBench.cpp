// Report 1 (pre-pensioners with active contracts) over the benchmark database: the whole client run
// (login, report query, row calculation with its lookups, layout, PDF) beside one SQL statement on
// the same SQLite file that computes the same age, total weeks and decision, the floor no client can
// beat. Prints both and their ratio; asserts nothing. The rows alone (report query, lookups, age, weeks,
// decision, no layout) are measured both ways: one query per lookup and row, and a block of rows at a
// time with the block's lookups held in memory, as zelto-report reads them. The whole run and the rows
// are the fastest of three runs, as the floor is. A last run lays out and writes the same number of rows
// from memory, to tell the engine's share from the data's. Every figure is printed beside its target.
//
// The database: $ZELTO_BENCH_DB (made by `zelto-demodb --bench 100000 --password <clave>`, the
// password in $ZELTO_BENCH_CLAVE), else one made here once under $TMPDIR/zelto-bench with
// $ZELTO_BENCH_EMPLOYEES employees (100000 unless told).
//
// Where the time goes (perf record -e cpu-clock --call-graph dwarf on this program, 100,000
// employees, 24,924 rows, 1,084 pages, a shared 15-core machine under load; figures vary ±15 %).
//
// Before (every row asked the server for its employee, contract, position, affiliation, entity and
// regime: six in-process queries a row): the whole run 9.2-10.8 s, 41-47× the floor (0.22 s); the rows
// alone 3.0-3.7 s (14-17×); the lookups' queries were a quarter of the run's CPU (server open, SQLite,
// packets).
//
// After (TConsultaEnMemoria: one query per lookup table for the report's employees):
//   rows alone                 0.8-1.3 s, 4-6× the floor (target 2×). What stands in the way: reading
//                              the lookup rows through the in-process server (AppServerSession::
//                              openChecked: the SQLite rows turned into Variants and copied into the
//                              packet and then into the dataset, about 0.4 s for ~100,000 rows) and
//                              the report query's own 24,924 rows the same way; the calculation
//                              itself (QryNmDipreRptCalcFields) is about 0.1 s.
//   layout (TReport::Prepare)  0.95 s for 1,084 pages, ~1,100 pages/s: meets the 1,000 pages/s.
//   PDF (TReportExport::ToPdf) was ~4 s through Qt's PDF engine (~260 pages/s together with the layout).
//
// Now (libharu with the report's own primitives, each font's advances and line spacing measured once,
// a line that surely fits skipping Qt's line layout, a data-bound logo decoded and embedded once;
// three runs on the same shared machine):
//   layout (TReport::Prepare)  0.46-0.48 s for 1,084 pages (was 0.77-0.95 s).
//   PDF alone                  0.49-0.51 s, ~2,200 pages/s, 4.8 MB; Qt's writer on the same pages
//                              3.1-3.4 s, ~330 pages/s, 14.5 MB (both printed at the end of a run).
//   layout + PDF               1,106-1,135 pages/s: meets the 1,000 pages/s.
//   whole run                  1.74-1.96 s, 10.7-11.8× the floor (target 5×): the rows (0.57-0.61 s,
//                              3.5-3.8×, the lookups in memory), the layout and the PDF (~1 s) and the
//                              login and the report's own query make it up; what remains is the rows'
//                              reading through the in-process server, as above.
//   resident memory            bench/run_report_memory.sh: report 1 to PDF and to .xlsx (a data sheet
//                              written as laid out) 100 / 133 / 318 MB at 10,000 / 100,000 / 300,000
//                              employees (zelto-report no longer reads the register's rows for reports
//                              1 and 2, lets the lookups go once the rows are computed, before the
//                              layout; a result is not held twice on its way to the dataset; a Variant
//                              is 56 bytes instead of 96).
//                              What still grows with the rows: the report's dataset with its computed
//                              columns, the lookups while the rows are computed, and libharu's document,
//                              which kept every page's content (~28 KB a page) until the file was saved
//                              (see below).
//
// The engine now (the PDF written on a thread of its own while the layout goes on, each finished page's
// content held deflated, paths and text runs written into the content directly, the layout's cheap
// parts taken off; three runs, the machine at load ~2):
//   layout alone (Prepare, pages held)   0.20 s for 1,084 pages, ~5,400 pages/s (was 0.46-0.53 s).
//   PDF alone (the same pages)           0.26 s, ~4,150 pages/s, 5.6 MB (was 0.49-0.51 s, 4.8 MB;
//                                        deflated at zlib's fastest level); Qt's 3.3 s, 14.5 MB.
//   layout and PDF at once (the pages    3,740-3,840 pages/s (BM_MaquetaConPdf, the way zelto-report
//   handed over as laid out)             writes) against the 1,000 pages/s goal (was 1,231-1,245).
//   whole run                            0.50-0.55 s, 3.1-3.4× the floor (0.162 s): meets the 5×, with
//                                        the rows read a block at a time on their own thread (0.34 s).
//   the writer's memory                  BM_MaquetaConPdf alone at 74,700 rows (3,248 pages, the size of
//                                        report 1 at 300,000 employees): peak RSS 222 -> 133 MB; in
//                                        heaptrack libharu's document 126 -> 32 MB at its peak, of which
//                                        the pages' deflated content 15 MB (~4.7 KB a page).
//   resident memory                      bench/run_report_memory.sh, report 1 to PDF: 101 / 101 / 127 MB
//                                        at 10,000 / 100,000 / 300,000 employees (the same run without
//                                        this engine work: 101 / 121 / 222 MB): under the 150 MB goal.
//
// The rows now (zelto-report reads reports 1 and 2 a block of 2,000 rows at a time in key order, each
// block with the lookups of its own employees and its contracts taken from its own rows; the rows are
// read and computed on the session's thread while another lays out and writes the pages; a SQLite open
// converts each value into the packet as it reads it; two full runs, the machine at load ~2):
//   rows alone                           0.30 s, 1.9× the floor (0.161-0.162 s): meets the 2×. About a
//                                        third is SQLite's own stepping and text conversion, a fifth the
//                                        rows' calculation, the rest the packets and the lookups' keys.
//   whole run                            0.48-0.51 s, 3.0-3.2× the floor: meets the 5×.
//   resident memory                      report 1 to PDF 101 / 101 / 123 MB, to .xlsx 101 / 101 / 101 MB
//                                        at 10,000 / 100,000 / 300,000 employees: under the 150 MB goal.
#include "platform/ui/SinDialogos.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/ReportExport.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "prepension/ReporteNmDipreEjecucion.h"
#include "prepension/ReporteSinPantalla.h"
#include "library/GnLibre.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"
#include "BaseBench.h"
#include "prepension/SesionSinPantalla.h"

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

using bench::base;
using bench::prepararBase;

struct Medida
{
    double segundos = 0.0;
    int filas = 0;
    int cumplen = 0;
};
Medida g_informe;
Medida g_sql;
Medida g_filas[2];   // the rows computed: [0] one query per lookup and row, [1] the lookups held in memory
double g_paginasPorSegundo = 0.0;   // layout and PDF together, each page written as it is laid out
int g_paginasEnCurso = 0;
double g_segundosMaqueta = 0.0;   // the layout alone (Prepare, pages held)
double g_segundosPdf[2] = {0.0, 0.0};   // the PDF alone: [0] libharu (the one in use), [1] Qt's writer
qint64 g_bytesPdf[2] = {0, 0};
int g_paginas = 0;

//! The rows of report 1 computed (report query, lookups, age, weeks, decision) without layout: the
//! share the one statement competes with. Arg 0 asks each row's lookups, arg 1 holds them in memory.
void BM_Informe1Filas(benchmark::State &state)
{
    const bool enMemoria = state.range(0) != 0;
    for (auto _ : state) {
        SDCOMConnection conexion;
        appserver::RegisterInProcessTransport();
        appserver::LoginForTest(conexion, base().archivo, QStringLiteral("DEMO"), base().clave, kEmpresa);
        // The data module wired as zelto-report wires it, for DEMO at the cut-off.
        TModuloSinPantalla modulo(conexion, kEmpresa, QStringLiteral("DEMO"), FromQDate(kCorte));
        TDtmNmDipre &dtm = modulo.dtm;
        dtm.QryNmDipre->SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = %1").arg(kEmpresa));
        dtm.QryNmDipre->Open();
        QElapsedTimer reloj;
        reloj.start();
        Medida m;
        if (enMemoria) {
            // As zelto-report reads them: a block of rows at a time, each with its own lookups.
            TLectorReporteNmDipre lector(dtm, TTipoReporteNmDipre::Prepension);
            for (bool otro = lector.Cargar(true); otro; otro = lector.Cargar(false)) {
            }
            m.filas = lector.Filas();
            m.cumplen = lector.Cumplen();
        } else {
            AbrirConsultaReporte(dtm, TTipoReporteNmDipre::Prepension);
            dtm.SoltarBusquedasReporte();
            dtm.QryNmDipreRpt->InvalidateCalcFields();
            SClientDataSet &rpt = *dtm.QryNmDipreRpt;
            const int cumple = rpt.Fields.IndexOf(QStringLiteral("DtfCUMPLE"));
            for (int fila = 0; fila < rpt.RowCount(); ++fila) {
                ++m.filas;
                if (rpt.RowValue(fila, cumple).DisplayText() == QLatin1String("SI"))
                    ++m.cumplen;
            }
        }
        m.segundos = reloj.nsecsElapsed() / 1e9;
        // The fastest of the runs, as for the floor.
        Medida &mejor = g_filas[enMemoria ? 1 : 0];
        if (mejor.segundos == 0.0 || m.segundos < mejor.segundos)
            mejor = m;
    }
    state.counters["filas"] = g_filas[enMemoria ? 1 : 0].filas;
    state.counters["cumplen"] = g_filas[enMemoria ? 1 : 0].cumplen;
}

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
        // The fastest of the runs, as for the floor.
        const Medida m{reloj.nsecsElapsed() / 1e9, r.filas, r.cumplen};
        if (g_informe.segundos == 0.0 || m.segundos < g_informe.segundos)
            g_informe = m;
    }
    state.counters["filas"] = g_informe.filas;
    state.counters["cumplen"] = g_informe.cumplen;
    state.counters["filas/s"] = benchmark::Counter(g_informe.filas * double(state.iterations()), benchmark::Counter::kIsRate);
}

//! The rows the engine benchmarks lay out: $ZELTO_BENCH_FILAS_MAQUETA when given (74,700 rows make
//! the 3,250 pages of report 1 at 300,000 employees), else as many as report 1 had, else 25,000.
int filasMaqueta()
{
    bool ok = false;
    const int dadas = qEnvironmentVariableIntValue("ZELTO_BENCH_FILAS_MAQUETA", &ok);
    if (ok && dadas > 0)
        return dadas;
    return g_informe.filas > 0 ? g_informe.filas : 25000;
}

//! Report 1's layout over `filas` made-up rows held in memory (no server).
void prepararMaqueta(TReport &report, int filas)
{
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
    PrepararReporteNmDipre(report, TTipoReporteNmDipre::Prepension, QStringLiteral("Zelto"), QStringLiteral("DEMO"),
                           FromQDate(kCorte));
    report.SetDataSource(FuentesReporteNmDipre::Empresa,
                         std::make_unique<TMemoryReportDataSource>(QStringList{"nom_empr", "nit_empr", "bmp_repo"},
                                                                   QVector<QVector<Variant>>{{Variant(QStringLiteral("EMPRESA")),
                                                                                              Variant(860012345.0), Variant::Null()}}));
    report.SetDataSource(FuentesReporteNmDipre::Reporte, std::make_unique<TMemoryReportDataSource>(campos, std::move(datos)));
}

//! The engine alone, in parts: the layout with its pages held, then the PDF of those pages through
//! libharu and through Qt's writer (no server).
void BM_MaquetaYPdf(benchmark::State &state)
{
    const int filas = filasMaqueta();
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelto-bench/maqueta.pdf"));
    for (auto _ : state) {
        TReport report;
        prepararMaqueta(report, filas);
        QElapsedTimer reloj;
        reloj.start();
        const auto paginas = report.Prepare();
        g_segundosMaqueta = reloj.nsecsElapsed() / 1e9;
        QElapsedTimer soloPdf;
        soloPdf.start();
        TReportExport::ToPdf(*paginas, pdf);
        g_segundosPdf[0] = soloPdf.nsecsElapsed() / 1e9;
        g_paginas = paginas->PageCount();
        g_bytesPdf[0] = QFileInfo(pdf).size();
        // The same pages through Qt's PDF engine, the writer before this one, for comparison.
        soloPdf.restart();
        TReportExport::ToPdf(*paginas, pdf, TPdfWriterKind::Qt);
        g_segundosPdf[1] = soloPdf.nsecsElapsed() / 1e9;
        g_bytesPdf[1] = QFileInfo(pdf).size();
    }
    state.counters["filas/s"] = benchmark::Counter(filas * double(state.iterations()), benchmark::Counter::kIsRate);
}

//! The engine as zelto-report runs it: each page handed to the PDF writer as it is laid out, none
//! held. Run alone (--benchmark_filter=MaquetaConPdf) its peak memory is the rows' and the writer's.
void BM_MaquetaConPdf(benchmark::State &state)
{
    const int filas = filasMaqueta();
    const QString pdf = QDir::temp().filePath(QStringLiteral("zelto-bench/maqueta-en-curso.pdf"));
    for (auto _ : state) {
        TReport report;
        prepararMaqueta(report, filas);
        QElapsedTimer reloj;
        reloj.start();
        TPdfPageWriter escritor(pdf);
        const auto paginas = report.Prepare([&escritor](const TPreparedReport &r, const TPreparedPage &p) { escritor.Add(r, p); });
        escritor.Finish(*paginas);
        g_paginasEnCurso = paginas->PageCount();
        g_paginasPorSegundo = g_paginasEnCurso / (reloj.nsecsElapsed() / 1e9);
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

// The rows the way zelto-report reads them first, in a heap as fresh as zelto-report's own, before the
// runs that ask each row's lookups or write whole reports have churned it.
BENCHMARK(BM_Informe1Filas)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Informe1Completo)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_UnaSentenciaSql)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaquetaYPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MaquetaConPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("bench_reporte");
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
        std::printf("Proporción informe / SQL: %.1f (meta: 5 o menos)\n", g_informe.segundos / g_sql.segundos);
    const char *caminos[] = {"una consulta por búsqueda y fila", "por bloques, búsquedas del bloque en memoria"};
    for (int i = 0; i < 2; ++i)
        if (g_filas[i].segundos > 0 && g_sql.segundos > 0)
            std::printf("Filas calculadas (%s): %.2f s, %d filas (%d cumplen), %.1f × la sentencia (meta: 2 o menos)\n",
                        caminos[i], g_filas[i].segundos, g_filas[i].filas, g_filas[i].cumplen,
                        g_filas[i].segundos / g_sql.segundos);
    if (g_paginas > 0)
        std::printf("La maqueta sola: %d páginas en %.2f s, %.0f páginas/s\n", g_paginas, g_segundosMaqueta,
                    g_segundosMaqueta > 0 ? g_paginas / g_segundosMaqueta : 0.0);
    if (g_paginas > 0 && g_segundosPdf[0] > 0 && g_segundosPdf[1] > 0)
        std::printf("El PDF solo: libharu %.2f s (%.0f páginas/s, %.1f MB); el de Qt %.2f s (%.0f páginas/s, %.1f MB)\n",
                    g_segundosPdf[0], g_paginas / g_segundosPdf[0], g_bytesPdf[0] / 1e6, g_segundosPdf[1],
                    g_paginas / g_segundosPdf[1], g_bytesPdf[1] / 1e6);
    if (g_paginasEnCurso > 0)
        std::printf("Maqueta y PDF a la vez (cada página escrita al maquetarse): %d páginas, %.0f páginas/s (meta: 1000 o más)\n",
                    g_paginasEnCurso, g_paginasPorSegundo);
    return 0;
}
