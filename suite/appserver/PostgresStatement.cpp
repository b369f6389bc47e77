#include "suite/appserver/PostgresStatement.h"

#include "suite/appserver/Providers.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/SqlValues.h"
#include "suite/db/Schema.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <libpq-fe.h>
#include <pg_query.h>

#include <memory>
#include <vector>

namespace zelto {

namespace {

PGconn *connectionOf(const QSqlDatabase &db)
{
    const QVariant v = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn *const *>(v.constData());
    return nullptr;
}

PGconn *requireConnection(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    if (!conn)
        throw EDatabaseError(QStringLiteral("El controlador de PostgreSQL no da acceso a la conexión: no se pueden ejecutar sentencias."));
    return conn;
}

struct ResultFree
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The first of the named statements found in a node of the parse tree or under it; empty when none.
QString firstOf(const QJsonValue &value, const QStringList &kinds)
{
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            if (const QString found = firstOf(v, kinds); !found.isEmpty())
                return found;
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (kinds.contains(it.key()))
                return it.key();
            if (const QString found = firstOf(it.value(), kinds); !found.isEmpty())
                return found;
        }
    }
    return QString();
}

// PostgreSQL type codes the values are read by.
enum : Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26, Float4Oid = 700, Float8Oid = 701,
    DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestampTzOid = 1184, NumericOid = 1700,
};

QMetaType metaTypeOf(Oid type, bool exactDecimals)
{
    switch (type) {
    case BoolOid: return QMetaType(QMetaType::Bool);
    case ByteaOid: return QMetaType(QMetaType::QByteArray);
    case Int8Oid: return QMetaType(QMetaType::LongLong);
    case Int2Oid:
    case Int4Oid: return QMetaType(QMetaType::Int);
    case OidOid: return QMetaType(QMetaType::UInt);
    case Float4Oid:
    case Float8Oid: return QMetaType(QMetaType::Double);
    case NumericOid: return exactDecimals ? QMetaType(QMetaType::QString) : QMetaType(QMetaType::Double);
    case DateOid: return QMetaType(QMetaType::QDate);
    case TimeOid: return QMetaType(QMetaType::QTime);
    case TimestampOid:
    case TimestampTzOid: return QMetaType(QMetaType::QDateTime);
    default: return QMetaType(QMetaType::QString);
    }
}

QDateTime dateTimeOf(QString text, bool withZone)
{
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    if (withZone && text.size() > 3 && (text.at(text.size() - 3) == QLatin1Char('+') || text.at(text.size() - 3) == QLatin1Char('-')))
        text += QStringLiteral(":00");
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    return withZone ? dt.toLocalTime() : dt;
}

QVariant valueOf(const char *data, int length, Oid type, bool exactDecimals, bool timestampsAsText)
{
    const QByteArray raw(data, length);
    switch (type) {
    case BoolOid: return raw == "t";
    case ByteaOid: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(data), &size);
        const QByteArray out(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return out;
    }
    case Int8Oid: return raw.toLongLong();
    case Int2Oid:
    case Int4Oid: return raw.toInt();
    case OidOid: return raw.toUInt();
    case Float4Oid:
    case Float8Oid:
        return raw.toDouble();
    case NumericOid:
        if (exactDecimals)
            return QString::fromLatin1(raw);
        return raw.toDouble();
    case DateOid: return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case TimeOid: return QTime::fromString(QString::fromLatin1(raw), Qt::ISODateWithMs);
    case TimestampOid: {
        const QString text = QString::fromLatin1(raw);
        return timestampsAsText && ReadsAsStoredText(text) ? QVariant(text) : QVariant(dateTimeOf(text, false));
    }
    case TimestampTzOid: return dateTimeOf(QString::fromLatin1(raw), true);
    default: return QString::fromUtf8(raw);
    }
}

// The text (or, for bytes, binary) form of a bound value.
struct Parameter
{
    QByteArray data;
    bool null = false;
    bool binary = false;
};

Parameter parameterOf(const QVariant &v)
{
    Parameter p;
    if (!v.isValid() || v.isNull()) {
        p.null = true;
        return p;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool: p.data = v.toBool() ? "t" : "f"; break;
    case QMetaType::QByteArray: p.data = v.toByteArray(); p.binary = true; break;
    case QMetaType::Double:
    case QMetaType::Float: p.data = QByteArray::number(v.toDouble(), 'g', 17); break;
    case QMetaType::QDate: p.data = v.toDate().toString(Qt::ISODate).toLatin1(); break;
    case QMetaType::QTime: p.data = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1(); break;
    case QMetaType::QDateTime: p.data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1(); break;
    default: p.data = v.toString().toUtf8(); break;
    }
    return p;
}

QString serverMessage(const PGresult *r, PGconn *conn)
{
    // The connection went away (the server shut the session down, or the link broke).
    const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray code(state ? state : "");
    if (PQstatus(conn) == CONNECTION_BAD || code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03")
        return QString::fromUtf8(kLostConnection);
    const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return text.isEmpty() ? QStringLiteral("La base de datos no respondió.") : text;
}

//! The columns of a result: names, PostgreSQL type codes, length and precision; `types` their codes.
QSqlRecord recordOf(const PGresult *r, bool exactDecimals, std::vector<Oid> &types)
{
    QSqlRecord record;
    const int columns = PQnfields(r);
    types.assign(columns, 0);
    for (int c = 0; c < columns; ++c) {
        types[c] = PQftype(r, c);
        QSqlField f(QString::fromUtf8(PQfname(r, c)), metaTypeOf(types[c], exactDecimals));
        f.setSqlType(static_cast<int>(types[c]));
        // Length and precision as the type modifier gives them.
        int length = PQfsize(r, c);
        int precision = PQfmod(r, c);
        if (types[c] == TimestampOid || types[c] == TimestampTzOid) {
            precision = 3;
        } else if (types[c] == NumericOid) {
            if (precision != -1) {
                length = precision >> 16;
                precision = (precision - 4) & 0xffff;
            }
        } else if (length == -1 && precision >= 4) {
            length = precision - 4;
            precision = -1;
        }
        f.setLength(length);
        f.setPrecision(precision);
        record.append(f);
    }
    return record;
}

} // namespace

PostgresStatementInfo CheckPostgresStatement(const QString &text, PostgresStatementKind kind)
{
    const QByteArray utf8 = text.toUtf8();
    PgQueryParseResult parsed = pg_query_parse(utf8.constData());
    if (parsed.error) {
        QString message = QString::fromUtf8(parsed.error->message);
        pg_query_free_parse_result(parsed);
        static const QRegularExpression near(QStringLiteral("^syntax error at or near (.*)$"));
        if (const auto m = near.match(message); m.hasMatch())
            message = QStringLiteral("error de sintaxis cerca de %1").arg(m.captured(1));
        else if (message == QLatin1String("syntax error at end of input"))
            message = QStringLiteral("error de sintaxis: la sentencia termina antes de tiempo");
        else if (message.startsWith(QLatin1String("unterminated")))
            message = QStringLiteral("una comilla o un comentario sin cerrar (%1)").arg(message);
        throw EDatabaseError(QStringLiteral("La sentencia SQL no es válida: %1.").arg(message));
    }
    const QJsonDocument tree = QJsonDocument::fromJson(QByteArray(parsed.parse_tree));
    pg_query_free_parse_result(parsed);
    const QJsonArray statements = tree.object().value(QStringLiteral("stmts")).toArray();
    if (statements.isEmpty())
        throw EDatabaseError(QStringLiteral("La sentencia SQL está vacía."));
    if (statements.size() > 1)
        throw EDatabaseError(QStringLiteral("La sentencia SQL contiene más de una instrucción; solo se permite una por llamada."));
    const QJsonObject statement = statements.at(0).toObject().value(QStringLiteral("stmt")).toObject();
    const QString node = statement.isEmpty() ? QString() : statement.begin().key();
    static const QStringList changes = {QStringLiteral("InsertStmt"), QStringLiteral("UpdateStmt"), QStringLiteral("DeleteStmt")};
    const bool select = node == QLatin1String("SelectStmt");
    const bool change = changes.contains(node);
    // SELECT ... INTO makes a table; a MERGE is none of the four.
    const bool into = select && statement.begin().value().toObject().contains(QStringLiteral("intoClause"));
    if (into || !(select || (kind == PostgresStatementKind::DataChange && change)))
        throw EDatabaseError(kind == PostgresStatementKind::Query
                                 ? QStringLiteral("La sentencia no es una consulta (SELECT): solo se ejecutan consultas.")
                                 : QStringLiteral("La sentencia no está permitida: solo se ejecutan consultas y cambios de registros "
                                                  "(SELECT, INSERT, UPDATE, DELETE)."));
    // A query with a change of rows inside (WITH x AS (DELETE ...)) is a change.
    const QString inner = select ? firstOf(statement.begin().value(), changes + QStringList{QStringLiteral("MergeStmt")}) : QString();
    if (inner == QLatin1String("MergeStmt") || (kind == PostgresStatementKind::Query && !inner.isEmpty()))
        throw EDatabaseError(QStringLiteral("La consulta cambia registros: solo se ejecutan consultas."));
    PostgresStatementInfo info;
    const QString does = change ? node : inner;
    info.writes = !does.isEmpty();
    info.keyword = info.writes ? does.left(does.size() - 4).toUpper() : QStringLiteral("SELECT");
    return info;
}

StatementRows RunPostgresStatement(QSqlDatabase &db, const QString &numberedText, const QVariantList &values,
                                  PostgresStatementKind kind, bool exactDecimals, bool timestampsAsText, ResultMeter *meter)
{
    CheckPostgresStatement(numberedText, kind);
    PGconn *conn = requireConnection(db);
    std::vector<Parameter> parameters;
    parameters.reserve(values.size());
    for (const QVariant &v : values)
        parameters.push_back(parameterOf(v));
    std::vector<const char *> data(parameters.size());
    std::vector<int> lengths(parameters.size()), formats(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        data[i] = parameters[i].null ? nullptr : parameters[i].data.constData();
        lengths[i] = static_cast<int>(parameters[i].data.size());
        formats[i] = parameters[i].binary ? 1 : 0;
    }
    const QByteArray text = numberedText.toUtf8();
    // The extended protocol: one command only, whatever the text holds. The rows come one by one
    // (libpq's single-row mode), so that a meter can refuse them before the rest is read.
    // What a query of the driver left unread on the connection is dropped first, as PQexecParams
    // would drop it.
    while (PGresult *left = PQgetResult(conn))
        PQclear(left);
    if (!PQsendQueryParams(conn, text.constData(), static_cast<int>(parameters.size()), nullptr, data.data(), lengths.data(),
                           formats.data(), 0))
        throw EDatabaseError(serverMessage(nullptr, conn));
    PQsetSingleRowMode(conn);
    StatementRows out;
    std::vector<Oid> types;
    QString failure;
    bool timedOut = false;
    bool described = false;
    // Every result of the command is read, whatever happens: the connection is then ready for the next.
    const auto drain = [&] {
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
    };
    while (PGresult *next = PQgetResult(conn)) {
        Result r(next);
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            out.tuples = true;
            if (!described) {
                described = true;
                out.record = recordOf(r.get(), exactDecimals, types);
            }
            const int columns = static_cast<int>(types.size());
            for (int row = 0; row < PQntuples(r.get()); ++row) {
                QVector<QVariant> values(columns);
                for (int c = 0; c < columns; ++c)
                    values[c] = PQgetisnull(r.get(), row, c) ? QVariant(metaTypeOf(types[c], exactDecimals))
                                                             : valueOf(PQgetvalue(r.get(), row, c), PQgetlength(r.get(), row, c), types[c], exactDecimals,
                                                                       timestampsAsText);
                if (meter) {
                    try {
                        meter->add(values);
                    } catch (...) {
                        // Too many rows: the server stops making them, and what it already sent is dropped.
                        if (PGcancel *cancel = PQgetCancel(conn)) {
                            char reason[256];
                            PQcancel(cancel, reason, sizeof reason);
                            PQfreeCancel(cancel);
                        }
                        r.reset();
                        drain();
                        throw;
                    }
                }
                out.rows << values;
            }
            if (status == PGRES_TUPLES_OK)
                out.affected = QByteArray(PQcmdTuples(r.get())).toInt();
        } else if (status == PGRES_COMMAND_OK) {
            out.affected = QByteArray(PQcmdTuples(r.get())).toInt();
        } else if (failure.isEmpty()) {
            const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            timedOut = state && qstrcmp(state, "57014") == 0;
            failure = serverMessage(r.get(), conn);
        }
    }
    if (timedOut)
        throw EDatabaseError(StatementTimeoutMessage());
    if (!failure.isEmpty())
        throw EDatabaseError(failure);
    return out;
}

QString StatementTimeoutMessage()
{
    return QStringLiteral("La sentencia superó el tiempo máximo que el servidor permite a una sentencia y se canceló; "
                          "no se cambió nada. Acote la consulta (por empresa, por fechas) e inténtelo de nuevo.");
}

int PostgresBackendPid(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    return conn ? PQbackendPID(conn) : 0;
}

bool PostgresConnectionOk(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    return conn && PQstatus(conn) == CONNECTION_OK;
}

bool PostgresInTransaction(const QSqlDatabase &db)
{
    PGconn *conn = connectionOf(db);
    return conn && PQtransactionStatus(conn) != PQTRANS_IDLE;
}

void RunPostgresServerText(QSqlDatabase &db, const QString &text)
{
    PGconn *conn = requireConnection(db);
    Result r(PQexec(conn, text.toUtf8().constData()));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw EDatabaseError(serverMessage(r.get(), conn));
}

} // namespace zelto
