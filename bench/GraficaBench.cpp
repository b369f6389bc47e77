// The graphs library's grouping over 100,000 rows of a master dataset (sum of weeks by regime and fund;
// count by month of birth) beside the same GROUP BY in SQL on a SQLite file holding the same rows.
// Prints both and their ratio; asserts nothing. Rows: $ZELTO_BENCH_ROWS (100000 unless told).

#include "platform/ui/SinDialogos.h"
#include "platform/core/DateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "suite/siblings/grafica/AgregadoGrafica.h"
#include "suite/siblings/grafica/FuenteDataSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace zelto;
using namespace zelto::grafica;

namespace {

const char *const kRegimenes[] = {"A", "B", "C", "D"};
const char *const kFondos[] = {"Porvenir", "Colfondos", "Protección", "Skandia", "Colpensiones", "Old Mutual"};

// Holds only the name of the SQL connection; Qt keeps the connection itself under that name, and
// sql() looks it up. The folder contains the SQLite file, so it must last as long as the queries.
struct Datos
{
    QTemporaryDir carpeta;
    std::unique_ptr<TClientDataSet> maestro;
    QString conexion = QStringLiteral("bench-grafica");
};

// Built on the first call and shared from then on. That call needs the application object for the
// SQLite driver, and main makes it before any timing, so the filling is never measured.
Datos &datos()
{
    static Datos d = [] {
        Datos x;
        // Unset, zero, negative or unreadable values all give 100000.
        const int filas = qEnvironmentVariableIntValue("ZELTO_BENCH_ROWS") > 0 ? qEnvironmentVariableIntValue("ZELTO_BENCH_ROWS") : 100000;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), x.conexion);
        db.setDatabaseName(x.carpeta.filePath(QStringLiteral("grafica.db")));
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE NM_DIPRE (REG_AFIL TEXT, NOM_FOND TEXT, FEC_NACI TEXT, SEM_COTO REAL)"));
        x.maestro = std::make_unique<TClientDataSet>();
        x.maestro->AddField(QStringLiteral("REG_AFIL"), TFieldType::ftString, 1);
        x.maestro->AddField(QStringLiteral("NOM_FOND"), TFieldType::ftString, 20);
        x.maestro->AddField(QStringLiteral("FEC_NACI"), TFieldType::ftDate);
        x.maestro->AddField(QStringLiteral("SEM_COTO"), TFieldType::ftFloat);
        x.maestro->CreateDataSet();
        // One transaction for all the rows; otherwise SQLite would commit each insert on its own.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO NM_DIPRE VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < filas; ++i) {
            // Regime and fund both follow from i, so they are tied: even rows take only regimes 0
            // and 2 with funds 0, 2 and 4, odd rows the others. That makes 12 groups, not 24.
            const QString regimen = QString::fromUtf8(kRegimenes[(i * 7) % 4]);
            const QString fondo = QString::fromUtf8(kFondos[(i * 13) % 6]);
            // 37 and 3650 share no factor, so 3650 rows in a row cover every day from 1 January
            // 1955 to 28 December 1964, which is 120 months.
            const QDate nacimiento = QDate(1955, 1, 1).addDays((i * 37) % 3650);
            // Whole weeks from 300 to 1799, so the sums carry no rounding: row 100 gives 300 +
            // 1700 % 1500 = 500.
            const double semanas = 300 + (i * 17) % 1500;
            q.addBindValue(regimen);
            q.addBindValue(fondo);
            // ISO text, so that the first seven characters, which the SQL groups by, are year and
            // month: 1955-01.
            q.addBindValue(nacimiento.toString(Qt::ISODate));
            q.addBindValue(semanas);
            q.exec();
            // The same four values in the order of AddField, so both sides group identical rows.
            x.maestro->AppendRecord({Variant(regimen), Variant(fondo), Variant::FromDate(FromQDate(nacimiento)), Variant(semanas)});
        }
        db.commit();
        return x;
    }();
    return d;
}

// The source adapter is built in each run and so is part of the time; the rows come from the
// shared dataset. DoNotOptimize keeps the compiler from dropping a result nobody reads.
void agruparFondos()
{
    FuenteDataSet fuente(datos().maestro.get());
    benchmark::DoNotOptimize(Agrupar(fuente, {"REG_AFIL", {}, "NOM_FOND", {}, {"SEM_COTO", Funcion::Suma}}));
}

void agruparMeses()
{
    FuenteDataSet fuente(datos().maestro.get());
    benchmark::DoNotOptimize(Agrupar(fuente, {"FEC_NACI", AgrupacionFecha::Mes, {}, {}, {"REG_AFIL", Funcion::Cuenta}}));
}

// SQLite yields rows as they are stepped, so all are fetched. The last column is the aggregate in
// both queries; adding it up only makes sure each value is read.
void sql(const char *texto)
{
    QSqlQuery q(QSqlDatabase::database(datos().conexion));
    q.exec(QString::fromLatin1(texto));
    double n = 0;
    while (q.next())
        n += q.value(q.record().count() - 1).toDouble();
    benchmark::DoNotOptimize(n);
}

const char *const kSqlFondos = "SELECT REG_AFIL, NOM_FOND, SUM(SEM_COTO) FROM NM_DIPRE GROUP BY REG_AFIL, NOM_FOND";
// SUBSTR counts from 1, so this takes YYYY-MM and keeps the same month of different years apart.
const char *const kSqlMeses = "SELECT SUBSTR(FEC_NACI, 1, 7), COUNT(REG_AFIL) FROM NM_DIPRE GROUP BY SUBSTR(FEC_NACI, 1, 7)";

void BM_GraficaSumaPorRegimenYFondo(benchmark::State &state)
{
    for (auto _ : state)
        agruparFondos();
}
void BM_SqlSumaPorRegimenYFondo(benchmark::State &state)
{
    for (auto _ : state)
        sql(kSqlFondos);
}
void BM_GraficaCuentaPorMes(benchmark::State &state)
{
    for (auto _ : state)
        agruparMeses();
}
void BM_SqlCuentaPorMes(benchmark::State &state)
{
    for (auto _ : state)
        sql(kSqlMeses);
}

// Registered before main starts, but run only by RunSpecifiedBenchmarks.
BENCHMARK(BM_GraficaSumaPorRegimenYFondo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlSumaPorRegimenYFondo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraficaCuentaPorMes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlCuentaPorMes)->Unit(benchmark::kMillisecond);

//! The median of five runs, in milliseconds.
template<typename F>
double mediana(F &&f)
{
    // Sorting and taking the middle one discards a slow first run: 90, 40, 42, 41 and 43 ms give
    // 42.
    double t[5];
    for (double &x : t) {
        QElapsedTimer reloj;
        reloj.start();
        f();
        x = double(reloj.nsecsElapsed()) / 1e6;
    }
    std::sort(std::begin(t), std::end(t));
    return t[2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("bench_grafica");
    std::printf("Filas: %d\n", datos().maestro->RecordCount());
    const double g1 = mediana(agruparFondos), s1 = mediana([] { sql(kSqlFondos); });
    const double g2 = mediana(agruparMeses), s2 = mediana([] { sql(kSqlMeses); });
    std::printf("Suma por régimen y fondo: gráfica %.1f ms, SQL %.1f ms, razón %.2f\n", g1, s1, g1 / s1);
    std::printf("Cuenta por mes de nacimiento: gráfica %.1f ms, SQL %.1f ms, razón %.2f\n", g2, s2, g2 / s2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
