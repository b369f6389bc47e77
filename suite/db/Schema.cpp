#include "suite/db/Schema.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"

#include <QRegularExpression>
#include <QSet>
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
    // SQLite words its reasons in English only: the ones a user can meet are given in Spanish, the
    // engine's words kept after them in brackets.
    const QString db = error.databaseText().trimmed();
    return MotivoConOriginal(WithoutStatementText(db.isEmpty() ? error.text().trimmed() : db));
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
    throw EDatabaseError(QStringLiteral("Motor de base de datos desconocido: \"%1\" (use sqlite o postgresql).").arg(ValorParaMensaje(name)));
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

QString PostgresSessionTable()
{
    return QStringLiteral("zelto_sesiones");
}

namespace {

QString pgLiteral(const QString &value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

const char *const kNoPowers = "NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS";

} // namespace

void CheckPostgresLogins(const PostgresLogins &logins)
{
    const QStringList names = {logins.owner, logins.client, logins.auditor};
    for (const QString &name : names)
        if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$")).match(name).hasMatch())
            throw EDatabaseError(QStringLiteral("El nombre de rol de PostgreSQL \"%1\" no sirve: solo minúsculas, cifras y \"_\".").arg(name));
    if (QSet<QString>(names.begin(), names.end()).size() != names.size()
        || names.contains(PostgresClientRole()) || names.contains(PostgresAuditorRole()))
        throw EDatabaseError(QStringLiteral("El dueño de la base y los dos usuarios de los programas deben ser roles distintos entre sí "
                                            "y de %1 y %2.").arg(PostgresClientRole(), PostgresAuditorRole()));
}

QStringList PostgresRoleStatements(const PostgresLogins &logins)
{
    CheckPostgresLogins(logins);
    const QString client = PostgresClientRole();
    const QString auditor = PostgresAuditorRole();
    QStringList out;
    QStringList creates;
    for (const QString &role : {client, auditor, logins.owner, logins.client, logins.auditor})
        creates << QStringLiteral("IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN CREATE ROLE %1; END IF;").arg(role);
    out << QStringLiteral("DO $$ BEGIN %1 END $$").arg(creates.join(QLatin1Char(' ')));
    // The groups hold the privileges on the data; nobody logs in as them.
    out << QStringLiteral("ALTER ROLE %1 NOLOGIN %2").arg(client, QLatin1String(kNoPowers));
    out << QStringLiteral("ALTER ROLE %1 NOLOGIN %2").arg(auditor, QLatin1String(kNoPowers));
    // The owner of the schema: the server's own connection.
    out << QStringLiteral("ALTER ROLE %1 LOGIN %2 PASSWORD %3").arg(logins.owner, QLatin1String(kNoPowers), pgLiteral(logins.ownerPassword));
    // The logins of the client statements, each in its group and nothing else.
    out << QStringLiteral("ALTER ROLE %1 LOGIN INHERIT %2 PASSWORD %3").arg(logins.client, QLatin1String(kNoPowers), pgLiteral(logins.clientPassword));
    out << QStringLiteral("ALTER ROLE %1 LOGIN INHERIT %2 PASSWORD %3").arg(logins.auditor, QLatin1String(kNoPowers), pgLiteral(logins.auditorPassword));
    out << QStringLiteral("GRANT %1 TO %2").arg(client, logins.client);
    out << QStringLiteral("GRANT %1 TO %2").arg(auditor, logins.auditor);
    // Memberships of an earlier layout (the owner in the groups to SET ROLE) are taken back, and a
    // login in a group that is not its own.
    out << QStringLiteral("DO $$ DECLARE r record; BEGIN "
                          "FOR r IN SELECT g.rolname AS grupo, m.rolname AS miembro FROM pg_auth_members a "
                          "JOIN pg_roles g ON g.oid = a.roleid JOIN pg_roles m ON m.oid = a.member "
                          "WHERE (m.rolname IN ('%3', '%4') AND NOT (m.rolname = '%3' AND g.rolname = '%1') "
                          "AND NOT (m.rolname = '%4' AND g.rolname = '%2')) "
                          "OR (m.rolname = '%5' AND g.rolname IN ('%1', '%2')) LOOP "
                          "EXECUTE format('REVOKE %I FROM %I', r.grupo, r.miembro); END LOOP; END $$")
               .arg(client, auditor, logins.client, logins.auditor, logins.owner);
    return out;
}

QStringList PostgresDatabaseAdminStatements(const PostgresLogins &logins)
{
    CheckPostgresLogins(logins);
    QStringList out;
    out << QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I OWNER TO %1', current_database()); "
                          "EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database()); "
                          "EXECUTE format('GRANT CONNECT ON DATABASE %I TO %2, %3', current_database()); END $$")
               .arg(logins.owner, logins.client, logins.auditor);
    out << QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC");
    // What a client's query could change of its own session: its settings, and locks that outlive the
    // call. The server's numbering locks are transaction locks.
    out << QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) FROM PUBLIC");
    out << QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.set_config(text, text, boolean) TO %1").arg(logins.owner);
    out << QStringLiteral("REVOKE UPDATE ON pg_catalog.pg_settings FROM PUBLIC");
    for (const char *function : {"pg_advisory_lock(bigint)", "pg_advisory_lock(integer, integer)", "pg_advisory_lock_shared(bigint)",
                                 "pg_advisory_lock_shared(integer, integer)", "pg_try_advisory_lock(bigint)",
                                 "pg_try_advisory_lock(integer, integer)", "pg_try_advisory_lock_shared(bigint)",
                                 "pg_try_advisory_lock_shared(integer, integer)"})
        out << QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.%1 FROM PUBLIC").arg(QLatin1String(function));
    // Large objects are no part of the schema: a client makes, writes or removes none.
    for (const char *function : {"lo_create(oid)", "lo_creat(integer)", "lo_from_bytea(oid, bytea)", "lo_put(oid, bigint, bytea)",
                                 "lo_unlink(oid)", "lowrite(integer, bytea)"})
        out << QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.%1 FROM PUBLIC").arg(QLatin1String(function));
    // The clerks' statements share a login: they neither see each other's statements nor cancel or end
    // each other's connections. The owner clears the rights of connections that ended.
    for (const char *function : {"pg_cancel_backend(integer)", "pg_terminate_backend(integer, bigint)", "pg_stat_get_activity(integer)"})
        out << QStringLiteral("REVOKE EXECUTE ON FUNCTION pg_catalog.%1 FROM PUBLIC").arg(QLatin1String(function));
    out << QStringLiteral("GRANT EXECUTE ON FUNCTION pg_catalog.pg_stat_get_activity(integer) TO %1").arg(logins.owner);
    out << QStringLiteral("REVOKE SELECT ON pg_catalog.pg_stat_activity FROM PUBLIC");
    out << QStringLiteral("GRANT SELECT ON pg_catalog.pg_stat_activity TO %1").arg(logins.owner);
    // Whatever an earlier layout made as another role now belongs to the owner (tables take their
    // sequences along).
    out << QStringLiteral("DO $$ DECLARE r record; BEGIN "
                          "FOR r IN SELECT c.oid::regclass AS name, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'v', 'm', 'S') AND c.relowner <> '%1'::regrole "
                          "AND NOT (c.relkind = 'S' AND EXISTS (SELECT 1 FROM pg_depend d WHERE d.objid = c.oid AND d.deptype IN ('a', 'i'))) LOOP "
                          "EXECUTE format('ALTER %s %s OWNER TO %I', CASE r.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW' "
                          "WHEN 'm' THEN 'MATERIALIZED VIEW' ELSE 'TABLE' END, r.name, '%1'); END LOOP; "
                          "FOR r IN SELECT p.oid::regprocedure AS name FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                          "WHERE n.nspname = 'public' AND p.proowner <> '%1'::regrole LOOP "
                          "EXECUTE format('ALTER FUNCTION %s OWNER TO %I', r.name, '%1'); END LOOP; END $$")
               .arg(logins.owner);
    return out;
}

QString PostgresSiteScript(const PostgresLogins &logins, const QString &database)
{
    CheckPostgresLogins(logins);
    if (!QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$")).match(database).hasMatch())
        throw EDatabaseError(QStringLiteral("El nombre de base de datos \"%1\" no sirve: solo letras, cifras y \"_\".").arg(database));
    QStringList lines;
    lines << QStringLiteral("-- Roles and database of the application server; run by PostgreSQL's superuser with psql.")
          << QStringLiteral("\\set ON_ERROR_STOP on");
    for (const QString &s : PostgresRoleStatements(logins))
        lines << s + QLatin1Char(';');
    lines << QStringLiteral("SELECT 'CREATE DATABASE %1 OWNER %2 ENCODING ''UTF8'' TEMPLATE template0' "
                            "WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = '%1') \\gexec")
                 .arg(database, logins.owner);
    lines << QStringLiteral("\\connect %1").arg(database);
    for (const QString &s : PostgresDatabaseAdminStatements(logins))
        lines << s + QLatin1Char(';');
    // A database that already has the schema gets the grants and row policies of this layout.
    lines << QStringLiteral("SELECT to_regclass('public.nm_dipre') IS NOT NULL AS zelto_con_esquema \\gset")
          << QStringLiteral("\\if :zelto_con_esquema") << QStringLiteral("SET ROLE %1;").arg(logins.owner);
    for (const QString &s : PostgresSecurityStatements())
        lines << s + QLatin1Char(';');
    lines << QStringLiteral("RESET ROLE;") << QStringLiteral("\\endif");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList PostgresSecurityStatements()
{
    const QString client = PostgresClientRole();
    const QString auditor = PostgresAuditorRole();
    const QString sessions = PostgresSessionTable();
    QStringList out;
    // Policies dropped before they are made again are no news.
    out << QStringLiteral("SET client_min_messages = warning");
    // The roles belong to the cluster: its superuser makes them (PostgresRoleStatements).
    out << QStringLiteral("DO $$ BEGIN IF (SELECT count(*) FROM pg_roles WHERE rolname IN ('%1', '%2')) < 2 THEN "
                          "RAISE EXCEPTION 'Faltan los roles %1 y %2 de los programas: el superusuario de PostgreSQL los crea con "
                          "zelto-appserver --roles-sql.'; END IF; "
                          "EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); END $$")
               .arg(client, auditor);
    // The rights of each client connection, by its server process: written by the owner only when the
    // server hands the connection to a session, read by the row policies through the functions below.
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (pid integer PRIMARY KEY, usuario text NOT NULL DEFAULT '', "
                          "empresas smallint[] NOT NULL DEFAULT '{}', adicionar smallint[] NOT NULL DEFAULT '{}', "
                          "modificar smallint[] NOT NULL DEFAULT '{}', eliminar smallint[] NOT NULL DEFAULT '{}', "
                          "escribir smallint[] NOT NULL DEFAULT '{}')")
               .arg(sessions);
    out << QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2, %3").arg(sessions, client, auditor);
    out << QStringLiteral("CREATE OR REPLACE FUNCTION zelto_empresas(accion text) RETURNS smallint[] LANGUAGE sql STABLE "
                          "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$ "
                          "SELECT COALESCE((SELECT CASE accion WHEN 'empresas' THEN empresas WHEN 'adicionar' THEN adicionar "
                          "WHEN 'modificar' THEN modificar WHEN 'eliminar' THEN eliminar WHEN 'escribir' THEN escribir END "
                          "FROM public.%1 WHERE pid = pg_backend_pid()), '{}'::smallint[]) $f$")
               .arg(sessions);
    out << QStringLiteral("CREATE OR REPLACE FUNCTION zelto_usuario() RETURNS text LANGUAGE sql STABLE "
                          "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$ "
                          "SELECT (SELECT usuario FROM public.%1 WHERE pid = pg_backend_pid()) $f$")
               .arg(sessions);
    out << QStringLiteral("REVOKE ALL ON FUNCTION zelto_empresas(text), zelto_usuario() FROM PUBLIC");
    out << QStringLiteral("GRANT EXECUTE ON FUNCTION zelto_empresas(text), zelto_usuario() TO %1, %2").arg(client, auditor);
    out << QStringLiteral("GRANT USAGE ON SCHEMA public TO %1, %2").arg(client, auditor);
    // The user's own rows of his companies and permissions, which the company selector and the menu
    // read.
    static const QStringList ownRows = {QStringLiteral("GN_UEMPR"), QStringLiteral("GN_PERMI")};
    for (const QString &table : SchemaTableNames()) {
        if (IsSecurityTable(table)) {
            out << QStringLiteral("REVOKE ALL ON %1 FROM PUBLIC, %2, %3").arg(table, client, auditor);
            if (ownRows.contains(table)) {
                out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table);
                out << QStringLiteral("DROP POLICY IF EXISTS zelto_propias ON %1").arg(table);
                out << QStringLiteral("CREATE POLICY zelto_propias ON %1 FOR SELECT USING (upper(COD_USUA) = (SELECT zelto_usuario()))").arg(table);
                out << QStringLiteral("GRANT SELECT ON %1 TO %2, %3").arg(table, client, auditor);
            }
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
    // The function is read once per statement (an init plan), not once per row.
    const auto companies = [](const QString &action, bool nullable) {
        const QString in = QStringLiteral("COD_EMPR = ANY ((SELECT zelto_empresas('%1'))::smallint[])").arg(action);
        return nullable ? QStringLiteral("(COD_EMPR IS NULL OR %1)").arg(in) : in;
    };
    for (const CompanyTable &t : CompanyScopedTables()) {
        const bool letters = ProgramRecordTables().contains(t.name);
        const QString read = companies(QStringLiteral("empresas"), t.nullable);
        const QString ins = companies(letters ? QStringLiteral("adicionar") : QStringLiteral("escribir"), t.nullable);
        const QString upd = companies(letters ? QStringLiteral("modificar") : QStringLiteral("escribir"), t.nullable);
        const QString del = companies(letters ? QStringLiteral("eliminar") : QStringLiteral("escribir"), t.nullable);
        out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t.name);
        for (const char *policy : {"zelto_consulta", "zelto_adiciona", "zelto_modifica", "zelto_elimina"})
            out << QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(QLatin1String(policy), t.name);
        out << QStringLiteral("CREATE POLICY zelto_consulta ON %1 FOR SELECT USING (%2)").arg(t.name, read);
        out << QStringLiteral("CREATE POLICY zelto_adiciona ON %1 FOR INSERT WITH CHECK (%2)").arg(t.name, ins);
        out << QStringLiteral("CREATE POLICY zelto_modifica ON %1 FOR UPDATE USING (%2) WITH CHECK (%2)").arg(t.name, upd);
        out << QStringLiteral("CREATE POLICY zelto_elimina ON %1 FOR DELETE USING (%2)").arg(t.name, del);
    }
    // The change log is written by its author only and never rewritten.
    out << QStringLiteral("REVOKE UPDATE, DELETE ON GN_LOGDS FROM %1").arg(client);
    out << QStringLiteral("DROP POLICY IF EXISTS zelto_autor ON GN_LOGDS");
    out << QStringLiteral("CREATE POLICY zelto_autor ON GN_LOGDS AS RESTRICTIVE FOR INSERT "
                          "WITH CHECK (upper(trim(COD_USUA)) = (SELECT zelto_usuario()))");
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
