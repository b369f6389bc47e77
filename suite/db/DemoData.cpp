#include "suite/db/DemoData.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"
#include "suite/db/DatabasePaths.h"
#include "platform/io/ArchivoSeguro.h"
#include "suite/db/PasswordHash.h"
#include "suite/db/Schema.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

namespace zelto {

namespace {

const QString kAuditUser = QStringLiteral("DEMODB");
// The programs on which users get permissions. writePrograms inserts the same three by hand, so a
// new one has to be added in both places.
const QStringList kPrograms = {QStringLiteral("ZNmDipre"), QStringLiteral("ZBiEmple"), QStringLiteral("ZNmContr")};

// splitmix64: the same sequence on every platform, unlike the standard distributions.
class DemoRandom
{
public:
    explicit DemoRandom(quint64 seed) : m_state(seed) {}
    // Moves the state on by a fixed step and returns a scrambled copy of it. Unsigned arithmetic
    // wraps modulo 2^64 by the rules of C++, which the method relies on. The result depends on the
    // seed and on how many draws came before, so one extra draw shifts all that follow.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of zero or less it gives 0 without drawing, so the sequence does not
    // move.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<quint64>(n)); }
    // Both ends can come out: between(48, 66) is 48 + below(19), that is 48 to 66.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // The list must not be empty: below(0) gives 0, and at(0) would then be out of range. The
    // reference points into the list, which has to outlive it.
    template <typename T> const T &pick(const QList<T> &items) { return items.at(below(static_cast<int>(items.size()))); }

private:
    quint64 m_state;
};

// One prepared INSERT, executed once per row.
class RowWriter
{
public:
    // For the columns A and B of a table T the text is INSERT INTO T (A, B) VALUES (?, ?). Table
    // and column names go into the text itself because placeholders can stand for values alone;
    // the callers pass constants.
    RowWriter(QSqlDatabase &db, const QString &table, const QStringList &columns)
        : m_query(db), m_table(table)
    {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        m_query.setForwardOnly(true);
        if (!m_query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
            throw EDatabaseError(QStringLiteral("Error al preparar la carga de %1: %2").arg(table, SqlErrorText(m_query.lastError())));
    }

    // Values are bound by position: they must come in the constructor's column order, one for each
    // column. A failed row throws, and PopulateDemoData then rolls back the whole load.
    void add(const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            throw EDatabaseError(QStringLiteral("Error al cargar %1: %2").arg(m_table, SqlErrorText(m_query.lastError())));
        ++m_count;
    }
    int count() const { return m_count; }

private:
    QSqlQuery m_query;
    QString m_table;
    int m_count = 0;
};

struct Company
{
    int code;
    QString initials;
    QString name;
    // A double holds whole numbers exactly up to 2^53, so these nine-digit values lose nothing.
    double nit;
};

//! A small logo of the company for the report headers: a PNG drawn here, so the tree holds no picture
//! files. Shapes only: no font is needed, which a program without a screen may not have.
QByteArray companyLogo(int code)
{
    static const QColor colours[] = {QColor(0x5b, 0x6b, 0x7b), QColor(0x1f, 0x5f, 0x9f), QColor(0x2e, 0x8b, 0x57),
                                     QColor(0xc0, 0x6a, 0x1a)};
    // Companies 0 to 3 get a colour each; a code 4 would start again with the first.
    const QColor colour = colours[std::abs(code) % 4];
    QImage image(150, 90, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved; an image should not be read
        // while a painter is still active on it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(4, 4, 142, 82), 14, 14);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(18, 17, 56, 56));
        p.setBrush(colour.darker(140));
        p.drawEllipse(QRectF(30, 29, 32, 32));
        p.setBrush(Qt::white);
        // Draws code % 4 + 1 bars, each 12 further right and 12 taller than the last, on a common
        // base at y = 74: bar 0 starts at y 60 with height 14, bar 2 at y 36 with height 38.
        for (int i = 0; i <= code % 4; ++i)
            p.drawRect(QRectF(86 + i * 12, 60 - i * 12, 8, 14 + i * 12));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Built at the first call and shared afterwards, so the table rows and DemoCompanies agree. A
// further company needs more than a line here: writeTree and writeLookups loop over 1 to 3, and
// writeEmployees spreads the employees over those three.
const QList<Company> &companies()
{
    static const QList<Company> list = {
        {0, QStringLiteral("CONSOLID"), QStringLiteral("CONSOLIDADO DEL GRUPO (SIN EMPRESA ESPECÍFICA)"), 0.0},
        {1, QStringLiteral("INDANDINA"), QStringLiteral("INDUSTRIAS ANDINAS DEL CENTRO S.A."), 860012345.0},
        {2, QStringLiteral("COMVALLE"), QStringLiteral("COMERCIALIZADORA DEL VALLE LTDA."), 890054321.0},
        {3, QStringLiteral("SERCARIBE"), QStringLiteral("SERVICIOS TÉCNICOS DEL CARIBE S.A.S."), 900123987.0},
    };
    return list;
}

QVector<DemoUser> demoUsers(const DemoOptions &options)
{
    // The set covers the log-in cases: a user with the four companies, two with some of them, one
    // with none, and one who is blocked.
    QVector<DemoUser> users = {
        {QStringLiteral("DEMO"), QStringLiteral("Usuario de demostración"), QStringLiteral("D"), {}, false, {}, {0, 1, 2, 3}},
        {QStringLiteral("ANALISTA"), QStringLiteral("Analista de nómina"), QStringLiteral("C"), {}, false, {}, {1, 2}},
        {QStringLiteral("AUDITOR"), QStringLiteral("Auditor interno"), QStringLiteral("A"), {}, false, {}, {1, 2, 3}},
        {QStringLiteral("SINEMPR"), QStringLiteral("Usuario sin empresas asignadas"), QStringLiteral("C"), {}, false, {}, {}},
        {QStringLiteral("BLOQUEO"), QStringLiteral("Usuario bloqueado"), QStringLiteral("D"), {}, true,
         QStringLiteral("Usuario retirado: acceso suspendido por la administración."), {1}},
    };
    // The password comes from the user's own entry in options.passwords, else from the shared
    // options.password, else from RandomPassword, drawn anew for each user. An empty entry counts
    // as no entry.
    for (DemoUser &user : users) {
        user.password = options.passwords.value(user.code);
        if (user.password.isEmpty())
            user.password = options.password.isEmpty() ? RandomPassword() : options.password;
    }
    return users;
}

//! The nine letters of a user on a program and company.
QString permissionLetters(const DemoUser &user, int company)
{
    // The type decides, and types other than D and A fall through to the analyst's letters.
    // BLOQUEO is of type D and so gets full letters; it is the blocked flag in his user row that
    // sets him apart.
    if (user.type == QLatin1String("D"))
        return QStringLiteral("SSSSSSSSS");
    if (user.type == QLatin1String("A"))
        return QStringLiteral("NNNSSNNNN");
    // The analyst edits, adds, browses and prints in company 1 (and may delete group by record);
    // in company 2 his text has only the five record letters: he edits and browses, and sees no
    // group operation.
    return company == 1 ? QStringLiteral("SSNSSNNSN") : QStringLiteral("SNNSN");
}

const QStringList kMaleNames = {"JUAN CARLOS", "LUIS ALBERTO", "JOSÉ MIGUEL", "CARLOS ANDRÉS", "PEDRO PABLO",
                                "JORGE ENRIQUE", "HERNÁN DARÍO", "ÁLVARO", "GUILLERMO", "RAFAEL ANTONIO"};
const QStringList kFemaleNames = {"MARÍA EUGENIA", "LUZ MARINA", "ANA LUCÍA", "GLORIA INÉS", "MARTHA CECILIA",
                                  "BLANCA NIEVES", "CLAUDIA PATRICIA", "ROSA ELENA", "SANDRA MILENA", "OLGA LUCÍA"};
const QStringList kSurnames = {"GÓMEZ", "RODRÍGUEZ", "MARTÍNEZ", "LÓPEZ", "GARCÍA", "PÉREZ", "SÁNCHEZ", "RAMÍREZ",
                               "TORRES", "VARGAS", "CASTRO", "MORENO", "OSORIO", "ARIAS", "QUINTERO", "MEJÍA"};
const QStringList kPositions = {"AUXILIAR CONTABLE", "ANALISTA DE NÓMINA", "OPERARIO DE PLANTA", "JEFE DE PRODUCCIÓN",
                                "ASISTENTE ADMINISTRATIVO", "CONDUCTOR", "SUPERVISOR DE MANTENIMIENTO", "GERENTE DE ÁREA"};

struct Fund
{
    int code;
    int branch;
    QString name;
};

// writeEmployees picks from this list by position, not by code, so the order has to stay: position
// 3 is fund 3, but position 1 is fund 2 and position 5 is fund 9. New funds go at the end.
const QList<Fund> kFunds = {
    {1, 0, QStringLiteral("FONDO AHORRO ANDINO")},
    {2, 0, QStringLiteral("FONDO PORVENIR DEL SUR")},
    {2, 1, QStringLiteral("FONDO PORVENIR DEL SUR - SUCURSAL NORTE")},
    {3, 0, QStringLiteral("FONDO CAPITAL SOLIDARIO")},
    {4, 0, QStringLiteral("FONDO PROTECCIÓN FUTURA")},
    // Exists only under branch 3: an affiliation to it shows no fund name (funds are read at branch 0).
    {9, 3, QStringLiteral("FONDO REGIONAL DEL LLANO")},
};

// Weeks from the contract start to a date, one decimal cut (not rounded).
double weeksBetween(const QDate &from, const QDate &to)
{
    // Both end days count. From 1 to 20 January is 20 days, 2.857 weeks, and gives 2.8 where
    // rounding would give 2.9; the same day twice gives 0.1. A date before the start gives 0.
    const qint64 days = from.daysTo(to) + 1;
    return days <= 0 ? 0.0 : std::floor(static_cast<double>(days) / 7.0 * 10.0) / 10.0;
}

// Writes the demo rows over one connection. It keeps a reference to the connection and opens no
// transaction itself, so the caller must keep the connection alive and wrap run in a transaction.
// Codes and ids are fixed, so a second run on the same database would insert the same ones again.
class DemoWriter
{
public:
    // m_stamp is computed from m_engine, and members are initialised in the order of their
    // declaration, so m_engine must stay declared before it. The stamp is 08:00 of the reference
    // date, not the clock, so repeated loads carry the same one.
    DemoWriter(QSqlDatabase &db, const DemoOptions &options)
        : m_db(db), m_engine(EngineOf(db)), m_options(options), m_random(options.seed),
          m_stamp(DateTimeToSql(m_engine, QDateTime(options.referenceDate, QTime(8, 0))))
    {
    }

    // Rows that others refer to go in first: companies, programs and users' lookups precede the
    // employees who use them. writeEmployees is the one step that draws from m_random, so
    // additions to the other steps leave the generated employees as they were.
    DemoSummary run()
    {
        DemoSummary summary;
        writeCompanies();
        writePrograms();
        writeGeography();
        writeTree();
        summary.users = demoUsers(m_options);
        writeUsers(summary.users);
        writeLookups();
        writeEmployees(summary);
        return summary;
    }

private:
    QVariant date(const QDate &d) const { return DateTimeToSql(m_engine, QDateTime(d, QTime(0, 0))); }
    QVariantList audit() const { return {kAuditUser, m_stamp, QStringLiteral("A")}; }
    // Appends the audit columns in the order in which audit gives their values. A writer whose
    // columns come from here must take its values through row, or the two lists no longer match.
    static QStringList withAudit(QStringList columns)
    {
        columns << QStringLiteral("ACT_USUA") << QStringLiteral("ACT_HORA") << QStringLiteral("ACT_ESTA");
        return columns;
    }
    QVariantList row(QVariantList values) const { return values + audit(); }

    void writeCompanies()
    {
        // Includes the consolidated code 0, which the tree and the lookup tables leave out.
        RowWriter w(m_db, QStringLiteral("GN_EMPRE"), withAudit({"COD_EMPR", "INI_EMPR", "NOM_EMPR", "NIT_EMPR", "PAI_EMPR", "BMP_REPO", "EMP_DEFA"}));
        // The first operating company is the default one (reports made on the consolidated code show it).
        for (const Company &c : companies())
            w.add(row({c.code, c.initials, c.name, c.nit, 1, companyLogo(c.code), c.code == 1 ? "S" : "N"}));
    }

    void writePrograms()
    {
        RowWriter p(m_db, QStringLiteral("GN_PROGR"), withAudit({"COD_PROG", "NOM_PROG", "RTF_HELP", "RUT_PROG"}));
        p.add(row({"ZNmDipre", "Nómina - Pre - Pensionados", "ZNmDipre.pdf", "libZNmDipre.so"}));
        p.add(row({"ZBiEmple", "Datos Básicos - Empleados", "ZBiEmple.pdf", "libZBiEmple.so"}));
        p.add(row({"ZNmContr", "Nómina - Contratos", "", "libZNmContr.so"}));
        RowWriter n(m_db, QStringLiteral("GN_DNEXO"), withAudit({"COD_PROG", "COD_VARI", "NOM_VARI"}));
        n.add(row({"ZNmDipre", "PREPENSI", "Pre-pensionados revisados"}));
        n.add(row({"ZNmDipre", "CORTEPEN", "Fecha de corte del informe de pensiones"}));
        n.add(row({"ZNmContr", "CONTRATO", "Contratos procesados"}));
    }

    void writeGeography()
    {
        RowWriter p(m_db, QStringLiteral("GN_PAISE"), withAudit({"COD_PAIS", "NOM_PAIS", "ABR_PAIS", "IND_PAIS", "COD_MONE"}));
        p.add(row({0, "SIN PAÍS", "N/A", 0, 0}));
        p.add(row({1, "COLOMBIA", "COL", 57, 1}));
        p.add(row({2, "ECUADOR", "ECU", 593, 2}));
        p.add(row({3, "PERÚ", "PER", 51, 3}));
        RowWriter d(m_db, QStringLiteral("GN_DIVIP"), withAudit({"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA", "NOM_MPIO"}));
        // Zeros show the level of a place: {1, 5, 0, 0} is the department of Antioquia, {1, 5, 1,
        // 0} its city Medellín, and {1, 5, 1, 1} a district of that city.
        const QList<QVariantList> places = {
            {1, 5, 0, 0, "ANTIOQUIA"},       {1, 5, 1, 0, "MEDELLÍN"},      {1, 5, 88, 0, "BELLO"},
            {1, 5, 1, 1, "EL POBLADO"},      {1, 5, 1, 2, "LAURELES"},      {1, 11, 0, 0, "BOGOTÁ D.C."},
            {1, 11, 1, 0, "BOGOTÁ"},         {1, 11, 1, 1, "USAQUÉN"},      {1, 11, 1, 2, "CHAPINERO"},
            {1, 76, 0, 0, "VALLE DEL CAUCA"}, {1, 76, 1, 0, "CALI"},         {1, 76, 109, 0, "BUENAVENTURA"},
            {2, 17, 0, 0, "PICHINCHA"},      {2, 17, 1, 0, "QUITO"},
        };
        for (const QVariantList &place : places)
            d.add(row(place));
    }

    void writeTree()
    {
        RowWriter a(m_db, QStringLiteral("GN_ARBOL"), withAudit({"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NOM_ARBO", "CAN_NIVE", "CAP_FIJA"}));
        RowWriter n(m_db, QStringLiteral("GN_NIVEL"), withAudit({"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE", "IDE_NIVE", "NOM_NIVE"}));
        RowWriter v(m_db, QStringLiteral("GN_ANIVE"), withAudit({"COD_EMPR", "RMT_ANIV", "RMT_ANTE", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE", "IDE_NIVE"}));
        struct Node { int number, parent, level, code; const char *name; };
        // parent is the number of another node, 0 for the root. Node 5, the production plant,
        // hangs from 3, operations, which hangs from 1, general management; level grows by one at
        // each step down.
        const QList<Node> nodes = {
            {1, 0, 1, 1, "GERENCIA GENERAL"},       {2, 1, 2, 5, "DIRECCIÓN ADMINISTRATIVA"},
            {3, 1, 2, 6, "DIRECCIÓN DE OPERACIONES"}, {4, 2, 3, 7, "NÓMINA Y COMPENSACIÓN"},
            {5, 3, 3, 8, "PLANTA DE PRODUCCIÓN"},    {6, 3, 3, 9, "MANTENIMIENTO"},
        };
        for (int company = 1; company <= 3; ++company) {
            a.add(row({company, 1, "NM", "ÁRBOL DE NÓMINA", 3, "S"}));
            // Each node is written twice: its name to GN_NIVEL and its link to the parent to
            // GN_ANIVE. node.number ties the two together, as IDE_NIVE in both tables.
            for (const Node &node : nodes) {
                n.add(row({company, 1, "NM", node.level, node.code, node.number, node.name}));
                v.add(row({company, node.number, node.parent, 1, "NM", node.level, node.code, node.number}));
            }
        }
    }

    void writeUsers(const QVector<DemoUser> &users)
    {
        RowWriter u(m_db, QStringLiteral("GN_USUAR"), withAudit({"COD_USUA", "NOM_USUA", "TIP_USUA", "CLA_USUA", "IND_BLOQ", "MOT_BLOQ"}));
        RowWriter e(m_db, QStringLiteral("GN_UEMPR"), withAudit({"COD_USUA", "COD_EMPR"}));
        RowWriter p(m_db, QStringLiteral("GN_PERMI"), withAudit({"COD_USUA", "COD_PROG", "COD_EMPR", "TXT_PERM"}));
        for (const DemoUser &user : users) {
            // Only the hash reaches the table; the plain password stays in users, which run
            // returns in the summary. For a user who is not blocked the reason is stored as a null
            // string, not as an empty one.
            u.add(row({user.code, user.name, user.type, HashPassword(user.password, m_options.minimalHashCost ? HashCost::Minimal : HashCost::Interactive), user.blocked ? "S" : "N",
                       user.blocked ? QVariant(user.blockReason) : QVariant(QMetaType(QMetaType::QString))}));
            // SINEMPR has no companies, so this loop does nothing for him and he has neither
            // company nor permission rows.
            for (int company : user.companies) {
                e.add(row({user.code, company}));
                // The permission text is the company number, the user type and the letters:
                // ANALISTA in company 2 gets "2" + "C" + "SNNSN", that is "2CSNNSN".
                for (const QString &program : kPrograms)
                    p.add(row({user.code, program, company, QString::number(company) + user.type + permissionLetters(user, company)}));
            }
        }
    }

    void writeLookups()
    {
        RowWriter c(m_db, QStringLiteral("BI_CARGO"), withAudit({"COD_EMPR", "COD_CARG", "NOM_CARG"}));
        RowWriter e(m_db, QStringLiteral("NM_ENTID"), withAudit({"COD_EMPR", "TIP_ENTI", "COD_ENTI", "COD_SUCU", "NOM_ENTI", "NIT_ENTI"}));
        RowWriter r(m_db, QStringLiteral("NM_REREG"),
                    withAudit({"COD_EMPR", "COD_REGI", "NOM_REGI", "PRI_REGI", "FEC_VALI", "VIN_FEVA", "EDM_MINI", "EDH_MINI",
                               "TIE_MINI", "TIP_TISE", "TIP_COND", "ANO_PHOM", "ANO_PMUJ", "TIP_PSER", "TIE_PSER", "TOP_SEMA"}));
        RowWriter s(m_db, QStringLiteral("NM_SEMRE"), withAudit({"COD_EMPR", "COD_REGI", "ANO_VIGE", "SEX_APLI", "NRO_SEMA"}));
        for (int company = 1; company <= 3; ++company) {
            // Codes run from CAR001 to CAR008 by position in the list. writeEmployees builds its
            // codes the same way from a number between 1 and the list's size, so a contract names
            // a position that exists.
            for (int i = 0; i < kPositions.size(); ++i)
                c.add(row({company, QStringLiteral("CAR%1").arg(i + 1, 3, 10, QLatin1Char('0')), kPositions.at(i)}));
            // The tax number is derived from code and branch, which keeps the branches of one fund
            // apart: fund 2 gets 800102000 at branch 0 and 800102001 at branch 1.
            for (const Fund &f : kFunds)
                e.add(row({company, "AFP", f.code, f.branch, f.name, 800100000.0 + f.code * 1000 + f.branch}));
            e.add(row({company, "EPS", 1, 0, "SALUD INTEGRAL EPS", 830000111.0}));
            // Ley 100: women from 57, men from 62, 1300 weeks; the company's own pension from 55 and 60
            // with 1000 weeks.
            r.add(row({company, 1, "LEY 100 DE 1993 - RÉGIMEN DE PRIMA MEDIA", 1, date(QDate(1994, 4, 1)), "N", 57, 62,
                       20, "S", "A", 62, 57, "S", 1300, 1300}));
            r.add(row({company, 2, "PENSIÓN DE JUBILACIÓN EMPRESA", 2, date(QDate(1980, 1, 1)), "N", 55, 60, 20, "A",
                       "A", 60, 55, "A", 20, 1000}));
            // Ley 100, women: 1,250 weeks in 2026 and 25 fewer each year, 1,000 from 2036 on.
            for (int ano = 2026; ano <= 2036; ++ano)
                s.add(row({company, 1, ano, "F", 1250 - 25 * (ano - 2026)}));
        }
    }

    // Returns the given names alone; writeEmployees joins the two surnames itself.
    QString fullName(bool female)
    {
        return m_random.pick(female ? kFemaleNames : kMaleNames);
    }

    // Generates the employees one after another, each with contracts, funds, regime and pension
    // rows. The draws form one sequence, so adding, removing or moving one changes what comes
    // after it. A larger options.employees only appends: the earlier employees make the same draws
    // as before.
    void writeEmployees(DemoSummary &summary)
    {
        RowWriter emp(m_db, QStringLiteral("BI_EMPLE"), withAudit({"COD_EMPR", "COD_EMPL", "APE_EMPL", "NOM_EMPL", "COD_INTE", "FEC_NACI", "SEX_EMPL"}));
        RowWriter con(m_db, QStringLiteral("NM_CONTR"), withAudit({"COD_EMPR", "COD_EMPL", "NRO_CONT", "FEC_INGR", "COD_CARG", "COD_CCOS", "IND_ACTI"}));
        RowWriter cue(m_db, QStringLiteral("NM_CUENT"), withAudit({"COD_EMPR", "COD_EMPL", "NRO_CONT", "TIP_ENTI", "COD_ENTI", "FEC_INIC", "COD_SUCU"}));
        RowWriter reg(m_db, QStringLiteral("NM_EMREG"), withAudit({"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_REGI"}));
        RowWriter dip(m_db, QStringLiteral("NM_DIPRE"), {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_INTE", "REG_AFIL", "SEM_COTO", "CAS_CONT"});
        RowWriter his(m_db, QStringLiteral("NM_DDIPR"), {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_EMPL", "NRO_CONT", "RMT_EMPL", "FEC_CONS", "SEM_COZE", "SEM_COTO"});

        const QDate ref = m_options.referenceDate;
        for (int i = 0; i < m_options.employees; ++i) {
            const int pickCompany = m_random.below(10);
            // Of the ten equally likely values, 0 to 6 go to company 1, 7 and 8 to company 2, and
            // 9 to company 3: about 70, 20 and 10 percent.
            const int company = pickCompany < 7 ? 1 : (pickCompany < 9 ? 2 : 3);
            // Counts up across the companies, so no two employees share an id.
            const double id = 70000000.0 + i;
            const bool female = m_random.below(2) == 0;
            // Ages from 48 to 66: around the ages of the two regimes.
            const QDate birth = ref.addYears(-m_random.between(48, 66)).addDays(-m_random.below(365));
            const QString internal = QStringLiteral("E%1").arg(i + 1, 6, 10, QLatin1Char('0'));
            emp.add(row({company, id, m_random.pick(kSurnames) + QLatin1Char(' ') + m_random.pick(kSurnames),
                         fullName(female), internal, date(birth), female ? "F" : "M"}));

            // The first employee has two contracts in qualifying states; the rest one each.
            const int contracts = i == 0 ? 2 : 1;
            for (int k = 0; k < contracts; ++k) {
                // The first employee gets C0000001 and C0000001-2; later contracts have no suffix.
                const QString number = QStringLiteral("C%1%2").arg(i + 1, 7, 10, QLatin1Char('0')).arg(k == 0 ? QString() : QStringLiteral("-%1").arg(k + 1));
                QString state;
                if (i == 0) {
                    state = k == 0 ? QStringLiteral("A") : QStringLiteral("P");
                } else {
                    const int s = m_random.below(100);
                    // The limits add up the percentages: 70 for A, 10 for P, 7 for J, 5 for B, 4
                    // for R and 4 for I.
                    state = s < 70 ? "A" : s < 80 ? "P" : s < 87 ? "J" : s < 92 ? "B" : s < 96 ? "R" : "I";
                }
                // From 5 to just under 35 years before the reference date. A second fund begins
                // three years after the start, so it still falls before that date.
                const QDate start = ref.addYears(-m_random.between(5, 34)).addDays(-m_random.below(365));
                con.add(row({company, id, number, date(start), QStringLiteral("CAR%1").arg(m_random.between(1, kPositions.size()), 3, 10, QLatin1Char('0')),
                             m_random.between(1, 5), state}));
                ++summary.contracts;

                // Pension funds: most contracts have one, some moved to a second fund later, a few to
                // the fund that exists only under another branch; some have none.
                const int f = m_random.below(100);
                // One draw decides the whole fund history: under 8 there is none, 8 to 59 gives
                // one fund, 60 to 94 a second ordinary one, and 95 to 99 the fund of the other
                // branch as the second. That is 8, 52, 35 and 5 percent.
                if (f >= 8) {
                    const Fund &first = kFunds.at(m_random.below(2) == 0 ? 0 : 3);
                    cue.add(row({company, id, number, "AFP", first.code, date(start), 0}));
                    if (f >= 60) {
                        // The first fund comes from positions 0 and 3 and the later one from 1, 4
                        // or 5, so a contract does not move to the fund it is already in.
                        const Fund &later = f >= 95 ? kFunds.at(5) : kFunds.at(m_random.below(2) == 0 ? 1 : 4);
                        cue.add(row({company, id, number, "AFP", later.code, date(start.addYears(3)), later.branch}));
                    }
                }
                cue.add(row({company, id, number, "EPS", 1, date(start), 0}));

                // Regime: most contracts have one; the others stay out of the pension reports.
                int regime = 0;
                // The first employee skips the draw and has a regime on both contracts. When no
                // row is written, regime stays 0.
                if (i == 0 || m_random.below(100) < 85) {
                    // One in five gets regime 2, the company's own pension; the rest get regime 1,
                    // Ley 100.
                    regime = m_random.below(5) == 0 ? 2 : 1;
                    reg.add(row({company, id, number, regime}));
                }

                const bool qualifying = state == "A" || state == "P" || state == "J" || state == "B";
                if (!(qualifying && (i == 0 || m_random.below(100) < 60)))
                    continue;
                // 0.0 to 799.9 weeks in tenths. The same figure goes into the contract's NM_DIPRE
                // row and into its consultations.
                const double otherWeeks = m_random.below(8000) / 10.0;
                // These two tables list the audit columns first, so their values are written out
                // here instead of through row, which would put them last. A contract without a
                // regime gets "C" like one of regime 1, and CAS_CONT is stored as null.
                dip.add({kAuditUser, m_stamp, "A", company, id, number, internal, regime == 2 ? "E" : "C", otherWeeks,
                         QVariant(QMetaType(QMetaType::Int))});
                ++summary.prepensioners;
                const int consultations = m_random.below(4);
                for (int c = 1; c <= consultations; ++c) {
                    // Consultations lie six months apart, oldest first, each moved on by up to 27
                    // days. With three of them, c = 1 falls 18 months before the reference date
                    // and c = 3 six months before it, so the dates rise with c and stay in the
                    // past.
                    const QDate when = ref.addMonths(-6 * (consultations - c + 1)).addDays(m_random.below(28));
                    his.add({kAuditUser, m_stamp, "A", company, id, number, c, date(when), weeksBetween(start, when), otherWeeks});
                    ++summary.consultations;
                }
            }
            ++summary.employees;
        }
    }

    QSqlDatabase &m_db;
    SqlEngine m_engine;
    DemoOptions m_options;
    DemoRandom m_random;
    QVariant m_stamp;
};

} // namespace

// Takes in the consolidated code 0; the map hands the companies out in order of code.
QMap<int, QString> DemoCompanies()
{
    QMap<int, QString> out;
    for (const Company &c : companies())
        out.insert(c.code, c.name);
    return out;
}

// All or nothing: the options are checked before the transaction begins, and an exception after
// that undoes the rows already written. The connection must be open and already have the schema.
DemoSummary PopulateDemoData(QSqlDatabase &db, const DemoOptions &options)
{
    if (options.employees < 1)
        throw EConvertError(QStringLiteral("El número de empleados debe ser al menos 1."));
    if (!options.referenceDate.isValid())
        throw EConvertError(QStringLiteral("La fecha de referencia no es válida."));
    if (!db.transaction())
        throw EDatabaseError(QStringLiteral("No se pudo iniciar la transacción de carga: %1").arg(SqlErrorText(db.lastError())));
    try {
        DemoWriter writer(db, options);
        // The prepared inserts are locals of the write methods and are gone when run returns, so
        // none is still open at the commit.
        DemoSummary summary = writer.run();
        if (!db.commit())
            throw EDatabaseError(QStringLiteral("No se pudo confirmar la carga: %1").arg(SqlErrorText(db.lastError())));
        return summary;
    } catch (...) {
        db.rollback();
        // Rethrows the same exception, so the caller sees its own type and text and not a general
        // failure.
        throw;
    }
}

DemoSummary CreateDemoDatabase(const QString &path, const DemoOptions &options, bool overwrite)
{
    const QFileInfo info(path);
    if (info.exists() && !overwrite)
        throw EInOutError(QStringLiteral("La base de datos %1 ya existe (use la opción para reemplazarla).").arg(path));
    if (!QDir().mkpath(info.absolutePath()))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1.").arg(info.absolutePath()));
    // Built beside the target and moved into place at the end, so a failure leaves no half database.
    // The security tables go to their own file beside the data.
    const QString securityPath = SecurityDatabasePath(path);
    const QString building = path + QStringLiteral(".tmp");
    const QString buildingSecurity = securityPath + QStringLiteral(".tmp");
    QFile::remove(building);
    QFile::remove(buildingSecurity);
    const QString connection = QStringLiteral("zelto-demodb-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DemoSummary summary;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(building);
        try {
            if (!db.open())
                throw EDatabaseError(QStringLiteral("No se pudo crear la base de datos %1: %2").arg(building, SqlErrorText(db.lastError())));
            PrepareSession(db);
            AttachSecurityDatabase(db, buildingSecurity);
            // The files only take their place once complete, so the building needs no crash safety.
            for (const QString &schema : {QStringLiteral("main"), SecuritySchemaName()}) {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(schema));
                QSqlQuery(db).exec(QStringLiteral("PRAGMA %1.journal_mode = MEMORY").arg(schema));
            }
            CreateSchema(db);
            summary = PopulateDemoData(db, options);
            db.close();
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            QFile::remove(building);
            QFile::remove(buildingSecurity);
            throw;
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // The security file holds the users' password hashes: only its owner reads either file.
    for (const QString &file : {building, buildingSecurity})
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename() puts each file in place in one step: until then the old one (if any) is whole.
    try {
        ComprobarDestinoArchivo(path);
        ComprobarDestinoArchivo(securityPath);
    } catch (...) {
        QFile::remove(building);
        QFile::remove(buildingSecurity);
        throw;
    }
    const auto moveInto = [](const QString &from, const QString &to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    if (!moveInto(buildingSecurity, securityPath) || !moveInto(building, path)) {
        const QString why = MotivoDeErrno(errno);
        QFile::remove(building);
        QFile::remove(buildingSecurity);
        throw EInOutError(QStringLiteral("No se pudo escribir la base de datos %1: %2.").arg(path, why));
    }
    return summary;
}

namespace {

const char kDemoSettingsFirstLine[] = "; Usuarios de la base de demostración. Archivo privado: contiene claves.";

bool startsWithSqliteHeader(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace

void CheckReplaceableDatabase(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    ComprobarDestinoArchivo(path);
    const QString refused = QStringLiteral("No se reemplaza %1: no es una base de datos de Zelto (%2).");
    if (!startsWithSqliteHeader(path))
        throw EInOutError(refused.arg(path, QStringLiteral("no es un archivo de SQLite")));
    bool zelto = false;
    const QString connection = QStringLiteral("zelto-demodb-check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            zelto = q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND upper(name) = 'GN_EMPRE'")) && q.next();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!zelto)
        throw EInOutError(refused.arg(path, QStringLiteral("le falta la tabla de empresas GN_EMPRE")));
    const QString security = SecurityDatabasePath(path);
    if (QFileInfo::exists(security) || QFileInfo(security).isSymLink()) {
        ComprobarDestinoArchivo(security);
        if (!startsWithSqliteHeader(security))
            throw EInOutError(QStringLiteral("No se reemplaza %1: no es una base de seguridad de Zelto (no es un archivo de SQLite).").arg(security));
    }
}

void CheckReplaceableDemoSettings(const QString &iniPath)
{
    const QFileInfo info(iniPath);
    if (!info.exists() && !info.isSymLink())
        return;
    ComprobarDestinoArchivo(iniPath);
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se reemplaza %1: no se pudo leer (%2).").arg(iniPath, MotivoEnEspanol(f.errorString())));
    if (f.readLine(4096).trimmed() != QByteArray(kDemoSettingsFirstLine))
        throw EInOutError(QStringLiteral("No se reemplaza %1: no es un archivo de usuarios de demostración escrito por zelto-demodb.").arg(iniPath));
}

void WriteDemoSettings(const QString &iniPath, const QString &databasePath, const DemoSummary &summary)
{
    const QFileInfo info(iniPath);
    QDir().mkpath(info.absolutePath());
    QString texto;
    QTextStream out(&texto);
    const DemoUser *demo = nullptr;
    for (const DemoUser &user : summary.users)
        if (user.code == QLatin1String("DEMO"))
            demo = &user;
    out << kDemoSettingsFirstLine << "\n";
    out << "[Demo]\n";
    out << "BaseDatos=" << QDir::toNativeSeparators(QFileInfo(databasePath).absoluteFilePath()) << "\n";
    out << "Protocolo=LOCAL\n";
    if (demo) {
        out << "Usuario=" << demo->code << "\n";
        out << "Clave=" << demo->password << "\n";
        out << "Permisos=1" << demo->type << permissionLetters(*demo, 1) << "\n";
    }
    out << "Empresa=1\n";
    out << "Programa=ZNmDipre\n";
    out << "\n[Usuarios]\n";
    for (const DemoUser &user : summary.users)
        out << user.code << "=" << user.password << "\n";
    out << "\n[TiposUsuario]\n";
    for (const DemoUser &user : summary.users)
        out << user.code << "=" << user.type << (user.blocked ? " (bloqueado)" : "") << (user.companies.isEmpty() ? " (sin empresas)" : "") << "\n";
    out.flush();
    // Owner-only before a single password is written.
    EscribirArchivoCompleto(iniPath, texto.toUtf8(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace zelto
