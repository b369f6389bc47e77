#pragma once
// The benchmark database every benchmark here reads: $ZELTO_BENCH_DB (made by `zelto-demodb --bench
// 100000 --password <clave>`, the password in $ZELTO_BENCH_CLAVE), else one made once under
// $TMPDIR/zelto-bench with $ZELTO_BENCH_EMPLOYEES employees (100000 unless told).

#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoData.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>

namespace zelto::bench {

struct Base
{
    QString archivo;
    QString clave;
    QString carpeta;   //!< the benchmarks' scratch folder
};

inline Base &base()
{
    static Base b;
    return b;
}

inline void prepararBase()
{
    Base &b = base();
    b.archivo = qEnvironmentVariable("ZELTO_BENCH_DB");
    b.clave = qEnvironmentVariable("ZELTO_BENCH_CLAVE", QStringLiteral("clave-bench"));
    b.carpeta = QDir::temp().filePath(QStringLiteral("zelto-bench"));
    QDir().mkpath(b.carpeta);
    if (!b.archivo.isEmpty())
        return;
    const int empleados = qEnvironmentVariableIntValue("ZELTO_BENCH_EMPLOYEES") > 0
                              ? qEnvironmentVariableIntValue("ZELTO_BENCH_EMPLOYEES")
                              : 100000;
    b.archivo = QDir(b.carpeta).filePath(QStringLiteral("bench-%1.db").arg(empleados));
    // A file of the time the users lived in the data file has no security file beside it: made again.
    if (QFileInfo::exists(b.archivo) && QFileInfo::exists(SecurityDatabasePath(b.archivo)))
        return;
    DemoOptions opciones;
    opciones.employees = empleados;
    opciones.password = b.clave;
    opciones.minimalHashCost = true;
    std::fprintf(stderr, "Creando la base de prueba de %d empleados en %s...\n", empleados, qPrintable(b.archivo));
    CreateDemoDatabase(b.archivo, opciones);
}

} // namespace zelto::bench
