// zelto-demodb: creates the suite's demo (or benchmark) database and documents its users.
#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"
#include "platform/io/ZeltoInstall.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/io/ArranquePrograma.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoData.h"
#include "suite/db/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

using namespace zelto;

int main(int argc, char **argv)
{
    PrepararCarpetaEjecucion();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelto-demodb"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Crea la base de datos de demostración de Zelto (SQLite) y el archivo demo.ini con sus usuarios."));
    const QCommandLineOption root(QStringLiteral("root"), QStringLiteral("Raíz Zelto donde crear Datos/zelto.db y demo.ini (por omisión $ZELTO_ROOT o ~/Zelto)."), QStringLiteral("carpeta"));
    const QCommandLineOption bench(QStringLiteral("bench"), QStringLiteral("Base de prueba de carga con N empleados (por ejemplo 100000)."), QStringLiteral("N"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Archivo SQLite a crear (por omisión <raíz Zelto>/Datos/zelto.db)."), QStringLiteral("archivo"));
    const QCommandLineOption employees(QStringLiteral("employees"), QStringLiteral("Número de empleados (demostración: unos cientos; prueba de carga: 100000)."), QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Semilla de los datos."), QStringLiteral("semilla"), QStringLiteral("20240601"));
    const QCommandLineOption reference(QStringLiteral("reference-date"), QStringLiteral("Fecha de referencia de edades y fechas (aaaa-mm-dd)."), QStringLiteral("fecha"), QStringLiteral("2025-01-31"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Clave de todos los usuarios de demostración (por omisión, una clave aleatoria por usuario)."), QStringLiteral("clave"));
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("Archivo donde se documentan los usuarios (por omisión <raíz Zelto>/demo.ini)."), QStringLiteral("archivo"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Reemplaza la base de datos si ya existe."));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("Solo escribe el esquema del motor (sqlite o postgresql) en la salida y termina."), QStringLiteral("motor"));
    parser.addOptions({root, bench, database, employees, seed, reference, password, ini, force, schema});
    try {
        const QString texto = LeerOpcionesPrograma(parser, QCoreApplication::arguments());
        if (!texto.isEmpty()) {
            out << texto;
            return 0;
        }
    } catch (const Exception &e) {
        err << "zelto-demodb: " << e.Message() << "\n";
        return kSalidaOpcionesInvalidas;
    }

    try {
        if (parser.isSet(schema)) {
            const QStringList statements = SchemaStatements(EngineFromName(parser.value(schema)));
            for (const QString &statement : statements)
                out << statement << ";\n\n";
            return 0;
        }
        DemoOptions options;
        bool ok = false;
        const QString count = parser.isSet(bench) ? parser.value(bench) : parser.value(employees);
        options.employees = count.toInt(&ok);
        if (!ok || options.employees < 1 || options.employees > 10000000)
            throw EConvertError(QStringLiteral("El número de empleados \"%1\" no es válido (de 1 a 10000000).").arg(ValorParaMensaje(count)));
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("La semilla \"%1\" no es un número.").arg(ValorParaMensaje(parser.value(seed))));
        options.referenceDate = QDate::fromString(parser.value(reference), QStringLiteral("yyyy-MM-dd"));
        if (!options.referenceDate.isValid())
            throw EConvertError(QStringLiteral("La fecha de referencia \"%1\" no es válida (aaaa-mm-dd).").arg(ValorParaMensaje(parser.value(reference))));
        options.password = parser.value(password);

        const QString rootFolder = parser.value(root).trimmed();
        const QString path = parser.isSet(database) ? parser.value(database)
                             : rootFolder.isEmpty() ? DefaultDatabasePath() : DatabasePathFor(rootFolder);
        const QString iniPath = parser.isSet(ini) ? parser.value(ini)
                                : rootFolder.isEmpty() ? DefaultDemoSettingsPath() : DemoSettingsPathFor(rootFolder);
        if (QFileInfo(path).isDir())
            throw EInOutError(QStringLiteral("\"%1\" es una carpeta: --database espera el archivo SQLite a crear.").arg(ValorParaMensaje(path)));
        if (QFileInfo(iniPath).isDir())
            throw EInOutError(QStringLiteral("\"%1\" es una carpeta: --ini espera el archivo de usuarios a escribir.").arg(ValorParaMensaje(iniPath)));
        // Running again keeps a database whose users are documented, so a start script may call this
        // every time; without its settings file nobody could log in, so that case asks for --force.
        if (QFileInfo::exists(path) && !parser.isSet(force)) {
            if (!QFileInfo::exists(SecurityDatabasePath(path)))
                throw EInOutError(QStringLiteral("La base de datos %1 no tiene a su lado la base de seguridad %2 (los usuarios y sus permisos); "
                                                 "use --force para crearla de nuevo.")
                                      .arg(path, SecurityDatabasePath(path)));
            if (QFileInfo::exists(iniPath)) {
                out << "La base de datos " << path << " ya existe; se conserva (use --force para crearla de nuevo).\n";
                return 0;
            }
            throw EInOutError(QStringLiteral("La base de datos %1 ya existe pero falta %2 con sus usuarios; use --force para crearla de nuevo.")
                                  .arg(path, iniPath));
        }
        // --force replaces only what it would have written itself; a settings file is checked even
        // without it, since a new database writes its users' file over whatever stands there.
        if (parser.isSet(force))
            CheckReplaceableDatabase(path);
        CheckReplaceableDemoSettings(iniPath);
        QElapsedTimer timer;
        timer.start();
        const DemoSummary summary = CreateDemoDatabase(path, options, parser.isSet(force));
        WriteDemoSettings(iniPath, path, summary);
        // The settings the programs need beside the database, when the root has none of its own.
        ZeltoInstall::InstallShippedSettings(ZeltoInstall::ShippedRootFolder(),
                                             rootFolder.isEmpty() ? ZeltoPaths::Root() : rootFolder);
        out << "Base de datos: " << path << "\n"
            << "Seguridad (usuarios y permisos): " << SecurityDatabasePath(path) << "\n"
            << "Empleados: " << summary.employees << ", contratos: " << summary.contracts
            << ", pre-pensionados: " << summary.prepensioners << ", consultas: " << summary.consultations << "\n"
            << "Usuarios y claves documentados en: " << iniPath << "\n"
            << "Tiempo: " << timer.elapsed() << " ms\n";
        return 0;
    } catch (const Exception &e) {
        err << "zelto-demodb: " << e.Message() << "\n";
        return 1;
    }
}
