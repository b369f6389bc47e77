// Date texts read from SQLite columns: the server's own ISO shapes are read directly, everything else by
// the general reader; both must give the same value, also in a zone whose offset changes (the suite
// runs this binary again under such zones).

#include "platform/core/DateTime.h"
#include "suite/appserver/PostgresStatement.h"
#include "suite/appserver/SqlValues.h"
#include "suite/db/PostgresTestServer.h"
#include "suite/db/Schema.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// What a date column of text gave before the direct reading: the general reader's date, or the text.
Variant generalReading(const QString &text)
{
    const QDateTime dt = SqlToDateTime(QVariant(text));
    return dt.isValid() ? Variant::FromDate(FromQDateTime(dt)) : Variant(text);
}

const char *const kTexts[] = {
    "2020-02-29", "2021-02-29", "1900-01-01", "2099-12-31", "1899-12-30", "2100-01-01", "0000-01-01",
    "1960-05-10 00:00:00", "2020-01-01 10:20:30", "2020-01-01 23:59:59", "2020-01-01 24:00:00",
    "2020-01-01 10:60:00", "2020-01-01 10:20:61", "2020-01-01 10:20", "2020-01-01T10:20",
    "2020-01-01T10:20:30", "2020-01-01T10:20:30.250", "2020-01-01 10:20:30.007", "2020-01-01 10:20:30.5",
    " 2020-03-04 ", "2020-3-4", "2020/03/04", "20-03-2020", "2020-13-01", "2020-00-10", "abcd-ef-gh",
    "2020-01-01 10:20:30Z", "", "1992-05-03", "1992-05-03 00:30:00", "1992-05-02 23:30:00",
    "1993-04-04 00:00:00", "2021-03-28 02:30:00", "2021-03-28", "2021-10-31 02:30:00", "1970-01-01",
};

TEST(SqlValuesFechas, TheServersOwnShapesReadAsTheGeneralReaderReadsThem)
{
    for (const char *raw : kTexts) {
        const QString text = QString::fromLatin1(raw);
        const Variant expected = generalReading(text);
        for (const TFieldType type : {TFieldType::ftDate, TFieldType::ftDateTime, TFieldType::ftTime}) {
            const Variant got = VariantFromSql(QVariant(text), type);
            EXPECT_EQ(got.VarType(), expected.VarType()) << raw;
            EXPECT_TRUE(got == expected) << raw << ": " << got.DisplayText().toStdString() << " instead of "
                                         << expected.DisplayText().toStdString();
        }
    }
}

TEST(SqlValuesFechas, DateAndTimeOfTheText)
{
    if (QDateTime(QDate(2020, 2, 29), QTime(10, 20, 30)).time() != QTime(10, 20, 30))
        GTEST_SKIP() << "the local zone moves this time";
    const struct
    {
        const char *text;
        TDateTime value;
    } cases[] = {
        {"2020-02-29", EncodeDate(2020, 2, 29)},
        {"2020-02-29 10:20:30", EncodeDate(2020, 2, 29) + EncodeTime(10, 20, 30, 0)},
        {"2020-02-29T10:20:30.250", EncodeDate(2020, 2, 29) + EncodeTime(10, 20, 30, 250)},
        {"1900-01-01 00:00", EncodeDate(1900, 1, 1)},
    };
    for (const auto &c : cases) {
        const Variant got = VariantFromSql(QVariant(QString::fromLatin1(c.text)), TFieldType::ftDateTime);
        ASSERT_TRUE(got.IsDate()) << c.text;
        EXPECT_DOUBLE_EQ(got.ToDateTime(), c.value) << c.text;
    }
    EXPECT_TRUE(VariantFromSql(QVariant(QStringLiteral("2021-02-29")), TFieldType::ftDate) == Variant(QStringLiteral("2021-02-29")));
    EXPECT_TRUE(VariantFromSql(QVariant(), TFieldType::ftDate).IsNull());
}

// PostgreSQL timestamps read as the text the server sent give the variants the local date-times
// gave, row by row, in every zone the suite runs under.
TEST(SqlValuesFechas, PostgresTimestampsReadAsStoredAreTheLocalReadingsValues)
{
    test::PostgresTestServer &pg = test::PostgresTestServer::instance();
    if (!pg.available())
        GTEST_SKIP() << "PostgreSQL not available: " << pg.skipReason().toStdString();
    const QString name = pg.createDatabase();
    {
        QSqlDatabase db = pg.connect(QStringLiteral("fechas"), name);
        ASSERT_TRUE(db.isOpen());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE T (N INTEGER, F TIMESTAMP, D DATE, X VARCHAR(20))"))) << q.lastError().text().toStdString();
        const QStringList values = {
            "1900-01-01 00:00:00", "1960-05-10 00:00:00", "1970-01-01", "1992-05-02 23:30:00", "1992-05-03 00:30:00",
            "1993-04-04 00:00:00", "2020-02-29 10:20:30", "2020-01-01 23:59:59.999", "2020-01-01 10:20:30.25",
            "2020-01-01 10:20:30.123456", "2021-03-28 02:30:00", "2021-10-31 02:30:00", "2099-12-31 23:59:59",
            "2150-06-01 12:00:00", "1850-06-01 12:00:00"};
        int n = 0;
        for (const QString &v : values)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO T VALUES (%1, '%2', '%2', 'x')").arg(++n).arg(v))) << v.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO T VALUES (%1, NULL, NULL, NULL)").arg(++n)));
        // The same rows read both ways: timestamps as text where they read directly, and as the
        // general reader's local date-times.
        const QString select = QStringLiteral("SELECT N, F, D, X FROM T ORDER BY N");
        const StatementRows stored = RunPostgresStatement(db, select, {}, PostgresStatementKind::Query, true, true);
        const StatementRows general = RunPostgresStatement(db, select, {}, PostgresStatementKind::Query, true, false);
        ASSERT_EQ(stored.rows.size(), values.size() + 1);
        ASSERT_EQ(general.rows.size(), stored.rows.size());
        int asText = 0;
        for (qsizetype r = 0; r < stored.rows.size(); ++r) {
            for (int i = 0; i < 4; ++i) {
                const TFieldType type = i == 0 ? TFieldType::ftInteger : i == 3 ? TFieldType::ftString : TFieldType::ftDateTime;
                asText += i == 1 && stored.rows[r][i].metaType().id() == QMetaType::QString;
                const Variant got = VariantFromSql(stored.rows[r][i], type);
                const Variant expected = VariantFromSql(general.rows[r][i], type);
                EXPECT_EQ(got.VarType(), expected.VarType()) << r << "/" << i;
                EXPECT_TRUE(got == expected) << "row " << r << " column " << i << ": " << got.DisplayText().toStdString()
                                             << " instead of " << expected.DisplayText().toStdString();
            }
        }
        // The server's own shapes go round the conversion to local time.
        EXPECT_GE(asText, 8);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fechas"));
}

} // namespace
