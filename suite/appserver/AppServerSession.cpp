#include "suite/appserver/AppServerSession.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "suite/appserver/PostgresStatement.h"
#include "suite/appserver/Providers.h"
#include "suite/appserver/Resolver.h"
#include "suite/appserver/SqlText.h"
#include "suite/appserver/SqlValues.h"
#include "suite/db/DatabasePaths.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace zelto {

namespace {

// PostgreSQL type codes of result columns the catalog cannot name (expressions).
TFieldType postgresResultType(const QSqlField &f, int &size)
{
    // Size 0 means that the length is not known; for the text types it makes openChecked measure
    // the values instead.
    size = 0;
    switch (f.typeID()) {
    case 21: return TFieldType::ftSmallint;
    case 23: return TFieldType::ftInteger;
    case 20: return TFieldType::ftLargeint;
    case 700:
    case 701: return TFieldType::ftFloat;
    // Only one to four decimals fit the currency type: a precision of 2 gives ftCurrency, while 0
    // or 6 give ftFloat.
    case 1700: return f.precision() >= 1 && f.precision() <= 4 ? TFieldType::ftCurrency : TFieldType::ftFloat;
    case 1082: return TFieldType::ftDate;
    case 1114:
    case 1184: return TFieldType::ftDateTime;
    case 1083: return TFieldType::ftTime;
    case 16: return TFieldType::ftBoolean;
    case 17: return TFieldType::ftBlob;
    case 1042: size = f.length() > 0 ? f.length() : 0; return TFieldType::ftFixedChar;
    case 1043: size = f.length() > 0 ? f.length() : 0; return TFieldType::ftString;
    default: return TFieldType::ftUnknown;
    }
}

// The type of an expression column from the values it holds.
TFieldType typeFromValues(const QVector<QVector<QVariant>> &rows, int column, int &size)
{
    // The flags are collected over all rows before anything is decided, so the type does not
    // depend on which value comes first.
    bool anyInt = false, anyDouble = false, anyText = false, anyBytes = false, wide = false;
    int longest = 0;
    for (const QVector<QVariant> &row : rows) {
        const QVariant &v = row.at(column);
        if (v.isNull())
            continue;
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            anyInt = true;
            // One value outside the 32-bit range, such as 3000000000, makes the whole column
            // ftLargeint.
            if (v.toLongLong() > std::numeric_limits<int>::max() || v.toLongLong() < std::numeric_limits<int>::min())
                wide = true;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            anyDouble = true;
            break;
        case QMetaType::QByteArray:
            anyBytes = true;
            break;
        default:
            anyText = true;
            longest = std::max(longest, static_cast<int>(v.toString().size()));
            break;
        }
    }
    size = 0;
    // The order of these tests settles mixed columns: text wins over everything, then bytes, then
    // fractions, then integers. Values 1 and 2.5 give ftFloat; 1 and "x" give a text column.
    if (anyBytes && !anyText)
        return TFieldType::ftBlob;
    if (!anyText && anyDouble)
        return TFieldType::ftFloat;
    if (!anyText && anyInt)
        return wide ? TFieldType::ftLargeint : TFieldType::ftInteger;
    if (longest > 8000)
        return TFieldType::ftMemo;
    // A text column holding only empty strings still gets size 1. A column with no values at all,
    // or only nulls, ends here too, as text of size 255.
    size = std::max(longest, anyText ? 1 : 255);
    return TFieldType::ftString;
}

} // namespace

namespace {

// Each log-in gets a serial of its own: a connection that carries it holds that log-in's rights.
std::atomic<quint64> g_lastGrant{0};

} // namespace

// A session with a connection of its own. C++ initialises members in the order the class declares
// them, so m_settings must be declared before the members built from it, and m_own before
// m_connection.
AppServerSession::AppServerSession(ServerDatabase database)
    : m_settings(std::move(database)),
      m_defaultSqlitePath(m_settings.engine == SqlEngine::SQLite ? m_settings.databaseName : QString()),
      m_own(std::make_unique<SessionConnection>(m_settings)),
      m_connection(m_own.get())
{
}

// A session that borrows its connection: m_own stays empty, and attach() has to supply one before
// anything touches the database.
AppServerSession::AppServerSession(ServerDatabase database, Lent)
    : m_settings(std::move(database)),
      m_defaultSqlitePath(m_settings.engine == SqlEngine::SQLite ? m_settings.databaseName : QString())
{
}

AppServerSession::~AppServerSession() = default;

// Sets the borrowed connection without owning it, so the lender must keep it alive while the
// session uses it. A null pointer takes it away again, after which connection() throws.
void AppServerSession::attach(SessionConnection *connection)
{
    if (m_own)
        throw EDatabaseError(QStringLiteral("Esta sesión trabaja con su propia conexión a la base de datos."));
    m_connection = connection;
}

SessionConnection &AppServerSession::connection()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("La sesión no tiene asignada una conexión a la base de datos."));
    return *m_connection;
}

QSqlDatabase &AppServerSession::database()
{
    SessionConnection &c = connection();
    // Auditors' statements (and any before a log-in) run under the login that only reads.
    c.selectClient(m_grant == 0 || m_type == QLatin1String("A"));
    QSqlDatabase &db = c.client();
    // A connection lent by the pool may hold another session's rights, or a previous log-in's.
    if (c.tenant() != m_grant)
        grantOn(c);
    return db;
}

QSqlDatabase &AppServerSession::serverDatabase()
{
    return connection().server();
}

QString AppServerSession::explain(const QString &engineText) const
{
    // The refusal of whichever connection refused last (a statement runs on one of them; each is
    // cleared before a statement runs on it).
    QString reason;
    if (m_connection)
        for (const SqliteAuthorizer *a : {m_connection->readerAuthorizer(), m_connection->authorizer()})
            if (a && !a->lastRefusal().isEmpty())
                reason = a->lastRefusal();
    return ExplainEngineRefusal(m_settings.engine, engineText, m_user, m_type == QLatin1String("A"), reason);
}

// Takes the new serial before granting, because grantOn reads m_grant both to decide what to allow
// and to mark the connection. The counter is raised before use, so 0 remains free to mean that
// nobody is logged in.
void AppServerSession::prepareClientSession()
{
    m_grant = ++g_lastGrant;
    grantOn(connection());
}

void AppServerSession::grantOn(SessionConnection &c)
{
    c.selectClient(m_grant == 0 || m_type == QLatin1String("A"));
    QSqlDatabase &db = c.client();
    SessionRights rights;
    rights.user = m_user;
    // No log-in: no company and nothing to write.
    rights.auditor = m_grant == 0 || m_type == QLatin1String("A");
    if (m_grant != 0) {
        rights.companies = m_companies;
        for (int company : std::as_const(m_companies))
            rights.programRights.insert(company, rightsOn(company));
    }
    // Statements prepared for the previous user are not kept.
    c.forgetStatements();
    c.setTenant(0);
    const auto run = [&](QSqlDatabase &on, const QString &sql, const QVariantList &values = {}) {
        return RunServerStatement(on, sql, values);
    };
    RevokeSessionRights(db, m_settings.engine, c.authorizer());
    // The user's own rows of his companies and permissions, which the company selector and the menu
    // read: on SQLite a copy on the client connection, the security tables themselves out of its
    // reach; on PostgreSQL a row policy shows each session its own.
    if (m_settings.engine == SqlEngine::SQLite) {
        // The queries' connection starts bare: none of the previous session's views or copies.
        QSqlDatabase &reader = c.reader();
        DropSqliteReaderViews(reader, *c.readerAuthorizer());
        static const QStringList ownRows = {QStringLiteral("GN_UEMPR"), QStringLiteral("GN_PERMI")};
        SqliteAuthorizer::Trusted trusted(*c.authorizer());
        SqliteAuthorizer::Trusted trustedReader(*c.readerAuthorizer());
        for (const QString &table : ownRows) {
            run(db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
            QStringList columns;
            for (QSqlQuery q = run(c.server(), QStringLiteral("PRAGMA %1.table_info(%2)").arg(SecuritySchemaName(), table)); q.next();)
                columns << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
            QSqlQuery rows = run(c.server(), QStringLiteral("SELECT * FROM %1.%2 WHERE UPPER(COD_USUA) = ?").arg(SecuritySchemaName(), table), {m_user});
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            QVector<QVariantList> own;
            while (rows.next()) {
                QVariantList values;
                for (int i = 0; i < columns.size(); ++i)
                    values << rows.value(i);
                own << values;
            }
            for (QSqlDatabase *on : {&db, &reader}) {
                run(*on, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
                for (const QVariantList &values : std::as_const(own))
                    run(*on, QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(table, marks.join(QStringLiteral(", "))), values);
            }
        }
        for (const QString &view : SqliteReaderViews(rights, c.readerViewPrefix()))
            run(reader, view);
        c.readerAuthorizer()->setSession(rights.user, true);
    }
    GrantSessionRights(db, c.server(), m_settings.engine, rights, c.authorizer());
    c.setTenant(m_grant);
}

void AppServerSession::clearRefusals(SessionConnection &c)
{
    for (SqliteAuthorizer *a : {c.readerAuthorizer(), c.authorizer()})
        if (a)
            a->clearRefusal();
}

TextCheck AppServerSession::textCheck() const
{
    // PostgreSQL's parser decides what a text is (its quoting has forms no reading by hand follows);
    // on SQLite the reading gives a clearer message before SQLite's parser refuses a second statement.
    return m_settings.engine == SqlEngine::PostgreSQL ? TextCheck::EngineDecides : TextCheck::OneStatement;
}

QString AppServerSession::sqlitePath() const
{
    return m_settings.databaseName.isEmpty() ? DefaultDatabasePath() : m_settings.databaseName;
}

QString AppServerSession::engineServerName() const
{
    if (m_settings.engine == SqlEngine::PostgreSQL)
        return m_settings.host.isEmpty() ? QStringLiteral("localhost") : m_settings.host;
    return QStringLiteral("LOCAL");
}

// The argument completes the message after "antes de", so callers pass an infinitive phrase such
// as "llamar a DiviPol".
void AppServerSession::requireLogin(const QString &what) const
{
    if (!m_loggedIn)
        throw EDatabaseError(QStringLiteral("Debe iniciar sesión en el servidor de aplicaciones (ProgramLogin) antes de %1.").arg(what));
}

// Looks at every identifier of the statement and not only at its tables, so a column or alias that
// bears a protected name is refused as well. Unreadable tables are refused in both modes,
// unwritable ones only when writes is true.
void AppServerSession::checkTableAccess(const QString &statement, bool writes)
{
    for (const QString &name : IdentifiersOf(statement))
        if (IsUnreadableTable(name) || (writes && IsUnwritableTable(name)))
            throw EDatabaseError(QStringLiteral("La tabla %1 es de seguridad del sistema: no se puede %2 desde un programa.")
                                     .arg(name, writes ? QStringLiteral("modificar") : QStringLiteral("consultar")));
}

// Clears what belongs to the user and sends nothing to the database. m_commandTexts is kept, since
// it describes statements and not the person who ran them.
void AppServerSession::logout()
{
    m_loggedIn = false;
    m_user.clear();
    m_type.clear();
    m_program.clear();
    m_companies.clear();
    m_company = 0;
    m_loginRow = 0;
    m_lastCommand.clear();
    m_rights.clear();
    // Until the next login the client connection writes nothing: its next statement takes the rights
    // away first.
    m_grant = 0;
}

QVariantList AppServerSession::parameterValues(const PreparedText &prepared,
                                               const std::function<Variant(const QString &, TFieldType &)> &valueOf)
{
    QVariantList values;
    values.reserve(prepared.parameters.size());
    for (int i = 0; i < prepared.parameters.size(); ++i) {
        TFieldType hint = TFieldType::ftUnknown;
        const Variant value = valueOf(prepared.parameters.at(i), hint);
        values << SqlFromVariant(m_settings.engine, value, hint);
    }
    return values;
}

StatementRows AppServerSession::runStatement(const QString &commandText, bool writes,
                                             const std::function<Variant(const QString &, TFieldType &)> &valueOf, ResultMeter *meter)
{
    const PreparedText prepared = PrepareCommandText(commandText, textCheck());
    database();
    SessionConnection &c = connection();
    clearRefusals(c);
    // SQLite's parser tells a query from a change: a query runs on the reading connection.
    const bool reading = m_settings.engine == SqlEngine::SQLite ? SqliteReadsOnly(c.reader(), *c.readerAuthorizer(), prepared.text) : !writes;
    QSqlDatabase &db = reading ? c.reader() : c.client();
    const QVariantList values = parameterValues(prepared, valueOf);
    // PostgreSQL's parser and the extended protocol decide what runs: one statement, a query or a
    // change of rows, with exact decimals.
    if (m_settings.engine == SqlEngine::PostgreSQL)
        return RunPostgresStatement(db, prepared.numberedText, values, PostgresStatementKind::DataChange, true, false, meter);
    // SQLite's parser refuses what follows the first statement (the driver prepares the text and
    // fails on an unparsed tail). A query runs on the reading connection, which sees the user's
    // companies only.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(prepared.text))
        throw EDatabaseError(SqlErrorText(q.lastError()));
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw EDatabaseError(SqlErrorText(q.lastError()));
    StatementRows out;
    out.tuples = q.isSelect();
    if (out.tuples) {
        out.record = q.record();
        while (q.next()) {
            QVector<QVariant> row(out.record.count());
            for (int i = 0; i < out.record.count(); ++i)
                row[i] = q.value(i);
            if (meter)
                meter->add(row);
            out.rows << row;
        }
        if (q.lastError().isValid())
            throw EDatabaseError(SqlErrorText(q.lastError()));
    } else {
        out.affected = q.numRowsAffected();
    }
    return out;
}

const AppServerSession::CommandTextInfo &AppServerSession::commandTextInfo(const QString &commandText)
{
    if (const auto it = m_commandTexts.constFind(commandText); it != m_commandTexts.cend())
        return *it;
    CommandTextInfo info;
    info.prepared = PrepareCommandText(commandText, textCheck());
    info.keyword = FirstKeyword(info.prepared.text);
    info.changesData = ChangesData(commandText);
    for (const QString &name : IdentifiersOf(commandText))
        if (IsUnreadableTable(name)) {
            info.unreadable = name;
            break;
        }
    info.firstTable = FirstTableOf(commandText);
    info.tables = TablesOf(commandText);
    if (m_commandTexts.size() >= 256)
        m_commandTexts.clear();
    return *m_commandTexts.insert(commandText, std::move(info));
}

// Runs the session's own SQL on the server connection, where the security tables can be read. It
// therefore takes fixed statements with bound values, never the text of a program.
QSqlQuery AppServerSession::execInternal(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(serverDatabase());
    q.setForwardOnly(true);
    ExecPrepared(q, sql, values);
    return q;
}

QDateTime AppServerSession::serverNow()
{
    if (m_settings.engine == SqlEngine::PostgreSQL) {
        QSqlQuery q(serverDatabase());
        if (q.exec(QStringLiteral("SELECT LOCALTIMESTAMP")) && q.next())
            return q.value(0).toDateTime();
        throw EDatabaseError(QStringLiteral("No se pudo leer la fecha del servidor: %1").arg(SqlErrorText(q.lastError())));
    }
    return QDateTime::currentDateTime();
}

// Refuses whatever can be judged from the names and the text before the database is touched: no
// log-in, an unknown provider, a statement that changes data or a protected table. openChecked
// does the rest, and its errors pass through explain().
DataPacket AppServerSession::open(const QString &providerName, const QString &commandText, const ParamValues &params)
{
    requireLogin(QStringLiteral("abrir el proveedor %1").arg(providerName));
    const ProviderDef *provider = FindProvider(providerName);
    if (!provider)
        throw EDatabaseError(QStringLiteral("El proveedor %1 no existe en el servidor de aplicaciones.").arg(providerName));
    const CommandTextInfo &text = commandTextInfo(commandText);
    // The first word is not enough, because a WITH can lead into an INSERT, UPDATE or DELETE;
    // changesData catches those.
    if ((text.keyword != QLatin1String("SELECT") && text.keyword != QLatin1String("WITH")) || text.changesData)
        throw EDatabaseError(QStringLiteral("El proveedor %1 solo ejecuta consultas (SELECT); la sentencia empieza con \"%2\".")
                                 .arg(provider->name, text.keyword));
    if (!text.unreadable.isEmpty())
        throw EDatabaseError(QStringLiteral("La tabla %1 es de seguridad del sistema: no se puede consultar desde un programa.")
                                 .arg(text.unreadable));

    try {
        return openChecked(*provider, commandText, text, params);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(explain(e.Message()));
    }
}

DataPacket AppServerSession::openChecked(const ProviderDef &providerDef, const QString &commandText, const CommandTextInfo &text,
                                         const ParamValues &params)
{
    const ProviderDef *provider = &providerDef;
    // Prepared (and, when the schema changed, prepared again at its run) for reading only.
    database();
    SessionConnection &c = connection();
    const auto valueOf = [&](const QString &name, TFieldType &hint) -> Variant {
        for (const ParamValue &p : params) {
            QString pname = p.name.trimmed();
            if (pname.startsWith(QLatin1Char(':')))
                pname.remove(0, 1);
            if (pname.compare(name, Qt::CaseInsensitive) == 0) {
                hint = p.type;
                return p.value;
            }
        }
        throw EDatabaseError(QStringLiteral("No se ha asignado el parámetro %1 de la consulta del proveedor %2.").arg(name, provider->name));
    };
    QSqlRecord record;
    QVector<QVector<QVariant>> raw;
    DataPacket packet;
    bool rowsConverted = false;   // the rows went straight into the packet as they were read
    ResultMeter meter(QStringLiteral("La consulta del proveedor %1").arg(provider->name), m_resultLimits.rows, m_resultLimits.bytes);

    // Rows are stored to the provider's table; a free query stores to the first table it reads.
    const QString target = provider->table.isEmpty() ? text.firstTable : provider->table;
    const QStringList &tables = text.tables;
    // The packet's fields from the record: each column found in the catalog as the catalog describes
    // it, the others typed from their values (`values`, null before the rows are read: false then, and
    // nothing described). Columns all found in the catalog describe the same way every time the text
    // gives the same record; only columns typed from their values must be looked at again.
    const auto describe = [&](const QVector<QVector<QVariant>> *values) -> bool {
        packet.fields.clear();
        const QString fieldsKey = provider->name + QChar(0) + commandText;
        QStringList origins;
        origins.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            origins << record.fieldName(i) + QChar(0) + record.field(i).tableName();
        QHash<QString, SessionConnection::PacketFields> &descriptions = c.packetFields();
        const auto known = descriptions.constFind(fieldsKey);
        if (known != descriptions.cend() && known->origins == origins) {
            packet.fields = known->fields;
            return true;
        }
        bool allFromCatalog = true;
        for (int i = 0; i < record.count(); ++i) {
            const QSqlField f = record.field(i);
            FieldDef def;
            def.name = f.name();
            def.flags = ProviderFlag::pfNone;
            const TableInfo *origin = nullptr;
            const ColumnInfo *column = nullptr;
            if (!f.tableName().isEmpty()) {
                origin = c.catalog().table(f.tableName());
                column = origin ? origin->column(f.name()) : nullptr;
            } else {
                // The driver does not say where a column comes from (PostgreSQL): the first table of the
                // statement, the stored one first, that has a column of that name.
                for (const QString &name : QStringList{target} + tables) {
                    origin = name.isEmpty() ? nullptr : c.catalog().table(name);
                    column = origin ? origin->column(f.name()) : nullptr;
                    if (column)
                        break;
                }
            }
            if (column) {
                def.type = column->type;
                def.size = column->size;
                // Catalog columns are named as the schema declares them, whatever case the engine folds to.
                if (def.name == column->name && def.name == def.name.toLower())
                    def.name = def.name.toUpper();
                const QStringList keys = !provider->table.isEmpty() && !provider->keyColumns.isEmpty() ? provider->keyColumns : origin->keyColumns;
                if (origin->name == target) {
                    def.required = column->required;
                    def.flags = ProviderFlag::pfInUpdate;
                    if (keys.contains(column->name, Qt::CaseInsensitive))
                        def.flags |= ProviderFlags(ProviderFlag::pfInWhere) | ProviderFlag::pfInKey;
                }
            } else {
                allFromCatalog = false;
                int size = 0;
                TFieldType type = m_settings.engine == SqlEngine::PostgreSQL ? postgresResultType(f, size) : TFieldType::ftUnknown;
                if (type == TFieldType::ftUnknown || ((type == TFieldType::ftString || type == TFieldType::ftFixedChar) && size == 0)) {
                    if (!values) {
                        packet.fields.clear();
                        return false;
                    }
                    const TFieldType fromValues = typeFromValues(*values, i, size);
                    if (type == TFieldType::ftUnknown)
                        type = fromValues;
                }
                def.type = type;
                def.size = size;
            }
            packet.fields << def;
        }
        if (allFromCatalog) {
            if (descriptions.size() >= 256)
                descriptions.clear();
            descriptions.insert(fieldsKey, {origins, packet.fields});
        }
        return true;
    };

    if (m_settings.engine == SqlEngine::PostgreSQL) {
        // PostgreSQL's parser and the extended protocol: one query, nothing else.
        // Timestamps as the server sent them: VariantFromSql reads them without local time.
        StatementRows rows = RunPostgresStatement(c.client(), text.prepared.numberedText, parameterValues(text.prepared, valueOf),
                                                  PostgresStatementKind::Query, true, true, &meter);
        record = rows.record;
        raw = std::move(rows.rows);
    } else {
        clearRefusals(c);
        QSqlQuery &q = c.preparedQuery(text.prepared.text, true);
        try {
            const QVariantList values = parameterValues(text.prepared, valueOf);
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values.at(i));
            if (!q.exec())
                throw EDatabaseError(SqlErrorText(q.lastError()));
            record = q.record();
            const int columns = record.count();
            // Columns the catalog describes: each value goes into the packet as it is read.
            rowsConverted = describe(nullptr);
            while (q.next()) {
                if (rowsConverted) {
                    QVector<Variant> row(columns);
                    qint64 payload = 0;
                    for (int i = 0; i < columns; ++i) {
                        const QVariant v = q.value(i);
                        payload += ResultMeter::PayloadOf(v);
                        row[i] = VariantFromSql(v, packet.fields.at(i).type);
                    }
                    meter.addRow(columns, payload);
                    packet.rows << std::move(row);
                    continue;
                }
                QVector<QVariant> row(columns);
                for (int i = 0; i < columns; ++i)
                    row[i] = q.value(i);
                meter.add(row);
                raw << row;
            }
            if (q.lastError().isValid())
                throw EDatabaseError(SqlErrorText(q.lastError()));
            // Done with the rows: the statement lets go of the database until its next run.
            q.finish();
        } catch (...) {
            q.finish();
            throw;
        }
    }

    if (!rowsConverted) {
        describe(&raw);
        packet.rows.reserve(raw.size());
        for (QVector<QVariant> &row : raw) {
            QVector<Variant> values(row.size());
            for (int i = 0; i < row.size(); ++i)
                values[i] = VariantFromSql(row.at(i), packet.fields.at(i).type);
            packet.rows << values;
            row = QVector<QVariant>();  // a large result is not held twice
        }
    }
    m_lastCommand.insert(provider->name.toUpper(), commandText);
    return packet;
}

QVector<ApplyError> AppServerSession::apply(const QString &providerName, const Delta &delta, int maxErrors)
{
    requireLogin(QStringLiteral("guardar cambios en el proveedor %1").arg(providerName));
    const ProviderDef *provider = FindProvider(providerName);
    if (!provider)
        throw EDatabaseError(QStringLiteral("El proveedor %1 no existe en el servidor de aplicaciones.").arg(providerName));
    if (provider->readOnly)
        throw EDatabaseError(QStringLiteral("El proveedor %1 es de solo consulta; no guarda cambios.").arg(provider->name));

    QString tableName = provider->table;
    const QString named = delta.tableName.trimmed().toUpper();
    if (!named.isEmpty()) {
        if (!provider->table.isEmpty() && named != provider->table)
            throw EDatabaseError(QStringLiteral("El proveedor %1 solo guarda en la tabla %2, no en %3.").arg(provider->name, provider->table, named));
        tableName = named;
    }
    if (tableName.isEmpty())
        tableName = FirstTableOf(m_lastCommand.value(provider->name.toUpper()));
    checkTableAccess(tableName, true);
    if (tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("No se sabe en qué tabla guardar los cambios del proveedor %1: abra antes su consulta o indique la tabla.")
                                 .arg(provider->name));
    database();
    SessionConnection &c = connection();
    ResolveTarget target;
    target.table = c.catalog().table(tableName);
    if (!target.table)
        throw EDatabaseError(QStringLiteral("La tabla %1 no existe en la base de datos.").arg(tableName));
    target.keyColumns = !provider->table.isEmpty() && !provider->keyColumns.isEmpty() ? provider->keyColumns : target.table->keyColumns;
    // A refusal for rights is like any other refused row: nothing of the delta is written.
    const QVector<ApplyError> refused = checkRights(*provider, delta);
    if (!refused.isEmpty())
        return maxErrors >= 0 && refused.size() > maxErrors + 1 ? refused.mid(0, maxErrors + 1) : refused;
    target.numberColumn = provider->numberColumn;
    target.onePerColumn = provider->onePerColumn;
    // A numbered insert that lost the race with another session (busy, or the number just taken) is
    // tried again from the start: the whole delta was rolled back.
    const int attempts = target.numberColumn.isEmpty() ? 1 : 8;
    for (int attempt = 1;; ++attempt) {
        try {
            QVector<ApplyError> errors = ApplyDelta(database(), m_settings.engine, target, delta, maxErrors);
            if (attempt < attempts && LostWriteRace(errors))
                continue;
            for (ApplyError &e : errors)
                e.message = explain(e.message);
            return errors;
        } catch (const EDatabaseError &e) {
            if (attempt < attempts && LostWriteRace({ApplyError{-1, e.Message()}}))
                continue;
            throw EDatabaseError(explain(e.Message()));
        }
    }
}

// Finds a remote function by name, ignoring case and surrounding blanks, and runs it on the
// caller's arguments, which it may change in place to return results.
Variant AppServerSession::call(const QString &function, QVector<Variant> &byRefArgs)
{
    struct Entry
    {
        const char *name;
        RemoteFunction method;
        // True for the functions a client needs before it has a user. Any other entry is refused
        // by requireLogin before its method starts, so a new function should carry false unless it
        // does its own checking.
        bool beforeLogin;
    };
    static const Entry functions[] = {
        {"ProgramLogin", &AppServerSession::ProgramLogin, true},
        {"EmitirSesion", &AppServerSession::EmitirSesion, true},
        {"Set_Appserver", &AppServerSession::Set_Appserver, true},
        {"BuscarFechaServidor", &AppServerSession::BuscarFechaServidor, false},
        {"AsignaEmpresa", &AppServerSession::AsignaEmpresa, false},
        {"ActualizarSalidas", &AppServerSession::ActualizarSalidas, false},
        {"EjecutarSQL", &AppServerSession::EjecutarSQL, false},
        {"DiviPol", &AppServerSession::DiviPol, false},
        {"BuscarPathProgramaArreglo", &AppServerSession::BuscarPathProgramaArreglo, false},
    };
    for (const Entry &e : functions) {
        if (function.trimmed().compare(QLatin1String(e.name), Qt::CaseInsensitive) != 0)
            continue;
        if (!e.beforeLogin)
            requireLogin(QStringLiteral("llamar a %1").arg(QLatin1String(e.name)));
        return (this->*e.method)(byRefArgs);
    }
    throw EDatabaseError(QStringLiteral("La función remota %1 no existe en el servidor de aplicaciones.").arg(function));
}

} // namespace zelto
