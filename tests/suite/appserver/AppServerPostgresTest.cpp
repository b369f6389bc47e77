// The same server on PostgreSQL: its catalog, exact decimals, dates and the per-row savepoints that let
// one apply report every refused row.
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

TEST(AppServerPostgres, LogsInOpensAndAppliesLikeOnSqlite)
{
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    if (!pg.available())
        GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
    const QString name = pg.createDemoDatabase(db::FixtureOptions(QStringLiteral("clave"), 30));
    ASSERT_TRUE(pg.available()) << pg.skipReason().toStdString();

    ServerDatabase settings;
    settings.engine = SqlEngine::PostgreSQL;
    settings.databaseName = name;
    pg.fillSettings(settings, settings.databaseName);
    AppServerSession server(settings);

    QVector<Variant> request = {QString(), QStringLiteral("DEMO"), QStringLiteral("clave"), QStringLiteral("D"), 1,
                                QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    QVector<Variant> login = {Variant(request), Variant(), QString()};
    ASSERT_EQ(server.call(QStringLiteral("ProgramLogin"), login).ToInt(), 2) << login[2].DisplayText().toStdString();
    EXPECT_EQ(login[1][0].DisplayText(), "PG");
    EXPECT_EQ(login[1][13].DisplayText(), "dd/MM/yyyy");
    EXPECT_EQ(login[1][11].DisplayText(), "1DSSSSSSSSS");

    const DataPacket structure = server.open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"),
                                             {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}});
    ASSERT_FALSE(structure.rows.isEmpty());
    const int key = structure.indexOf("NRO_CONT");
    EXPECT_EQ(structure.fields[key].type, TFieldType::ftFixedChar);
    EXPECT_EQ(structure.fields[key].size, 12);
    EXPECT_TRUE(structure.fields[key].flags.testFlag(ProviderFlag::pfInKey));
    EXPECT_EQ(structure.fields[structure.indexOf("SEM_COTO")].type, TFieldType::ftCurrency);
    EXPECT_EQ(structure.fields[structure.indexOf("ACT_HORA")].type, TFieldType::ftDateTime);
    EXPECT_EQ(structure.rows[0][structure.indexOf("SEM_COTO")].VarType(), varCurrency);

    // A changed row and a duplicate in one apply: both rolled back, the duplicate's own message back.
    Delta delta;
    delta.fields = structure.fields;
    const QVector<Variant> existing = structure.rows[0];
    QVector<Variant> changed(structure.fields.size());
    changed[structure.indexOf("SEM_COTO")] = Variant(Currency::FromScaled(12345678));  // 1234.5678 exactly
    delta.rows << DeltaRow{DeltaRow::Update, existing, changed};
    QVector<Variant> duplicate = existing;
    duplicate[structure.indexOf("ACT_HORA")] = Variant::FromDate(EncodeDate(2025, 5, 6));
    delta.rows << DeltaRow{DeltaRow::Insert, {}, duplicate};
    const QVector<ApplyError> errors = server.apply(QStringLiteral("DtsPNmDipre"), delta, -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].row, 1);
    EXPECT_TRUE(errors[0].message.contains("duplicate key")) << errors[0].message.toStdString();

    const auto weeks = [&] {
        QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("SELECT SEM_COTO FROM NM_DIPRE WHERE COD_EMPR = :E AND COD_EMPL = :L AND NRO_CONT = :C"),
                                                          existing[structure.indexOf("COD_EMPR")], existing[structure.indexOf("COD_EMPL")],
                                                          existing[key]}),
                                 Variant(), QString()};
        EXPECT_EQ(server.call(QStringLiteral("EjecutarSQL"), args).ToInt(), 0) << args[2].DisplayText().toStdString();
        return args[1][0][0].DisplayText();
    };
    // Casts, times in quoted texts and a question mark in a text are no parameters.
    QVector<Variant> casts = {Variant(QVector<Variant>{QStringLiteral("SELECT 7::INTEGER, '10:30', '¿qué?', :P || 'x'"), QStringLiteral("a")}),
                              Variant(), QString()};
    ASSERT_EQ(server.call(QStringLiteral("EjecutarSQL"), casts).ToInt(), 0) << casts[2].DisplayText().toStdString();
    EXPECT_EQ(casts[1][0][0].ToInt(), 7);
    EXPECT_EQ(casts[1][0][1].DisplayText(), "10:30");
    EXPECT_EQ(casts[1][0][2].DisplayText(), QStringLiteral("¿qué?"));
    EXPECT_EQ(casts[1][0][3].DisplayText(), "ax");

    const QString before = weeks();
    EXPECT_NE(before, "1234.5678");

    delta.rows.removeLast();
    EXPECT_TRUE(server.apply(QStringLiteral("DtsPNmDipre"), delta, -1).isEmpty());
    const DataPacket after = server.open(QStringLiteral("DtsPNmDipre"),
                                         QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT"),
                                         {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, existing[structure.indexOf("COD_EMPR")]},
                                          {QStringLiteral("COD_EMPL"), TFieldType::ftFloat, existing[structure.indexOf("COD_EMPL")]},
                                          {QStringLiteral("NRO_CONT"), TFieldType::ftFixedChar, existing[key]}});
    ASSERT_EQ(after.rows.size(), 1);
    EXPECT_EQ(after.rows[0][after.indexOf("SEM_COTO")].ToCurrency().ToPlainString(), Currency::FromScaled(12345678).ToPlainString());
    QVector<Variant> none;
    EXPECT_TRUE(server.call(QStringLiteral("BuscarFechaServidor"), none).IsDate());

    // The change log numbers its rows itself, also when the client sends the number as null.
    const DataPacket log = server.open(QStringLiteral("DtsPGnLogds"), QStringLiteral("SELECT * FROM GN_LOGDS WHERE 1=0"), {});
    Delta entry;
    entry.tableName = QStringLiteral("GN_LOGDS");
    entry.fields = log.fields;
    for (int i = 0; i < 2; ++i) {
        QVector<Variant> v(log.fields.size(), Variant::Null());
        v[log.indexOf("COD_USUA")] = QStringLiteral("DEMO");
        v[log.indexOf("FEC_CAMB")] = Variant::FromDate(EncodeDate(2025, 1, 2));
        v[log.indexOf("NOM_TABL")] = QStringLiteral("NM_DIPRE");
        v[log.indexOf("TXT_LLAV")] = QStringLiteral("1;2;C");
        v[log.indexOf("TIP_ACCI")] = QStringLiteral("M");
        entry.rows << DeltaRow{DeltaRow::Insert, {}, v};
    }
    const QVector<ApplyError> logged = server.apply(QStringLiteral("DtsPGnLogds"), entry, -1);
    EXPECT_TRUE(logged.isEmpty()) << logged.value(0).message.toStdString();
    EXPECT_EQ(server.open(QStringLiteral("DtsPGnLogds"), QStringLiteral("SELECT RMT_LOGD FROM GN_LOGDS"), {}).rows.size(), 2);
}

} // namespace
