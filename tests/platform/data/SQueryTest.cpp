// SDatabase / SQuery on a temporary SQLite file: connection, named parameters, column types, storing
// posts and deletes, cached updates in one transaction.

#include "DataTestSupport.h"

#include "platform/data/direct/SQuery.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace zelto {
namespace {

// Runs SDatabase and SQuery against a real SQLite file, a new one for each test. The fixture
// connects, creates the EMPL table, inserts three employees and attaches the query q. Tests then
// change rows through q and look at the result through scalar(), which runs a second query on the
// same connection, so they check what is stored and not just what q holds in memory. Many
// expectations rest on the codes 1, 2 and 3 that the database gives those employees in insertion
// order.
class SQueryTest : public ::testing::Test
{
protected:
    SQueryTest()
    {
        // The counter gives every fixture in the process its own file name; the removal below
        // clears a file left by an earlier run, on which CREATE TABLE would fail.
        file = QDir(test::privateRoot()).filePath(QStringLiteral("direct_%1.db").arg(++counter));
        QFile::remove(file);
        db.SetDriverName(QStringLiteral("SQLITE"));
        db.Params.SetValue(QStringLiteral("Database"), file);
        db.AfterConnect = [this](SDatabase *d) {
            ++connects;
            d->ExecSQL(QStringLiteral("PRAGMA foreign_keys = ON"));
        };
        db.Open();
        // The declared types matter, as field types and sizes are derived from them. INTEGER
        // PRIMARY KEY makes COD_EMPL the SQLite row id, so an insert that omits it gets the next
        // number.
        db.ExecSQL(QStringLiteral("CREATE TABLE EMPL (COD_EMPL INTEGER PRIMARY KEY, COD_EMPR SMALLINT NOT NULL, "
                                  "NOMBRE VARCHAR(30), SUELDO NUMERIC(12,2), FEC_INGR DATE, MODIF DATETIME, "
                                  "CODIGO CHAR(4), NOTA TEXT DEFAULT 'sin nota')"));
        // The values of each call are listed in the order of the markers: company, name, salary,
        // date. Carla's date is null on purpose.
        const QString insert = QStringLiteral("INSERT INTO EMPL (COD_EMPR, NOMBRE, SUELDO, FEC_INGR) VALUES (:E, :N, :S, :F)");
        db.ExecSQL(insert, {Variant(1), Variant("Ana"), Variant(1000.5), Variant::FromDate(EncodeDate(2019, 5, 10))});
        db.ExecSQL(insert, {Variant(1), Variant("Bruno"), Variant(2000), Variant::FromDate(EncodeDate(2020, 1, 2))});
        db.ExecSQL(insert, {Variant(2), Variant("Carla"), Variant(1500), Variant::Null()});
        q.SetDatabase(&db);
    }

    //! One value read straight from the database.
    QString scalar(const QString &sql)
    {
        // A query of its own leaves the rows, position and edit state of q untouched.
        SQuery r;
        r.SetDatabase(&db);
        r.SetSQL(sql);
        r.Open();
        // The marker text tells a missing row apart from a null or empty value, which would read
        // as "".
        return r.IsEmpty() ? QStringLiteral("<none>") : r.Fields[0].AsString();
    }

    TField &F(const char *name) { return q.FieldByName(QString::fromLatin1(name)); }

    static inline int counter = 0;
    QString file;
    int connects = 0;
    // Declared before q, so q is destroyed first, while its database still exists.
    SDatabase db;
    SQuery q;
};

TEST_F(SQueryTest, OpensWithNamedParametersAndTheDeclaredTypes)
{
    EXPECT_EQ(connects, 1);
    q.SetSQL(QStringLiteral("SELECT * FROM EMPL WHERE COD_EMPR = :EMPR ORDER BY COD_EMPL"));
    ASSERT_EQ(q.Params.Count(), 1);
    q.ParamByName(QStringLiteral("EMPR")).AsSmallInt = 1;
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    struct Expect
    {
        const char *field;
        TFieldType type;
        int size;
    };
    // Only the character columns with a length report a size; the precision and scale of
    // NUMERIC(12,2) choose the type but are not passed on as size.
    for (const Expect &e : {Expect{"COD_EMPL", TFieldType::ftInteger, 0}, Expect{"COD_EMPR", TFieldType::ftSmallint, 0},
                            Expect{"NOMBRE", TFieldType::ftString, 30}, Expect{"SUELDO", TFieldType::ftCurrency, 0},
                            Expect{"FEC_INGR", TFieldType::ftDate, 0}, Expect{"MODIF", TFieldType::ftDateTime, 0},
                            Expect{"CODIGO", TFieldType::ftFixedChar, 4}, Expect{"NOTA", TFieldType::ftString, 0}}) {
        SCOPED_TRACE(e.field);
        EXPECT_EQ(F(e.field).DataType(), e.type);
        EXPECT_EQ(F(e.field).Size(), e.size);
    }
    EXPECT_TRUE(F("COD_EMPL").GetProviderFlags().testFlag(ProviderFlag::pfInKey));
    EXPECT_EQ(F("COD_EMPL").AutoGenerateValue(), arAutoInc);
    EXPECT_TRUE(F("COD_EMPR").Required());
    EXPECT_FALSE(F("NOTA").Required());   // it has a default
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Ana"));
    // Currency is scaled by 10000, so 1000.5 is 10005000.
    EXPECT_EQ(F("SUELDO").AsCurrency(), Currency::FromScaled(10005000));
    EXPECT_EQ(F("FEC_INGR").AsDateTime(), EncodeDate(2019, 5, 10));
    EXPECT_EQ(F("NOTA").AsString(), QStringLiteral("sin nota"));

    // Expression columns take the type of their values.
    SQuery agg;
    agg.SetDatabase(&db);
    agg.SetSQL(QStringLiteral("SELECT COUNT(*) AS CANT, MAX(NOMBRE) AS ULTIMO, SUM(SUELDO) AS TOTAL FROM EMPL"));
    agg.Open();
    EXPECT_EQ(agg.FieldByName(QStringLiteral("CANT")).DataType(), TFieldType::ftInteger);
    EXPECT_EQ(agg.FieldByName(QStringLiteral("CANT")).AsInteger(), 3);
    EXPECT_EQ(agg.FieldByName(QStringLiteral("ULTIMO")).AsString(), QStringLiteral("Carla"));
    // 1000.5 + 2000 + 1500.
    EXPECT_EQ(agg.FieldByName(QStringLiteral("TOTAL")).AsFloat(), 4500.5);

    // Fields defined in code force the types of expression columns.
    SQuery typed;
    typed.SetDatabase(&db);
    // Fields must be defined before Open(). SQLite declares no type for MAX() or SUM(), so without
    // them the date would not be known as one.
    typed.AddField(QStringLiteral("ULTIMA"), TFieldType::ftDate);
    typed.AddField(QStringLiteral("TOTAL"), TFieldType::ftCurrency);
    typed.SetSQL(QStringLiteral("SELECT MAX(FEC_INGR) AS ULTIMA, SUM(SUELDO) AS TOTAL FROM EMPL"));
    typed.Open();
    EXPECT_EQ(typed.FieldByName(QStringLiteral("ULTIMA")).AsDateTime(), EncodeDate(2020, 1, 2));
    EXPECT_EQ(typed.FieldByName(QStringLiteral("TOTAL")).AsCurrency(), Currency::FromScaled(45005000));
}

TEST_F(SQueryTest, ParameterValuesNeverBecomeSql)
{
    // The quoted ':N' is literal text, not a second marker. Were the value pasted into the
    // command, its OR '1'='1' would match every row; bound as a value it matches none.
    q.SetSQL(QStringLiteral("SELECT NOMBRE FROM EMPL WHERE NOMBRE = :N OR NOMBRE = ':N'"));
    q.ParamByName(QStringLiteral("N")).AsString = QStringLiteral("x' OR '1'='1");
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    q.SetSQL(QStringLiteral("UPDATE EMPL SET NOMBRE = :N WHERE COD_EMPL = :C"));
    q.ParamByName(QStringLiteral("N")).AsString = QStringLiteral("O'Hara'; DROP TABLE EMPL; --");
    q.ParamByName(QStringLiteral("C")).AsInteger = 1;
    // ExecSQL returns the number of rows affected.
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOMBRE FROM EMPL WHERE COD_EMPL = 1")),
              QStringLiteral("O'Hara'; DROP TABLE EMPL; --"));
}

TEST_F(SQueryTest, PostAndDeleteAreStoredAtOnce)
{
    q.SetSQL(QStringLiteral("SELECT * FROM EMPL ORDER BY COD_EMPL"));
    q.Open();
    q.Edit();
    F("NOMBRE").AsString = QStringLiteral("Ana María");
    F("MODIF").AsDateTime = EncodeDate(2021, 3, 4) + EncodeTime(10, 20, 30, 0);
    q.Post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOMBRE FROM EMPL WHERE COD_EMPL = 1")), QStringLiteral("Ana María"));
    // The cast returns the text as stored, which shows the exact format written: date and time for
    // MODIF, and below it a plain date for FEC_INGR, which the edit did not touch.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(MODIF AS TEXT) AS T FROM EMPL WHERE COD_EMPL = 1")),
              QStringLiteral("2021-03-04 10:20:30"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(FEC_INGR AS TEXT) AS T FROM EMPL WHERE COD_EMPL = 1")),
              QStringLiteral("2019-05-10"));

    q.Append();
    F("COD_EMPR").AsInteger = 3;
    F("NOMBRE").AsString = QStringLiteral("Diego");
    F("FEC_INGR").AsDateTime = EncodeDate(2022, 12, 31);
    q.Post();
    // COD_EMPL was never assigned; after Post() it holds 4, the number following the highest
    // existing code.
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 4);   // the number the database gave
    // The default applies only if the insert leaves out unassigned columns, since an explicit NULL
    // would be stored as NULL.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOTA FROM EMPL WHERE COD_EMPL = 4")), QStringLiteral("sin nota"));

    // Moves to the second row, code 2, as the query is ordered by COD_EMPL.
    q.First();
    q.Next();
    q.Delete();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS N FROM EMPL")), QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOMBRE FROM EMPL WHERE COD_EMPL = 2")), QStringLiteral("<none>"));
}

TEST_F(SQueryTest, RefusedStoreKeepsTheEdit)
{
    q.SetSQL(QStringLiteral("SELECT * FROM EMPL ORDER BY COD_EMPL"));
    q.Open();
    q.Edit();
    // The column is NOT NULL, so the update must fail in the database once the field's own
    // required check is off.
    F("COD_EMPR").Clear();
    F("NOMBRE").AsString = QStringLiteral("Sin empresa");
    F("COD_EMPR").SetRequired(false);   // let the database be the one to refuse
    EXPECT_THROW(q.Post(), EDatabaseError);
    // A failed store leaves the query editing with the typed values, so the user can correct them
    // or cancel.
    EXPECT_EQ(q.State(), dsEdit);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Sin empresa"));
    q.Cancel();

    // Someone else deleted the row meanwhile.
    db.ExecSQL(QStringLiteral("DELETE FROM EMPL WHERE COD_EMPL = 1"));
    // q still holds the row deleted behind its back. The update then matches no row, and that is
    // reported as an error instead of passing as a success.
    q.Edit();
    F("NOMBRE").AsString = QStringLiteral("Fantasma");
    try {
        q.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El registro no se encontró o fue modificado por otro usuario"));
    }
    EXPECT_EQ(q.State(), dsEdit);
}

TEST_F(SQueryTest, CachedUpdatesGoInOneTransaction)
{
    q.SetSQL(QStringLiteral("SELECT * FROM EMPL ORDER BY COD_EMPL"));
    // From here on Post() and Delete() only add to the change log; the table changes in
    // ApplyUpdates().
    q.SetCachedUpdates(true);
    q.Open();
    q.Edit();
    F("SUELDO").AsFloat = 1111.0;
    q.Post();
    q.Append();
    F("COD_EMPR").AsInteger = 9;
    q.Post();
    // The new row is last and Carla comes just before it, so the pending changes are an update of
    // 1, an insert and a delete of 3.
    q.Last();
    q.Prior();
    q.Delete();
    EXPECT_EQ(q.ChangeCount(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUELDO FROM EMPL WHERE COD_EMPL = 1")), QStringLiteral("1000.5"));

    // One refused row: nothing is written and the log stays.
    q.Append();
    F("NOMBRE").AsString = QStringLiteral("Sin empresa");
    F("COD_EMPR").SetRequired(false);
    q.Post();
    // Returns the number of errors. The three valid changes are rolled back with the bad one, so
    // the table still has 3 rows and all 4 changes remain to be retried.
    EXPECT_EQ(q.ApplyUpdates(), 1);
    EXPECT_FALSE(q.LastApplyError().isEmpty());
    EXPECT_EQ(q.ChangeCount(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS N FROM EMPL")), QStringLiteral("3"));
    EXPECT_FALSE(db.InTransaction());

    q.Last();
    // Deleting a row that was never stored takes its insert out of the log, so the next apply
    // meets only the three valid changes.
    q.Delete();   // the refused insert goes
    EXPECT_EQ(q.ApplyUpdates(), 0);
    EXPECT_EQ(q.ChangeCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUELDO FROM EMPL WHERE COD_EMPL = 1")), QStringLiteral("1111"));
    // Three rows, less Carla, plus the new one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS N FROM EMPL")), QStringLiteral("3"));
    // Code 4 depends on the order of the apply: the insert runs while row 3 still exists. Had the
    // delete gone first, SQLite would have given 3 again. The rolled back attempt used up no
    // number.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COD_EMPR FROM EMPL WHERE COD_EMPL = 4")), QStringLiteral("9"));
    q.Locate(QStringLiteral("COD_EMPR"), Variant(9));
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 4);   // read back after the apply

    q.Edit();
    F("NOMBRE").AsString = QStringLiteral("deshecho");
    q.Post();
    // Undoes changes back to the last apply, not to the first opening: the inserted row stays, and
    // its name is null again as it was applied.
    q.CancelUpdates();
    EXPECT_TRUE(F("NOMBRE").IsNull());
}

TEST_F(SQueryTest, ConnectionAndTransactions)
{
    db.StartTransaction();
    db.ExecSQL(QStringLiteral("DELETE FROM EMPL"));
    db.Rollback();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) AS N FROM EMPL")), QStringLiteral("3"));

    q.SetSQL(QStringLiteral("SELECT * FROM EMPL"));
    q.Open();
    db.Close();
    EXPECT_FALSE(q.Active());   // the connection's queries close with it
    // Opening a query on a closed database reconnects it and runs AfterConnect again, hence the
    // count of 2.
    q.Open();                   // and reconnect on demand
    EXPECT_EQ(connects, 2);

    // A refresh that fails keeps the rows.
    q.Last();
    db.ExecSQL(QStringLiteral("ALTER TABLE EMPL RENAME TO EMPL_OTRA"));
    EXPECT_THROW(q.Refresh(), EDatabaseError);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Carla"));
    db.ExecSQL(QStringLiteral("ALTER TABLE EMPL_OTRA RENAME TO EMPL"));

    EXPECT_THROW(db.ExecSQL(QStringLiteral("SELECT * FROM NO_EXISTE")), EDatabaseError);
    q.SetSQL(QStringLiteral("SELEC mal"));
    EXPECT_THROW(q.Open(), EDatabaseError);
    // Unlike a failed refresh, a failed open leaves the query closed.
    EXPECT_FALSE(q.Active());

    SDatabase other;
    other.SetDriverName(QStringLiteral("DB2"));
    try {
        other.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El controlador de base de datos 'DB2' no está disponible"));
    }
    // Driver names are accepted in lower case and as short aliases.
    EXPECT_EQ(SDatabase::QtDriverFor(QStringLiteral("pg")), QStringLiteral("QPSQL"));
    EXPECT_EQ(SDatabase::QtDriverFor(QStringLiteral("MSSQL")), QStringLiteral("QODBC"));

    SConnectionParams p;
    // A line without '=' is dropped, which leaves two names; lookups ignore case.
    p.SetLines({QStringLiteral("Server=host"), QStringLiteral("user_name=zelto"), QStringLiteral("basura")});
    EXPECT_EQ(p.Value(QStringLiteral("SERVER")), QStringLiteral("host"));
    EXPECT_EQ(p.Value(QStringLiteral("User_Name")), QStringLiteral("zelto"));
    EXPECT_EQ(p.Names().size(), 2);
}

TEST(DeclaredTypes, MapToFieldTypes)
{
    struct Case
    {
        const char *declared;
        TFieldType type;
        int size;
    };
    // Currency has four decimals, so NUMERIC(12,2) fits but DECIMAL(18, 6) becomes a float. A bare
    // NUMERIC counts as currency, letter case is ignored, and an empty declaration, as expression
    // columns have, gives ftUnknown.
    const Case cases[] = {
        {"SMALLINT", TFieldType::ftSmallint, 0},      {"integer", TFieldType::ftInteger, 0},
        {"INT", TFieldType::ftInteger, 0},            {"BIGINT", TFieldType::ftLargeint, 0},
        {"REAL", TFieldType::ftFloat, 0},             {"DOUBLE PRECISION", TFieldType::ftFloat, 0},
        {"NUMERIC(12,2)", TFieldType::ftCurrency, 0}, {"DECIMAL(18, 6)", TFieldType::ftFloat, 0},
        {"NUMERIC", TFieldType::ftCurrency, 0},       {"MONEY", TFieldType::ftCurrency, 0},
        {"DATE", TFieldType::ftDate, 0},              {"DATETIME", TFieldType::ftDateTime, 0},
        {"TIMESTAMP", TFieldType::ftDateTime, 0},     {"TIME", TFieldType::ftTime, 0},
        {"CHAR(12)", TFieldType::ftFixedChar, 12},    {"VARCHAR(40)", TFieldType::ftString, 40},
        {"TEXT", TFieldType::ftString, 0},            {"BLOB", TFieldType::ftBlob, 0},
        {"BOOLEAN", TFieldType::ftBoolean, 0},        {"", TFieldType::ftUnknown, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declared);
        // Starts at -1 so that a type for which the function failed to set the size would not pass
        // as 0.
        int size = -1;
        EXPECT_EQ(FieldTypeFromDeclaredType(QString::fromLatin1(c.declared), &size), c.type);
        EXPECT_EQ(size, c.size);
    }
}

} // namespace
} // namespace zelto
