// The master grid on a large company: the master dataset of company 1 of the benchmark database (the
// query the query by example runs with no criteria: every row of the company) opened through the
// in-process server and shown in the suite's grid with the module's calculated columns (name, age,
// position, fund, ...). Prints the time to the first rows painted, the cost of painting a page of rows
// near the top and near the end, how many rows had their calculated columns computed, and the memory
// per row, each beside its target; asserts nothing.
//
// The database as for bench_reporte: $ZELTO_BENCH_DB (run_report_bench.sh with
// ZELTO_BENCH_PROGRAM=bench_grilla makes it), else one made once under $TMPDIR/zelto-bench.

#include "platform/ui/SinDialogos.h"
#include "library/GnLibre.h"
#include "platform/data/DataSource.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "prepension/DNmDipre.h"
#include "suite/appserver/InProcessServer.h"
#include "BaseBench.h"
#include "prepension/SesionSinPantalla.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace zelto;

namespace {

const int kEmpresa = 1;

//! Resident memory of this process, in bytes (/proc/self/statm).
double residente()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> partes = f.readAll().split(' ');
    return partes.size() > 1 ? partes[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0.0;
}

//! Median milliseconds of painting the grid with its first visible row at `fila`.
double pintarEn(TZeltoDBgrid &grid, int fila)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer reloj;
        reloj.start();
        grid.scrollTo(grid.model()->index(std::max(0, fila - i), 0), QAbstractItemView::PositionAtTop);
        grid.viewport()->repaint();
        QApplication::processEvents();
        ms.push_back(reloj.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("bench_grilla");
    try {
        bench::prepararBase();
        SDCOMConnection conexion;
        appserver::RegisterInProcessTransport();
        appserver::LoginForTest(conexion, bench::base().archivo, QStringLiteral("DEMO"), bench::base().clave, kEmpresa);
        // The data module wired as the programs without a screen wire it, for DEMO today.
        TModuloSinPantalla modulo(conexion, kEmpresa, QStringLiteral("DEMO"), Date());
        TDtmNmDipre &dtm = modulo.dtm;
        int calculos = 0;
        const auto calcular = dtm.QryNmDipre->OnCalcFields;
        dtm.QryNmDipre->OnCalcFields = [&](TDataSet *d) {
            ++calculos;
            calcular(d);
        };
        TDataSource fuente;
        fuente.SetDataSet(dtm.QryNmDipre);

        const double antes = residente();
        QElapsedTimer reloj;
        reloj.start();
        dtm.QryNmDipre->SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = %1").arg(kEmpresa));
        dtm.QryNmDipre->Open();
        const double abierto = reloj.nsecsElapsed() / 1e9;
        TZeltoDBgrid grid;
        grid.resize(1200, 700);
        grid.SetDataSource(&fuente);
        grid.show();
        grid.viewport()->repaint();
        QApplication::processEvents();
        const double primeras = reloj.nsecsElapsed() / 1e9;
        const int filas = dtm.QryNmDipre->RecordCount();
        const int calculosAlAbrir = calculos;
        const double porFila = filas > 0 ? (residente() - antes) / filas : 0.0;

        const double arriba = pintarEn(grid, 10);
        const double abajo = pintarEn(grid, filas - 10);
        std::printf("Grilla maestra, empresa %d: %d filas\n", kEmpresa, filas);
        std::printf("  primeras filas pintadas: %.3f s (de ellas la consulta %.3f s) (meta: 1 s o menos)\n", primeras, abierto);
        std::printf("  pintar una página en la fila 10: %.1f ms; en la fila %d: %.1f ms (meta: el mismo costo)\n", arriba,
                    filas - 10, abajo);
        std::printf("  filas con sus columnas calculadas: %d al abrir, %d en total de %d (meta: solo las pintadas)\n",
                    calculosAlAbrir, calculos, filas);
        std::printf("  memoria por fila: %.0f bytes\n", porFila);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_grilla: %s\n", e.what());
        return 1;
    }
    return 0;
}
