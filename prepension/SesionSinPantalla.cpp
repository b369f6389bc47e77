#include "prepension/SesionSinPantalla.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/MotivosSistema.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>

namespace zelto {

QString ProgramaSinPantalla() { return QStringLiteral("ZNmDipre"); }

namespace {

//! The database's own reason (SQLite's, in Spanish, begins in small letters) inside a sentence that
//! names the file; the server's own sentences as they are.
QString conLaBase(const QString &baseDatos, const QString &mensaje)
{
    if (mensaje.isEmpty() || !mensaje.at(0).isLower())
        return mensaje;
    const QString base = baseDatos.isEmpty() ? QStringLiteral("(la de omisión)") : ValorParaMensaje(baseDatos);
    return QStringLiteral("No se pudo usar la base de datos \"%1\": %2.").arg(base, mensaje);
}

} // namespace

Variant IngresarSinPantalla(SDCOMConnection &conexion, const QString &baseDatos, const QString &equipo,
                            const QString &usuario, const QString &clave, int empresa)
{
    appserver::RegisterInProcessTransport();
    conexion.ComputerName = equipo.trimmed();
    conexion.Open();
    const bool local = conexion.ComputerName.isEmpty();
    QVector<Variant> sesion = {usuario, clave, QString(), QString()};
    try {
        // The in-process server is told its file; the network server works on the database of its own settings.
        if (local)
            conexion.AppServer().Call(QStringLiteral("Set_Appserver"), {QStringLiteral("LOCAL"), baseDatos});
        // A session text issued for the user stands in for the menu's hand-off.
        if (conexion.AppServer().Call(QStringLiteral("EmitirSesion"), sesion).ToInt() != 0)
            throw Exception(sesion[3].DisplayText().trimmed().isEmpty()
                                ? QStringLiteral("El servidor rechazó el ingreso.")
                                : (local ? conLaBase(baseDatos, sesion[3].DisplayText().trimmed()) : sesion[3].DisplayText().trimmed()));
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(local ? conLaBase(baseDatos, e.Message()) : e.Message());
    }
    const QVector<Variant> solicitud = {sesion[2], usuario, clave, QStringLiteral("D"), Variant(std::max(empresa, 0)),
                                        ProgramaSinPantalla(), QStringLiteral("127.0.0.1"),
                                        conexion.ComputerName.isEmpty() ? QStringLiteral("LOCAL") : QStringLiteral("DCOM")};
    QVector<Variant> ingreso = {Variant(solicitud), Variant(), QString()};
    if (conexion.AppServer().Call(QStringLiteral("ProgramLogin"), ingreso).ToInt() == 1)
        throw Exception(ingreso[2].DisplayText().trimmed().isEmpty() ? QStringLiteral("El servidor rechazó el ingreso.")
                                                                     : ingreso[2].DisplayText().trimmed());
    if (!ingreso[1].IsArray() || ingreso[1].ArrayCount() < 14)
        throw Exception(QStringLiteral("El servidor de aplicaciones dio una respuesta de ingreso incompleta."));
    return ingreso[1];
}

QList<int> EmpresasDelIngreso(const Variant &resultado)
{
    QList<int> empresas;
    if (resultado[6].ToBool())
        for (const QString &codigo : resultado[7].DisplayText().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int c = codigo.trimmed().toInt(&ok);
            if (ok)
                empresas.append(c);
        }
    return empresas;
}

int EmpresaDelIngreso(const Variant &resultado, int pedida)
{
    const QList<int> empresas = EmpresasDelIngreso(resultado);
    if (empresas.isEmpty())
        throw Exception(QStringLiteral("El usuario no tiene empresas asignadas."));
    if (pedida < 0)
        return empresas.first();
    if (!empresas.contains(pedida))
        throw Exception(QStringLiteral("El usuario no tiene acceso a la empresa %1.").arg(pedida));
    return pedida;
}

QString TContextoSinPantalla::EdtFechaTexto() const { return DateToStr(corte); }

TModuloSinPantalla::TModuloSinPantalla(SDCOMConnection &conexion, int empresa, const QString &usuario, TDateTime corte, bool actualizar)
{
    temporal.SetName(QStringLiteral("CdsTemporal"));
    temporal.SetProviderName(QStringLiteral("DtsPTemporal"));
    temporal.SetRemoteServer(&conexion);
    contexto.empresa = QString::number(empresa);
    contexto.usuario = usuario;
    contexto.temporal = &temporal;
    contexto.actualizar = actualizar;
    contexto.corte = corte;
    dtm.SetGnLibre(&gnLibre);
    dtm.SetConexion(&conexion);
    dtm.SetContexto(&contexto);
    dtm.SetReporteContexto(&contexto);
}

QString LeerBase(const QString &valor)
{
    const QString texto = valor.trimmed();
    if (texto.isEmpty())
        throw Exception(QStringLiteral("Indique el archivo de la base de datos después de --base."));
    const QFileInfo info(texto);
    const QString archivo = info.absoluteFilePath();
    if (info.isDir())
        throw Exception(QStringLiteral("\"%1\" es una carpeta: --base espera el archivo SQLite de la base de datos.")
                            .arg(ValorParaMensaje(archivo)));
    if (!info.exists())
        throw Exception(QStringLiteral("La base de datos \"%1\" no existe.").arg(ValorParaMensaje(archivo)));
    return archivo;
}

QString LeerEquipo(const QCommandLineParser &parser, const QCommandLineOption &equipo, const QCommandLineOption &base)
{
    if (!parser.isSet(equipo))
        return QString();
    const QString valor = parser.value(equipo).trimmed();
    if (valor.isEmpty())
        throw Exception(QStringLiteral("Indique el equipo del servidor de aplicaciones en --equipo."));
    if (parser.isSet(base))
        throw Exception(QStringLiteral("--base y --equipo no van juntos: la base de datos es la del servidor de aplicaciones."));
    return valor;
}

TDateTime LeerFechaCorte(const QString &texto)
{
    const QString t = texto.trimmed();
    const QDate iso = QDate::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return FromQDate(iso);
    TDateTime fecha = 0;
    if (!TryStrToDate(t, fecha))
        throw Exception(QStringLiteral("El formato de la fecha no es válido"));
    return fecha;
}

} // namespace zelto
