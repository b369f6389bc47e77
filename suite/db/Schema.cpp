#include "suite/db/Schema.h"

#include "platform/core/Exceptions.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace zelto {

namespace db_detail {
const char *SchemaTemplateText();
}

namespace {

QString tableOfCreate(const QString &statement)
{
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    const auto m = create.match(statement);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

bool securityAttached(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        return false;
    while (q.next())
        if (q.value(1).toString() == SecuritySchemaName())
            return true;
    return false;
}

} // namespace

const char *const kLostConnection = "Se perdió la conexión con la base de datos (el servidor de base de datos se reinició o cerró "
                                    "la conexión). Inténtelo de nuevo: la próxima llamada abre una conexión nueva. Si estaba guardando "
                                    "cambios, compruebe antes si quedaron guardados.";

namespace {

//! Whether the error says the connection to the database is gone (PostgreSQL: SQLSTATE class 08,
//! the server shutting the session down 57P01-57P03, or libpq's own words for a dead connection).
bool lostConnection(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") || code == QLatin1String("57P03"))
        return true;
    static const char *const words[] = {"server closed the connection unexpectedly", "terminating connection due to",
                                        "no connection to the server", "could not receive data from server",
                                        "could not send data to server", "connection not open", "SSL SYSCALL error: EOF detected"};
    const QString text = error.databaseText() + QLatin1Char('\n') + error.driverText();
    for (const char *w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString WithoutStatementText(const QString &message)
{
    static const QRegularExpression quoted(QStringLiteral("^\\s*(LINE \\d+:|QUERY:|STATEMENT:|CONTEXT:|\\^)"));
    QStringList kept;
    for (const QString &line : message.split(QLatin1Char('\n'))) {
        if (quoted.match(line).hasMatch())
            continue;
        kept << line;
    }
    QString out = kept.join(QLatin1Char('\n')).trimmed();
    if (out.contains(QLatin1String("qpsqlpstmt"), Qt::CaseInsensitive))
        return QStringLiteral("La base de datos rechazó un valor de la sentencia.");
    return out;
}

QString SqlErrorText(const QSqlError &error)
{
    if (lostConnection(error))
        return QString::fromUtf8(kLostConnection);
    const QString db = error.databaseText().trimmed();
    return WithoutStatementText(db.isEmpty() ? error.text().trimmed() : db);
}

void RefuseNulCharacter(const QString &text)
{
    if (text.contains(QChar(0)))
        throw EDatabaseError(QStringLiteral("Un texto enviado a la base de datos contiene el carácter nulo (código 0), que PostgreSQL no "
                                            "guarda en un texto."));
}

void ExecPrepared(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        throw EDatabaseError(SqlErrorText(query.lastError()));
    const bool postgres = query.driver() && query.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    for (int i = 0; i < values.size(); ++i) {
        if (postgres && values.at(i).metaType().id() == QMetaType::QString)
            RefuseNulCharacter(values.at(i).toString());
        query.bindValue(i, values.at(i));
    }
    if (!query.exec())
        throw EDatabaseError(SqlErrorText(query.lastError()));
}

SqlEngine EngineOf(const QSqlDatabase &db)
{
    const QString driver = db.driverName().toUpper();
    if (driver == QLatin1String("QSQLITE"))
        return SqlEngine::SQLite;
    if (driver == QLatin1String("QPSQL"))
        return SqlEngine::PostgreSQL;
    throw EDatabaseError(QStringLiteral("El motor de base de datos \"%1\" no es soportado por el servidor de aplicaciones.")
                             .arg(db.driverName()));
}

QString EngineDriverName(SqlEngine engine)
{
    return engine == SqlEngine::SQLite ? QStringLiteral("SQLITE") : QStringLiteral("PG");
}

SqlEngine EngineFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("sqlite") || n == QLatin1String("sqlite3"))
        return SqlEngine::SQLite;
    if (n == QLatin1String("postgresql") || n == QLatin1String("postgres") || n == QLatin1String("pg"))
        return SqlEngine::PostgreSQL;
    throw EDatabaseError(QStringLiteral("Motor de base de datos desconocido: \"%1\" (use sqlite o postgresql).").arg(name));
}

QString SchemaDdl(SqlEngine engine)
{
    QString text = QString::fromUtf8(db_detail::SchemaTemplateText());
    const bool lite = engine == SqlEngine::SQLite;
    text.replace(QLatin1String("{REF_EMPRE}"), lite ? QString() : QStringLiteral("REFERENCES GN_EMPRE (COD_EMPR)"));
    text.replace(QLatin1String("{BLOB}"), lite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA"));
    text.replace(QLatin1String("{SERIAL_PK}"), lite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                                    : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    // A table whose identity column is one part of a composite key: SQLite only numbers automatically
    // a column that is the whole primary key, so there the composite key is a unique constraint.
    text.replace(QLatin1String("{SERIAL_TABLE_KEY}"), lite ? QStringLiteral("UNIQUE") : QStringLiteral("PRIMARY KEY"));
    text.replace(QLatin1String("{SERIAL}"), lite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                                 : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY"));
    return text;
}

QStringList SchemaStatements(SqlEngine engine)
{
    QStringList statements;
    QString current;
    const QStringList lines = SchemaDdl(engine).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            statements << current;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QStringList SchemaTableNames()
{
    QStringList names;
    for (const QString &statement : SchemaStatements(SqlEngine::SQLite)) {
        const QString name = tableOfCreate(statement);
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

const QStringList &SecurityTableNames()
{
    static const QStringList names = {"GN_USUAR", "GN_UEMPR", "GN_PERMI", "GN_SESIO", "GN_INGRE"};
    return names;
}

bool IsSecurityTable(const QString &upperName)
{
    return SecurityTableNames().contains(upperName.trimmed().toUpper());
}

const QStringList &ProgramReadOnlyTableNames()
{
    static const QStringList names = {QStringLiteral("GN_PROGR")};
    return names;
}

bool IsProgramReadOnlyTable(const QString &upperName)
{
    return ProgramReadOnlyTableNames().contains(upperName.trimmed().toUpper());
}

QString SecuritySchemaName()
{
    return QStringLiteral("seguridad");
}

void AttachSecurityDatabase(QSqlDatabase &db, const QString &securityPath)
{
    QSqlQuery q(db);
    try {
        ExecPrepared(q, QStringLiteral("ATTACH DATABASE ? AS %1").arg(SecuritySchemaName()), {securityPath});
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("No se pudo abrir la base de seguridad %1: %2").arg(securityPath, e.Message()));
    }
}


const QVector<CompanyTable> &CompanyScopedTables()
{
    static const QVector<CompanyTable> tables = [] {
        QVector<CompanyTable> out;
        static const QRegularExpression column(QStringLiteral("^\\s*COD_EMPR\\s+SMALLINT([^\\n]*)$"),
                                               QRegularExpression::MultilineOption);
        for (const QString &statement : SchemaStatements(SqlEngine::SQLite)) {
            const QString name = tableOfCreate(statement);
            const auto m = column.match(statement);
            if (name.isEmpty() || IsSecurityTable(name) || !m.hasMatch())
                continue;
            out << CompanyTable{name, !m.captured(1).contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive)};
        }
        return out;
    }();
    return tables;
}

const QStringList &ProgramRecordTables()
{
    static const QStringList tables = {"NM_DIPRE", "NM_DDIPR"};
    return tables;
}

QString PostgresClientRole()
{
    return QStringLiteral("zelto_cliente");
}

QString PostgresAuditorRole()
{
    return QStringLiteral("zelto_auditor");
}

QStringList PostgresSecurityStatements()
{
    const QString client = PostgresClientRole();
    const QString auditor = PostgresAuditorRole();
    QStringList out;
    // Roles belong to the whole cluster: several databases share them.
    out << QStringLiteral("DO $$ BEGIN "
                          "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN CREATE ROLE %1 NOLOGIN; END IF; "
                          "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%2') THEN CREATE ROLE %2 NOLOGIN; END IF; "
                          "IF NOT (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN "
                          "EXECUTE format('GRANT %1, %2 TO %I', current_user); END IF; "
                          "EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); "
                          "EXECUTE format('GRANT TEMPORARY ON DATABASE %I TO %I', current_database(), current_user); "
                          "END $$")
               .arg(client, auditor);
    // Under SET ROLE the session user is still the owner: a client that could change settings could
    // give itself back the owner's role or other companies. Only the owner sets them.
    out << QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) FROM PUBLIC");
    out << QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO CURRENT_USER");
    out << QStringLiteral("REVOKE UPDATE ON pg_catalog.pg_settings FROM PUBLIC");
    out << QStringLiteral("GRANT USAGE ON SCHEMA public TO %1, %2").arg(client, auditor);
    for (const QString &table : SchemaTableNames()) {
        if (IsSecurityTable(table)) {
            out << QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2, %3").arg(table, client, auditor);
            continue;
        }
        if (IsProgramReadOnlyTable(table)) {
            out << QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1 FROM PUBLIC, %2").arg(table, client);
            out << QStringLiteral("GRANT SELECT ON %1 TO %2, %3").arg(table, client, auditor);
            continue;
        }
        out << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO %2").arg(table, client);
        out << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, auditor);
    }
    out << QStringLiteral("DO $$ DECLARE r record; BEGIN "
                          "FOR r IN SELECT s.relname FROM pg_class s JOIN pg_depend d ON d.objid = s.oid "
                          "JOIN pg_class t ON t.oid = d.refobjid WHERE s.relkind = 'S' "
                          "AND upper(t.relname) NOT IN ('%2') LOOP "
                          "EXECUTE format('GRANT USAGE, SELECT ON SEQUENCE %I TO %1', r.relname); END LOOP; END $$")
               .arg(client, SecurityTableNames().join(QStringLiteral("', '")));
    const auto companies = [](const QString &setting, bool nullable) {
        const QString in = QStringLiteral("COD_EMPR = ANY (string_to_array(NULLIF(current_setting('zelto.%1', true), ''), ',')::smallint[])").arg(setting);
        return nullable ? QStringLiteral("(COD_EMPR IS NULL OR %1)").arg(in) : in;
    };
    for (const CompanyTable &t : CompanyScopedTables()) {
        const bool letters = ProgramRecordTables().contains(t.name);
        const QString read = companies(QStringLiteral("empresas"), t.nullable);
        const QString ins = companies(letters ? QStringLiteral("adicionar") : QStringLiteral("escribir"), t.nullable);
        const QString upd = companies(letters ? QStringLiteral("modificar") : QStringLiteral("escribir"), t.nullable);
        const QString del = companies(letters ? QStringLiteral("eliminar") : QStringLiteral("escribir"), t.nullable);
        out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t.name);
        out << QStringLiteral("CREATE POLICY zelto_consulta ON %1 FOR SELECT USING (%2)").arg(t.name, read);
        out << QStringLiteral("CREATE POLICY zelto_adiciona ON %1 FOR INSERT WITH CHECK (%2)").arg(t.name, ins);
        out << QStringLiteral("CREATE POLICY zelto_modifica ON %1 FOR UPDATE USING (%2) WITH CHECK (%2)").arg(t.name, upd);
        out << QStringLiteral("CREATE POLICY zelto_elimina ON %1 FOR DELETE USING (%2)").arg(t.name, del);
    }
    // The change log is written by its author only and never rewritten.
    out << QStringLiteral("REVOKE UPDATE, DELETE ON GN_LOGDS FROM %1").arg(client);
    out << QStringLiteral("CREATE POLICY zelto_autor ON GN_LOGDS AS RESTRICTIVE FOR INSERT "
                          "WITH CHECK (upper(trim(COD_USUA)) = current_setting('zelto.usuario', true))");
    return out;
}

QStringList SessionSetupStatements(SqlEngine engine)
{
    if (engine == SqlEngine::SQLite)
        return {QStringLiteral("PRAGMA foreign_keys = ON")};
    return {QStringLiteral("SET DateStyle TO 'ISO, DMY'")};
}

void PrepareSession(QSqlDatabase &db)
{
    for (const QString &statement : SessionSetupStatements(EngineOf(db))) {
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw EDatabaseError(QStringLiteral("No se pudo preparar la sesión de base de datos: %1").arg(SqlErrorText(q.lastError())));
    }
}

void CreateSchema(QSqlDatabase &db)
{
    const SqlEngine engine = EngineOf(db);
    if (!db.transaction())
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción del esquema: %1").arg(SqlErrorText(db.lastError())));
    // On SQLite the security tables go to the attached security file; a data file alone (the
    // general library's own database) holds none of them.
    const bool lite = engine == SqlEngine::SQLite;
    const bool security = lite && securityAttached(db);
    QStringList statements;
    for (const QString &statement : SchemaStatements(engine)) {
        const QString table = tableOfCreate(statement);
        if (lite && IsSecurityTable(table)) {
            if (security)
                statements << QString(statement).replace(0, QStringLiteral("CREATE TABLE ").size() + table.size(),
                                                         QStringLiteral("CREATE TABLE %1.%2").arg(SecuritySchemaName(), table));
            continue;
        }
        statements << statement;
    }
    if (!lite)
        statements << PostgresSecurityStatements();
    for (const QString &statement : std::as_const(statements)) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            const QString message = SqlErrorText(q.lastError());
            db.rollback();
            throw EDatabaseError(QStringLiteral("Error al crear el esquema (%1): %2")
                                     .arg(statement.section(QLatin1Char('('), 0, 0).simplified(), message));
        }
    }
    if (!db.commit()) {
        const QString message = SqlErrorText(db.lastError());
        db.rollback();
        throw EDatabaseError(QStringLiteral("No se pudo confirmar el esquema: %1").arg(message));
    }
}

QVariant DateTimeToSql(SqlEngine engine, const QDateTime &value)
{
    if (!value.isValid())
        return QVariant(engine == SqlEngine::SQLite ? QMetaType(QMetaType::QString) : QMetaType(QMetaType::QDateTime));
    if (engine == SqlEngine::SQLite)
        return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value;
}

QDateTime SqlToDateTime(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    static const char *const formats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm",
                                          "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd"};
    for (const char *format : formats) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return {};
}

QString SessionShortDateFormat(SqlEngine engine)
{
    return engine == SqlEngine::SQLite ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd/MM/yyyy");
}

} // namespace zelto
