// Group update and group delete over the benchmark database: the master form's general flavours (the
// dialog answered, the statement built, bound and run by the in-process server in one transaction,
// the GN_LOGBO row written) beside the same bare statement run directly on a copy of the SQLite file,
// and the record-by-record update's rows per second through the master dataset. Prints the times and
// ratios; asserts nothing. Each measurement works on its own copy of the database.
//
// The database: $ZELTO_BENCH_DB (made by `zelto-demodb --bench 100000 --password <clave>`, the
// password in $ZELTO_BENCH_CLAVE), else one made here once under $TMPDIR/zelto-bench with
// $ZELTO_BENCH_EMPLOYEES employees (100000 unless told). $ZELTO_BENCH_REGISTROS limits the
// record-by-record run (5000 records unless told).

#include "platform/ui/SinDialogos.h"
#include "framework/FormaMaestro.h"
#include "framework/FrmGnUpdate.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/Registry.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "suite/db/DatabasePaths.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "BaseBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace zelto;

namespace {

const int kEmpresa = 1;

using bench::base;
using bench::prepararBase;

//! A fresh copy of the benchmark database for one measurement, its security file with it (the server
//! refuses a data file without one).
QString copia(const QString &nombre)
{
    const QString destino = QDir(base().carpeta).filePath(nombre + QStringLiteral(".db"));
    const std::pair<QString, QString> archivos[] = {{base().archivo, destino},
                                                    {SecurityDatabasePath(base().archivo), SecurityDatabasePath(destino)}};
    for (const auto &[origen, copiaDe] : archivos) {
        QFile::remove(copiaDe);
        if (!QFile::copy(origen, copiaDe))
            throw Exception(QStringLiteral("No se pudo copiar %1 a %2").arg(origen, copiaDe));
    }
    return destino;
}

//! Runs statements directly on a database file; the time of the last one in seconds.
double directo(const QString &archivo, const QStringList &sentencias, int *filas = nullptr)
{
    double segundos = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-directo"));
        db.setDatabaseName(archivo);
        if (!db.open())
            throw Exception(db.lastError().text());
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        for (const QString &sql : sentencias) {
            QElapsedTimer reloj;
            reloj.start();
            QSqlQuery q(db);
            if (!q.exec(sql))
                throw Exception(q.lastError().text() + QStringLiteral(": ") + sql);
            segundos = reloj.nsecsElapsed() / 1e9;
            if (filas)
                *filas = q.numRowsAffected();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-directo"));
    return segundos;
}

//! The master form started on a database file as the module form prepares it, the update dialog
//! answered with one value and every question answered with its first button.
class FormaDePrueba
{
public:
    explicit FormaDePrueba(const QString &archivo)
    {
        RestablecerSesionMaestro();
        TCargaMaestro c;
        c.Protocolo = QStringLiteral("LOCAL");
        c.ServidorAlterno = {QStringLiteral("{A94E07D2-58C1-4F3B-B6E2-7D10C5A9E831}"), QStringLiteral("ZNmDipreBD.ZNmDipre")};
        c.Servidor = archivo;
        c.Usuario = QStringLiteral("DEMO");
        c.Clave = base().clave;
        c.Permisos = QStringLiteral("1DSSSSSSSSS");
        EstablecerCargaMaestro(c);
        gStCodiProg = QStringLiteral("ZNmDipre");
        TRegistry reg;
        reg.OpenKey(QStringLiteral("ZxCkuJknuUjy"), true);
        reg.WriteString(QStringLiteral("CusVerK"), QStringLiteral("bench"));

        forma = std::make_unique<TfrmFormaMaestro>();
        maestro = new SClientDataSet(forma.get());
        maestro->setObjectName(QStringLiteral("QryNmDipre"));
        maestro->SetProviderName(QStringLiteral("DtsPNmDipre"));
        maestro->SetSMainTable(QStringLiteral("NM_DIPRE"));
        maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A"));
        maestro->AddField(QStringLiteral("ACT_USUA"), TFieldType::ftString, 8);
        maestro->AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
        maestro->AddField(QStringLiteral("ACT_ESTA"), TFieldType::ftFixedChar, 1);
        maestro->AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
        maestro->AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat);
        maestro->AddField(QStringLiteral("NRO_CONT"), TFieldType::ftFixedChar, 12);
        maestro->AddField(QStringLiteral("COD_INTE"), TFieldType::ftString, 20);
        maestro->AddField(QStringLiteral("REG_AFIL"), TFieldType::ftFixedChar, 1);
        maestro->AddField(QStringLiteral("SEM_COTO"), TFieldType::ftFloat);
        maestro->AddField(QStringLiteral("CAS_CONT"), TFieldType::ftInteger);
        for (const char *llave : {"COD_EMPR", "COD_EMPL", "NRO_CONT"})
            maestro->FieldByName(QString::fromLatin1(llave))
                .SetProviderFlags(ProviderFlags(ProviderFlag::pfInUpdate) | ProviderFlag::pfInWhere | ProviderFlag::pfInKey);
        maestro->SetRemoteServer(forma->DCOMCnction);
        forma->dtsFrm->SetDataSet(maestro);
        forma->DBQbe1->SetDataset(maestro);
        forma->DBQbe1->SetTag(0);
        forma->NotasZelto->SetTituloForma(QStringLiteral("Pre Pensionados"));

        atender.setInterval(5);
        QObject::connect(&atender, &QTimer::timeout, [this] {
            if (auto *dlg = qobject_cast<TFrmGnUpdate *>(QApplication::activeModalWidget())) {
                QTableWidget *grid = dlg->StrngGrdUpdate();
                for (int fila = 0; fila < grid->rowCount(); ++fila)
                    if (grid->item(fila, TFrmGnUpdate::ColCampo)->text() == campo)
                        grid->item(fila, TFrmGnUpdate::ColValor)->setText(valor);
                dlg->SpeedButton1()->click();
            }
        });
        atender.start();
        forma->show();
        if (forma->EstadoArranque() != TEstadoArranque::Listo)
            throw Exception(QStringLiteral("La forma no arrancó: ") + forma->MotivoArranque());
    }

    ~FormaDePrueba()
    {
        atender.stop();
        forma.reset();
        RestablecerSesionMaestro();
    }

    //! The selection of a query without criteria on the company, left closed: the general flavours
    //! only read its command text.
    void seleccionarEmpresa()
    {
        maestro->Close();
        maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = %1").arg(kEmpresa));
    }

    ScriptedDialogScope dialogos;
    std::unique_ptr<TfrmFormaMaestro> forma;
    SClientDataSet *maestro = nullptr;
    QTimer atender;
    QString campo = QStringLiteral("REG_AFIL");
    QString valor = QStringLiteral("P");
};

struct Medida
{
    double forma = 0, directo = 0;
    int filas = 0;
};
Medida g_update, g_delete, g_registros;

void BM_ActualizacionGeneral(benchmark::State &state)
{
    for (auto _ : state) {
        const QString archivo = copia(QStringLiteral("grupo-update"));
        {
            FormaDePrueba p(archivo);
            p.seleccionarEmpresa();
            QElapsedTimer reloj;
            reloj.start();
            p.forma->LogGeneral2Click();
            g_update.forma = reloj.nsecsElapsed() / 1e9;
            g_update.filas = p.forma->PD->text().section(QLatin1Char(' '), -1).toInt();
        }
        g_update.directo = directo(copia(QStringLiteral("grupo-update-directo")),
                                   {QStringLiteral("UPDATE NM_DIPRE SET REG_AFIL = 'P', ACT_USUA = 'DEMO', ACT_HORA = '2025-01-31 08:00:00', "
                                                   "ACT_ESTA = 'M' WHERE COD_EMPR = %1").arg(kEmpresa)});
    }
    state.counters["filas"] = g_update.filas;
}

void BM_BorradoGeneral(benchmark::State &state)
{
    // The history goes first (not measured): the database refuses to delete masters that have one.
    const QString sinHistoria = QStringLiteral("DELETE FROM NM_DDIPR WHERE COD_EMPR = %1").arg(kEmpresa);
    for (auto _ : state) {
        const QString archivo = copia(QStringLiteral("grupo-delete"));
        directo(archivo, {sinHistoria});
        {
            FormaDePrueba p(archivo);
            p.seleccionarEmpresa();
            QElapsedTimer reloj;
            reloj.start();
            p.forma->LogGeneral1Click();
            g_delete.forma = reloj.nsecsElapsed() / 1e9;
            g_delete.filas = p.forma->PD->text().section(QLatin1Char(' '), -1).toInt();
        }
        const QString otro = copia(QStringLiteral("grupo-delete-directo"));
        directo(otro, {sinHistoria});
        g_delete.directo = directo(otro, {QStringLiteral("DELETE FROM NM_DIPRE WHERE COD_EMPR = %1").arg(kEmpresa)});
    }
    state.counters["filas"] = g_delete.filas;
}

void BM_ActualizacionRegistroARegistro(benchmark::State &state)
{
    const int limite = qEnvironmentVariableIntValue("ZELTO_BENCH_REGISTROS") > 0 ? qEnvironmentVariableIntValue("ZELTO_BENCH_REGISTROS") : 5000;
    for (auto _ : state) {
        const QString archivo = copia(QStringLiteral("grupo-registros"));
        FormaDePrueba p(archivo);
        p.campo = QStringLiteral("SEM_COTO");
        p.valor = QStringLiteral("12.5");
        // The first `limite` pre-pensioners of the company.
        int tope = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-tope"));
            db.setDatabaseName(archivo);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT MAX(COD_EMPL) FROM (SELECT COD_EMPL FROM NM_DIPRE WHERE COD_EMPR = %1 ORDER BY COD_EMPL LIMIT %2)")
                               .arg(kEmpresa)
                               .arg(limite))
                    && q.next())
                    tope = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-tope"));
        p.forma->DBQbe1->AplicarCondicion(QStringLiteral("A.COD_EMPL <= %1").arg(tope));
        g_registros.filas = p.maestro->RecordCount();
        QElapsedTimer reloj;
        reloj.start();
        p.forma->LogRegistro2Click();
        g_registros.forma = reloj.nsecsElapsed() / 1e9;
    }
    state.counters["filas"] = g_registros.filas;
    state.counters["filas/s"] = g_registros.forma > 0 ? g_registros.filas / g_registros.forma : 0.0;
}

} // namespace

BENCHMARK(BM_ActualizacionGeneral)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BorradoGeneral)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ActualizacionRegistroARegistro)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The form's settings, registry stand-in and logs go to a folder of this run, never the user's.
    QTemporaryDir privado;
    qputenv("ZELTO_ROOT", privado.filePath(QStringLiteral("zelto")).toUtf8());
    qputenv("XDG_CONFIG_HOME", privado.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", privado.path().toUtf8());
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("bench_grupo");
    benchmark::Initialize(&argc, argv);
    try {
        prepararBase();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const Exception &e) {
        std::fprintf(stderr, "bench_grupo: %s\n", qPrintable(e.Message()));
        return 1;
    }
    benchmark::Shutdown();
    const auto proporcion = [](const Medida &m) { return m.directo > 0 ? m.forma / m.directo : 0.0; };
    std::printf("\nActualización general: %.3f s, %d filas; la sentencia sola en SQLite %.3f s; proporción %.1f\n", g_update.forma,
                g_update.filas, g_update.directo, proporcion(g_update));
    std::printf("Borrado general:       %.3f s, %d filas; la sentencia sola en SQLite %.3f s; proporción %.1f\n", g_delete.forma,
                g_delete.filas, g_delete.directo, proporcion(g_delete));
    std::printf("Actualización registro a registro: %d filas en %.2f s, %.0f filas/s\n", g_registros.filas, g_registros.forma,
                g_registros.forma > 0 ? g_registros.filas / g_registros.forma : 0.0);
    return 0;
}
