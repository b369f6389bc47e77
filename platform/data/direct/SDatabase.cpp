/*
 * Holds one named Qt connection for each SDatabase object and runs statements and transactions on
 * it. Params is read while Open runs, so a setting changed on a live connection counts from the
 * next Open. ExecSQL and StartTransaction open the connection on demand, while Commit and Rollback
 * do nothing unless m_inTransaction is set. Queries register themselves in m_queries: Close closes
 * them ahead of the connection, and the destructor detaches them before the connection name is
 * removed.
 */
#include "platform/data/direct/SDatabase.h"

#include "platform/core/Exceptions.h"
#include "platform/data/direct/SQuery.h"
#include "platform/data/direct/SqlValues.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace zelto {

// ---- SConnectionParams --------------------------------------------------------------------------------

QString SConnectionParams::Value(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return item.second;
    // A missing name gives a null string, so Contains is the way to tell it from a setting stored
    // as empty.
    return QString();
}

void SConnectionParams::SetValue(const QString &name, const QString &value)
{
    for (auto &item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            // Only the value changes: the entry keeps its place and first spelling, so setting
            // "PORT" after "Port" still lists as "Port".
            item.second = value;
            return;
        }
    m_items.append({name, value});
}

bool SConnectionParams::Contains(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList SConnectionParams::Names() const
{
    QStringList names;
    for (const auto &item : m_items)
        names << item.first;
    return names;
}

QStringList SConnectionParams::Lines() const
{
    QStringList lines;
    for (const auto &item : m_items)
        lines << item.first + QLatin1Char('=') + item.second;
    return lines;
}

void SConnectionParams::SetLines(const QStringList &lines)
{
    m_items.clear();
    for (const QString &line : lines) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Drops lines without "=" (index -1) and lines with nothing before it (index 0).
        if (eq <= 0)
            continue;
        // Only the first "=" splits, so "Database=a=b" stores "a=b". The value keeps its spaces,
        // and a repeated name takes the last value.
        SetValue(line.left(eq).trimmed(), line.mid(eq + 1));
    }
}

// ---- SDatabase ----------------------------------------------------------------------------------------

SDatabase::SDatabase(QObject *owner) : QObject(owner)
{
    // Qt keeps connection names for the whole process, so a shared atomic counter gives each
    // object its own, even across threads.
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("zelto.sdatabase.%1").arg(++counter);
}

SDatabase::~SDatabase()
{
    // Loops over a copy because SetDatabase(nullptr) calls back into unregisterQuery, which
    // removes entries from m_queries.
    const auto queries = m_queries;
    for (SQuery *q : queries)
        q->SetDatabase(nullptr);
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            // The inner block destroys this handle before removeDatabase, which expects no handle
            // to be in use. The false argument keeps the lookup from opening the connection.
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

QString SDatabase::QtDriverFor(const QString &driverName)
{
    const QString d = driverName.trimmed().toUpper();
    if (d == QLatin1String("SQLITE"))
        return QStringLiteral("QSQLITE");
    if (d == QLatin1String("PG"))
        return QStringLiteral("QPSQL");
    if (d == QLatin1String("MSSQL") || d == QLatin1String("ORA"))
        return QStringLiteral("QODBC");
    return QString();
}

bool SDatabase::IsSQLite() const
{
    return QtDriverFor(m_driverName) == QLatin1String("QSQLITE");
}

QSqlDatabase SDatabase::Connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool SDatabase::Connected() const
{
    return QSqlDatabase::contains(m_connectionName) && Connection().isOpen();
}

void SDatabase::EnsureConnected()
{
    if (!Connected())
        Open();
}

void SDatabase::Open()
{
    if (Connected())
        return;
    // Runs before the driver name and Params are read, so the handler can still set them.
    if (BeforeConnect)
        BeforeConnect(this);
    const QString driver = QtDriverFor(m_driverName);
    if (driver.isEmpty() || !QSqlDatabase::isDriverAvailable(driver))
        throw EDatabaseError(QStringLiteral("El controlador de base de datos '%1' no está disponible").arg(m_driverName));
    {
        QSqlDatabase db = QSqlDatabase::contains(m_connectionName) ? QSqlDatabase::database(m_connectionName, false)
                                                                    : QSqlDatabase::addDatabase(driver, m_connectionName);
        // A connection left registered by an earlier Open keeps its old driver. If DriverName has
        // changed since, the handle is released first and the name registered again.
        if (db.driverName() != driver) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            db = QSqlDatabase::addDatabase(driver, m_connectionName);
        }
        db.setDatabaseName(Params.Value(QStringLiteral("Database")));
        db.setHostName(Params.Value(QStringLiteral("Server")));
        db.setUserName(Params.Value(QStringLiteral("User_Name")));
        db.setPassword(Params.Value(QStringLiteral("Password")));
        bool ok = false;
        const int port = Params.Value(QStringLiteral("Port")).toInt(&ok);
        // A missing or non-numeric port becomes -1, which leaves the choice to the driver.
        db.setPort(ok ? port : -1);
        if (!db.open()) {
            // The driver's message; the settings (and the password) stay out of it.
            const QString message = db.lastError().text();
            throw EDatabaseError(QStringLiteral("No se pudo conectar con la base de datos: %1").arg(message));
        }
    }
    m_inTransaction = false;
    if (AfterConnect)
        AfterConnect(this);
}

void SDatabase::Close()
{
    // Queries are closed before the Connected test, so they end up closed even when the connection
    // is already down.
    const auto queries = m_queries;
    for (SQuery *q : queries)
        q->Close();
    if (!Connected())
        return;
    {
        QSqlDatabase db = Connection();
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    m_inTransaction = false;
    if (AfterDisconnect)
        AfterDisconnect(this);
}

int SDatabase::ExecSQL(const QString &sql)
{
    return ExecSQL(sql, {});
}

int SDatabase::ExecSQL(const QString &sql, const QVector<Variant> &values)
{
    EnsureConnected();
    QSqlQuery q(Connection());
    const bool sqlite = IsSQLite();
    PrepareBindExec(q, sql, [&](const QString &, int index) {
        // A marker with no matching value gets an invalid QVariant: with two values and three
        // markers, index 2 takes this path.
        return index < values.size() ? ToSqlValue(values[index], TFieldType::ftUnknown, sqlite) : QVariant();
    }, true);
    return q.numRowsAffected();
}

void SDatabase::StartTransaction()
{
    EnsureConnected();
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("Ya hay una transacción en curso"));
    QSqlDatabase db = Connection();
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    m_inTransaction = true;
}

void SDatabase::Commit()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Connection();
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
    // Cleared only after success, so a failed commit can still be rolled back.
    m_inTransaction = false;
}

void SDatabase::Rollback()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Connection();
    // Cleared before the attempt, so a failed rollback does not block the next StartTransaction.
    m_inTransaction = false;
    if (!db.rollback())
        throw EDatabaseError(db.lastError().text());
}

void SDatabase::registerQuery(SQuery *query)
{
    if (!m_queries.contains(query))
        m_queries.append(query);
}

void SDatabase::unregisterQuery(SQuery *query)
{
    m_queries.removeAll(query);
}

} // namespace zelto
