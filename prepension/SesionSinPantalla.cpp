#include "prepension/SesionSinPantalla.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"

#include <QCommandLineParser>
#include <algorithm>

namespace zelto {

QString ProgramaSinPantalla() { return QStringLiteral("ZNmDipre"); }

Variant IngresarSinPantalla(SDCOMConnection &conexion, const QString &baseDatos, const QString &equipo,
                            const QString &usuario, const QString &clave, int empresa)
{
    appserver::RegisterInProcessTransport();
    conexion.ComputerName = equipo.trimmed();
    conexion.Open();
    // The in-process server is told its file; the network server works on the database of its own settings.
    if (conexion.ComputerName.isEmpty())
        conexion.AppServer().Call(QStringLiteral("Set_Appserver"), {QStringLiteral("LOCAL"), baseDatos});
    // A session text issued for the user stands in for the menu's hand-off.
    QVector<Variant> sesion = {usuario, clave, QString(), QString()};
    if (conexion.AppServer().Call(QStringLiteral("EmitirSesion"), sesion).ToInt() != 0)
        throw Exception(sesion[3].DisplayText().trimmed().isEmpty() ? QStringLiteral("El servidor rechazó el ingreso.")
                                                                    : sesion[3].DisplayText().trimmed());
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
