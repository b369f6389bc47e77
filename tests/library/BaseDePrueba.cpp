/*
 * Gives the tests a SQLite file to work on and the settings file that leads the library's
 * connection to it. Preparing a base creates the schema and then writes the settings, and it has
 * to come before the library object that should read them. The statement helpers share one routine
 * that opens a connection, hands it to a callback and removes it again, so rows come back as plain
 * values. Failures to open, prepare or execute are thrown as std::runtime_error with the engine's
 * text.
 */
#include "BaseDePrueba.h"

#include "support/TestEnv.h"
#include "suite/db/DemoFixture.h"

#include "platform/io/ZeltoPaths.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <stdexcept>

namespace zelto::test {

namespace {

// A connection of its own for each use, so that nothing stays open on the file between steps.
template <typename Fn>
void conConexion(const QString &ruta, Fn &&fn)
{
    // addDatabase replaces a connection that has the same name, so a fresh UUID keeps nested or
    // repeated calls apart.
    const QString nombre = QUuid::createUuid().toString();
    {
        // The inner block destroys this handle before removeDatabase runs; Qt warns that the
        // connection is still in use if a copy is alive then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(ruta);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
}

QSqlQuery correr(QSqlDatabase &db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
    // Values bind by position, so they must follow the order of the question marks.
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
    return q;
}

} // namespace

void EscribirConexion(const QStringList &lineas)
{
    const QString archivo = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\GnLibre.ini"));
    QDir().mkpath(QFileInfo(archivo).absolutePath());
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("GnLibre.ini");
    f.write(("[DBGnLibre]\n" + lineas.join('\n') + '\n').toUtf8());
}

QString PrepararBaseLibreria(const QString &nombre)
{
    const QString ruta = privateRoot() + u'/' + nombre;
    db::CreateDatabase(ruta);
    EscribirConexion({QStringLiteral("DriverID=SQLITE"), QStringLiteral("Database=") + ruta});
    return ruta;
}

void Ejecutar(const QString &ruta, const QString &sql, const QVariantList &valores)
{
    conConexion(ruta, [&](QSqlDatabase &db) { correr(db, sql, valores); });
}

QList<QVariantList> Filas(const QString &ruta, const QString &sql, const QVariantList &valores)
{
    QList<QVariantList> filas;
    conConexion(ruta, [&](QSqlDatabase &db) {
        // The query lives inside the callback, so it is gone before its connection closes.
        QSqlQuery q = correr(db, sql, valores);
        while (q.next()) {
            QVariantList fila;
            for (int i = 0; i < q.record().count(); ++i)
                fila << q.value(i);
            filas << fila;
        }
    });
    return filas;
}

} // namespace zelto::test
