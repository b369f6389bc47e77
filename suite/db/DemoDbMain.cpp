// zelto-demodb: creates the suite's demo (or benchmark) database and documents its users.
#include "platform/core/Exceptions.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoData.h"
#include "suite/db/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <cstdio>

using namespace zelto;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelto-demodb"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Crea la base de datos de demostración de Zelto (SQLite) y el archivo demo.ini con sus usuarios."));
    parser.addHelpOption();
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Archivo SQLite a crear (por omisión <raíz Zelto>/Datos/zelto.db)."), QStringLiteral("archivo"));
    const QCommandLineOption employees(QStringLiteral("employees"), QStringLiteral("Número de empleados (demostración: unos cientos; prueba de carga: 100000)."), QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Semilla de los datos."), QStringLiteral("semilla"), QStringLiteral("20240601"));
    const QCommandLineOption reference(QStringLiteral("reference-date"), QStringLiteral("Fecha de referencia de edades y fechas (aaaa-mm-dd)."), QStringLiteral("fecha"), QStringLiteral("2025-01-31"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Clave de todos los usuarios de demostración (por omisión, una clave aleatoria por usuario)."), QStringLiteral("clave"));
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("Archivo donde se documentan los usuarios (por omisión <raíz Zelto>/demo.ini)."), QStringLiteral("archivo"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Reemplaza la base de datos si ya existe."));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("Solo escribe el esquema del motor (sqlite o postgresql) en la salida y termina."), QStringLiteral("motor"));
    parser.addOptions({database, employees, seed, reference, password, ini, force, schema});
    parser.process(app);

    try {
        if (parser.isSet(schema)) {
            const QStringList statements = SchemaStatements(EngineFromName(parser.value(schema)));
            for (const QString &statement : statements)
                out << statement << ";\n\n";
            return 0;
        }
        DemoOptions options;
        bool ok = false;
        options.employees = parser.value(employees).toInt(&ok);
        if (!ok || options.employees < 1)
            throw EConvertError(QStringLiteral("El número de empleados \"%1\" no es válido.").arg(parser.value(employees)));
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("La semilla \"%1\" no es un número.").arg(parser.value(seed)));
        options.referenceDate = QDate::fromString(parser.value(reference), QStringLiteral("yyyy-MM-dd"));
        if (!options.referenceDate.isValid())
            throw EConvertError(QStringLiteral("La fecha de referencia \"%1\" no es válida (aaaa-mm-dd).").arg(parser.value(reference)));
        options.password = parser.value(password);

        const QString path = parser.isSet(database) ? parser.value(database) : DefaultDatabasePath();
        const QString iniPath = parser.isSet(ini) ? parser.value(ini) : DefaultDemoSettingsPath();
        QElapsedTimer timer;
        timer.start();
        const DemoSummary summary = CreateDemoDatabase(path, options, parser.isSet(force));
        WriteDemoSettings(iniPath, path, summary);
        out << "Base de datos: " << path << "\n"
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
