#include "suite/host/ArranqueMenu.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"
#include "platform/io/ArranquePrograma.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoData.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace zelto {

QString EquipoConfigurado()
{
    // The Windows-style path is translated by ZeltoPaths::Map to its place on this machine.
    const QString archivo = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Servidores.ini"));
    // A missing file counts as no server configured and not as an error; so does a missing or
    // blank key, which the trim below reduces to an empty text.
    if (!QFileInfo::exists(archivo))
        return QString();
    return TIniFile(archivo).ReadString(QStringLiteral("ServidorRed"), QStringLiteral("Equipo"), QString()).trimmed();
}

TOpcionesMenu LeerOpciones(const QStringList &argumentos)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Menú de Zelto HCM: ingreso, programas del usuario y su ventana."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Ingresa con el usuario de demostración (demo.ini) y abre el módulo de inmediato."));
    const QCommandLineOption base(QStringLiteral("base-datos"), QStringLiteral("Archivo SQLite del protocolo LOCAL."),
                                  QStringLiteral("archivo"));
    const QCommandLineOption condiciones(QStringLiteral("condiciones"),
                                         QStringLiteral("Condiciones de lanzamiento del programa (por ejemplo \"AND COD_EMPL = 5\")."),
                                         QStringLiteral("texto"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Empresa a seleccionar."), QStringLiteral("codigo"));
    const QCommandLineOption programa(QStringLiteral("programa"), QStringLiteral("Programa a abrir después del ingreso."),
                                      QStringLiteral("codigo"));
    const QCommandLineOption carpeta(QStringLiteral("carpeta-programas"),
                                     QStringLiteral("Carpeta de las bibliotecas de los programas (por omisión, la de la instalación)."),
                                     QStringLiteral("carpeta"));
    const QCommandLineOption equipo(QStringLiteral("equipo"),
                                    QStringLiteral("Equipo del servidor de aplicaciones en red (\"equipo\" o \"equipo:puerto\"); "
                                                   "por omisión, la clave Equipo de [ServidorRed] en Version/Servidores.ini."),
                                    QStringLiteral("equipo"));
    parser.addOptions({demo, base, condiciones, empresa, programa, carpeta, equipo});
    TOpcionesMenu o;
    o.Texto = LeerOpcionesPrograma(parser, argumentos);
    if (!o.Texto.isEmpty())
        return o;
    o.Demo = parser.isSet(demo);
    o.BaseDatos = parser.value(base);
    o.Equipo = parser.isSet(equipo) ? parser.value(equipo).trimmed() : EquipoConfigurado();
    o.Condiciones = parser.value(condiciones);
    o.Programa = parser.value(programa).trimmed();
    o.CarpetaProgramas = parser.value(carpeta);
    if (parser.isSet(empresa)) {
        bool ok = false;
        o.Empresa = parser.value(empresa).trimmed().toInt(&ok);
        if (!ok || o.Empresa < 0)
            throw Exception(QStringLiteral("La empresa \"%1\" no es un número válido.").arg(ValorParaMensaje(parser.value(empresa))));
    }
    return o;
}

TDatosDemo LeerDatosDemo()
{
    TDatosDemo d;
    // The path is kept in the result as well, and the error texts below name it.
    d.Archivo = DefaultDemoSettingsPath();
    if (!QFileInfo::exists(d.Archivo))
        throw Exception(QStringLiteral("No existe el archivo de demostración \"%1\"; créelo con zelto-demodb.").arg(d.Archivo));
    const TIniFile ini(d.Archivo);
    const QString seccion = QStringLiteral("Demo");
    d.BaseDatos = ini.ReadString(seccion, QStringLiteral("BaseDatos"), QString()).trimmed();
    d.Usuario = ini.ReadString(seccion, QStringLiteral("Usuario"), QString()).trimmed();
    // Unlike its neighbours the password is not trimmed here, since a space at either end may
    // belong to it.
    d.Clave = ini.ReadString(seccion, QStringLiteral("Clave"), QString());
    // A file without this key selects company 1, and one without Programa opens ZNmDipre; only the
    // user and the password are required.
    d.Empresa = ini.ReadInteger(seccion, QStringLiteral("Empresa"), 1);
    d.Programa = ini.ReadString(seccion, QStringLiteral("Programa"), QStringLiteral("ZNmDipre")).trimmed();
    if (d.Usuario.isEmpty() || d.Clave.isEmpty())
        throw Exception(QStringLiteral("El archivo de demostración \"%1\" no tiene el usuario y la clave de la sección [Demo].").arg(d.Archivo));
    return d;
}

bool HayDatosDemo() { return QFileInfo::exists(DefaultDemoSettingsPath()); }

void CrearDatosDemo()
{
    const QString base = DefaultDatabasePath();
    // The generated users' password is known only through the settings file, so a database without
    // its settings cannot be used for the demo. Replacing it is left to an explicit --force,
    // because the file may hold somebody's data.
    if (QFileInfo::exists(base))
        throw Exception(QStringLiteral("La base de datos %1 ya existe pero falta %2 con sus usuarios; "
                                       "créela de nuevo con zelto-demodb --force.")
                            .arg(base, DefaultDemoSettingsPath()));
    // The database comes first because the settings are written from its summary. If the second
    // step fails, the database remains and the next call stops at the check above.
    const DemoSummary resumen = CreateDemoDatabase(base, DemoOptions());
    WriteDemoSettings(DefaultDemoSettingsPath(), base, resumen);
}

} // namespace zelto
