// Remote functions of a logged-in session: the server's clock, the current company, the exit of a
// program, free statements, political-division names and the paths of related programs.
#include "suite/appserver/AppServerSession.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "suite/appserver/Providers.h"
#include "suite/appserver/SqlText.h"
#include "suite/appserver/SqlValues.h"
#include "suite/db/PasswordHash.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zelto {

namespace {

const QString kNoExiste = QStringLiteral("NO EXISTE");

// The elements of an argument that is an array, or the argument itself as a one-element list.
QVector<Variant> itemsOf(const Variant &v)
{
    if (v.IsArray())
        return v.Items();
    if (v.IsEmpty())
        return {};
    return {v};
}

// Statements a free call may run: reading and changing rows, never the structure or the engine's
// settings (ATTACH, PRAGMA, DROP ... would reach files and tables beyond the data).
bool isDataStatement(const QString &keyword)
{
    static const QStringList allowed = {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE"};
    return allowed.contains(keyword);
}

// The named values of EjecutarSQL's optional fourth argument: [name, value] pairs, names without
// their colon, in upper case.
QHash<QString, Variant> namedValuesOf(const Variant &argument)
{
    QHash<QString, Variant> named;
    for (const Variant &pair : itemsOf(argument)) {
        const QVector<Variant> parts = pair.IsArray() ? pair.Items() : QVector<Variant>();
        if (parts.size() != 2 || parts[0].IsClear())
            throw EDatabaseError(QStringLiteral("Los valores por nombre de EjecutarSQL son pares [nombre, valor]."));
        QString name = parts[0].DisplayText().trimmed();
        if (name.startsWith(QLatin1Char(':')))
            name.remove(0, 1);
        named.insert(name.toUpper(), parts[1]);
    }
    return named;
}

// One transaction around a statement; rolled back unless committed.
class TransactionScope
{
public:
    TransactionScope(QSqlDatabase *db, SqlEngine engine) : m_db(db)
    {
        if (m_db)
            BeginWriteTransaction(*m_db, engine);
    }
    ~TransactionScope()
    {
        if (m_db)
            m_db->rollback();
    }
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;
    void commit()
    {
        if (m_db && !m_db->commit())
            throw EDatabaseError(SqlErrorText(m_db->lastError()));
        m_db = nullptr;
    }

private:
    QSqlDatabase *m_db;
};

} // namespace

Variant AppServerSession::BuscarFechaServidor(QVector<Variant> &)
{
    return Variant::FromDate(FromQDateTime(serverNow()));
}

Variant AppServerSession::AsignaEmpresa(QVector<Variant> &args)
{
    const QVector<Variant> items = args.isEmpty() ? QVector<Variant>() : itemsOf(args[0]);
    if (items.isEmpty() || items[0].IsClear())
        throw EDatabaseError(QStringLiteral("AsignaEmpresa espera el código de la empresa."));
    int company = 0;
    try {
        company = items[0].ToInt();
    } catch (const Exception &) {
        throw EDatabaseError(QStringLiteral("El código de empresa \"%1\" no es un número.").arg(items[0].DisplayText()));
    }
    if (!m_companies.contains(company))
        throw EDatabaseError(QStringLiteral("El usuario %1 no tiene permisos para la empresa %2.").arg(m_user).arg(company));
    m_company = company;
    return Variant();
}

Variant AppServerSession::ActualizarSalidas(QVector<Variant> &args)
{
    const QString program = args.isEmpty() ? m_program : args[0].DisplayText().trimmed();
    if (m_loginRow > 0)
        execInternal(QStringLiteral("UPDATE GN_INGRE SET FEC_SALI = ? WHERE RMT_INGR = ? AND UPPER(TRIM(COD_PROG)) = UPPER(TRIM(?))"),
                     {DateTimeToSql(m_settings.engine, serverNow()), m_loginRow, program.left(8)});
    return Variant();
}

Variant AppServerSession::EjecutarSQL(QVector<Variant> &args)
{
    if (args.size() < 3)
        throw EDatabaseError(QStringLiteral("EjecutarSQL espera tres argumentos: la sentencia con sus valores, el resultado y el texto de error."));
    const auto fail = [&](const QString &message) {
        args[1] = Variant();
        args[2] = message;
        return Variant(1);
    };
    const QVector<Variant> items = itemsOf(args[0]);
    if (items.isEmpty() || items[0].IsClear())
        return fail(QStringLiteral("No se indicó la sentencia SQL a ejecutar."));
    const QString text = items[0].DisplayText();
    try {
        const PreparedText prepared = PrepareCommandText(text, textCheck());
        QString keyword = FirstKeyword(prepared.text);
        if (!isDataStatement(keyword))
            return fail(QStringLiteral("La sentencia \"%1\" no está permitida: solo se ejecutan consultas y cambios de registros "
                                       "(SELECT, INSERT, UPDATE, DELETE).").arg(keyword));
        bool writes = ChangesData(prepared.text);
        // On PostgreSQL its own parser says what the statement does.
        if (m_settings.engine == SqlEngine::PostgreSQL) {
            const PostgresStatementInfo info = CheckPostgresStatement(prepared.numberedText, PostgresStatementKind::DataChange);
            keyword = info.keyword;
            writes = info.writes;
        }
        if (writes && m_type == QLatin1String("A"))
            return fail(QStringLiteral("El usuario %1 es auditor: solo puede consultar.").arg(m_user));
        checkTableAccess(text, writes);
        // Group updates and deletes reach the program's own records here too: the same letters decide.
        if (writes) {
            const RecordRights rights = rightsOn(m_company);
            const bool allowed = keyword == QLatin1String("INSERT") ? rights.insert
                                 : keyword == QLatin1String("DELETE") ? rights.remove
                                                                      : rights.update;
            for (const QString &table : TablesOf(prepared.text))
                if (!allowed && IsRightsCheckedTable(table))
                    return fail(QStringLiteral("El usuario %1 no tiene permiso para cambiar registros de %2 en la empresa %3.")
                                    .arg(m_user, table)
                                    .arg(m_company));
        }
        // An optional fourth argument gives values by name ([name, value] pairs). The other values
        // follow the statement in the order its remaining parameters first appear; a parameter named
        // twice takes the same value both times.
        const QHash<QString, Variant> named = namedValuesOf(args.size() > 3 ? args[3] : Variant());
        QStringList names;
        for (const QString &name : prepared.distinctNames())
            if (!named.contains(name.toUpper()))
                names << name;
        const auto valueOf = [&](const QString &name, TFieldType &) -> Variant {
            if (const auto it = named.constFind(name.toUpper()); it != named.cend())
                return *it;
            int position = 0;
            while (position < names.size() && names.at(position).compare(name, Qt::CaseInsensitive) != 0)
                ++position;
            if (position + 1 >= items.size())
                throw EDatabaseError(QStringLiteral("No se ha asignado el parámetro %1 de la sentencia.").arg(name));
            return items[position + 1];
        };
        // A change of many rows is all or nothing: one transaction, rolled back on any error. On
        // PostgreSQL the client connection writes only inside it (it reads only by default).
        TransactionScope transaction(writes ? &database() : nullptr, m_settings.engine);
        ResultMeter meter(QStringLiteral("La consulta de EjecutarSQL"), m_resultLimits.rows, m_resultLimits.bytes);
        const StatementRows result = runStatement(text, writes, valueOf, &meter);
        if (result.tuples) {
            QVector<Variant> rows;
            for (const QVector<QVariant> &values : result.rows) {
                QVector<Variant> row(values.size());
                for (int i = 0; i < values.size(); ++i)
                    row[i] = VariantFromSql(values.at(i), TFieldType::ftUnknown);
                rows << Variant(row);
            }
            args[1] = Variant(rows);
        } else {
            args[1] = Variant(result.affected);
        }
        // A change that returns rows (RETURNING) is kept like any other.
        transaction.commit();
        args[2] = QString();
        return Variant(0);
    } catch (const Exception &e) {
        return fail(explain(e.Message()));
    }
}

Variant AppServerSession::DiviPol(QVector<Variant> &args)
{
    if (args.size() < 3)
        throw EDatabaseError(QStringLiteral("DiviPol espera tres argumentos: los códigos, los nombres y el texto de error."));
    try {
        const QVector<Variant> codes = itemsOf(args[0]);
        if (codes.size() < 3)
            throw EDatabaseError(QStringLiteral("DiviPol espera los códigos de país, departamento y municipio (y, si se quiere, la localidad)."));
        QVector<int> values;
        for (int i = 0; i < codes.size() && i < 4; ++i) {
            try {
                values << (codes[i].IsClear() ? 0 : codes[i].ToInt());
            } catch (const Exception &) {
                throw EDatabaseError(QStringLiteral("El código \"%1\" de la división política no es un número.").arg(codes[i].DisplayText()));
            }
        }
        const auto name = [&](const QString &sql, const QVariantList &bound, const QString &absent) {
            QSqlQuery q = execInternal(sql, bound);
            return q.next() ? q.value(0).toString().trimmed() : absent;
        };
        QVector<Variant> names;
        names << name(QStringLiteral("SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = ?"), {values[0]}, kNoExiste);
        const QString division = QStringLiteral("SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = ? AND COD_DPTO = ? AND COD_MPIO = ? AND COD_LOCA = ?");
        names << name(division, {values[0], values[1], 0, 0}, kNoExiste);
        names << name(division, {values[0], values[1], values[2], 0}, kNoExiste);
        // The locality as the client's own lookup reads it: locality 0 without a row has no name.
        if (values.size() > 3)
            names << name(division, {values[0], values[1], values[2], values[3]}, values[3] == 0 ? QString() : kNoExiste);
        args[1] = Variant(names);
        args[2] = QString();
        return Variant(0);
    } catch (const Exception &e) {
        args[1] = Variant(QVector<Variant>());
        args[2] = e.Message();
        return Variant(1);
    }
}

Variant AppServerSession::BuscarPathProgramaArreglo(QVector<Variant> &args)
{
    if (args.size() < 5)
        throw EDatabaseError(QStringLiteral("BuscarPathProgramaArreglo espera cinco argumentos: los programas, las credenciales, "
                                            "el tipo de usuario, el usuario y el resultado."));
    // The credentials are "user password company+type" (the password may be empty when the program
    // was launched with a hand-off only); they must be the session's own.
    const QString user = args[3].DisplayText().trimmed().toUpper();
    const QString credentials = args[1].DisplayText();
    const qsizetype first = credentials.indexOf(QLatin1Char(' '));
    const qsizetype last = credentials.lastIndexOf(QLatin1Char(' '));
    const QString credentialUser = (first < 0 ? credentials : credentials.left(first)).trimmed().toUpper();
    const QString password = first >= 0 && last > first ? credentials.mid(first + 1, last - first - 1) : QString();
    const auto refuse = [] { throw EDatabaseError(QStringLiteral("Las credenciales no corresponden al usuario de la sesión.")); };
    if (user != m_user || (!credentialUser.isEmpty() && credentialUser != m_user))
        refuse();
    if (!password.isEmpty()) {
        QSqlQuery q = execInternal(QStringLiteral("SELECT CLA_USUA FROM GN_USUAR WHERE UPPER(COD_USUA) = ?"), {m_user});
        if (!q.next() || !VerifyPassword(q.value(0).toString(), password))
            refuse();
    }

    QStringList keys;
    for (const Variant &item : itemsOf(args[0]))
        for (QString key : item.DisplayText().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            key = key.trimmed();
            if (key.size() >= 2 && key.startsWith(QLatin1Char('"')) && key.endsWith(QLatin1Char('"')))
                key = key.mid(1, key.size() - 2).trimmed();
            if (!key.isEmpty())
                keys << key;
        }

    // One entry per program the user may open on the current company: "CODE=path".
    QStringList entries;
    for (const QString &key : std::as_const(keys)) {
        QSqlQuery q = execInternal(QStringLiteral("SELECT P.COD_PROG, P.RUT_PROG FROM GN_PROGR P WHERE UPPER(TRIM(P.COD_PROG)) = UPPER(TRIM(?)) "
                                                  "AND EXISTS (SELECT 1 FROM GN_PERMI R WHERE UPPER(R.COD_USUA) = ? "
                                                  "AND UPPER(TRIM(R.COD_PROG)) = UPPER(TRIM(P.COD_PROG)) AND R.COD_EMPR = ?)"),
                                   {key, m_user, m_company});
        if (q.next())
            entries << q.value(0).toString().trimmed() + QLatin1Char('=') + q.value(1).toString().trimmed().remove(QLatin1Char(','));
    }
    args[4] = Variant(QVector<Variant>{Variant(entries.join(QLatin1Char(',')))});
    return Variant(0);
}

} // namespace zelto
