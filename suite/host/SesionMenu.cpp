#include "suite/host/SesionMenu.h"

#include <QTcpSocket>

#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/siblings/BstrText.h"
#include "suite/siblings/ZOpParams.h"

#include <QDateTime>
#include <QHostAddress>
#include <QNetworkInterface>
#include <utility>

namespace zelto {

namespace {

//! The workstation's first IPv4 address other than the loopback one, else the loopback.
QString direccionLocal()
{
    // With several network interfaces, the order in which Qt lists the addresses decides the
    // result.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QString textoDe(const Variant &v) { return v.IsClear() ? QString() : v.DisplayText(); }

} // namespace

TSesionMenu::TSesionMenu(QString baseDatos, QString equipo) : m_baseDatos(std::move(baseDatos)), m_equipo(std::move(equipo)) {}

TSesionMenu::~TSesionMenu() { Salir(); }

// Salir runs before the reset because it reports the departure over the old connection. A name
// that is the same after trimming changes nothing and keeps the login.
void TSesionMenu::SetEquipo(const QString &equipo)
{
    const QString nuevo = equipo.trimmed();
    if (nuevo == m_equipo)
        return;
    Salir();
    m_conexion.reset();
    m_equipo = nuevo;
}

QString TSesionMenu::VersionMenu() { return QStringLiteral("Zelto HCM 1.0"); }

SDCOMConnection &TSesionMenu::Conexion()
{
    if (!m_conexion) {
        appserver::RegisterInProcessTransport();
        auto c = std::make_unique<SDCOMConnection>();
        // A computer name reaches the network server, which works on the database of its own
        // settings; none gets the alternative registration, the in-process server on the file.
        c->ComputerName = m_equipo;
        c->Open();
        if (m_equipo.isEmpty())
            c->AppServer().Call(QStringLiteral("Set_Appserver"), {QStringLiteral("LOCAL"), m_baseDatos});
        // Kept only once everything above succeeded; if opening or Set_Appserver throws, the next
        // call starts again with a new connection.
        m_conexion = std::move(c);
    }
    return *m_conexion;
}

QString TSesionMenu::NadieResponde(const QString &equipo, int esperaMs)
{
    const QString texto = equipo.trimmed();
    const qsizetype dosPuntos = texto.lastIndexOf(QLatin1Char(':'));
    if (dosPuntos <= 0 || texto.count(QLatin1Char(':')) != 1)
        return QString();  // no port of its own (or an IPv6 form): the connection's settings say where
    bool numero = false;
    const int puerto = texto.mid(dosPuntos + 1).toInt(&numero);
    if (!numero || puerto <= 0 || puerto > 65535)
        return QStringLiteral("\"%1\" no es una dirección de servidor válida: escriba el equipo y, si hace falta, "
                              "el puerto (equipo:puerto).").arg(texto);
    QTcpSocket sonda;
    sonda.connectToHost(texto.left(dosPuntos), quint16(puerto));
    if (sonda.waitForConnected(esperaMs)) {
        sonda.abort();
        return QString();
    }
    return QStringLiteral("Ningún servidor de aplicaciones responde en %1. Revise el equipo y el puerto, o que el "
                          "servidor esté en marcha.").arg(texto);
}

void TSesionMenu::Ingresar(const QString &usuario, const QString &clave)
{
    Salir();
    const QString codigo = usuario.trimmed().toUpper();
    if (codigo.isEmpty())
        throw Exception(QStringLiteral("Escriba el usuario."));
    if (clave.isEmpty())
        throw Exception(QStringLiteral("Escriba la clave."));

    const QVector<Variant> solicitud = {QString(), codigo, clave, QString(), 0, ProgramaMenu(), direccionLocal(),
                                        m_equipo.isEmpty() ? QStringLiteral("LOCAL") : QStringLiteral("DCOM")};
    QVector<Variant> argumentos = {Variant(solicitud), Variant(), QString()};
    // An address with its port that nothing answers at is said as such, before any question of
    // certificates or settings could hide it.
    if (const QString sinRespuesta = NadieResponde(m_equipo); !sinRespuesta.isEmpty())
        throw Exception(sinRespuesta);
    int codigoRespuesta = 1;
    try {
        codigoRespuesta = Conexion().AppServer().Call(QStringLiteral("ProgramLogin"), argumentos).ToInt();
    } catch (const Exception &e) {
        // A server that cannot be reached is tried afresh at the next attempt.
        m_conexion.reset();
        throw Exception(QStringLiteral("No se pudo consultar el servidor de aplicaciones: %1").arg(e.Message()));
    }
    const Variant &resultado = argumentos[1];
    if (codigoRespuesta == 1) {
        QString motivo = textoDe(argumentos[2]).trimmed();
        if (motivo.isEmpty() && resultado.IsArray() && resultado.ArrayCount() > 3)
            motivo = textoDe(resultado[3]).trimmed();
        throw Exception(motivo.isEmpty() ? QStringLiteral("El servidor rechazó el ingreso.") : motivo);
    }
    if (!resultado.IsArray() || resultado.ArrayCount() < 9)
        throw Exception(QStringLiteral("El servidor de aplicaciones dio una respuesta de ingreso incompleta."));

    QVector<TEmpresa> empresas;
    if (resultado[6].ToBool()) {
        const QStringList codigos = textoDe(resultado[7]).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QStringList nombres = textoDe(resultado[8]).split(QLatin1Char(','));
        for (int i = 0; i < codigos.size(); ++i) {
            bool ok = false;
            const int c = codigos.at(i).trimmed().toInt(&ok);
            if (ok)
                empresas.push_back({c, i < nombres.size() ? nombres.at(i).trimmed() : QString()});
        }
    }
    // A user without a company could open nothing: he is told at the door, not by an empty menu.
    if (empresas.isEmpty())
        throw Exception(SinEmpresas(codigo));
    m_empresas = empresas;
    m_usuario = codigo;
    m_clave = clave;
    m_ingresado = true;
}

QString TSesionMenu::SinEmpresas(const QString &usuario)
{
    return QStringLiteral("El Usuario \"%1\" no tiene permisos para la(s) empresa(s) del sistema.").arg(usuario);
}

// The join leaves out a permission row whose program is not in GN_PROGR. The user's column is
// upper-cased in the query because Ingresar stored the user in upper case.
QVector<TSesionMenu::TPrograma> TSesionMenu::Programas(int empresa)
{
    if (!m_ingresado)
        throw Exception(QStringLiteral("Ingrese primero con su usuario y clave."));
    const ParamValues parametros = {
        {QStringLiteral("PST_COD_USUA"), TFieldType::ftString, m_usuario},
        {QStringLiteral("PSM_COD_EMPR"), TFieldType::ftSmallint, empresa},
    };
    const DataPacket filas = Conexion().AppServerInterface()->open(
        QStringLiteral("DtsPTemporal"),
        QStringLiteral("SELECT P.COD_PROG, P.NOM_PROG, M.TXT_PERM FROM GN_PERMI M JOIN GN_PROGR P "
                       "ON UPPER(TRIM(P.COD_PROG)) = UPPER(TRIM(M.COD_PROG)) "
                       "WHERE UPPER(M.COD_USUA) = :PST_COD_USUA AND M.COD_EMPR = :PSM_COD_EMPR ORDER BY P.COD_PROG"),
        parametros);
    QVector<TPrograma> programas;
    for (const QVector<Variant> &fila : filas.rows)
        programas.push_back({textoDe(fila.value(0)).trimmed(), textoDe(fila.value(1)).trimmed(), textoDe(fila.value(2)).trimmed()});
    return programas;
}

TValoresLanzamiento TSesionMenu::Lanzamiento(const QString &programa, int empresa, const QString &condiciones)
{
    if (!m_ingresado)
        throw Exception(QStringLiteral("Ingrese primero con su usuario y clave."));
    QString permisos;
    // Permissions are read from the server again, not taken from an earlier list. Case does not
    // matter in the program code, an empty text counts as no permission, and with duplicate rows
    // the last one wins.
    for (const TPrograma &p : Programas(empresa))
        if (p.Codigo.compare(programa.trimmed(), Qt::CaseInsensitive) == 0)
            permisos = p.Permisos;
    if (permisos.isEmpty())
        throw Exception(QStringLiteral("El usuario %1 no tiene permisos sobre el programa %2 en la empresa %3.")
                            .arg(m_usuario, programa.trimmed())
                            .arg(empresa));

    // EmitirSesion fills the last two places, the session text and the reason for a failure; 0
    // means success.
    QVector<Variant> emision = {m_usuario, m_clave, QString(), QString()};
    if (Conexion().AppServer().Call(QStringLiteral("EmitirSesion"), emision).ToInt() != 0)
        throw Exception(QStringLiteral("El servidor no abrió la sesión del programa: %1").arg(textoDe(emision[3])));

    TValoresLanzamiento v;
    v.Protocolo = m_equipo.isEmpty() ? QStringLiteral("LOCAL") : QStringLiteral("DCOM");
    v.Sesion = textoDe(emision[2]);
    v.Servidor = m_equipo.isEmpty() ? m_baseDatos : m_equipo;
    v.Usuario = m_usuario;
    v.Clave = m_clave;
    v.Permisos = permisos;
    v.Condiciones = condiciones;
    // Gives "Zelto HCM 1.0;" followed by the local date and time, with hours from 00 to 23.
    v.InfoMenu = VersionMenu() + QLatin1Char(';')
                 + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    return v;
}

// Three parts joined by semicolons: "ZNmDipre;USUARIO1;" and then the UTC time in ISO form.
QString TSesionMenu::ValorEntrega(const QString &programa) const
{
    return programa.trimmed() + QLatin1Char(';') + m_usuario + QLatin1Char(';')
           + QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

void TSesionMenu::Salir()
{
    // Without a login or a connection there is nothing to report, so none is opened for it. An
    // Exception must not leave here because the destructor also calls this method.
    if (m_ingresado && m_conexion) {
        // The server notes when the user left the menu; a failure here changes nothing for him.
        try {
            m_conexion->AppServer().Call(QStringLiteral("ActualizarSalidas"), {ProgramaMenu()});
        } catch (const Exception &) {
        }
    }
    m_clave.fill(QChar(u'\0'));
    m_clave.clear();
    m_usuario.clear();
    m_empresas.clear();
    m_ingresado = false;
}

void EntregarParametros(const QString &valor)
{
    BSTR texto = QStringToBstr(valor);
    const int32_t hecho = SetParams(texto);
    // Freed before the result is examined, so the throw below does not leak it.
    SysFreeString(texto);
    if (!hecho)
        throw Exception(QStringLiteral("No se pudo entregar la sesión al programa (carpeta privada del usuario no disponible)."));
}

} // namespace zelto
