/*
 * Drives the application server inside the test process on SQLite files and checks its answers,
 * mostly against the file itself. The fixture seeds one template, gives a test its own copy and
 * puts a new server on it. A typical test logs in, opens rows as a DataPacket, builds a Delta on
 * the packet's columns, sends it with apply and reads the outcome through scalar(), which has a
 * connection of its own. Functions reached through call() write their answers back into the
 * argument vector, so the slots for results and errors must be there beforehand. A later login on
 * the same server replaces the user, which several tests use to compare rights.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// The template is seeded with this password and the helpers log in with it, so loginOk needs no
// more than a user name.
const QString kPassword = QStringLiteral("clave-prueba");

// A function and not a constant, so the private folder is asked for while a test runs and not
// during static initialization.
QString templatePath() { return test::privateRoot() + QStringLiteral("/plantilla.db"); }

// Each test works on its own copy of one seeded file, so that writes of one test never reach another.
class AppServerTest : public ::testing::Test
{
protected:
    // Seeds the template when it is not there yet. An existing file is taken as it stands, so one
    // seeded with another password or other demo data has to be removed before a change shows.
    static void SetUpTestSuite()
    {
        if (!QFile::exists(templatePath()))
            db::CreateDemoFile(templatePath(), db::FixtureOptions(kPassword));
    }

    void SetUp() override
    {
        // Id128 writes the identifier as 32 hexadecimal digits without braces or dashes, which
        // suits a file name.
        m_path = test::privateRoot() + QStringLiteral("/%1.db").arg(QUuid::createUuid().toString(QUuid::Id128));
        // A failed copy ends SetUp here and the body of the test does not run; TearDown still
        // does, and copes with a server that was not created.
        ASSERT_TRUE(db::CopyDemoFile(templatePath(), m_path));
        // The new server has no session yet: a test must log in before it opens or stores
        // anything.
        m_server = appserver::CreateInProcessServer(m_path);
    }

    void TearDown() override
    {
        // The server goes first, so that it no longer uses the files when they are removed. There
        // are two to remove: the data and the security file beside it.
        m_server.reset();
        QFile::remove(m_path);
        QFile::remove(SecurityDatabasePath(m_path));
    }

    // Builds the eight values ProgramLogin reads by position. The user type sent is D for
    // everybody, yet the permission text of ANALISTA comes back with a C, so the type that counts
    // is not the one in the request. Without a session text a good login answers 2.
    static QVector<Variant> request(const QString &user, const QString &password, int company, const QString &session = QString())
    {
        return {session, user, password, QStringLiteral("D"), company, QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"),
                QStringLiteral("LOCAL")};
    }

    //! ProgramLogin; the result array in `result`, the error text in `error`.
    int login(const QString &user, const QString &password, int company, Variant &result, QString &error,
              const QString &session = QString())
    {
        // Slot 0 carries the request; slots 1 and 2 are filled by the call. The code is 0 for a
        // login that needs nothing more, 1 for a refusal and 2 when the hand-off is still needed.
        QVector<Variant> args = {Variant(request(user, password, company, session)), Variant(), QString()};
        const int code = m_server->call(QStringLiteral("ProgramLogin"), args).ToInt();
        result = args[1];
        error = args[2].DisplayText();
        return code;
    }

    // Takes both 0 and 2 as success, since the usual login here carries no session text. A refusal
    // marks the test as failed but does not stop it; the caller still gets the result array.
    // Called again on the same server, it changes the user of the session.
    Variant loginOk(const QString &user = QStringLiteral("DEMO"), int company = 1)
    {
        Variant result;
        QString error;
        EXPECT_NE(login(user, kPassword, company, result, error), 1) << error.toStdString();
        return result;
    }

    // Sends user and password in the first two slots and reads the session text from the third and
    // the error from the fourth. After a failure the test goes on with whatever text came back.
    QString issueSession(const QString &user, const QString &password)
    {
        QVector<Variant> args = {user, password, QString(), QString()};
        EXPECT_EQ(m_server->call(QStringLiteral("EmitirSesion"), args).ToInt(), 0) << args[3].DisplayText().toStdString();
        return args[2].DisplayText();
    }

    //! A value read straight from the file, bypassing the server.
    QVariant scalar(const QString &sql)
    {
        // Qt keeps connections by name for the whole process, so a new name keeps this one apart
        // from the connection of the server.
        const QString name = QUuid::createUuid().toString();
        QVariant out;
        {
            // The block ends the query and the connection object before removeDatabase is called;
            // Qt warns about a connection still in use if one of them is alive at that point.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_path);
            EXPECT_TRUE(db.open());
            // With the security file attached, a statement can read GN_USUAR and the other
            // security tables as well.
            AttachSecurityDatabase(db, SecurityDatabasePath(m_path));
            QSqlQuery q(db);
            // Runs whatever it is given, so a test can also write with it. A statement without a
            // row gives an invalid QVariant, which reads as 0 or as an empty text.
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            if (q.next())
                out = q.value(0);
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    // The names must match the markers :COD_EMPR, :COD_EMPL and :NRO_CONT of the statement. The
    // company is narrowed to 16 bits, as its column is a smallint.
    ParamValues dipreKey(int company, double employee, const QString &contract)
    {
        return {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant::FromSmallint(static_cast<std::int16_t>(company))},
                {QStringLiteral("COD_EMPL"), TFieldType::ftFloat, Variant(employee)},
                {QStringLiteral("NRO_CONT"), TFieldType::ftFixedChar, Variant(contract)}};
    }

    QString m_path;
    // A test may replace the server to have the files looked at afresh; TearDown then closes the
    // one held last.
    std::unique_ptr<IAppServer> m_server;
};

// Goes through refused and accepted logins on one server. A wrong password, an unknown user and an
// empty password share one text, so the answer does not tell which names exist. The user name is
// accepted in lower case too.
TEST_F(AppServerTest, LoginRefusesBadCredentialsWithAReasonAndAcceptsGoodOnes)
{
    struct Case
    {
        const char *user;
        QString password;
        int code;
        const char *reason;  // part of the error text
        bool blocked;
    };
    const Case cases[] = {
        {"DEMO", QStringLiteral("otra-clave"), 1, "Usuario o clave incorrectos.", false},
        {"NADIE", kPassword, 1, "Usuario o clave incorrectos.", false},
        {"DEMO", QString(), 1, "Usuario o clave incorrectos.", false},
        {"", kPassword, 1, "No se indicó el usuario", false},
        {"BLOQUEO", kPassword, 1, "acceso suspendido", true},
        // Accepted without a session text from the menu: code 2, the module then asks for the hand-off.
        {"DEMO", kPassword, 2, "", false},
        {"demo", kPassword, 2, "", false},
    };
    for (const Case &c : cases) {
        Variant result;
        QString error;
        const int code = login(QString::fromUtf8(c.user), c.password, 1, result, error);
        EXPECT_EQ(code, c.code) << c.user;
        // An empty reason is contained in every text, so the accepted logins are judged by their
        // code and not by the error text.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.user << ": " << error.toStdString();
        // The array has its 16 places after a refusal as well: place 3 repeats the reason and
        // place 4 tells whether the user is blocked. A caller can read them without looking at the
        // code first.
        ASSERT_TRUE(result.IsArray());
        EXPECT_EQ(result.ArrayCount(), 16);
        EXPECT_EQ(result[4].ToBool(), c.blocked) << c.user;
        if (c.code == 1) {
            EXPECT_EQ(result[3].DisplayText(), error);
            // Nothing answers after a refused login, even when an earlier login had succeeded.
            QVector<Variant> none;
            EXPECT_THROW(m_server->call(QStringLiteral("BuscarFechaServidor"), none), EDatabaseError) << c.user;
        }
    }
}

// Puts the files in a wrong state twice, each time with a new server on the same path. Creating
// the server succeeds both times; the refusal comes from the login, as code 1 with a reason.
TEST_F(AppServerTest, ADataFileWithoutItsSecurityFileOrStillHoldingTheUsersIsRefused)
{
    Variant result;
    QString error;
    // The security file beside the data is missing.
    ASSERT_TRUE(QFile::rename(SecurityDatabasePath(m_path), m_path + QStringLiteral(".aparte")));
    m_server = appserver::CreateInProcessServer(m_path);
    EXPECT_EQ(login(QStringLiteral("DEMO"), kPassword, 1, result, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("No existe la base de seguridad"))) << error.toStdString();
    // The security file goes back first, so that the copied table is the one thing wrong in the
    // second half.
    ASSERT_TRUE(QFile::rename(m_path + QStringLiteral(".aparte"), SecurityDatabasePath(m_path)));
    // A data file of the time the users lived inside it would hand them to client statements.
    scalar(QStringLiteral("CREATE TABLE main.GN_USUAR AS SELECT * FROM seguridad.GN_USUAR"));
    // scalar() has just written a copy of the users into the main data file, next to the attached
    // original.
    m_server = appserver::CreateInProcessServer(m_path);
    EXPECT_EQ(login(QStringLiteral("DEMO"), kPassword, 1, result, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("guarda las tablas de seguridad junto a los datos"))) << error.toStdString();
}

// Uses the right password at every login, so what changes between 0 and 2 is the session text
// alone.
TEST_F(AppServerTest, LoginWithTheMenuSessionTextNeedsNoHandOff)
{
    const QString session = issueSession(QStringLiteral("DEMO"), kPassword);
    // Stops the test on a text of another length, since the login below would then say nothing
    // about the hand-off.
    ASSERT_EQ(session.size(), 64);
    Variant result;
    QString error;
    EXPECT_EQ(login(QStringLiteral("DEMO"), kPassword, 1, result, error, session), 0) << error.toStdString();
    // A text nobody issued, or one issued to another user, needs the hand-off.
    EXPECT_EQ(login(QStringLiteral("DEMO"), kPassword, 1, result, error, QStringLiteral("ab12")), 2);
    // A session text belongs to its user: the one of AUDITOR is real, but DEMO gets 2 with it,
    // just as with an invented text.
    const QString other = issueSession(QStringLiteral("AUDITOR"), kPassword);
    EXPECT_EQ(login(QStringLiteral("DEMO"), kPassword, 1, result, error, other), 2);
    // Issuing a session text checks the password too.
    QVector<Variant> args = {QStringLiteral("DEMO"), QStringLiteral("mala"), QString(), QString()};
    // A wrong password gives code 1 and leaves the text slot empty, so no session text leaves the
    // server.
    EXPECT_EQ(m_server->call(QStringLiteral("EmitirSesion"), args).ToInt(), 1);
    EXPECT_TRUE(args[2].DisplayText().isEmpty());
}

// The permission text starts with the company number and the user type: 2CSNNSN reads as company
// 2, type C, and then the letters of the rights. Place 7 lists the companies of the user and place
// 8 has one entry for each of them.
TEST_F(AppServerTest, LoginAnswersPermissionsCompaniesAndSessionValuesOfEachDemoUser)
{
    struct Case
    {
        const char *user;
        int company;
        const char *permission;
        const char *codes;
        bool anyCompany;
    };
    const Case cases[] = {
        {"DEMO", 1, "1DSSSSSSSSS", "0,1,2,3", true},
        {"DEMO", 0, "0DSSSSSSSSS", "0,1,2,3", true},
        {"ANALISTA", 1, "1CSSNSSNNSN", "1,2", true},
        {"ANALISTA", 2, "2CSNNSN", "1,2", true},
        // A company the user may not work on: the permissions of his first real company.
        {"ANALISTA", 3, "1CSSNSSNNSN", "1,2", true},
        {"AUDITOR", 2, "2ANNNSSNNNN", "1,2,3", true},
        {"SINEMPR", 1, "1CNNNNNNNNN", "", false},
    };
    for (const Case &c : cases) {
        // The logins follow one another on one server, so values left over from the user before
        // would show up here.
        const Variant r = loginOk(QString::fromUtf8(c.user), c.company);
        ASSERT_TRUE(r.IsArray()) << c.user;
        EXPECT_EQ(r[0].DisplayText(), "SQLITE");
        EXPECT_FALSE(r[1].DisplayText().isEmpty());
        EXPECT_EQ(r[11].DisplayText(), QString::fromUtf8(c.permission)) << c.user << " " << c.company;
        EXPECT_EQ(r[7].DisplayText(), QString::fromUtf8(c.codes)) << c.user;
        // Compares the number of entries and not their texts. For 0,1,2,3 both sides give 4; for
        // SINEMPR the empty list still splits into one empty piece, so both sides give 1.
        EXPECT_EQ(r[8].DisplayText().split(',').size(), QString::fromUtf8(c.codes).split(',').size()) << c.user;
        EXPECT_EQ(r[6].ToBool(), c.anyCompany) << c.user;
        EXPECT_EQ(r[13].DisplayText(), "yyyy-MM-dd");
        EXPECT_EQ(r[14].ToInt(), 1);
        EXPECT_FALSE(r[15].ToBool());
    }
}

// Checks open, apply and six functions before any login, then that a login opens the way and that
// an unknown function is still refused.
TEST_F(AppServerTest, NothingButLoginAnswersBeforeALoginSucceeds)
{
    EXPECT_THROW(m_server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE"), {}), EDatabaseError);
    EXPECT_THROW(m_server->apply(QStringLiteral("DtsPNmDipre"), Delta(), -1), EDatabaseError);
    for (const char *function : {"BuscarFechaServidor", "AsignaEmpresa", "ActualizarSalidas", "EjecutarSQL", "DiviPol",
                                 "BuscarPathProgramaArreglo"}) {
        // Five empty slots, as many as the longest argument list used in these tests, so that a
        // function is not stopped by a short vector.
        QVector<Variant> args(5);
        try {
            m_server->call(QString::fromLatin1(function), args);
            ADD_FAILURE() << function << " answered before the login";
        } catch (const EDatabaseError &e) {
            // The text must name ProgramLogin. Otherwise a complaint about the empty arguments,
            // also an EDatabaseError, would pass for the refusal wanted here.
            EXPECT_TRUE(e.Message().contains("ProgramLogin")) << e.Message().toStdString();
        }
    }
    loginOk();
    QVector<Variant> none;
    EXPECT_TRUE(m_server->call(QStringLiteral("BuscarFechaServidor"), none).IsDate());
    EXPECT_THROW(m_server->call(QStringLiteral("NoExiste"), none), EDatabaseError);
}

// Compares what a provider tells about its columns with a table written by hand, and the rows with
// a count taken straight from the file.
TEST_F(AppServerTest, ProviderOpensWithParametersAndAnswersMetadata)
{
    loginOk();
    const QVariant company = scalar("SELECT COD_EMPR FROM NM_DDIPR ORDER BY COD_EMPL LIMIT 1");
    const QVariant employee = scalar("SELECT COD_EMPL FROM NM_DDIPR ORDER BY COD_EMPL LIMIT 1");
    const QVariant contract = scalar("SELECT NRO_CONT FROM NM_DDIPR ORDER BY COD_EMPL LIMIT 1");
    // The employee is a double and is written here with 'f' and no decimals: the default format
    // would turn 99000001 into 9.9e+07 and the count would miss its rows.
    const int expected = scalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE COD_EMPL = %1 AND NRO_CONT = '%2'")
                                    .arg(employee.toDouble(), 0, 'f', 0)
                                    .arg(contract.toString()))
                             .toInt();
    // With no rows in the file the comparison below would pass without proving anything.
    ASSERT_GT(expected, 0);

    // The uneven blanks, the line breaks and the markers right behind the equals sign are
    // intended: the parameters must be found in a text written like this.
    const QString text = QStringLiteral("SELECT * FROM NM_DDIPR \nWHERE COD_EMPR  =:COD_EMPR\n    AND  COD_EMPL  =:COD_EMPL\n"
                                        "    AND  NRO_CONT =:NRO_CONT");
    const DataPacket p = m_server->open(QStringLiteral("DtsPNmDdipr"), text,
                                        dipreKey(company.toInt(), employee.toDouble(), contract.toString()));
    ASSERT_EQ(p.rows.size(), expected);

    struct Meta
    {
        const char *name;
        TFieldType type;
        int size;
        bool required;
        bool key;
    };
    // Listed in the order the table gives its columns, as the loop compares by position. The size
    // is 0 for types that have no length, and the four columns marked as key together identify a
    // history row.
    const Meta meta[] = {
        {"ACT_USUA", TFieldType::ftString, 8, true, false},      {"ACT_HORA", TFieldType::ftDateTime, 0, true, false},
        {"ACT_ESTA", TFieldType::ftFixedChar, 1, true, false},   {"COD_EMPR", TFieldType::ftSmallint, 0, true, true},
        {"COD_EMPL", TFieldType::ftFloat, 0, true, true},        {"NRO_CONT", TFieldType::ftFixedChar, 12, true, true},
        {"RMT_EMPL", TFieldType::ftInteger, 0, true, true},      {"FEC_CONS", TFieldType::ftDateTime, 0, true, false},
        {"SEM_COZE", TFieldType::ftCurrency, 0, true, false},    {"SEM_COTO", TFieldType::ftCurrency, 0, true, false},
    };
    ASSERT_EQ(p.fields.size(), static_cast<int>(std::size(meta)));
    for (int i = 0; i < p.fields.size(); ++i) {
        const FieldDef &f = p.fields.at(i);
        EXPECT_EQ(f.name, QString::fromLatin1(meta[i].name));
        EXPECT_EQ(f.type, meta[i].type) << meta[i].name;
        EXPECT_EQ(f.size, meta[i].size) << meta[i].name;
        EXPECT_EQ(f.required, meta[i].required) << meta[i].name;
        EXPECT_EQ(f.flags.testFlag(ProviderFlag::pfInKey), meta[i].key) << meta[i].name;
        // Key columns must be storable too, or an insert could not write them.
        EXPECT_TRUE(f.flags.testFlag(ProviderFlag::pfInUpdate)) << meta[i].name;
    }
    const QVector<Variant> &row = p.rows.first();
    EXPECT_EQ(row[p.indexOf("COD_EMPR")].VarType(), varSmallint);
    EXPECT_TRUE(row[p.indexOf("FEC_CONS")].IsDate());
    EXPECT_EQ(row[p.indexOf("SEM_COZE")].VarType(), varCurrency);
    // A CHAR(12) value may come back padded with blanks, so both sides are trimmed.
    EXPECT_EQ(row[p.indexOf("NRO_CONT")].ToString().trimmed(), contract.toString().trimmed());

    // An expression column gets its type from the values; a join keeps each column's own type.
    const DataPacket j = m_server->open(QStringLiteral("DtsPTemporal"),
                                        "select n.cod_empl, b.nom_empl, count(*) as cuantos from nm_contr n, bi_emple b "
                                        "where n.cod_empr = b.cod_empr and n.cod_empl = b.cod_empl and n.cod_empr = :COD_EMPR "
                                        "group by n.cod_empl, b.nom_empl",
                                        {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}});
    // Needed for the types below as well: the count has no declared type, and without a row there
    // would be no value to take one from.
    ASSERT_FALSE(j.rows.isEmpty());
    EXPECT_EQ(j.fields[1].type, TFieldType::ftFixedChar);
    EXPECT_EQ(j.fields[1].size, 25);
    EXPECT_EQ(j.fields[2].type, TFieldType::ftInteger);
}

// The server remembers how a text's columns are described; what depends on the provider (the table it
// stores to) and on the values (an expression column) must still come out right on every open.
TEST_F(AppServerTest, ColumnsAreDescribedForTheProviderAndTheValuesOfEachOpen)
{
    loginOk();
    const QString text = QStringLiteral("SELECT * FROM NM_DDIPR WHERE COD_EMPR = :COD_EMPR");
    const ParamValues company = {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(1)}};
    // Looks at RMT_EMPL, which belongs to the key of NM_DDIPR; its flags show whether the provider
    // treats the row as its own.
    const auto key = [](const DataPacket &p) { return p.fields.at(p.indexOf("RMT_EMPL")).flags; };
    // The first pass may fill what the server remembers and the second one reads it. Both
    // providers open the same text in turn, so flags kept from one of them would appear in the
    // packet of the other.
    for (int pass = 0; pass < 2; ++pass) {
        const DataPacket own = m_server->open(QStringLiteral("DtsPNmDdipr"), text, company);
        EXPECT_TRUE(key(own).testFlag(ProviderFlag::pfInKey)) << pass;
        EXPECT_TRUE(key(own).testFlag(ProviderFlag::pfInUpdate)) << pass;
        // Through a provider that stores to another table the same columns are not its to store.
        const DataPacket other = m_server->open(QStringLiteral("DtsPBiEmple"), text, company);
        EXPECT_FALSE(key(other).testFlag(ProviderFlag::pfInKey)) << pass;
        EXPECT_FALSE(key(other).testFlag(ProviderFlag::pfInUpdate)) << pass;
    }

    // An expression column is typed from the values of each open: text one time, a number the next.
    const QString free = QStringLiteral("SELECT CASE WHEN :K = 1 THEN 'uno' ELSE 2 END AS V FROM GN_EMPRE WHERE COD_EMPR = 1");
    // K goes 1, 2 and back to 1. The return to a text shows that the type is not held over from
    // the open just before it.
    const struct
    {
        int k;
        TFieldType type;
    } cases[] = {{1, TFieldType::ftString}, {2, TFieldType::ftInteger}, {1, TFieldType::ftString}};
    for (const auto &c : cases) {
        const DataPacket p = m_server->open(QStringLiteral("DtsPTemporal"), free, {{QStringLiteral("K"), TFieldType::ftInteger, Variant(c.k)}});
        ASSERT_EQ(p.fields.size(), 1);
        EXPECT_EQ(p.fields[0].type, c.type) << c.k;
    }
}

// Covers texts that are refused when they are read and texts that fail in the database, and
// expects a telling part of the message for each. The WITH case starts like a query but deletes
// inside, so the first word does not settle what a statement does.
TEST_F(AppServerTest, ProviderRefusesOtherStatementsTwoCommandsAndMissingParameters)
{
    loginOk();
    const struct
    {
        const char *provider;
        const char *text;
        const char *message;
    } cases[] = {
        {"DtsPNmDipre", "SELECT * FROM NM_DIPRE; DELETE FROM NM_DIPRE", "más de una instrucción"},
        {"DtsPTemporal", "DELETE FROM NM_DIPRE", "solo ejecuta consultas"},
        {"DtsPTemporal", "SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR", "No se ha asignado el parámetro COD_EMPR"},
        {"DtsPNoExiste", "SELECT 1", "no existe"},
        {"DtsPTemporal", "SELECT * FROM TABLA_QUE_NO_EXISTE", "TABLA_QUE_NO_EXISTE"},
        {"DtsPTemporal", "WITH x AS (DELETE FROM NM_DDIPR RETURNING *) SELECT * FROM x", "solo ejecuta consultas"},
        // Password and session hashes never leave the server.
        {"DtsPTemporal", "SELECT CLA_USUA FROM GN_USUAR", "GN_USUAR es de seguridad"},
        {"DtsPTemporal", "SELECT 1 FROM GN_EMPRE WHERE EXISTS (SELECT 1 FROM gn_sesio)", "GN_SESIO es de seguridad"},
    };
    // Twice: the server remembers what it read of a text, and must refuse it again just the same.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &c : cases) {
            try {
                // No values are passed at all, which is what makes the case with :COD_EMPR fail.
                m_server->open(QString::fromLatin1(c.provider), QString::fromUtf8(c.text), {});
                ADD_FAILURE() << c.text << " (" << pass << ")";
            } catch (const EDatabaseError &e) {
                EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString() << " (" << pass << ")";
            }
        }
    }
    // Rows are still there, so neither the DELETE behind the semicolon nor the plain one was run.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE").toInt() > 0, true);
}

// A delta of NM_DIPRE rows with the flags the client dataset sends: every column stored, the key
// columns locate the row.
Delta dipreDelta(const DataPacket &structure)
{
    // Takes over the columns with their flags but none of the rows, and leaves tableName unset, so
    // the table of the provider is used.
    Delta d;
    d.fields = structure.fields;
    return d;
}

// Fills a complete NM_DIPRE row by column name. The positions from indexOf are used unchecked, so
// the packet must hold every column named here.
QVector<Variant> dipreValues(const DataPacket &p, int company, double employee, const QString &contract, const QString &user,
                             double weeks)
{
    QVector<Variant> v(p.fields.size());
    v[p.indexOf("ACT_USUA")] = user;
    // Dates count in days, so 0.5 is noon: the row is stored with 2025-02-03 12:00:00.
    v[p.indexOf("ACT_HORA")] = Variant::FromDate(EncodeDate(2025, 2, 3) + 0.5);
    v[p.indexOf("ACT_ESTA")] = QStringLiteral("A");
    v[p.indexOf("COD_EMPR")] = Variant::FromSmallint(static_cast<std::int16_t>(company));
    v[p.indexOf("COD_EMPL")] = employee;
    v[p.indexOf("NRO_CONT")] = contract;
    v[p.indexOf("REG_AFIL")] = QStringLiteral("C");
    v[p.indexOf("SEM_COTO")] = Variant(Currency::FromDouble(weeks));
    // Null() states that the column is to be stored as null; a value left unset would not say so.
    v[p.indexOf("COD_INTE")] = Variant::Null();
    v[p.indexOf("CAS_CONT")] = Variant::Null();
    return v;
}

// Takes two rows through insert, update and delete. They share company and employee and differ in
// the contract alone, so a resolver that ignored part of the key would touch both and the counts
// would show it.
TEST_F(AppServerTest, ResolverInsertsUpdatesAndDeletesByKey)
{
    loginOk();
    const DataPacket structure = m_server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE 1=0"), {});
    // Ten columns, the ten that dipreValues fills; a new column in the table would need a value
    // there too.
    ASSERT_EQ(structure.fields.size(), 10);

    Delta insert = dipreDelta(structure);
    // An insert has no old values, so that place stays empty; a delete further down has no new
    // ones.
    insert.rows << DeltaRow{DeltaRow::Insert, {}, dipreValues(structure, 2, 99000001, QStringLiteral("X1"), "DEMO", 10.5)};
    insert.rows << DeltaRow{DeltaRow::Insert, {}, dipreValues(structure, 2, 99000001, QStringLiteral("X2"), "DEMO", 20)};
    EXPECT_TRUE(m_server->apply(QStringLiteral("DtsPNmDipre"), insert, 0).isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = 99000001").toInt(), 2);
    EXPECT_EQ(scalar("SELECT ACT_HORA FROM NM_DIPRE WHERE NRO_CONT = 'X1'").toString(), "2025-02-03 12:00:00");

    const DataPacket read = m_server->open(QStringLiteral("DtsPNmDipre"),
                                           QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT"),
                                           dipreKey(2, 99000001, QStringLiteral("X1")));
    ASSERT_EQ(read.rows.size(), 1);
    // CHAR(12) keys come back as stored; the resolver locates the row with the value it read.
    Delta update = dipreDelta(read);
    // The columns left unset keep what is stored. The checks below still find the row under its
    // contract X1, which they could not if unset meant null.
    QVector<Variant> changed(read.fields.size());
    changed[read.indexOf("SEM_COTO")] = Variant(Currency::FromDouble(1234.5));
    changed[read.indexOf("ACT_ESTA")] = QStringLiteral("M");
    update.rows << DeltaRow{DeltaRow::Update, read.rows.first(), changed};
    EXPECT_TRUE(m_server->apply(QStringLiteral("DtsPNmDipre"), update, 0).isEmpty());
    EXPECT_DOUBLE_EQ(scalar("SELECT SEM_COTO FROM NM_DIPRE WHERE NRO_CONT = 'X1'").toDouble(), 1234.5);
    EXPECT_EQ(scalar("SELECT ACT_ESTA FROM NM_DIPRE WHERE NRO_CONT = 'X1'").toString(), "M");
    // X2 keeps its 20 weeks, so the update reached one contract and not the whole employee.
    EXPECT_EQ(scalar("SELECT SEM_COTO FROM NM_DIPRE WHERE NRO_CONT = 'X2'").toDouble(), 20.0);

    Delta remove = dipreDelta(read);
    // The old row was read before the update and still says 10.5 weeks where the table has 1234.5.
    // The delete works all the same, because the row is located by its key and not by its other
    // old values.
    remove.rows << DeltaRow{DeltaRow::Delete, read.rows.first(), {}};
    EXPECT_TRUE(m_server->apply(QStringLiteral("DtsPNmDipre"), remove, 0).isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = 99000001").toInt(), 1);

    // The same delete again finds no row: refused, not reported as done.
    const QVector<ApplyError> again = m_server->apply(QStringLiteral("DtsPNmDipre"), remove, 0);
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].message.contains("no existe")) << again[0].message.toStdString();
}

// The server keeps a provider text's prepared statement for the next open of the same text: every open
// must still read the database as it is now, whoever wrote it, and must not hold it between opens.
TEST_F(AppServerTest, TheSameProviderTextOpenedAgainSeesEveryWriteMadeInBetween)
{
    loginOk();
    const QString provider = QStringLiteral("DtsPNmDipre");
    const DataPacket structure = m_server->open(provider, QStringLiteral("SELECT * FROM NM_DIPRE WHERE 1=0"), {});
    Delta insert = dipreDelta(structure);
    insert.rows << DeltaRow{DeltaRow::Insert, {}, dipreValues(structure, 2, 99000001, QStringLiteral("X1"), "DEMO", 10.5)};
    ASSERT_TRUE(m_server->apply(provider, insert, 0).isEmpty());

    const QString text = QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR AND COD_EMPL = :COD_EMPL AND NRO_CONT = :NRO_CONT");
    // Opens the same text with the contract as the one thing that changes. A missing row gives -1,
    // a value no row of this test holds.
    const auto weeks = [&](const QString &contract) {
        const DataPacket p = m_server->open(provider, text, dipreKey(2, 99000001, contract));
        return p.rows.isEmpty() ? -1.0 : p.rows.first()[p.indexOf("SEM_COTO")].ToDouble();
    };
    // The first open of the text; those that follow can run on the statement it left prepared.
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X1")), 10.5);

    // A store through the session's provider.
    const DataPacket read = m_server->open(provider, text, dipreKey(2, 99000001, QStringLiteral("X1")));
    ASSERT_EQ(read.rows.size(), 1);
    Delta update = dipreDelta(read);
    QVector<Variant> changed(read.fields.size());
    changed[read.indexOf("SEM_COTO")] = Variant(Currency::FromDouble(1234.5));
    update.rows << DeltaRow{DeltaRow::Update, read.rows.first(), changed};
    ASSERT_TRUE(m_server->apply(provider, update, 0).isEmpty());
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X1")), 1234.5);

    // A statement of the session's own (EjecutarSQL).
    QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = :S WHERE COD_EMPL = 99000001"), Variant(77.0)}),
                             Variant(), QString()};
    // The value 77 is bound to :S. The write goes around the provider, so a result kept by the
    // provider would still say 1234.5 at the next open.
    ASSERT_EQ(m_server->call(QStringLiteral("EjecutarSQL"), args).ToInt(), 0) << args[2].DisplayText().toStdString();
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X1")), 77.0);

    // Another connection on the file: it can write between two opens (nothing of ours holds the file)
    // and the next open sees what it wrote.
    const QString name = QUuid::createUuid().toString();
    {
        // The block ends the query and the connection object before the name is removed from Qt's
        // list.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(m_path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        EXPECT_TRUE(q.exec(QStringLiteral("UPDATE NM_DIPRE SET SEM_COTO = 88 WHERE COD_EMPL = 99000001"))) << q.lastError().text().toStdString();
        // Copies the row of X1 as X2 with 5 weeks, so the next opens must find a changed row and
        // also one that was not there before.
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO NM_DIPRE (COD_EMPR, COD_EMPL, NRO_CONT, REG_AFIL, SEM_COTO, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                          "SELECT COD_EMPR, COD_EMPL, 'X2', REG_AFIL, 5, ACT_USUA, ACT_HORA, ACT_ESTA FROM NM_DIPRE WHERE NRO_CONT = 'X1'")))
            << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X1")), 88.0);
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X2")), 5.0);
    // No row has the contract X3, so -1 shows that neither the values bound before nor the row
    // read before are left over in the statement.
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X3")), -1.0);

    // A failed open (a value missing) leaves the text usable.
    EXPECT_THROW(m_server->open(provider, text, {}), EDatabaseError);
    // The same 88 as before the failure: the open that lacked its values changed neither the text
    // nor the row.
    EXPECT_DOUBLE_EQ(weeks(QStringLiteral("X1")), 88.0);
}

TEST_F(AppServerTest, BinaryAndExactValuesComeBackAsStored)
{
    loginOk();
    const DataPacket structure = m_server->open(QStringLiteral("DtsPDRepo"), QStringLiteral("SELECT * FROM GN_DREPO WHERE 1=0"), {});
    EXPECT_EQ(structure.fields[structure.indexOf("REP_PLAN")].type, TFieldType::ftBlob);
    // The length is given because the bytes include a zero, where a plain text would end: 9 for
    // the opening tag, 3 odd bytes and 10 for the closing tag make 22.
    QByteArray design("<reporte>\0\x01\xff</reporte>", 22);
    QVector<Variant> v(structure.fields.size());
    v[structure.indexOf("ACT_USUA")] = QStringLiteral("DEMO");
    // 0.75 of a day is 18:00. This fraction is exact in binary, so the value read back can be
    // compared as a double.
    v[structure.indexOf("ACT_HORA")] = Variant::FromDate(EncodeDate(2025, 1, 1) + 0.75);
    v[structure.indexOf("ACT_ESTA")] = QStringLiteral("A");
    v[structure.indexOf("FOR_DREP")] = QStringLiteral("ZNmDipre");
    v[structure.indexOf("RMT_DREP")] = 1;
    v[structure.indexOf("NOM_DREP")] = QStringLiteral("Listado de prueba");
    v[structure.indexOf("REP_PLAN")] = Variant(design);
    Delta d;
    d.fields = structure.fields;
    d.rows << DeltaRow{DeltaRow::Insert, {}, v};
    ASSERT_TRUE(m_server->apply(QStringLiteral("DtsPDRepo"), d, 0).isEmpty());
    const DataPacket back = m_server->open(QStringLiteral("DtsPDRepo"), QStringLiteral("SELECT * FROM GN_DREPO WHERE FOR_DREP = :F"),
                                           {{QStringLiteral("F"), TFieldType::ftString, Variant(QStringLiteral("ZNmDipre"))}});
    ASSERT_EQ(back.rows.size(), 1);
    EXPECT_EQ(back.rows[0][back.indexOf("REP_PLAN")].ToBytes(), design);
    EXPECT_DOUBLE_EQ(back.rows[0][back.indexOf("ACT_HORA")].ToDouble(), EncodeDate(2025, 1, 1) + 0.75);
}

// Sends one good row and two bad ones in one apply, then deltas that must be refused because of
// the provider, the table or the column. The counts taken from the file show that nothing of them
// was stored.
TEST_F(AppServerTest, ARefusedRowRollsBackTheWholeApplyWithTheDatabaseMessage)
{
    loginOk();
    const DataPacket structure = m_server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE 1=0"), {});
    const int before = scalar("SELECT COUNT(*) FROM NM_DIPRE").toInt();
    // The key of a row that exists, read from the file, makes the second insert a duplicate
    // whatever the demo data holds.
    const int company = scalar("SELECT COD_EMPR FROM NM_DIPRE LIMIT 1").toInt();
    const double employee = scalar("SELECT COD_EMPL FROM NM_DIPRE LIMIT 1").toDouble();
    const QString contract = scalar("SELECT NRO_CONT FROM NM_DIPRE LIMIT 1").toString();

    Delta d = dipreDelta(structure);
    d.rows << DeltaRow{DeltaRow::Insert, {}, dipreValues(structure, 3, 99000002, QStringLiteral("Y1"), "DEMO", 1)};
    // Same company, employee and contract as an existing row.
    d.rows << DeltaRow{DeltaRow::Insert, {}, dipreValues(structure, company, employee, contract, "DEMO", 2)};
    // A required column left empty.
    QVector<Variant> noUser = dipreValues(structure, 3, 99000002, QStringLiteral("Y3"), "DEMO", 3);
    // Null() and not an unset value: the column is really sent as null and the database refuses
    // it.
    noUser[structure.indexOf("ACT_USUA")] = Variant::Null();
    d.rows << DeltaRow{DeltaRow::Insert, {}, noUser};

    // With -1 the apply goes on after the duplicate, so the missing user in row 2 is reported as
    // well. The row numbers are indexes into the delta, and row 0, being good, is not in the list.
    const QVector<ApplyError> errors = m_server->apply(QStringLiteral("DtsPNmDipre"), d, -1);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].row, 1);
    EXPECT_TRUE(errors[0].message.contains("UNIQUE constraint failed")) << errors[0].message.toStdString();
    EXPECT_EQ(errors[1].row, 2);
    EXPECT_TRUE(errors[1].message.contains("NOT NULL")) << errors[1].message.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE").toInt(), before);
    // The first row was good by itself and is gone too: an apply stores everything or nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = 99000002").toInt(), 0);

    // maxErrors 0 stops at the first refusal.
    EXPECT_EQ(m_server->apply(QStringLiteral("DtsPNmDipre"), d, 0).size(), 1);
    // Read-only providers store nothing, and no provider stores to a security table.
    EXPECT_THROW(m_server->apply(QStringLiteral("DtsPBiEmple"), d, 0), EDatabaseError);
    // Built by hand, as the security tables cannot be opened through a provider. The delta names
    // its table itself, so the refusal has to look at that name and not just at the provider.
    Delta users;
    users.tableName = QStringLiteral("GN_USUAR");
    users.fields = {FieldDef{QStringLiteral("COD_USUA"), TFieldType::ftString, 8, true, {}},
                    FieldDef{QStringLiteral("TIP_USUA"), TFieldType::ftFixedChar, 1, true, ProviderFlag::pfInUpdate}};
    users.rows << DeltaRow{DeltaRow::Update, {QStringLiteral("ANALISTA"), QStringLiteral("C")}, {Variant(), QStringLiteral("D")}};
    EXPECT_THROW(m_server->apply(QStringLiteral("DtsPTemporal"), users, 0), EDatabaseError);
    // Read from the security file: the type is still C and did not become the D of the delta.
    EXPECT_EQ(scalar("SELECT TIP_USUA FROM GN_USUAR WHERE COD_USUA = 'ANALISTA'").toString(), "C");

    // A change to a column the provider does not store is refused, not reported as saved.
    const DataPacket joined = m_server->open(QStringLiteral("DtsPTemporal"),
                                             QStringLiteral("SELECT D.*, C.IND_ACTI FROM NM_DIPRE D, NM_CONTR C WHERE C.COD_EMPR = D.COD_EMPR "
                                                            "AND C.COD_EMPL = D.COD_EMPL AND C.NRO_CONT = D.NRO_CONT"),
                                             {});
    ASSERT_FALSE(joined.rows.isEmpty());
    // IND_ACTI comes from NM_CONTR, the second table of the join. It can be read but not stored,
    // while SEM_COTO from NM_DIPRE can.
    const int state = joined.indexOf("IND_ACTI");
    EXPECT_FALSE(joined.fields[state].flags.testFlag(ProviderFlag::pfInUpdate));
    EXPECT_TRUE(joined.fields[joined.indexOf("SEM_COTO")].flags.testFlag(ProviderFlag::pfInUpdate));
    Delta onlyJoined;
    onlyJoined.fields = joined.fields;
    QVector<Variant> newState(joined.fields.size());
    // The one changed column is the one that cannot be stored, so nothing is left to write; the
    // apply must say so instead of returning no errors.
    newState[state] = QStringLiteral("R");
    onlyJoined.rows << DeltaRow{DeltaRow::Update, joined.rows.first(), newState};
    const QVector<ApplyError> refused = m_server->apply(QStringLiteral("DtsPTemporal"), onlyJoined, 0);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].message.contains("Ninguna de las columnas")) << refused[0].message.toStdString();
}

// Sends one change per case and expects it stored or refused with a text about the permission. The
// cases run in order on one database, so rows stored or deleted by one are seen by the next.
TEST_F(AppServerTest, StoringNeedsTheCompanyAndThePermissionLetters)
{
    struct Case
    {
        const char *user;
        int company;
        DeltaRow::Kind kind;
        bool allowed;
    };
    const Case cases[] = {
        {"DEMO", 2, DeltaRow::Insert, true},
        {"DEMO", 2, DeltaRow::Delete, true},
        // ANALISTA on company 1: edit and insert; delete only as group delete by record (L8).
        {"ANALISTA", 1, DeltaRow::Insert, true},
        {"ANALISTA", 1, DeltaRow::Update, true},
        {"ANALISTA", 1, DeltaRow::Delete, true},
        // On company 2 he only edits.
        {"ANALISTA", 2, DeltaRow::Update, true},
        {"ANALISTA", 2, DeltaRow::Insert, false},
        {"ANALISTA", 2, DeltaRow::Delete, false},
        // Company 3 is not his.
        {"ANALISTA", 3, DeltaRow::Insert, false},
        {"AUDITOR", 1, DeltaRow::Update, false},
        {"AUDITOR", 1, DeltaRow::Insert, false},
    };
    for (const Case &c : cases) {
        // The login is on company 1 in every case while the row belongs to the company of the
        // case. ANALISTA may insert on 1 and is refused on 2, so the rights are those of the
        // company in the row and not of the one logged in.
        loginOk(QString::fromUtf8(c.user), 1);
        const DataPacket p = m_server->open(QStringLiteral("DtsPNmDipre"), QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = :COD_EMPR"),
                                            {{QStringLiteral("COD_EMPR"), TFieldType::ftSmallint, Variant(c.company)}});
        Delta d = dipreDelta(p);
        if (c.kind == DeltaRow::Insert) {
            // The employee number carries the company, 99100003 for company 3, so the counts at
            // the end can tell the inserts apart.
            d.rows << DeltaRow{DeltaRow::Insert, {}, dipreValues(p, c.company, 99100000 + c.company, QStringLiteral("P1"), c.user, 1)};
        } else {
            ASSERT_FALSE(p.rows.isEmpty()) << c.company;
            QVector<Variant> changed(p.fields.size());
            changed[p.indexOf("ACT_ESTA")] = QStringLiteral("M");
            // A delete sends the old row alone; an update also sends the new values, here just
            // ACT_ESTA.
            d.rows << DeltaRow{c.kind, p.rows.first(), c.kind == DeltaRow::Update ? changed : QVector<Variant>()};
            // The history of the row goes first, or the database refuses the delete for its own reasons.
            if (c.kind == DeltaRow::Delete && c.allowed) {
                // The values are bound in order to :E, :L and :C. This statement needs the right
                // to delete too, so it is run just for the cases that have it.
                QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("DELETE FROM NM_DDIPR WHERE COD_EMPR = :E AND COD_EMPL = :L AND NRO_CONT = :C"),
                                                                  p.rows.first()[p.indexOf("COD_EMPR")], p.rows.first()[p.indexOf("COD_EMPL")],
                                                                  p.rows.first()[p.indexOf("NRO_CONT")]}),
                                         Variant(), QString()};
                ASSERT_EQ(m_server->call(QStringLiteral("EjecutarSQL"), args).ToInt(), 0) << args[2].DisplayText().toStdString();
            }
        }
        const QVector<ApplyError> errors = m_server->apply(QStringLiteral("DtsPNmDipre"), d, 0);
        if (c.allowed) {
            EXPECT_TRUE(errors.isEmpty()) << c.user << " " << c.company << " " << c.kind << ": " << errors.value(0).message.toStdString();
        } else {
            ASSERT_EQ(errors.size(), 1) << c.user << " " << c.company << " " << c.kind;
            EXPECT_TRUE(errors[0].message.contains("permiso")) << errors[0].message.toStdString();
        }
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = 99100003").toInt(), 0);
    // The insert of ANALISTA on company 1. His delete afterwards takes the first row the query
    // returns, which therefore must be another one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = 99100001").toInt(), 1);
}

// The digits before the type letter are the company and are read as a whole number: 12D is company
// 12 and not 1. D allows everything in spite of its N letters, A allows nothing in spite of its S
// letters, and an unknown type or a text of another company allows nothing either.
TEST(RecordRights, DecodedLikeTheMasterForm)
{
    const struct
    {
        const char *text;
        int company;
        bool insert, update, remove;
    } cases[] = {
        {"12DNNNNNNNNN", 12, true, true, true},
        {"1ASSSSSSSSS", 1, false, false, false},
        {"1CSSSNSNNNN", 1, true, false, true},  // no browsing: no editing either
        {"1CNNNSSSNNN", 1, false, true, false}, // group update by record
        {"1CNNNSSNNNS", 1, false, false, true}, // group delete, general log
        {"1CSS", 1, true, true, true},          // absent record letters deny nothing
        {"2CSSSSSSSSS", 1, false, false, false},
        {"1XSSSSSSSSS", 1, false, false, false},
    };
    for (const auto &c : cases) {
        const RecordRights r = DecodeRecordRights(QString::fromLatin1(c.text), c.company);
        EXPECT_EQ(r.insert, c.insert) << c.text;
        EXPECT_EQ(r.update, c.update) << c.text;
        EXPECT_EQ(r.remove, c.remove) << c.text;
    }
}

TEST_F(AppServerTest, EjecutarSqlBindsTheValuesInOrderAndRefusesWhatItMustNot)
{
    loginOk();
    // The first element of the statement is its text and the rest are its values. Hands back the
    // code and fills the result and the error, which are overwritten by every run.
    const auto run = [&](const QVector<Variant> &statement, Variant &result, QString &error) {
        QVector<Variant> args = {Variant(statement), Variant(), QString()};
        const int code = m_server->call(QStringLiteral("EjecutarSQL"), args).ToInt();
        result = args[1];
        error = args[2].DisplayText();
        return code;
    };
    Variant result;
    QString error;
    const int rows = scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1").toInt();
    // Three values serve four markers: :PST_COD_USUA appears twice and takes the same value both
    // times, so values go to names in the order the names first appear.
    ASSERT_EQ(run({QStringLiteral("UPDATE NM_DIPRE SET ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA "
                                  "WHERE COD_EMPR = 1 AND ACT_USUA <> :PST_COD_USUA"),
                   QStringLiteral("DEMO"), Variant::FromDate(EncodeDate(2025, 3, 4)), QStringLiteral("M")},
                  result, error),
              0)
        << error.toStdString();
    // A statement that writes answers with the number of rows it changed. As that is every row of
    // the company, none of them may carry DEMO as user in the demo data, or the WHERE would leave
    // it out.
    EXPECT_EQ(result.ToInt(), rows);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1 AND ACT_USUA = 'DEMO' AND ACT_ESTA = 'M' "
                     "AND ACT_HORA = '2025-03-04 00:00:00'").toInt(),
              rows);

    // A missing value comes back as code 1 with a text, whereas open throws for the same mistake.
    ASSERT_EQ(run({QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR > :P")}, result, error), 1);
    EXPECT_TRUE(error.contains("No se ha asignado el parámetro P")) << error.toStdString();
    ASSERT_EQ(run({QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR > :P ORDER BY 1"), 1}, result, error), 0);
    ASSERT_TRUE(result.IsArray());
    // A query answers with an array of rows, each an array of columns. Above company 1 there are
    // two rows, and the first one is 2.
    EXPECT_EQ(result.ArrayCount(), 2);
    EXPECT_EQ(result[0][0].ToInt(), 2);

    // Run as DEMO, who may do everything with ordinary rows, so these refusals depend on the
    // statement and not on the user. The DELETE of NM_DIPRE is a permitted statement and it is the
    // database that stops it, because history rows refer to the table.
    const struct
    {
        const char *text;
        const char *message;
    } refused[] = {
        {"DELETE FROM NM_DDIPR; DELETE FROM NM_DIPRE", "más de una instrucción"},
        {"DROP TABLE NM_DIPRE", "no está permitida"},
        {"ATTACH DATABASE '/tmp/x.db' AS x", "no está permitida"},
        {"DELETE FROM NM_DIPRE", "FOREIGN KEY"},
        // Nobody raises his own rights through a free statement.
        {"UPDATE GN_PERMI SET TXT_PERM = '1DSSSSSSSSS' WHERE COD_USUA = 'ANALISTA'", "GN_PERMI es de seguridad"},
        {"INSERT INTO GN_UEMPR SELECT 'ANALISTA', 3, ACT_USUA, ACT_HORA, ACT_ESTA FROM GN_EMPRE WHERE COD_EMPR = 3", "GN_UEMPR es de seguridad"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(run({QString::fromUtf8(c.text)}, result, error), 1) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
    // The table is still there and still has rows after the refused DROP and DELETE statements.
    EXPECT_GT(scalar("SELECT COUNT(*) FROM NM_DIPRE").toInt(), 0);

    // The analyst edits on company 2 but may not delete there, not even in one statement.
    loginOk(QStringLiteral("ANALISTA"), 2);
    // EjecutarSQL looks at the same rights as apply: ANALISTA may edit on company 2, so the UPDATE
    // below passes there and this DELETE does not.
    EXPECT_EQ(run({QStringLiteral("DELETE FROM NM_DDIPR WHERE COD_EMPR = 2")}, result, error), 1);
    EXPECT_TRUE(error.contains("no tiene permiso")) << error.toStdString();
    EXPECT_EQ(run({QStringLiteral("UPDATE NM_DIPRE SET ACT_ESTA = 'M' WHERE COD_EMPR = 2")}, result, error), 0) << error.toStdString();

    // An auditor only reads.
    loginOk(QStringLiteral("AUDITOR"));
    EXPECT_EQ(run({QStringLiteral("DELETE FROM NM_DDIPR")}, result, error), 1);
    EXPECT_TRUE(error.contains("auditor")) << error.toStdString();
    // Reading stays open to an auditor, so the refusal above is about the DELETE and not about the
    // function.
    EXPECT_EQ(run({QStringLiteral("SELECT 1")}, result, error), 0);
}

// Gives one name per code, from the country down. A code counts within the ones before it, so an
// unknown country makes the rest of the line unknown too.
TEST_F(AppServerTest, DiviPolNamesTheDivisionsOfTheCodes)
{
    loginOk();
    // A last code of 0 stands for no division below the city and repeats the city's name, as in 1,
    // 5, 88, 0 with BELLO twice. Under an unknown city the same 0 gives an empty text, and an
    // unknown code other than 0 gives NO EXISTE.
    const struct
    {
        QVector<Variant> codes;
        QStringList names;
    } cases[] = {
        {{1, 5, 1, 2}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "LAURELES"}},
        {{1, 5, 1, 0}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "MEDELLÍN"}},
        {{1, 5, 88, 0}, {"COLOMBIA", "ANTIOQUIA", "BELLO", "BELLO"}},
        {{1, 5, 1, 9}, {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "NO EXISTE"}},
        {{1, 5, 2, 0}, {"COLOMBIA", "ANTIOQUIA", "NO EXISTE", ""}},
        {{77, 1, 1}, {"NO EXISTE", "NO EXISTE", "NO EXISTE"}},
    };
    for (const auto &c : cases) {
        QVector<Variant> args = {Variant(c.codes), Variant(QVector<Variant>()), QString()};
        ASSERT_EQ(m_server->call(QStringLiteral("DiviPol"), args).ToInt(), 0) << args[2].DisplayText().toStdString();
        QStringList names;
        for (const Variant &v : args[1].Items())
            names << v.DisplayText();
        EXPECT_EQ(names, c.names);
    }
    // A text in place of a number is an error of the call, with code 1, and not an unknown
    // division.
    QVector<Variant> bad = {Variant(QVector<Variant>{QStringLiteral("x"), 1, 1}), Variant(), QString()};
    EXPECT_EQ(m_server->call(QStringLiteral("DiviPol"), bad).ToInt(), 1);
    EXPECT_TRUE(bad[2].DisplayText().contains("no es un número"));
}

// Stays logged in as ANALISTA throughout, so what is refused is refused for that session and not
// for the values as such.
TEST_F(AppServerTest, CompanyAndProgramPathsFollowTheUsersRights)
{
    loginOk(QStringLiteral("ANALISTA"), 1);
    QVector<Variant> company = {Variant(QVector<Variant>{2})};
    EXPECT_NO_THROW(m_server->call(QStringLiteral("AsignaEmpresa"), company));
    QVector<Variant> foreign = {Variant(QVector<Variant>{3})};
    // AsignaEmpresa reports a company that is not the user's by throwing; it has no slot for an
    // error text.
    EXPECT_THROW(m_server->call(QStringLiteral("AsignaEmpresa"), foreign), EDatabaseError);

    // Sends the quoted program names, the credentials, the user type and the user; the answer
    // comes in slot 4. ZNoExis is asked for as well and is simply left out of the answer.
    const auto paths = [&](const QString &credentials, const QString &user) {
        QVector<Variant> args = {Variant(QVector<Variant>{QStringLiteral("\"ZBiEmple\",\"ZNmContr\",\"ZNoExis\"")}), credentials,
                                 QStringLiteral("C"), user, Variant()};
        m_server->call(QStringLiteral("BuscarPathProgramaArreglo"), args);
        return args[4][0].DisplayText();
    };
    // The credentials are user, password and company with type, separated by single blanks.
    // Without a password both blanks remain, so the last part stays in its place.
    EXPECT_EQ(paths(QStringLiteral("ANALISTA ") + kPassword + QStringLiteral(" 1C"), QStringLiteral("ANALISTA")),
              "ZBiEmple=libZBiEmple.so,ZNmContr=libZNmContr.so");
    // Launched with a hand-off only, the module has no password to send.
    EXPECT_EQ(paths(QStringLiteral("ANALISTA  1C"), QStringLiteral("ANALISTA")), "ZBiEmple=libZBiEmple.so,ZNmContr=libZNmContr.so");
    EXPECT_THROW(paths(QStringLiteral("ANALISTA mala 1C"), QStringLiteral("ANALISTA")), EDatabaseError);
    // The password of DEMO is right, but the session belongs to ANALISTA: the credentials must be
    // those of the logged-in user.
    EXPECT_THROW(paths(QStringLiteral("DEMO ") + kPassword + QStringLiteral(" 1D"), QStringLiteral("DEMO")), EDatabaseError);

    QVector<Variant> exit = {QStringLiteral("ZNmDipre")};
    m_server->call(QStringLiteral("ActualizarSalidas"), exit);
    // The highest RMT_INGR of the user is the entry of this login; leaving the program must have
    // filled in its exit date.
    EXPECT_FALSE(scalar("SELECT FEC_SALI FROM GN_INGRE WHERE COD_USUA = 'ANALISTA' ORDER BY RMT_INGR DESC LIMIT 1").isNull());
}

// Starts from a server created without a path, so Set_Appserver decides the file. A full path, a
// kind of connection that is refused, a change after the login and a bare file name are tried in
// turn.
TEST_F(AppServerTest, SetAppserverChoosesTheDatabase)
{
    std::unique_ptr<IAppServer> server = appserver::CreateInProcessServer();
    QVector<Variant> missing = {QStringLiteral("LOCAL"), test::privateRoot() + QStringLiteral("/no-existe.db")};
    EXPECT_THROW(server->call(QStringLiteral("Set_Appserver"), missing), EDatabaseError);
    // SQLite creates a missing file when it opens one; a mistyped path must be refused without
    // leaving an empty database behind.
    EXPECT_FALSE(QFile::exists(missing[1].DisplayText()));
    QVector<Variant> network = {QStringLiteral("SOCKET"), QStringLiteral("servidor")};
    EXPECT_THROW(server->call(QStringLiteral("Set_Appserver"), network), EDatabaseError);
    QVector<Variant> local = {QStringLiteral("LOCAL"), m_path};
    EXPECT_NO_THROW(server->call(QStringLiteral("Set_Appserver"), local));
    QVector<Variant> args = {Variant(request(QStringLiteral("DEMO"), kPassword, 1)), Variant(), QString()};
    // Code 2 as for any login without a session text: the server works on the file just chosen.
    EXPECT_EQ(server->call(QStringLiteral("ProgramLogin"), args).ToInt(), 2);
    // The database of a logged-in session stays.
    QVector<Variant> other = {QStringLiteral("LOCAL"), templatePath()};
    // The file is a valid one, so the login is what makes the difference between this refusal and
    // the call accepted above.
    EXPECT_THROW(server->call(QStringLiteral("Set_Appserver"), other), EDatabaseError);

    // A bare file name is looked for in the data folder of the Zelto root.
    const QString data = QFileInfo(DefaultDatabasePath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(data));
    const QString inRoot = data + QStringLiteral("/otra.db");
    // Clears a copy that an earlier run may have left under this fixed name.
    QFile::remove(inRoot);
    ASSERT_TRUE(db::CopyDemoFile(m_path, inRoot));
    std::unique_ptr<IAppServer> byName = appserver::CreateInProcessServer();
    QVector<Variant> name = {QStringLiteral("LOCAL"), QStringLiteral("otra.db")};
    EXPECT_NO_THROW(byName->call(QStringLiteral("Set_Appserver"), name));
    QVector<Variant> again = {Variant(request(QStringLiteral("DEMO"), kPassword, 1)), Variant(), QString()};
    EXPECT_EQ(byName->call(QStringLiteral("ProgramLogin"), again).ToInt(), 2) << again[2].DisplayText().toStdString();
    // Place 1 of the login result names the database, which shows that the bare name led to the
    // copy in the data folder.
    EXPECT_EQ(again[1][1].DisplayText(), "otra.db");
}

TEST_F(AppServerTest, AnEmptyComputerNameReachesTheInProcessServer)
{
    // Linking the server registered it; nobody called RegisterInProcessTransport here.
    ASSERT_TRUE(SDCOMConnection::HasTransport(SDCOMConnection::TransportKind::InProcess));
    // Nothing is set on the connection, so its computer name is empty and its kind must be
    // InProcess by default.
    SDCOMConnection connection;
    ASSERT_EQ(connection.Kind(), SDCOMConnection::TransportKind::InProcess);
    // Chooses the file and logs in through the connection, so the calls below use the way a client
    // takes and not m_server.
    const Variant login = appserver::LoginForTest(connection, m_path, QStringLiteral("DEMO"), kPassword, 1);
    EXPECT_EQ(login[11].DisplayText(), "1DSSSSSSSSS");
    EXPECT_TRUE(connection.AppServer().Call(QStringLiteral("BuscarFechaServidor")).IsDate());
    const DataPacket p = connection.AppServerInterface()->open(QStringLiteral("DtsPNmDipre"),
                                                               QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"), {});
    // The count comes from the file of this test, so equal numbers also show that the connection
    // reached that file.
    EXPECT_EQ(p.rows.size(), scalar("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1").toInt());
    // Another connection is another session: not logged in.
    SDCOMConnection other;
    // The login above is held by the session of its own connection and not by the process, so a
    // second connection has to log in for itself.
    EXPECT_THROW(other.AppServer().Call(QStringLiteral("BuscarFechaServidor")), EDatabaseError);
}

} // namespace
