#include "suite/appserver/EngineRights.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/PostgresStatement.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <sqlite3.h>

namespace zelto {

namespace {

int authorize(void *context, int action, const char *a1, const char *a2, const char *database, const char *view)
{
    return static_cast<SqliteAuthorizer *>(context)->decide(action, a1, a2, database, view);
}

bool isCompanyTable(const QString &upperName)
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const CompanyTable &t : CompanyScopedTables())
            out.insert(t.name);
        return out;
    }();
    return names.contains(upperName);
}

// SQLite passes null for arguments an action does not use; they become empty strings here.
QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// CREATE TRIGGER takes no bound values, so texts go into the statement as literals with their
// quotes doubled: D'A becomes 'D''A'.
QString sqlLiteral(const QString &value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// Companies 1 and 3 give "1,3"; no companies give an empty text, which SQLite accepts inside IN ()
// as a list that matches nothing.
QString codes(const QList<int> &companies)
{
    QStringList out;
    for (int c : companies)
        out << QString::number(c);
    return out.join(QLatin1Char(','));
}

// Shared by decide() and ExplainEngineRefusal(), so users of both engines read the same message.
QString programRegistryRefusal(const QString &table)
{
    return QStringLiteral("La tabla %1 (los programas y sus rutas) la mantiene la administración del sistema: "
                          "no se puede modificar desde un programa.")
        .arg(table);
}

} // namespace

SqliteAuthorizer::SqliteAuthorizer(QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The variant holds the sqlite3 pointer itself, so constData() is the address of that pointer
    // and has to be dereferenced once. The type name is compared first because another driver's
    // handle would be misread by this cast.
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(v.constData());
    // Without a handle no authorizer can be installed and statements would run unchecked, so
    // construction fails instead.
    if (!m_handle)
        throw EDatabaseError(QStringLiteral("El controlador de SQLite no da acceso a la conexión: no se pueden aplicar los permisos."));
    // SQLite keeps this address for its callbacks, so the object must stay where it is while
    // installed; that is why copying is deleted.
    sqlite3_set_authorizer(static_cast<sqlite3 *>(m_handle), &authorize, this);
}

SqliteAuthorizer::~SqliteAuthorizer()
{
    // Uses the raw handle, so the connection must still be open when the authorizer is destroyed.
    sqlite3_set_authorizer(static_cast<sqlite3 *>(m_handle), nullptr, nullptr);
}

void SqliteAuthorizer::setSession(const QString &user, bool auditor)
{
    m_user = user;
    m_auditor = auditor;
    // Otherwise a reason left by the previous user could be shown to the new one.
    m_lastRefusal.clear();
}

int SqliteAuthorizer::decide(int action, const char *a1, const char *a2, const char *database, const char *view)
{
    if (m_trusted)
        return SQLITE_OK;
    const auto refuse = [&](const QString &reason) {
        m_lastRefusal = reason;
        return SQLITE_DENY;
    };
    const QString table = text(a1).toUpper();
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return SQLITE_OK;
    case SQLITE_READ:
        if (IsSecurityTable(table) && text(database) != QLatin1String("temp"))
            return refuse(QStringLiteral("La tabla %1 es de seguridad del sistema: no se puede consultar desde un programa.").arg(table));
        // A reading connection sees the company tables only through the session's views.
        if (!m_readerPrefix.isEmpty() && table.startsWith(QLatin1String("SQLITE_")))
            return refuse(QStringLiteral("Los programas no consultan la estructura de la base de datos."));
        if (!m_readerPrefix.isEmpty() && text(database) == QLatin1String("main") && isCompanyTable(table)
            && text(view).toUpper() != m_readerPrefix + table)
            return refuse(QStringLiteral("El usuario %1 consulta la tabla %2 por las empresas que tiene asignadas: "
                                         "se nombra sin prefijo de base de datos.")
                              .arg(m_user, table));
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        // Loading code into the engine, or handing it a tokenizer by its address.
        for (const char *name : {"load_extension", "fts3_tokenizer"})
            if (text(a2).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return refuse(QStringLiteral("Los programas no pueden cargar extensiones en la base de datos."));
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        // The structure of a table is what the server's catalog reads; no other setting is touched.
        if (text(a1).compare(QLatin1String("table_info"), Qt::CaseInsensitive) == 0)
            return SQLITE_OK;
        return refuse(QStringLiteral("Los programas no pueden cambiar ni consultar la configuración de la base de datos (PRAGMA %1).")
                          .arg(text(a1)));
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (!m_readerPrefix.isEmpty())
            return refuse(QStringLiteral("Las consultas no cambian registros: la sentencia cambia registros de %1.").arg(table));
        if (m_auditor)
            return refuse(QStringLiteral("El usuario %1 es auditor: solo puede consultar.").arg(m_user));
        if (m_readOnly)
            return refuse(QStringLiteral("Los proveedores solo ejecutan consultas: la sentencia cambia registros de %1.").arg(table));
        if (IsSecurityTable(table))
            return refuse(QStringLiteral("La tabla %1 es de seguridad del sistema: no se puede modificar desde un programa.").arg(table));
        if (IsProgramReadOnlyTable(table))
            return refuse(programRegistryRefusal(table));
        if (text(database) == QLatin1String("temp") || table.startsWith(QLatin1String("SQLITE_")))
            return refuse(QStringLiteral("La tabla %1 es de la sesión del servidor: no se puede modificar desde un programa.").arg(table));
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return refuse(QStringLiteral("Los programas no pueden abrir ni cerrar otras bases de datos (ATTACH, DETACH)."));
    default:
        return refuse(QStringLiteral("Los programas solo consultan y cambian registros: la estructura de la base de datos no se modifica."));
    }
}

QSqlQuery RunServerStatement(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw EDatabaseError(SqlErrorText(q.lastError()));
    } else {
        ExecPrepared(q, sql, values);
    }
    return q;
}

void BeginWriteTransaction(QSqlDatabase &db, SqlEngine engine)
{
    QSqlQuery begin(db);
    if (!begin.exec(engine == SqlEngine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN READ WRITE")))
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción: %1").arg(SqlErrorText(begin.lastError())));
}

bool TransactionAlive(QSqlDatabase &db, SqlEngine engine)
{
    if (engine == SqlEngine::PostgreSQL)
        return PostgresInTransaction(db) && PostgresBackendPid(db) != 0 && PostgresConnectionOk(db);
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    return sqlite3_get_autocommit(*static_cast<sqlite3 *const *>(v.constData())) == 0;
}

void RevokeSessionRights(QSqlDatabase &db, SqlEngine engine, SqliteAuthorizer *authorizer)
{
    if (engine == SqlEngine::PostgreSQL) {
        // DISCARD ALL does not run inside a transaction block.
        if (PostgresInTransaction(db))
            RunPostgresServerText(db, QStringLiteral("ROLLBACK"));
        RunPostgresServerText(db, QStringLiteral("DISCARD ALL"));
        return;
    }
    SqliteAuthorizer::Trusted trusted(*authorizer);
    authorizer->setSession(QString(), true);
    QStringList old;
    for (QSqlQuery q = RunServerStatement(db, QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE 'zelto\\_%' ESCAPE '\\'"));
         q.next();)
        old << q.value(0).toString();
    for (const QString &name : std::as_const(old))
        RunServerStatement(db, QStringLiteral("DROP TRIGGER temp.%1").arg(name));
}

void GrantSessionRights(QSqlDatabase &db, QSqlDatabase &server, SqlEngine engine, const SessionRights &rights,
                        SqliteAuthorizer *authorizer)
{
    if (engine == SqlEngine::SQLite) {
        {
            SqliteAuthorizer::Trusted trusted(*authorizer);
            for (const QString &trigger : SqliteSessionTriggers(rights))
                RunServerStatement(db, trigger);
        }
        authorizer->setSession(rights.user, rights.auditor);
        return;
    }
    const int pid = PostgresBackendPid(db);
    if (pid == 0)
        throw EDatabaseError(QStringLiteral("La conexión de los programas a la base de datos no está abierta."));
    const SessionCompanySettings s = PostgresSessionSettings(rights);
    RunPostgresStatement(server,
                         QStringLiteral("INSERT INTO %1 (pid, usuario, empresas, adicionar, modificar, eliminar, escribir) "
                                        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (pid) DO UPDATE SET usuario = EXCLUDED.usuario, "
                                        "empresas = EXCLUDED.empresas, adicionar = EXCLUDED.adicionar, modificar = EXCLUDED.modificar, "
                                        "eliminar = EXCLUDED.eliminar, escribir = EXCLUDED.escribir")
                             .arg(PostgresSessionTable()),
                         {pid, rights.user, s.read, s.insert, s.update, s.remove, s.write}, PostgresStatementKind::DataChange, false);
}

QStringList SqliteReaderViews(const SessionRights &rights, const QString &innerPrefix)
{
    QStringList out;
    const QString in = QStringLiteral("COD_EMPR IN (%1)").arg(rights.companies.isEmpty() ? QStringLiteral("NULL") : codes(rights.companies));
    for (const CompanyTable &t : CompanyScopedTables()) {
        out << QStringLiteral("CREATE TEMP VIEW %1%2 AS SELECT * FROM main.%2 WHERE %3")
                   .arg(innerPrefix, t.name, t.nullable ? QStringLiteral("(COD_EMPR IS NULL OR %1)").arg(in) : in);
        out << QStringLiteral("CREATE TEMP VIEW %2 AS SELECT * FROM temp.%1%2").arg(innerPrefix, t.name);
    }
    return out;
}

bool SqliteReadsOnly(QSqlDatabase &reader, SqliteAuthorizer &authorizer, const QString &text)
{
    const QVariant v = reader.driver() ? reader.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.constData());
    SqliteAuthorizer::Trusted trusted(authorizer);
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
    const bool reads = rc == SQLITE_OK && stmt && sqlite3_stmt_readonly(stmt) != 0;
    sqlite3_finalize(stmt);
    return reads;
}

void DropSqliteReaderViews(QSqlDatabase &db, SqliteAuthorizer &authorizer)
{
    SqliteAuthorizer::Trusted trusted(authorizer);
    QStringList old;
    for (QSqlQuery q = RunServerStatement(db, QStringLiteral("SELECT type, name FROM sqlite_temp_master WHERE type IN ('view', 'table')")); q.next();)
        old << QStringLiteral("DROP %1 temp.%2").arg(q.value(0).toString().toUpper(), q.value(1).toString());
    for (const QString &drop : std::as_const(old))
        RunServerStatement(db, drop);
}

// Temporary triggers exist only on this connection, so sessions on other connections are not
// affected. rights.user must arrive trimmed and in upper case, because the change log trigger
// compares it with UPPER(TRIM(COD_USUA)); IS NOT makes a missing author count as a different one.
QStringList SqliteSessionTriggers(const SessionRights &rights)
{
    QStringList out;
    struct Action
    {
        const char *event;
        const char *suffix;
        const char *verb;
        bool checkOld, checkNew;
        // Points to the RecordRights member that permits this action, so one loop serves the three
        // events.
        bool RecordRights::*letter;
    };
    // An inserted row has only NEW and a deleted one only OLD. An update checks both, so a record
    // can be moved neither out of nor into a company the user may not write.
    static const Action actions[] = {
        {"INSERT", "a", "adicionar", false, true, &RecordRights::insert},
        {"UPDATE", "m", "modificar", true, true, &RecordRights::update},
        {"DELETE", "b", "eliminar", true, false, &RecordRights::remove},
    };
    for (const CompanyTable &t : CompanyScopedTables()) {
        // Tables among the program's records need the right for the action on that company; for
        // the others, having the company assigned is enough.
        const bool letters = ProgramRecordTables().contains(t.name);
        for (const Action &a : actions) {
            QList<int> allowed;
            for (int company : rights.companies) {
                // A company without an entry in programRights yields a default RecordRights, which
                // permits nothing. An auditor ends with an empty list for every table.
                const bool may = !rights.auditor && (!letters || rights.programRights.value(company).*a.letter);
                if (may)
                    allowed << company;
            }
            const auto ok = [&](const char *row) {
                const QString in = QStringLiteral("%1.COD_EMPR IN (%2)").arg(QLatin1String(row), codes(allowed));
                // SQLite evaluates NULL IN () as false, so with an empty list a record without a
                // company would be refused; the explicit NULL test lets it pass in tables that
                // allow it.
                return t.nullable ? QStringLiteral("(%1.COD_EMPR IS NULL OR %2)").arg(QLatin1String(row), in) : in;
            };
            QStringList conditions;
            if (a.checkOld)
                conditions << QStringLiteral("NOT %1").arg(ok("OLD"));
            if (a.checkNew)
                conditions << QStringLiteral("NOT %1").arg(ok("NEW"));
            const QString message = letters
                                        ? QStringLiteral("El usuario %1 no tiene permiso para %2 registros de %3 en la empresa del registro.")
                                              .arg(rights.user, QLatin1String(a.verb), t.name)
                                        : QStringLiteral("El usuario %1 no puede %2 registros de %3 de una empresa que no tiene asignada.")
                                              .arg(rights.user, QLatin1String(a.verb), t.name);
            // With companies 1 and 3 an update trigger fires WHEN NOT OLD.COD_EMPR IN (1,3) OR NOT
            // NEW.COD_EMPR IN (1,3). The zelto_ prefix is how RevokeSessionRights() finds it
            // again. The values go in through a single arg() call, so a percent sign and digit
            // inside a user name is not taken for a placeholder.
            out << QStringLiteral("CREATE TEMP TRIGGER zelto_%1_%2 BEFORE %3 ON main.%1 WHEN %4 BEGIN SELECT RAISE(ABORT, %5); END")
                       .arg(t.name, QLatin1String(a.suffix), QLatin1String(a.event), conditions.join(QStringLiteral(" OR ")),
                            sqlLiteral(message));
        }
    }
    // The change log is written by its author only and never rewritten.
    out << QStringLiteral("CREATE TEMP TRIGGER zelto_GN_LOGDS_autor BEFORE INSERT ON main.GN_LOGDS "
                          "WHEN UPPER(TRIM(NEW.COD_USUA)) IS NOT %1 BEGIN SELECT RAISE(ABORT, %2); END")
               .arg(sqlLiteral(rights.user),
                    sqlLiteral(QStringLiteral("El registro de cambios solo guarda los cambios del usuario de la sesión (%1).").arg(rights.user)));
    // Without a WHEN clause these fire for any row and any user.
    for (const char *event : {"UPDATE", "DELETE"})
        out << QStringLiteral("CREATE TEMP TRIGGER zelto_GN_LOGDS_%1 BEFORE %1 ON main.GN_LOGDS BEGIN SELECT RAISE(ABORT, %2); END")
                   .arg(QLatin1String(event), sqlLiteral(QStringLiteral("El registro de cambios no se modifica ni se borra.")));
    return out;
}

SessionCompanySettings PostgresSessionSettings(const SessionRights &rights)
{
    SessionCompanySettings s;
    QList<int> insert, update, remove;
    for (int company : rights.companies) {
        const RecordRights r = rights.programRights.value(company);
        if (rights.auditor)
            continue;
        if (r.insert)
            insert << company;
        if (r.update)
            update << company;
        if (r.remove)
            remove << company;
    }
    const auto array = [](const QList<int> &companies) { return QLatin1Char('{') + codes(companies) + QLatin1Char('}'); };
    s.read = array(rights.companies);
    s.insert = array(insert);
    s.update = array(update);
    s.remove = array(remove);
    s.write = array(rights.auditor ? QList<int>() : rights.companies);
    return s;
}

QString ExplainEngineRefusal(SqlEngine engine, const QString &engineText, const QString &user, bool auditor,
                             const QString &authorizerReason)
{
    if (engine == SqlEngine::SQLite) {
        if (engineText.contains(QLatin1String("Unable to execute multiple statements at a time")))
            return QStringLiteral("La sentencia SQL contiene más de una instrucción; solo se permite una por llamada.");
        if (engineText.contains(QLatin1String("not authorized")))
            return authorizerReason.isEmpty() ? QStringLiteral("La base de datos no permite esa sentencia al usuario %1.").arg(user)
                                              : authorizerReason;
        if (engineText.contains(QLatin1String("no such table: GN_"), Qt::CaseInsensitive)) {
            static const QRegularExpression name(QStringLiteral("no such table: (?:\\w+\\.)?(\\w+)"), QRegularExpression::CaseInsensitiveOption);
            const QString table = name.match(engineText).captured(1).toUpper();
            if (IsSecurityTable(table))
                return QStringLiteral("La tabla %1 es de seguridad del sistema: no se puede consultar ni modificar desde un programa.").arg(table);
        }
        return engineText;
    }
    if (engineText.contains(QLatin1String("canceling statement due to statement timeout")))
        return StatementTimeoutMessage();
    if (engineText.contains(QLatin1String("in a read-only transaction")))
        return QStringLiteral("La sentencia cambia registros donde solo se consulta: una consulta (SELECT) no escribe en la base de datos.");
    if (engineText.contains(QLatin1String("idle-in-transaction timeout")))
        return QStringLiteral("La transacción quedó abierta sin trabajo más tiempo del que el servidor permite y se deshizo; "
                              "no se cambió nada. Inténtelo de nuevo.");
    static const QRegularExpression denied(QStringLiteral("permission denied for (table|relation|view|sequence|function) (\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = denied.match(engineText);
    if (m.hasMatch()) {
        const QString object = m.captured(2).toUpper();
        if (m.captured(1).compare(QLatin1String("function"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Los programas no pueden usar la función %1 de la base de datos.").arg(m.captured(2));
        if (IsSecurityTable(object))
            return QStringLiteral("La tabla %1 es de seguridad del sistema: no se puede consultar ni modificar desde un programa.").arg(object);
        if (IsProgramReadOnlyTable(object))
            return programRegistryRefusal(object);
        if (auditor)
            return QStringLiteral("El usuario %1 es auditor: solo puede consultar.").arg(user);
        return QStringLiteral("El usuario %1 no tiene permiso sobre %2.").arg(user, object);
    }
    static const QRegularExpression policy(QStringLiteral("row-level security policy (?:\"\\w+\" )?for table \"?(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const auto p = policy.match(engineText);
    if (p.hasMatch())
        return QStringLiteral("El usuario %1 no tiene permiso para escribir ese registro de %2 en la empresa del registro.")
            .arg(user, p.captured(1).toUpper());
    return engineText;
}

} // namespace zelto
