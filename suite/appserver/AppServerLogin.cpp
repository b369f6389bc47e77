// Log-in of a session: the user's password and state, his companies and permission text, and the
// session texts the menu application hands over when it launches a program.
#include "suite/appserver/AppServerSession.h"

#include "platform/core/Exceptions.h"
#include "suite/appserver/Providers.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/PasswordHash.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace zelto {

namespace {

const QString kServerVersion = QStringLiteral("Zelto servidor de aplicaciones 1.0");

//! A user code as typed may be looked up: printable text of a sensible length. Anything else is
//! answered as an unknown user.
bool lookable(const QString &user)
{
    if (user.size() > 64)
        return false;
    for (const QChar c : user)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || c.category() == QChar::Other_Surrogate
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    return true;
}

} // namespace

bool AppServerSession::checkPassword(const QString &user, const QString &password, QString &refusal, bool &blocked, QString &type)
{
    blocked = false;
    m_passwordRefused = false;
    // An unknown user and a wrong password get the same answer, in the same time: the statement is the
    // same (it brings the user's row, or a reference user's row when there is none), and an unknown
    // user's password is checked against a hash of the same cost as the reference user's.
    const QString code = lookable(user) ? user : QString();
    QSqlQuery q = execInternal(QStringLiteral("SELECT CLA_USUA, IND_BLOQ, MOT_BLOQ, TIP_USUA, "
                                              "CASE WHEN UPPER(COD_USUA) = ? THEN 1 ELSE 0 END AS ES_USUA FROM GN_USUAR "
                                              "WHERE UPPER(COD_USUA) = ? OR COD_USUA = (SELECT MIN(COD_USUA) FROM GN_USUAR WHERE CLA_USUA LIKE '$argon2id$%') "
                                              "ORDER BY 5 DESC LIMIT 1"),
                               {code, code});
    const bool found = q.next();
    const bool known = found && !code.isEmpty() && q.value(4).toInt() == 1;
    const QString hash = known ? q.value(0).toString() : HashOfTheSameCost(found ? q.value(0).toString() : QString());
    if (!VerifyPassword(hash, password) || !known) {
        refusal = QStringLiteral("Usuario o clave incorrectos.");
        m_passwordRefused = true;
        return false;
    }
    if (q.value(1).toString().trimmed().toUpper() == QLatin1String("S")) {
        blocked = true;
        const QString reason = q.value(2).toString().trimmed();
        refusal = reason.isEmpty() ? QStringLiteral("El usuario %1 está bloqueado.").arg(user)
                                   : QStringLiteral("El usuario %1 está bloqueado: %2").arg(user, reason);
        return false;
    }
    type = q.value(3).toString().trimmed().toUpper();
    return true;
}

// Always leaves a usable text: the company number, the user type and nine N when no matching row
// is stored, for example "3CNNNNNNNNN" for company 3 and type C. The result only tells whether the
// text came from the table, and both callers ignore it. m_user and m_type must be set before the
// call.
bool AppServerSession::permissionText(const QString &program, int company, QString &text)
{
    const QString prefix = QString::number(company) + m_type;
    text = prefix + QStringLiteral("NNNNNNNNN");
    QSqlQuery q = execInternal(QStringLiteral("SELECT TXT_PERM FROM GN_PERMI WHERE UPPER(COD_USUA) = ? "
                                              "AND UPPER(TRIM(COD_PROG)) = UPPER(TRIM(?)) AND COD_EMPR = ?"),
                               {m_user, program, company});
    if (!q.next())
        return false;
    // The prefix joins number and type, so for company 1 and type C a stored "12C..." or "1D..."
    // fails the test below and the default text stands.
    const QString stored = q.value(0).toString().trimmed();
    // A text of another company or user type grants nothing.
    if (!stored.startsWith(prefix))
        return false;
    text = stored;
    return true;
}

// Reads a text made of the company number, one type letter and then letters addressed by position
// from 1. "3CSSNSNNNSN" for company 3 gives insert (letter 2 is S), update (letters 4 and 1 are
// not N) and remove, where letter 3 denies but group letter 8 is S and grants.
RecordRights DecodeRecordRights(const QString &permissionText, int company)
{
    const QString prefix = QString::number(company);
    RecordRights rights;
    // A text that is empty, belongs to another company or ends right after the number leaves the
    // rights as RecordRights starts them. With company 1 and a text "12C...", the prefix does
    // match, but the type is then read as "2", which no branch below accepts.
    if (!permissionText.startsWith(prefix) || permissionText.size() <= prefix.size())
        return rights;
    const QChar type = permissionText.at(prefix.size());
    const QString letters = permissionText.mid(prefix.size() + 1);
    // Positions past the end give a null character, which is neither N nor S: in a short text the
    // missing record letters allow and the missing group letters grant nothing.
    const auto letter = [&](int k) { return k <= letters.size() ? letters.at(k - 1) : QChar(); };
    // Record letters deny only with "N" (an absent one denies nothing); group letters allow only with "S".
    const auto record = [&](int k) { return letter(k) != QLatin1Char('N'); };
    const auto group = [&](int k) { return letter(k) == QLatin1Char('S'); };
    // Type D gets the three rights without a look at the letters, so even the default text of nine
    // N grants them.
    if (type == QLatin1Char('D')) {
        rights = {true, true, true};
    } else if (type == QLatin1Char('C')) {
        const bool browse = record(4);
        rights.insert = record(2);
        // An N in letter 4 cancels what letter 1 gives, but not the group letters: an S in 6 or 7
        // is enough for updating by itself.
        rights.update = (browse && record(1)) || group(6) || group(7);
        rights.remove = record(3) || group(8) || group(9);
    }
    return rights;
}

// Decodes the rights of the running program on a company once and keeps them in m_rights until
// logout() clears it, so a permission changed during the session shows only after the next log-in.
// The result of permissionText can be ignored, because its default text decodes like a stored one.
RecordRights AppServerSession::rightsOn(int company)
{
    if (!m_rights.contains(company)) {
        QString text;
        permissionText(m_program, company, text);
        m_rights.insert(company, DecodeRecordRights(text, company));
    }
    return m_rights.value(company);
}

// Tests each row of the delta before anything is written and gives at most one error per row,
// tagged with the row's index. apply() stops when the list is not empty, so one refused row holds
// back the whole delta.
QVector<ApplyError> AppServerSession::checkRights(const ProviderDef &provider, const Delta &delta)
{
    int companyField = -1;
    for (int i = 0; i < delta.fields.size(); ++i)
        if (delta.fields.at(i).name.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0)
            companyField = i;
    QVector<ApplyError> errors;
    for (int r = 0; r < delta.rows.size(); ++r) {
        const DeltaRow &row = delta.rows.at(r);
        QList<int> companies;
        try {
            // Both sides of the change count: an update that moves a record from company 1 to
            // company 2 needs the rights on both. The size test covers rows that carry only one
            // side, and a null company is skipped.
            for (const QVector<Variant> *values : {&row.oldValues, &row.newValues})
                if (companyField >= 0 && companyField < values->size() && !values->at(companyField).IsClear())
                    companies << values->at(companyField).ToInt();
        } catch (const Exception &) {
            errors << ApplyError{r, QStringLiteral("El código de empresa del registro no es un número.")};
            continue;
        }
        // A row that names no company is judged on the session's current one, but only for
        // providers that check rights. For the others the list stays empty and the row passes.
        if (companies.isEmpty() && provider.checksRights)
            companies << m_company;
        for (int company : std::as_const(companies)) {
            // Belonging to the company is required for every provider; the letters of the
            // permission text are read only further down, for those with checksRights.
            if (!m_companies.contains(company)) {
                errors << ApplyError{r, QStringLiteral("El usuario %1 no tiene permisos para la empresa %2.").arg(m_user).arg(company)};
                break;
            }
            if (!provider.checksRights)
                continue;
            const RecordRights rights = rightsOn(company);
            const bool allowed = row.kind == DeltaRow::Insert ? rights.insert : row.kind == DeltaRow::Update ? rights.update : rights.remove;
            if (!allowed) {
                const QString what = row.kind == DeltaRow::Insert   ? QStringLiteral("adicionar")
                                     : row.kind == DeltaRow::Update ? QStringLiteral("modificar")
                                                                    : QStringLiteral("eliminar");
                errors << ApplyError{r, QStringLiteral("El usuario %1 no tiene permiso para %2 registros de %3 en la empresa %4.")
                                            .arg(m_user, what, m_program)
                                            .arg(company)};
                break;
            }
        }
    }
    return errors;
}

QVector<Variant> AppServerSession::refusedLoginResult(const QString &reason, bool blocked) const
{
    QVector<Variant> result(16);
    result[0] = EngineDriverName(m_settings.engine);
    result[1] = m_settings.engine == SqlEngine::SQLite ? QFileInfo(sqlitePath()).fileName() : m_settings.databaseName;
    result[2] = engineServerName();
    result[3] = reason;
    result[4] = blocked;
    result[5] = false;
    result[6] = false;
    result[7] = QString();
    result[8] = QString();
    result[9] = kServerVersion;
    result[10] = QString();
    result[11] = QString();
    result[12] = 0;
    result[13] = SessionShortDateFormat(m_settings.engine);
    result[14] = Variant::FromSmallint(1);
    result[15] = false;
    return result;
}

Variant AppServerSession::RefuseLogin(const QString &function, QVector<Variant> &args, const QString &reason)
{
    m_passwordRefused = false;
    if (function.trimmed().compare(QLatin1String("EmitirSesion"), Qt::CaseInsensitive) == 0) {
        if (args.size() < 4)
            args.resize(4);
        args[2] = QString();
        args[3] = reason;
        return Variant(1);
    }
    if (args.size() < 3)
        args.resize(3);
    args[1] = Variant(refusedLoginResult(reason, false));
    args[2] = reason;
    return Variant(1);
}

Variant AppServerSession::ProgramLogin(QVector<Variant> &args)
{
    m_passwordRefused = false;
    if (args.size() < 3)
        throw EDatabaseError(QStringLiteral("ProgramLogin espera tres argumentos: la solicitud, el resultado y el texto de error."));
    logout();

    QVector<Variant> result = refusedLoginResult(QString(), false);
    const auto refuse = [&](const QString &reason, bool blocked) {
        result[3] = reason;
        result[4] = blocked;
        args[1] = Variant(result);
        args[2] = reason;
        return Variant(1);
    };

    const Variant &request = args[0];
    if (!request.IsArray() || request.ArrayCount() < 8)
        return refuse(QStringLiteral("La solicitud de inicio de sesión no tiene los ocho elementos esperados."), false);
    const QString sessionText = request[0].DisplayText().trimmed();
    const QString user = request[1].DisplayText().trimmed().toUpper();
    const QString password = request[2].DisplayText();
    int company = 0;
    try {
        company = request[4].ToInt();
    } catch (const Exception &) {
        return refuse(QStringLiteral("La empresa de la sesión (\"%1\") no es un número.").arg(request[4].DisplayText()), false);
    }
    const QString program = request[5].DisplayText().trimmed();
    if (user.isEmpty())
        return refuse(QStringLiteral("No se indicó el usuario de conexión."), false);

    QString refusal;
    QString type;
    bool blocked = false;
    try {
        if (!checkPassword(user, password, refusal, blocked, type))
            return refuse(refusal, blocked);

        m_user = user;
        m_type = type;
        m_program = program;
        QStringList codes;
        QStringList names;
        QSqlQuery c = execInternal(QStringLiteral("SELECT E.COD_EMPR, E.NOM_EMPR FROM GN_UEMPR U JOIN GN_EMPRE E ON E.COD_EMPR = U.COD_EMPR "
                                                  "WHERE UPPER(U.COD_USUA) = ? ORDER BY E.COD_EMPR"),
                                   {user});
        while (c.next()) {
            m_companies << c.value(0).toInt();
            codes << QString::number(c.value(0).toInt());
            // The names travel comma-separated: a comma inside a name would shift every pair after it.
            names << c.value(1).toString().replace(QLatin1Char(','), QLatin1Char(' ')).simplified();
        }
        int permissionCompany = company;
        if (!m_companies.isEmpty() && !m_companies.contains(company)) {
            permissionCompany = m_companies.first();
            for (int code : std::as_const(m_companies))
                if (code != 0) {
                    permissionCompany = code;
                    break;
                }
        }
        m_company = permissionCompany;
        QString permission;
        permissionText(program, permissionCompany, permission);

        const QDateTime now = serverNow();
        bool handedOver = false;
        if (!sessionText.isEmpty()) {
            QSqlQuery s = execInternal(QStringLiteral("SELECT COD_USUA, FEC_VENC FROM GN_SESIO WHERE HAS_SESI = ?"), {TokenDigest(sessionText)});
            handedOver = s.next() && s.value(0).toString().trimmed().toUpper() == user && SqlToDateTime(s.value(1)) > now;
        }

        QSqlQuery entry = execInternal(QStringLiteral("INSERT INTO GN_INGRE (COD_USUA, COD_PROG, COD_EMPR, DIR_IPLO, TIP_CONE, IND_MENU, FEC_INGR) "
                                                      "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING RMT_INGR"),
                                       {user, program.left(8), permissionCompany, request[6].DisplayText().left(45),
                                        request[7].DisplayText().left(20), handedOver ? QStringLiteral("S") : QStringLiteral("N"),
                                        DateTimeToSql(m_settings.engine, now)});
        if (entry.next())
            m_loginRow = entry.value(0).toLongLong();

        result[6] = !codes.isEmpty();
        result[7] = codes.join(QLatin1Char(','));
        result[8] = names.join(QLatin1Char(','));
        result[10] = now.toString(SessionShortDateFormat(m_settings.engine) + QStringLiteral(" hh:mm:ss"));
        result[11] = permission;
        result[12] = static_cast<int>(m_loginRow);
        prepareClientSession();
        m_loggedIn = true;
        args[1] = Variant(result);
        args[2] = QString();
        return Variant(handedOver ? 0 : 2);
    } catch (const Exception &e) {
        logout();
        return refuse(e.Message(), false);
    }
}

Variant AppServerSession::EmitirSesion(QVector<Variant> &args)
{
    m_passwordRefused = false;
    if (args.size() < 4)
        throw EDatabaseError(QStringLiteral("EmitirSesion espera cuatro argumentos: el usuario, la clave, el texto de sesión y el texto de error."));
    const QString user = args[0].DisplayText().trimmed().toUpper();
    const QString password = args[1].DisplayText();
    int minutes = DefaultSessionMinutes;
    if (args.size() > 4 && !args[4].IsClear()) {
        try {
            minutes = args[4].ToInt();
        } catch (const Exception &) {
            minutes = -1;
        }
        if (minutes < 1 || minutes > 24 * 60) {
            args[2] = QString();
            args[3] = QStringLiteral("La duración de la sesión debe estar entre 1 y 1440 minutos.");
            return Variant(1);
        }
    }
    try {
        QString refusal;
        QString type;
        bool blocked = false;
        if (user.isEmpty() || !checkPassword(user, password, refusal, blocked, type)) {
            args[2] = QString();
            args[3] = user.isEmpty() ? QStringLiteral("No se indicó el usuario de conexión.") : refusal;
            return Variant(1);
        }
        const QDateTime now = serverNow();
        execInternal(QStringLiteral("DELETE FROM GN_SESIO WHERE FEC_VENC < ?"), {DateTimeToSql(m_settings.engine, now)});
        const QString token = RandomToken();
        execInternal(QStringLiteral("INSERT INTO GN_SESIO (HAS_SESI, COD_USUA, FEC_EMIS, FEC_VENC) VALUES (?, ?, ?, ?)"),
                     {TokenDigest(token), user, DateTimeToSql(m_settings.engine, now),
                      DateTimeToSql(m_settings.engine, now.addSecs(60LL * minutes))});
        args[2] = token;
        args[3] = QString();
        return Variant(0);
    } catch (const Exception &e) {
        args[2] = QString();
        args[3] = e.Message();
        return Variant(1);
    }
}

// Points a session at another SQLite file. This works only before log-in and only for a session
// that owns its connection; an empty server name goes back to the file the session was created
// with.
Variant AppServerSession::Set_Appserver(QVector<Variant> &args)
{
    if (args.size() < 2)
        throw EDatabaseError(QStringLiteral("Set_Appserver espera dos argumentos: el protocolo y el servidor."));
    const QString protocol = args[0].DisplayText().trimmed().toUpper();
    const QString server = args[1].DisplayText().trimmed();
    if (protocol != QLatin1String("LOCAL"))
        throw EDatabaseError(QStringLiteral("El protocolo \"%1\" no está disponible: este servidor de aplicaciones solo atiende el protocolo LOCAL "
                                            "(una base de datos SQLite en este equipo).")
                                 .arg(args[0].DisplayText().trimmed()));
    // A bare file name lives in the root's data folder, wherever the program was started from.
    const QString path = server.isEmpty()             ? m_defaultSqlitePath
                         : QDir::isRelativePath(server) ? QFileInfo(DefaultDatabasePath()).absolutePath() + QLatin1Char('/') + server
                                                        : server;
    // Asking for the database already in use is answered before the two refusals below, so
    // logged-in sessions and those on a lent connection may repeat the call harmlessly.
    if (m_settings.engine == SqlEngine::SQLite && path == m_settings.databaseName)
        return Variant();
    if (m_loggedIn)
        throw EDatabaseError(QStringLiteral("No se puede cambiar la base de datos de una sesión ya iniciada."));
    if (!m_own)
        throw EDatabaseError(QStringLiteral("Esta sesión trabaja sobre la base de datos del servidor de aplicaciones: no se puede cambiar."));
    // Starting from a fresh ServerDatabase keeps no host or other setting of the former engine.
    m_settings = ServerDatabase{};
    m_settings.engine = SqlEngine::SQLite;
    m_settings.databaseName = path;
    // The connection object is reset in place and not replaced: m_connection points to it and
    // would dangle if m_own were given a new one.
    m_own->reset(m_settings);
    database();
    return Variant();
}

} // namespace zelto
