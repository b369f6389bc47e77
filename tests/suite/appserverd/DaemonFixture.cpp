#include "DaemonFixture.h"

#include "platform/core/DateTime.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/db/PostgresTestServer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QElapsedTimer>

namespace zelto::test {

namespace {

// Listening on port 0 lets the system pick an unused port. The probe closes when it goes out of
// scope, which leaves the number for the server to bind.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeText(const QString &path, const QString &text)
{
    // Opening a file for writing does not create missing folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

//! A self-signed certificate and its key, `<base>.crt` and `<base>.key`, made once.
void makeCertificate(const QString &base, const QString &name)
{
    if (QFile::exists(base + QStringLiteral(".crt")))
        return;
    QProcess openssl;
    openssl.setStandardOutputFile(QProcess::nullDevice());
    openssl.setStandardErrorFile(QProcess::nullDevice());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                   base + QStringLiteral(".key"), QStringLiteral("-out"), base + QStringLiteral(".crt")});
    // The constructor copies the files right after this call, so it has to wait until openssl has
    // written them.
    openssl.waitForFinished(60000);
}

} // namespace

Daemon::Daemon(const ServerDatabase &database, int idleSeconds, bool clientCertificates, int connections)
{
    static int count = 0;
    m_folder = privateRoot() + QStringLiteral("/servidor%1").arg(++count);
    QDir().mkpath(m_folder);
    makeCertificate(privateRoot() + QStringLiteral("/servidor"), QStringLiteral("127.0.0.1"));
    if (clientCertificates)
        makeCertificate(m_folder + QStringLiteral("/puesto"), QStringLiteral("puesto-1"));
    QFile::copy(privateRoot() + QStringLiteral("/servidor.crt"), caFile());
    QFile::copy(privateRoot() + QStringLiteral("/servidor.key"), m_folder + QStringLiteral("/servidor.key"));
    m_port = freePort();
    QString &data = m_databaseKeys;
    if (database.engine == SqlEngine::SQLite)
        data = QStringLiteral("Motor=SQLite\nArchivo=%1\n").arg(database.databaseName);
    else
        data = QStringLiteral("Motor=PostgreSQL\nServidor=%1\nPuerto=%2\nBase=%3\nUsuario=%4\nClave=%5\n")
                   .arg(database.host)
                   .arg(database.port)
                   .arg(database.databaseName, database.userName, database.password)
               + QStringLiteral("UsuarioCliente=%1\nClaveCliente=%2\nUsuarioAuditor=%3\nClaveAuditor=%4\nSegundosSentencia=%5\n"
                                "SegundosTransaccionInactiva=%6\n")
                     .arg(database.clientUser, database.clientPassword, database.auditorUser, database.auditorPassword)
                     .arg(database.statementSeconds)
                     .arg(database.idleTransactionSeconds);
    if (connections > 0)
        data += QStringLiteral("Conexiones=%1\n").arg(connections);
    m_serverKeys = QStringLiteral("Direccion=127.0.0.1\nPuerto=%1\nCertificado=servidor.crt\nClave=servidor.key\nSegundosInactividad=%2\n%3")
                       .arg(m_port)
                       .arg(idleSeconds)
                       .arg(clientCertificates ? QStringLiteral("CAClientes=puesto.crt\n") : QString());
    writeSettings();
    WriteRegistration(clientCertificates);
}

void Daemon::writeSettings()
{
    writeText(m_folder + QStringLiteral("/zelto-appserver.ini"),
              QStringLiteral("[Servidor]\n%1[BaseDatos]\n%2").arg(m_serverKeys, m_databaseKeys));
}

void Daemon::SetServerKey(const QString &key, const QString &value)
{
    m_serverKeys += key + QLatin1Char('=') + value + QLatin1Char('\n');
    writeSettings();
}

// Replaces the whole registration file under the Zelto root, so the daemon that wrote last is the
// one clients find. Calling it again with the other flag adds or removes the client certificate
// without touching the server's configuration.
void Daemon::WriteRegistration(bool withClientCertificate)
{
    const QString client = withClientCertificate ? QStringLiteral("CertificadoCliente=%1/puesto.crt\nClaveCliente=%1/puesto.key\n").arg(m_folder)
                                                 : QString();
    writeText(ZeltoPaths::Root() + QStringLiteral("/Version/Servidores.ini"),
              QStringLiteral("[ZNmDipre]\nServidorDCOM={3F6A2C18-9B47-4E5D-A1C3-7D2B90E4F615}\n"
                             "ServidorAlterno={C84D1E7A-2F36-4B09-8E5A-61F3D7B2A940}\n"
                             "[ServidorRed]\nPuerto=%1\nCertificadoCA=%2\nSegundosEspera=20\n%3")
                  .arg(m_port)
                  .arg(caFile(), client));
}

Daemon::~Daemon()
{
    // The pointer is null when start() was never called.
    if (m_process && m_process->state() != QProcess::NotRunning)
        kill();
}

bool Daemon::start()
{
    m_process = std::make_unique<QProcess>();
    // The log goes to a file: a pipe nobody reads would stop the server once it is full.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(m_folder + QStringLiteral("/servidor.log"), QIODevice::Append);
    m_process->start(QStringLiteral(ZELTO_APPSERVER_BIN),
                     {QStringLiteral("--config"), m_folder + QStringLiteral("/zelto-appserver.ini")});
    if (!m_process->waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // Waiting on the process also learns that it ended (a server that refused to start).
        const bool ended = m_process->waitForFinished(50);
        if (log().contains(QStringLiteral("atiende en")))
            return true;
        if (ended || m_process->state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

// Ends the process without giving it a chance to clean up, and needs an earlier start().
void Daemon::kill()
{
    m_process->kill();
    m_process->waitForFinished(5000);
}

// Asks the process to stop and allows it 30 seconds. True requires a normal exit with code 0, so a
// crash, an error code or a timeout all give false.
bool Daemon::terminate()
{
    m_process->terminate();
    const bool finished = m_process->waitForFinished(30000);
    return finished && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

// Reads the whole file anew on every call; empty if it cannot be opened, as before the first
// start.
QString Daemon::log() const
{
    QFile f(m_folder + QStringLiteral("/servidor.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

ServerDatabase PostgresDatabase(const DemoOptions *options)
{
    PostgresTestServer &pg = PostgresTestServer::instance();
    ServerDatabase d;
    if (!pg.available())
        return d;
    const QString name = options ? pg.createDemoDatabase(*options) : pg.createDatabase();
    if (name.isEmpty())
        return d;
    pg.fillSettings(d, name);
    return d;
}

// Reads the first column of the first row over a connection of its own, bypassing the server. A
// query that fails or yields no row gives -1, which a count of zero cannot be confused with.
int CountOf(const ServerDatabase &d, const QString &sql)
{
    int n = -1;
    {
        // The inner block destroys the query and the database handle before removeDatabase, which
        // Qt requires to be called with no handle left in use.
        QSqlDatabase db;
        if (d.engine == SqlEngine::SQLite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
            db.setDatabaseName(d.databaseName);
            db.open();
        } else {
            db = PostgresTestServer::instance().connect(QStringLiteral("count"), d.databaseName);
        }
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            n = q.value(0).toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return n;
}

// Builds an insert of one row on top of the given history, which must carry RMT_EMPL. The row's
// number is one above the highest present: 1, 2 and 5 give 6, and an empty history gives 1. The
// date counts from 1 March 2025, so day 3 means 4 March.
Delta NextConsultation(const DataPacket &history, const Variant &employee, const Variant &contract, int day)
{
    int number = 1;
    const int rmt = history.indexOf(QStringLiteral("RMT_EMPL"));
    for (const auto &row : history.rows)
        number = std::max(number, row[rmt].ToInt() + 1);
    Delta delta;
    delta.fields = history.fields;
    DeltaRow row;
    row.kind = DeltaRow::Insert;
    // Values are appended in field order, because newValues is matched to delta.fields by
    // position. Columns not named here receive the row number as a currency amount.
    for (const FieldDef &f : history.fields) {
        const QString n = f.name.toUpper();
        row.newValues.append(n == "ACT_USUA"   ? Variant(QStringLiteral("DEMO"))
                             : n == "ACT_HORA" ? Variant::FromDate(EncodeDate(2025, 3, 1))
                             : n == "ACT_ESTA" ? Variant(QStringLiteral("A"))
                             : n == "COD_EMPR" ? Variant(1)
                             : n == "COD_EMPL" ? employee
                             : n == "NRO_CONT" ? contract
                             : n == "RMT_EMPL" ? Variant(number)
                             : n == "FEC_CONS" ? Variant::FromDate(EncodeDate(2025, 3, 1) + day)
                                               : Variant(Currency::FromInt(number)));
    }
    delta.rows.append(row);
    return delta;
}

bool LoginDemo(SDCOMConnection &connection, const QString &password, QString &refusal)
{
    const QVector<Variant> request = {QString(), QStringLiteral("DEMO"), password, QStringLiteral("D"), 1,
                                      QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"), QStringLiteral("RED")};
    // The request travels as one nested array in the first element; the third is read after the
    // call as the refusal text.
    QVector<Variant> login = {Variant(request), Variant(), QString()};
    const int code = connection.AppServer().Call(QStringLiteral("ProgramLogin"), login).ToInt();
    refusal = login[2].DisplayText();
    // Code 1 is the refusal; any other code counts as logged in.
    return code != 1;
}

} // namespace zelto::test
