#pragma once
// A zelto-appserver of the test's own: a self-signed certificate for 127.0.0.1 made with openssl, a
// settings file, a free port, and the client's registration file under the test's Zelto root.

#include "platform/data/DataPacket.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/db/DemoData.h"

#include <QProcess>
#include <QString>
#include <memory>

namespace zelto {
class SDCOMConnection;
}

namespace zelto::test {

class Daemon
{
public:
    //! Prepares (does not start) a server on the database.
    //! `clientCertificates`: the server asks for a client certificate (a self-signed one made here);
    //! `connections`: the database connections its sessions share (0: the server's default).
    explicit Daemon(const ServerDatabase &database, int idleSeconds = 1800, bool clientCertificates = false, int connections = 0);
    ~Daemon();

    //! Sets a key of the server's [Servidor] section (before start()).
    void SetServerKey(const QString &key, const QString &value);
    //! Starts the server and waits until it listens; false (with the log in `log()`) when it does not.
    bool start();
    //! The client's registration file, with or without the client certificate.
    void WriteRegistration(bool withClientCertificate);
    void kill();        //!< SIGKILL
    bool terminate();   //!< SIGTERM; true when it stopped with exit code 0
    QString log() const;   //!< what the server wrote so far
    int port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString folder() const { return m_folder; }
    QString caFile() const { return m_folder + QStringLiteral("/servidor.crt"); }

private:
    void writeSettings();

    QString m_folder;
    int m_port = 0;
    QString m_serverKeys;   // [Servidor]
    QString m_databaseKeys; // [BaseDatos]
    std::unique_ptr<QProcess> m_process;
};

//! A database of the test's PostgreSQL server: a new one with the demo data of `options`, or (with
//! no options) a new empty one. The engine is left SQLite when there is no server, or when the
//! database could not be made (the server is then no longer available()).
ServerDatabase PostgresDatabase(const DemoOptions *options);

//! The first column of the first row of a statement run straight on the database (-1 when it fails).
int CountOf(const ServerDatabase &database, const QString &sql);

//! The store of the next consultation (NM_DDIPR) of a pre-pensioner whose consultations `history`
//! holds: its consecutive number one above the highest, as the module works it out.
Delta NextConsultation(const DataPacket &history, const Variant &employee, const Variant &contract, int day);

//! Logs the connection in as DEMO on company 1 (ProgramLogin with the password); false with the refusal.
bool LoginDemo(SDCOMConnection &connection, const QString &password, QString &refusal);

} // namespace zelto::test
