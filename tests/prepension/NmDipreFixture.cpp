/*
 * Gives each test its own SQLite database and a data module logged in to it through an in-process
 * server. A template file is created once, emptied of the register's rows and copied for each
 * test. The seeding helpers write to the copy by plain SQL over a separate connection, while the
 * module reads it through a wrapper that counts opens and calls before passing them on. Objects
 * are built from the connection up to the module and released in the opposite order, because the
 * later ones hold pointers or references to the earlier ones.
 */
#include "NmDipreFixture.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace zelto::test {

namespace {

// The template's users are created with this password and SetUp logs in with it, so both must use
// the same constant.
const QString kClave = QStringLiteral("clave-prepension");

QString plantilla() { return privateRoot() + QStringLiteral("/prepension-plantilla.db"); }

// A missing date becomes an invalid QVariant, which Qt binds as SQL NULL.
QVariant fecha(std::optional<QDate> d) { return d ? QVariant(Iso(*d)) : QVariant(); }

} // namespace

// 31 December 2025 becomes 2025-12-31 00:00:00, a form whose text order is also date order.
QString Iso(QDate d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }

// Counted before forwarding, so an open that fails counts too. The key is upper-cased, so
// spellings of a provider that differ only in case share one count.
DataPacket ServidorContado::open(const QString &provider, const QString &commandText, const ParamValues &params)
{
    ++m_aperturas[provider.toUpper()];
    return m_real.AppServerInterface()->open(provider, commandText, params);
}

QVector<ApplyError> ServidorContado::apply(const QString &provider, const Delta &delta, int maxErrors)
{
    return m_real.AppServerInterface()->apply(provider, delta, maxErrors);
}

// Function names are counted exactly as given, unlike providers. The arguments go on by reference,
// so what the server writes into them reaches the caller.
Variant ServidorContado::call(const QString &function, QVector<Variant> &byRefArgs)
{
    ++m_llamadas[function];
    return m_real.AppServerInterface()->call(function, byRefArgs);
}

void NmDipreFixture::SetUpTestSuite()
{
    if (QFile::exists(plantilla()))
        return;
    // The users and companies of the demo, and none of the register's rows.
    db::CreateDemoFile(plantilla(), db::FixtureOptions(kClave, 1));
    {
        // The block ends the life of the database handle and the query before removeDatabase(),
        // which Qt requires to be called with no handle left on the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("prepension-plantilla"));
        db.setDatabaseName(plantilla());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char *tabla : {"NM_DDIPR", "NM_DIPRE", "NM_EMREG", "NM_SEMRE", "NM_REREG", "NM_CUENT", "NM_ENTID", "NM_CONTR",
                                  "BI_EMPLE", "BI_CARGO"})
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabla)))) << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("prepension-plantilla"));
}

void NmDipreFixture::SetUp()
{
    // The random name keeps tests apart, and the path doubles as the Qt connection name, which
    // must be unique as well.
    m_path = privateRoot() + QStringLiteral("/%1.db").arg(QUuid::createUuid().toString(QUuid::Id128));
    ASSERT_TRUE(db::CopyDemoFile(plantilla(), m_path));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_path);
    m_db.setDatabaseName(m_path);
    ASSERT_TRUE(m_db.open());

    appserver::RegisterInProcessTransport();
    m_conexion = std::make_unique<SDCOMConnection>();
    appserver::LoginForTest(*m_conexion, m_path, QStringLiteral("DEMO"), kClave, 1);
    m_contado = std::make_unique<ServidorContado>(*m_conexion);

    // This dataset also goes through the counting wrapper, so its opens are included in the
    // counts. The context keeps only a raw pointer to it.
    m_temporal = std::make_unique<SClientDataSet>();
    m_temporal->SetName(QStringLiteral("CdsTemporal"));
    m_temporal->SetProviderName(QStringLiteral("DtsPTemporal"));
    m_temporal->SetRemoteServer(m_contado.get());
    m_ctx.temporal = m_temporal.get();

    m_gnLibre = std::make_unique<TDtmGnLibre>();
    m_dtm = std::make_unique<TDtmNmDipre>();
    m_dtm->SetGnLibre(m_gnLibre.get());
    m_dtm->SetConexion(m_contado.get());
    m_dtm->SetContexto(&m_ctx);
    m_dtm->SetReporteContexto(&m_ctx);
}

void NmDipreFixture::TearDown()
{
    m_dtm.reset();
    m_gnLibre.reset();
    m_temporal.reset();
    m_contado.reset();
    m_conexion.reset();
    m_db.close();
    // Assigning an empty handle drops the last reference to the connection, so that it can be
    // removed by name and the file deleted after it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_path);
    QFile::remove(m_path);
}

// Values bind by position, in the order of the question marks. A failed ASSERT leaves only this
// function, so the calling test goes on unless it checks for the failure.
void NmDipreFixture::Ejecutar(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(m_db);
    ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant &v : valores)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// Returns the first column of the first row, or an invalid QVariant when there is no row. EXPECT
// is used because ASSERT cannot return from a function that yields a value.
QVariant NmDipreFixture::Escalar(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(m_db);
    EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
    for (const QVariant &v : valores)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    return q.next() ? q.value(0) : QVariant();
}

// Ready-quoted SQL for ACT_USUA, ACT_HORA and ACT_ESTA, in that order. Each INSERT must list the
// three columns together, in the same order, where it splices this in.
static const QString kAuditoria = QStringLiteral("'SEMILLA', '2020-01-01 00:00:00', 'A'");

void NmDipreFixture::Empleado(double cod, const QString &apellidos, const QString &nombres, const QString &codInte,
                              std::optional<QDate> nacimiento, const QString &sexo)
{
    Ejecutar(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, COD_INTE, FEC_NACI, SEX_EMPL, "
                            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, ?, ?, ?, ?, %1)").arg(kAuditoria),
             {cod, apellidos, nombres, codInte, fecha(nacimiento), sexo});
}

void NmDipreFixture::Contrato(double cod, const QString &nro, QDate ingreso, const QString &estado, const QString &cargo)
{
    // The bound order differs from the parameters: cargo comes before estado, as in the column
    // list. An empty cargo is stored as NULL, not as an empty text.
    Ejecutar(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INGR, COD_CARG, COD_CCOS, IND_ACTI, "
                            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, ?, ?, 10, ?, %1)").arg(kAuditoria),
             {cod, nro, Iso(ingreso), cargo.isEmpty() ? QVariant() : QVariant(cargo), estado});
}

void NmDipreFixture::Cargo(const QString &cod, const QString &nombre)
{
    Ejecutar(QStringLiteral("INSERT INTO BI_CARGO (COD_EMPR, COD_CARG, NOM_CARG, ACT_USUA, ACT_HORA, ACT_ESTA) "
                            "VALUES (1, ?, ?, %1)").arg(kAuditoria),
             {cod, nombre});
}

void NmDipreFixture::Entidad(int codEnti, int sucursal, const QString &nombre)
{
    Ejecutar(QStringLiteral("INSERT INTO NM_ENTID (COD_EMPR, TIP_ENTI, COD_ENTI, COD_SUCU, NOM_ENTI, NIT_ENTI, ACT_USUA, "
                            "ACT_HORA, ACT_ESTA) VALUES (1, 'AFP', ?, ?, ?, 900100, %1)").arg(kAuditoria),
             {codEnti, sucursal, nombre});
}

// The entity type is fixed to AFP, as in Entidad(), so the two rows match when code and branch
// agree.
void NmDipreFixture::Afiliacion(double cod, const QString &nro, int codEnti, QDate inicio, int sucursal)
{
    Ejecutar(QStringLiteral("INSERT INTO NM_CUENT (COD_EMPR, COD_EMPL, NRO_CONT, TIP_ENTI, COD_ENTI, FEC_INIC, COD_SUCU, "
                            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, 'AFP', ?, ?, ?, %1)").arg(kAuditoria),
             {cod, nro, codEnti, Iso(inicio), sucursal});
}

// COD_INTE is left NULL, and regAfil is a QVariant so that a test can store NULL there too.
void NmDipreFixture::Maestro(double cod, const QString &nro, const QVariant &regAfil, double semCoto)
{
    Ejecutar(QStringLiteral("INSERT INTO NM_DIPRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, COD_INTE, "
                            "REG_AFIL, SEM_COTO) VALUES (%1, 1, ?, ?, NULL, ?, ?)").arg(kAuditoria),
             {cod, nro, regAfil, semCoto});
}

void NmDipreFixture::Historia(double cod, const QString &nro, int rmt, QDate consulta, double semCoze, double semCoto)
{
    Ejecutar(QStringLiteral("INSERT INTO NM_DDIPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, RMT_EMPL, "
                            "FEC_CONS, SEM_COZE, SEM_COTO) VALUES (%1, 1, ?, ?, ?, ?, ?, ?)").arg(kAuditoria),
             {cod, nro, rmt, Iso(consulta), semCoze, semCoto});
}

// Closing and reopening runs the query again, so rows seeded since the last open are included.
void NmDipreFixture::AbrirMaestro()
{
    m_dtm->QryNmDipre->Close();
    m_dtm->QryNmDipre->SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL, NRO_CONT"));
    m_dtm->QryNmDipre->Open();
}

// The dataset must be open already. Both keys are needed because an employee can have several
// contracts.
void NmDipreFixture::IrA(double cod, const QString &nro)
{
    ASSERT_TRUE(m_dtm->QryNmDipre->Locate(QStringLiteral("COD_EMPL;NRO_CONT"), VarArrayOf({Variant(cod), Variant(nro)})))
        << cod << " " << nro.toStdString();
}

QDate NmDipreFixture::FechaDelServidor()
{
    return ToQDate(m_dtm->FechaServidor());
}

} // namespace zelto::test
