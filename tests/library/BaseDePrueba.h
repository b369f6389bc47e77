#pragma once
// Databases of the library's tests: a SQLite file with the suite's empty schema, and the settings file
// that points DBGnLibre at it; and statements run straight on any SQLite file (fixtures and checks of
// the tools' and siblings' tests too).

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace zelto::test {

//! Creates "<private root>/<nombre>" with the empty schema and writes "<Zelto root>/Version/GnLibre.ini"
//! so that a new TDtmGnLibre connects DBGnLibre to it. Returns the file's path.
QString PrepararBaseLibreria(const QString &nombre = QStringLiteral("libreria.db"));

//! Writes the connection settings of DBGnLibre (section "DBGnLibre") with the given lines.
void EscribirConexion(const QStringList &lineas);

//! Runs a statement with positional values on the file, through a connection of its own.
void Ejecutar(const QString &ruta, const QString &sql, const QVariantList &valores = {});

//! The rows of a query on the file, each as a list of values.
QList<QVariantList> Filas(const QString &ruta, const QString &sql, const QVariantList &valores = {});

} // namespace zelto::test
