#pragma once
// Demo and benchmark data of the suite: companies, employees near retirement age, their contracts,
// pension funds and regimes, pre-pensioners with consultation history, programs, countries, a payroll
// tree and the demo users. Everything follows from a seed and a reference date, so two runs with the
// same arguments give the same rows (password hashes aside: their salts are random).

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace zelto {

struct DemoUser
{
    QString code;
    QString name;
    QString type;            //!< "C", "D" or "A"
    QString password;        //!< in clear only in memory and in the owner-only demo settings file
    bool blocked = false;
    QString blockReason;
    QList<int> companies;    //!< companies he may work on
};

struct DemoOptions
{
    quint64 seed = 20240601;
    int employees = 300;
    //! Ages, contract starts and consultation dates are counted back from this day.
    QDate referenceDate = QDate(2025, 1, 31);
    //! Password of every demo user not named in `passwords`; empty: a random one per user.
    QString password;
    QMap<QString, QString> passwords;   //!< user code (upper case) -> password
    //! Cheap password hashes (tests and benchmarks only: a real installation keeps the default).
    bool minimalHashCost = false;
};

struct DemoSummary
{
    QVector<DemoUser> users;
    int employees = 0;
    int contracts = 0;
    int prepensioners = 0;
    int consultations = 0;
};

//! The companies of the demo (code -> name); code 0 stands for no particular company.
QMap<int, QString> DemoCompanies();

//! Fills a database that holds the empty schema (either engine), in one transaction. Fails with
//! EDatabaseError (nothing written) when a row is refused, and with EConvertError for a bad option.
DemoSummary PopulateDemoData(QSqlDatabase &db, const DemoOptions &options);

//! Creates a SQLite file with the schema and the demo data. An existing file is refused unless
//! `overwrite`; on failure no file is left behind.
DemoSummary CreateDemoDatabase(const QString &path, const DemoOptions &options, bool overwrite = false);

//! Writes the settings file that documents the demo users and their passwords (owner-only
//! permissions): section [Demo] with the database, protocol, user, password, company and program the
//! host launches with, and section [Usuarios] with one "CODE=password" line per user.
void WriteDemoSettings(const QString &iniPath, const QString &databasePath, const DemoSummary &summary);

//! Before a database is replaced: throws EInOutError naming the file unless `path` is absent or a
//! SQLite database with Zelto's schema (its company table), and its security file beside it absent or
//! a SQLite database too. A mistyped path never loses a file that is something else.
void CheckReplaceableDatabase(const QString &path);
//! Before the settings file is written over: throws EInOutError naming the file unless `iniPath` is
//! absent or a settings file WriteDemoSettings wrote (its first line).
void CheckReplaceableDemoSettings(const QString &iniPath);

} // namespace zelto
