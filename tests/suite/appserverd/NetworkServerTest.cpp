// The module's datasets through zelto-appserver on loopback, on a SQLite file and on PostgreSQL: two
// clients on one database see each other's stores, a refused post keeps what was typed, the service
// refuses what is not a logged-in call of its own connection, and a server killed during a store leaves
// the database with all of it or none.
#include "DaemonFixture.h"
#include "PostgresDemo.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "tests/suite/appserver/MaestroPrueba.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/remote/net/WireFormat.h"
#include "platform/remote/net/zelto_appserver.grpc.pb.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "suite/db/Schema.h"
#include "suite/host/SesionMenu.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zelto;

namespace {

using test::openMaster;

const QString kPassword = QStringLiteral("Secreto-Red-77");
const QString kSelect = QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR");

ServerDatabase sqliteDatabase(const QString &name)
{
    ServerDatabase d;
    d.engine = SqlEngine::SQLite;
    d.databaseName = test::privateRoot() + QLatin1Char('/') + name;
    db::CreateDemoFile(d.databaseName, db::FixtureOptions(kPassword, 20));
    return d;
}

int countRows(const ServerDatabase &d, const QString &where)
{
    return test::CountOf(d, QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE ") + where);
}

//! Logs the connection in as DEMO through the server on loopback; false (and a failure) when refused.
bool connectDemo(SDCOMConnection &connection)
{
    connection.ComputerName = QStringLiteral("127.0.0.1");
    QString refusal;
    const bool in = test::LoginDemo(connection, kPassword, refusal);
    if (!in)
        ADD_FAILURE() << refusal.toStdString();
    return in;
}

DataPacket masterPacket(SDCOMConnection &connection)
{
    return connection.AppServerInterface()->open(QStringLiteral("DtsPNmDipre"), kSelect,
                                                 {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}});
}

void fill(SClientDataSet &qry, double employee, const QString &contract)
{
    test::appendMaster(qry, employee, contract);
    qry.FieldByName(QStringLiteral("SEM_COTO")).SetAsFloat(321.5);
}

//! Two clerks on one database through the server: what one stores the other sees after a refresh, a
//! duplicate is refused with the database's message and keeps what was typed, a remote function answers.
void twoClerks(const ServerDatabase &database, const QString &duplicateWord)
{
    test::Daemon daemon(database);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();

    SDCOMConnection first;
    SDCOMConnection second;
    first.ComputerName = second.ComputerName = QStringLiteral("127.0.0.1");
    QString refusal;
    ASSERT_TRUE(test::LoginDemo(first, kPassword, refusal)) << refusal.toStdString();
    ASSERT_TRUE(test::LoginDemo(second, kPassword, refusal)) << refusal.toStdString();

    SClientDataSet one;
    SClientDataSet other;
    openMaster(one, first);
    openMaster(other, second);
    const int before = one.RecordCount();
    EXPECT_EQ(before, countRows(database, QStringLiteral("COD_EMPR = 1")));
    EXPECT_EQ(other.RecordCount(), before);

    fill(one, 88000001, QStringLiteral("K-1"));
    one.Post();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 88000001 AND SEM_COTO = 321.5")), 1);
    other.Refresh();
    EXPECT_EQ(other.RecordCount(), before + 1);
    ASSERT_TRUE(other.Locate(QStringLiteral("COD_EMPL"), Variant(88000001.0)));
    other.Edit();
    other.FieldByName(QStringLiteral("REG_AFIL")).SetAsString(QStringLiteral("E"));
    other.Post();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 88000001 AND REG_AFIL = 'E'")), 1);

    // The same key from the second clerk: refused with the database's message, the typed values kept.
    fill(other, 88000001, QStringLiteral("K-1"));
    try {
        other.Post();
        ADD_FAILURE() << "a duplicate key was stored";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(duplicateWord, Qt::CaseInsensitive)) << e.Message().toStdString();
    }
    EXPECT_EQ(other.State(), dsInsert);
    EXPECT_EQ(other.FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed(), QStringLiteral("K-1"));
    other.Cancel();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 88000001")), 1);

    // A remote function with by-reference arguments, and one a network client may not call.
    const Variant now = first.AppServer().Call(QStringLiteral("BuscarFechaServidor"));
    EXPECT_FALSE(now.IsClear());
    EXPECT_THROW(first.AppServer().Call(QStringLiteral("Set_Appserver"), {QStringLiteral("LOCAL"), QStringLiteral("/etc/passwd")}),
                 EDatabaseError);

    EXPECT_TRUE(daemon.terminate()) << daemon.log().toStdString();
    const QString log = daemon.log();
    EXPECT_TRUE(log.contains(QStringLiteral("ingreso usuario=DEMO"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("detenido"))) << log.toStdString();
    EXPECT_FALSE(log.contains(kPassword)) << log.toStdString();
}

TEST(NetworkServer, TwoClerksOnOneSqliteFile) { twoClerks(sqliteDatabase(QStringLiteral("dos.db")), QStringLiteral("UNIQUE")); }

//! A new PostgreSQL database with the schema and the demo data; the engine SQLite when there is none.
ServerDatabase postgresDatabase()
{
    return test::PostgresDemoDatabase(kPassword);
}

TEST(NetworkServer, TwoClerksOnPostgres)
{
    const ServerDatabase d = postgresDatabase();
    if (d.engine != SqlEngine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    twoClerks(d, QStringLiteral("duplicate"));
}

//! zelto-appserver on a new PostgreSQL database of its own, its sessions sharing four database
//! connections, with a client logged in; skipped without PostgreSQL.
class OnPostgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        database = postgresDatabase();
        if (database.engine != SqlEngine::PostgreSQL)
            GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
        daemon = std::make_unique<test::Daemon>(database, 1800, false, kConnections);
        // Fifty clerks share the DEMO user below.
        daemon->SetServerKey(QStringLiteral("MaximoSesionesUsuario"), QStringLiteral("60"));
        ASSERT_TRUE(daemon->start()) << daemon->log().toStdString();
        ASSERT_TRUE(connectDemo(first));
    }
    static constexpr int kConnections = 4;
    ServerDatabase database;
    std::unique_ptr<test::Daemon> daemon;
    SDCOMConnection first;
};

TEST_F(OnPostgres, TheDatabaseGoingAwayFailsTheCallWithItsMessageAndTheServerRecovers)
{
    SDCOMConnection &connection = first;
    ASSERT_FALSE(masterPacket(connection).rows.isEmpty());

    // Every connection of the server to its database is cut.
    EXPECT_GE(test::CountOf(database, QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()")),
              1);
    QString message;
    try {
        masterPacket(connection);
    } catch (const EDatabaseError &e) {
        message = e.Message();
    }
    EXPECT_TRUE(message.startsWith(QStringLiteral("Se perdió la conexión con la base de datos"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("terminating"))) << message.toStdString();
    // Back: the next call gets its rows again.
    bool recovered = false;
    for (int attempt = 0; attempt < 3 && !recovered; ++attempt) {
        try {
            recovered = !masterPacket(connection).rows.isEmpty();
        } catch (const EDatabaseError &e) {
            message = e.Message();
        }
    }
    EXPECT_TRUE(recovered) << message.toStdString();
}

TEST_F(OnPostgres, FiftyClerksRecordConsultationsOfTheSameEmployee)
{
    // The pre-pensioner every clerk writes to.
    const DataPacket master = masterPacket(first);
    ASSERT_FALSE(master.rows.isEmpty());
    const Variant employee = master.rows[0][master.indexOf(QStringLiteral("COD_EMPL"))];
    const Variant contract = master.rows[0][master.indexOf(QStringLiteral("NRO_CONT"))];
    const QString where = QStringLiteral(" FROM NM_DDIPR WHERE COD_EMPR = 1 AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT");
    const ParamValues key = {{QStringLiteral("COD_EMPL"), TFieldType::ftFloat, employee}, {QStringLiteral("NRO_CONT"), TFieldType::ftString, contract}};
    const int already = first.AppServerInterface()->open(QStringLiteral("DtsPNmDdipr"), QStringLiteral("SELECT *") + where, key).rows.size();

    const int clerks = 50;
    const int rowsEach = 3;
    std::atomic<int> acknowledged{0};
    std::atomic<int> unclear{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clerks; ++c) {
        threads.emplace_back([&, c] {
            SDCOMConnection connection;
            connection.ComputerName = QStringLiteral("127.0.0.1");
            QString why;
            try {
                if (!test::LoginDemo(connection, kPassword, why)) {
                    ++unclear;
                    return;
                }
                IAppServer *server = connection.AppServerInterface();
                for (int r = 0; r < rowsEach; ++r) {
                    for (int attempt = 0; attempt < 200; ++attempt) {
                        // The next consecutive number as the module works it out, then the store.
                        const DataPacket top = server->open(QStringLiteral("DtsPNmDdipr"),
                                                            QStringLiteral("SELECT * ") + where, key);
                        const Delta delta = test::NextConsultation(top, employee, contract, c);
                        const QVector<ApplyError> errors = server->apply(QStringLiteral("DtsPNmDdipr"), delta, 0);
                        if (errors.isEmpty()) {
                            ++acknowledged;
                            break;
                        }
                        if (errors.first().message.trimmed().isEmpty())
                            ++unclear;
                    }
                }
            } catch (const Exception &e) {
                ADD_FAILURE() << e.Message().toStdString();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(unclear, 0);
    EXPECT_EQ(acknowledged, clerks * rowsEach);
    const DataPacket stored = first.AppServerInterface()->open(QStringLiteral("DtsPNmDdipr"), QStringLiteral("SELECT *") + where, key);
    EXPECT_EQ(stored.rows.size(), already + acknowledged);
    QSet<int> numbers;
    for (const auto &row : stored.rows)
        numbers.insert(row[stored.indexOf(QStringLiteral("RMT_EMPL"))].ToInt());
    EXPECT_EQ(numbers.size(), stored.rows.size());
    // Fifty sessions, and the database saw no more than the pool's connections (two each).
    EXPECT_LE(test::CountOf(database, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                     "AND pid <> pg_backend_pid()")),
              2 * kConnections);
}

std::shared_ptr<grpc::Channel> channel(const test::Daemon &daemon, bool tls)
{
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);   // a connection of its own
    const std::string target = "127.0.0.1:" + std::to_string(daemon.port());
    if (!tls)
        return grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), args);
    QFile ca(daemon.caFile());
    ca.open(QIODevice::ReadOnly);
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = ca.readAll().toStdString();
    return grpc::CreateCustomChannel(target, grpc::SslCredentials(options), args);
}

void deadline(grpc::ClientContext &context) { context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10)); }

wire::CallRequest loginRequest(const QString &password)
{
    wire::CallRequest request;
    request.set_function("ProgramLogin");
    const QVector<Variant> fields = {QString(), QStringLiteral("DEMO"), password, QStringLiteral("D"), 1,
                                     QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"), QStringLiteral("RED")};
    for (const Variant &v : QVector<Variant>{Variant(fields), Variant(), QString()})
        wire::ToWire(v, *request.add_args());
    return request;
}

//! A large store of inserted rows copied from the first row of the packet, employees from `first` on.
Delta largeInsert(const DataPacket &packet, int rows, double first)
{
    const int employee = packet.indexOf(QStringLiteral("COD_EMPL"));
    Delta delta;
    delta.fields = packet.fields;
    for (int i = 0; i < rows; ++i) {
        DeltaRow row;
        row.kind = DeltaRow::Insert;
        row.newValues = packet.rows[0];
        row.newValues[employee] = Variant(first + i);
        delta.rows.append(row);
    }
    return delta;
}

//! A server on a SQLite file of its own with DEMO logged in, and a store of 20,000 new pre-pensioners
//! (employees from `first` on) sent on a thread of its own.
class StoreUnderWay
{
public:
    static constexpr int kRows = 20000;

    StoreUnderWay(const QString &file, double first) : database(sqliteDatabase(file)), daemon(database), m_first(first) {}
    ~StoreUnderWay() { join(); }
    StoreUnderWay(const StoreUnderWay &) = delete;
    StoreUnderWay &operator=(const StoreUnderWay &) = delete;

    //! Starts the server, logs in and builds the store; false (with the failure reported) when a step fails.
    bool ready()
    {
        if (!daemon.start()) {
            ADD_FAILURE() << daemon.log().toStdString();
            return false;
        }
        if (!connectDemo(connection))
            return false;
        const DataPacket packet = masterPacket(connection);
        if (packet.rows.isEmpty()) {
            ADD_FAILURE() << "the demo database has no pre-pensioner to copy";
            return false;
        }
        m_delta = largeInsert(packet, kRows, m_first);
        return true;
    }
    void send()
    {
        m_store = std::thread([this] {
            try {
                errors = connection.AppServerInterface()->apply(QStringLiteral("DtsPNmDipre"), m_delta, 0);
            } catch (const EDatabaseError &e) {
                failure = e.Message();
            }
        });
    }
    void join()
    {
        if (m_store.joinable())
            m_store.join();
    }
    //! The rows of the store in the database.
    int stored() const { return countRows(database, QStringLiteral("COD_EMPL >= %1").arg(m_first, 0, 'f', 0)); }

    ServerDatabase database;
    test::Daemon daemon;
    SDCOMConnection connection;
    QVector<ApplyError> errors;
    QString failure;

private:
    double m_first;
    Delta m_delta;
    std::thread m_store;
};

TEST(NetworkServer, RefusesWhatIsNotALoggedInCallOfItsOwnConnection)
{
    test::Daemon daemon(sqliteDatabase(QStringLiteral("rechazos.db")));
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();

    wire::CallRequest date;
    date.set_function("BuscarFechaServidor");
    wire::CallReply reply;

    {   // A plain connection does not get through the TLS handshake.
        auto stub = wire::AppServer::NewStub(channel(daemon, false));
        grpc::ClientContext context;
        deadline(context);
        EXPECT_FALSE(stub->Login(&context, loginRequest(kPassword), &reply).ok());
        // The server says so in its own format: a time, then the line.
        static const QRegularExpression handshake(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT[\\d:.]+Z grpc \\w+: .*[Hh]andshake"),
                                                  QRegularExpression::MultilineOption);
        for (int i = 0; i < 100 && !handshake.match(daemon.log()).hasMatch(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(handshake.match(daemon.log()).hasMatch()) << daemon.log().toStdString();
    }

    auto mine = wire::AppServer::NewStub(channel(daemon, true));
    auto theirs = wire::AppServer::NewStub(channel(daemon, true));
    struct Case
    {
        const char *what;
        std::string token;
    };
    {   // A wrong password opens no session.
        grpc::ClientContext context;
        deadline(context);
        ASSERT_TRUE(mine->Login(&context, loginRequest(QStringLiteral("otra")), &reply).ok());
        EXPECT_TRUE(reply.session().empty());
    }
    std::string token;
    {
        grpc::ClientContext context;
        deadline(context);
        ASSERT_TRUE(mine->Login(&context, loginRequest(kPassword), &reply).ok());
        token = reply.session();
        ASSERT_FALSE(token.empty());
    }
    for (const Case &c : {Case{"before login", std::string()}, Case{"forged token", std::string(64, 'a')},
                          Case{"token of another connection", token}}) {
        grpc::ClientContext context;
        deadline(context);
        if (!c.token.empty())
            context.AddMetadata(wire::kSessionHeader, c.token);
        const grpc::Status status = theirs->Call(&context, date, &reply);
        EXPECT_EQ(status.error_code(), grpc::StatusCode::UNAUTHENTICATED) << c.what;
    }
    {   // A function that is not a log-in one is refused before a session exists.
        grpc::ClientContext context;
        deadline(context);
        EXPECT_EQ(theirs->Login(&context, date, &reply).error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    }
    {   // A message that is not the service's: refused, the server goes on.
        grpc::GenericStub generic(channel(daemon, true));
        grpc::ClientContext context;
        deadline(context);
        const char junk[] = "\xff\xff\xff\xff not a message";
        grpc::Slice slice(junk, sizeof junk - 1);
        grpc::ByteBuffer sent(&slice, 1);
        grpc::ByteBuffer received;
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        grpc::Status status;
        generic.UnaryCall(&context, "/zelto.wire.AppServer/Open", grpc::StubOptions(), &sent, &received, [&](grpc::Status s) {
            std::lock_guard lock(m);
            status = s;
            done = true;
            cv.notify_one();
        });
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
        EXPECT_FALSE(status.ok());
    }
    {   // The owner of the session still works.
        grpc::ClientContext context;
        deadline(context);
        context.AddMetadata(wire::kSessionHeader, token);
        EXPECT_TRUE(mine->Call(&context, date, &reply).ok());
    }
    const QString log = daemon.log();
    EXPECT_TRUE(log.contains(QStringLiteral("la sesión pertenece a otra conexión"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("rechazo mensaje"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromStdString(token))) << "the token is in the log";
    EXPECT_FALSE(log.contains(kPassword)) << "the password is in the log";
}

TEST(NetworkServer, KilledDuringAStoreLeavesAllOrNoneAndTheClientWorksOnceItIsBack)
{
    StoreUnderWay s(QStringLiteral("muerte.db"), 90000000.0);
    ASSERT_TRUE(s.ready());
    const ServerDatabase &database = s.database;
    test::Daemon &daemon = s.daemon;
    SClientDataSet qry;
    openMaster(qry, s.connection);
    ASSERT_EQ(s.stored(), 0);
    s.send();
    QThread::msleep(300);
    daemon.kill();
    s.join();
    const int after = s.stored();
    EXPECT_TRUE(after == 0 || after == StoreUnderWay::kRows) << after << " rows of " << StoreUnderWay::kRows;
    if (after == 0) {
        EXPECT_TRUE(s.failure.contains(QStringLiteral("No se puede conectar con el servidor de aplicaciones"))) << s.failure.toStdString();
    }

    // While it is down, a post says so and keeps what was typed.
    fill(qry, 88000002, QStringLiteral("K-2"));
    try {
        qry.Post();
        ADD_FAILURE() << "a post reached a stopped server";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("el servidor no responde"))) << e.Message().toStdString();
    }
    EXPECT_EQ(qry.State(), dsInsert);
    EXPECT_EQ(qry.FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed(), QStringLiteral("K-2"));

    // Back again: the same connection logs in anew on its own and the post goes through.
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    qry.Post();
    EXPECT_EQ(countRows(database, QStringLiteral("COD_EMPL = 88000002")), 1);
}

TEST(NetworkServer, StoppedWithSigtermTheStoreRunningFinishes)
{
    StoreUnderWay s(QStringLiteral("parada.db"), 96000000.0);
    ASSERT_TRUE(s.ready());
    test::Daemon &daemon = s.daemon;
    s.send();
    // The stop comes once the server is running the store (a slow client may take a while to send it).
    for (int i = 0; i < 400 && !daemon.log().contains(QStringLiteral("proveedor=DtsPNmDipre filas=20000")); ++i)
        QThread::msleep(50);
    QThread::msleep(20);
    EXPECT_TRUE(daemon.terminate()) << daemon.log().toStdString();
    s.join();
    EXPECT_TRUE(s.failure.isEmpty()) << s.failure.toStdString();
    EXPECT_TRUE(s.errors.isEmpty());
    EXPECT_EQ(s.stored(), StoreUnderWay::kRows);
    // New calls after the stop are refused with the unreachable message.
    EXPECT_THROW(s.connection.AppServer().Call(QStringLiteral("BuscarFechaServidor")), EDatabaseError);
}

TEST(NetworkServer, TheMenuLogsInOnTheServerAndHandsTheModuleASessionThere)
{
    test::Daemon daemon(sqliteDatabase(QStringLiteral("menu.db")));
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    TSesionMenu menu(QString(), QStringLiteral("127.0.0.1"));
    menu.Ingresar(QStringLiteral("demo"), kPassword);
    ASSERT_TRUE(menu.Ingresado());
    EXPECT_FALSE(menu.Empresas().isEmpty());
    const TValoresLanzamiento v = menu.Lanzamiento(QStringLiteral("ZNmDipre"), 1, QString());
    EXPECT_EQ(v.Protocolo, QStringLiteral("DCOM"));
    EXPECT_EQ(v.Servidor, QStringLiteral("127.0.0.1"));

    // The module's own connection reaches the same server and logs in with the session text.
    SDCOMConnection module;
    module.ComputerName = v.Servidor;
    const QVector<Variant> request = {v.Sesion, QStringLiteral("DEMO"), kPassword, QStringLiteral("D"), 1,
                                      QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"), v.Protocolo};
    QVector<Variant> login = {Variant(request), Variant(), QString()};
    EXPECT_NE(module.AppServer().Call(QStringLiteral("ProgramLogin"), login).ToInt(), 1) << login[2].DisplayText().toStdString();
    SClientDataSet qry;
    openMaster(qry, module);
    EXPECT_GT(qry.RecordCount(), 0);
}

TEST(NetworkServer, WhereTheServerAsksForClientCertificatesOnlyAClientWithOneGetsIn)
{
    test::Daemon daemon(sqliteDatabase(QStringLiteral("certificados.db")), 1800, true);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    daemon.WriteRegistration(false);
    {
        SDCOMConnection anonymous;
        anonymous.ComputerName = QStringLiteral("127.0.0.1");
        QString refusal;
        EXPECT_THROW(test::LoginDemo(anonymous, kPassword, refusal), EDatabaseError);
    }
    daemon.WriteRegistration(true);
    SDCOMConnection known;
    ASSERT_TRUE(connectDemo(known));
    EXPECT_FALSE(known.AppServer().Call(QStringLiteral("BuscarFechaServidor")).IsClear());
}

TEST(NetworkServer, AnIdleSessionIsClosedAndTheClientLogsInAgain)
{
    test::Daemon daemon(sqliteDatabase(QStringLiteral("inactiva.db")), 1);
    ASSERT_TRUE(daemon.start()) << daemon.log().toStdString();
    SDCOMConnection connection;
    ASSERT_TRUE(connectDemo(connection));
    QThread::msleep(2500);
    EXPECT_TRUE(daemon.log().contains(QStringLiteral("inactividad"))) << daemon.log().toStdString();
    EXPECT_FALSE(connection.AppServer().Call(QStringLiteral("BuscarFechaServidor")).IsClear());
}

} // namespace
