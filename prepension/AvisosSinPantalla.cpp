#include "prepension/AvisosSinPantalla.h"

#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/MotivosSistema.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/io/ArranquePrograma.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "prepension/DNmDipre.h"
#include "prepension/SesionSinPantalla.h"
#include "suite/host/ArranqueMenu.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zelto {

namespace {

const QString kCorreo = QStringLiteral("Correo");
const QString kAvisos = QStringLiteral("Avisos");

//! A whole number of the settings within [minimo, maximo]; `def` when the key is absent.
int numeroAjuste(const TIniFile &ini, const QString &seccion, const QString &clave, int def, int minimo, int maximo)
{
    const QString texto = ini.ReadString(seccion, clave, QString()).trimmed();
    if (texto.isEmpty())
        return def;
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < minimo || n > maximo)
        throw Exception(QStringLiteral("%1: el valor \"%2\" de %3 en [%4] no es válido: escriba un número entero de %5 a %6.")
                            .arg(ini.FileName(), texto, clave, seccion)
                            .arg(minimo)
                            .arg(maximo));
    return n;
}

QStringList direcciones(const TIniFile &ini, const QString &seccion, const QString &clave)
{
    const QStringList lista = DireccionesDeTexto(ini.ReadString(seccion, clave, QString()));
    for (const QString &d : lista)
        if (!DireccionValida(d))
            throw Exception(QStringLiteral("%1: la dirección \"%2\" de %3 en [%4] no es válida.").arg(ini.FileName(), d, clave, seccion));
    return lista;
}

//! A password from the environment, else from systemd's credentials folder; empty when neither has it.
QString claveDe(const QString &variable, const QString &credencial)
{
    const QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    if (!entorno.value(variable).isEmpty())
        return entorno.value(variable);
    const QString carpeta = entorno.value(QStringLiteral("CREDENTIALS_DIRECTORY"));
    if (carpeta.isEmpty())
        return QString();
    QFile archivo(QDir(carpeta).filePath(credencial));
    if (!archivo.exists())
        return QString();
    if (!archivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer la credencial %1: %2").arg(archivo.fileName(), archivo.errorString()));
    QString clave = QString::fromUtf8(archivo.readAll());
    while (clave.endsWith(QLatin1Char('\n')) || clave.endsWith(QLatin1Char('\r')))
        clave.chop(1);
    return clave;
}

QString nombreEmpresa(SDCOMConnection &conexion, int empresa)
{
    TClientDataSet empre;
    empre.SetRemoteServer(&conexion);
    empre.SetProviderName(QStringLiteral("DtsGnEmpre"));
    empre.SetCommandText(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :COD_EMPR"));
    empre.ParamByName(QStringLiteral("COD_EMPR")).SetValue(Variant(empresa));
    empre.Open();
    const QString nombre = empre.IsEmpty() ? QString() : empre.FieldByName(QStringLiteral("NOM_EMPR")).AsString().trimmed();
    return nombre.isEmpty() ? QStringLiteral("Empresa %1").arg(empresa) : nombre;
}

//! One company: the projection, the changes, the message, and once it was sent, the record.
void avisarEmpresa(SDCOMConnection &conexion, const TOpcionesAvisos &o, const TAjustesEmpresaAvisos &a,
                   const TEntregaAvisos &entregar, TResultadoEmpresaAvisos &r)
{
    r.nombre = nombreEmpresa(conexion, a.empresa);
    TModuloSinPantalla modulo(conexion, a.empresa, o.usuario, o.corte);
    TDtmNmDipre &dtm = modulo.dtm;
    dtm.QryNmDipre->SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = %1").arg(a.empresa));
    dtm.QryNmDipre->Open();
    const TProyeccionNmDipre proyeccion = CalcularProyeccionNmDipre(dtm, o.corte, a.horizonte);

    TClientDataSet estados;
    const QVector<TEstadoAvisoNmDipre> anterior = LeerEstadosAvisos(estados, &conexion, a.empresa);
    QVector<TAvisoNmDipre> avisos = CompararAvisosNmDipre(proyeccion, anterior, a.diasCambio);
    // Those no longer in the projection still have their names in the employees' table.
    for (TAvisoNmDipre &aviso : avisos) {
        if (!aviso.apellidos.isEmpty() || !aviso.nombres.isEmpty())
            continue;
        dtm.ReConsultar(dtm.QryBiEmple, {Variant(a.empresa), Variant(aviso.estado.codEmpl)});
        if (!dtm.QryBiEmple->IsEmpty()) {
            aviso.apellidos = dtm.QryBiEmple->FieldByName(QStringLiteral("ape_empl")).AsString().trimmed();
            aviso.nombres = dtm.QryBiEmple->FieldByName(QStringLiteral("nom_empl")).AsString().trimmed();
        }
    }
    r.avisos = avisos.size();
    if (avisos.isEmpty())
        return;

    const QString adjunto = QStringLiteral("avisos-empresa%1-%2.xlsx").arg(a.empresa).arg(ToQDate(o.corte).toString(Qt::ISODate));
    r.texto = CuerpoAvisos(r.nombre, a.empresa, o.corte, a.horizonte, avisos, adjunto);
    if (o.simular)
        return;

    QTemporaryDir carpeta;
    if (!carpeta.isValid())
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta temporal de la hoja de avisos: %1").arg(carpeta.errorString()));
    const QString libro = carpeta.filePath(adjunto);
    EscribirLibroAvisos(libro, avisos, o.corte);
    TMensajeCorreo mensaje;
    mensaje.para = a.para;
    mensaje.copia = a.copia;
    mensaje.oculta = a.oculta;
    mensaje.asunto = AsuntoAvisos(r.nombre, o.corte);
    mensaje.cuerpo = r.texto;
    mensaje.adjuntos = {TAdjunto{libro, adjunto}};
    try {
        entregar(mensaje);
    } catch (const Exception &e) {
        try {
            TBitacoraCorreo::Anotar(o.usuario, mensaje, e.Message());
        } catch (const Exception &) {
            // The log is a courtesy: the refusal is what the run reports.
        }
        throw Exception(QStringLiteral("No se pudo enviar el aviso de la empresa %1: %2 Nada quedó registrado: "
                                       "los cambios se envían en la próxima ejecución.")
                            .arg(a.empresa)
                            .arg(e.Message()));
    }
    try {
        TBitacoraCorreo::Anotar(o.usuario, mensaje, QString());
    } catch (const Exception &) {
    }
    try {
        GuardarAvisos(estados, a.empresa, avisos, o.corte, Now(), o.usuario);
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("El aviso de la empresa %1 se envió, pero no se pudo registrar (%2): "
                                       "la próxima ejecución lo enviará de nuevo.")
                            .arg(a.empresa)
                            .arg(e.Message()));
    }
    r.enviado = true;
}

} // namespace

QString ArchivoAjustesAvisos() { return QDir(ZeltoPaths::Root()).filePath(QStringLiteral("Version/Avisos.ini")); }

TAjustesAvisos LeerAjustesAvisos(const QString &archivo)
{
    TAjustesAvisos a;
    a.archivo = archivo;
    if (!QFileInfo(archivo).isFile())
        throw Exception(QStringLiteral("No existe el archivo de ajustes de los avisos %1.").arg(archivo));
    TIniFile ini(archivo);
    a.smtp.servidor = ini.ReadString(kCorreo, QStringLiteral("Servidor"), QString()).trimmed();
    if (a.smtp.servidor.isEmpty())
        throw Exception(QStringLiteral("%1: falta el servidor de correo (Servidor en [Correo]).").arg(archivo));
    a.smtp.puerto = numeroAjuste(ini, kCorreo, QStringLiteral("Puerto"), 0, 1, 65535);
    const QString seguridad = ini.ReadString(kCorreo, QStringLiteral("Seguridad"), QStringLiteral("STARTTLS")).trimmed().toUpper();
    if (seguridad == QLatin1String("SSL"))
        a.smtp.seguridad = TAjustesSmtp::TSeguridad::Ssl;
    else if (seguridad == QLatin1String("STARTTLS"))
        a.smtp.seguridad = TAjustesSmtp::TSeguridad::StartTls;
    else
        throw Exception(QStringLiteral("%1: la seguridad \"%2\" de [Correo] no es SSL ni STARTTLS.").arg(archivo, seguridad));
    a.smtp.usuario = ini.ReadString(kCorreo, QStringLiteral("Usuario"), QString()).trimmed();
    a.smtp.remitente = ini.ReadString(kCorreo, QStringLiteral("Remitente"), QString()).trimmed();
    if (!DireccionValida(a.smtp.remitente))
        throw Exception(QStringLiteral("%1: el remitente \"%2\" de [Correo] no es una dirección válida.").arg(archivo, a.smtp.remitente));
    a.smtp.certificados = ini.ReadString(kCorreo, QStringLiteral("Certificados"), QString()).trimmed();

    const int horizonte = numeroAjuste(ini, kAvisos, QStringLiteral("Horizonte"), 3, 1, 10);
    const int dias = numeroAjuste(ini, kAvisos, QStringLiteral("DiasCambio"), 30, 0, 3650);
    static const QRegularExpression nombreSeccion(QStringLiteral("^Empresa\\s+(\\d{1,5})$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &seccion : ini.ReadSections()) {
        const auto m = nombreSeccion.match(seccion.trimmed());
        if (!m.hasMatch())
            continue;
        TAjustesEmpresaAvisos e;
        e.empresa = m.captured(1).toInt();
        if (e.empresa > 32767)
            throw Exception(QStringLiteral("%1: la sección [%2] no nombra una empresa válida.").arg(archivo, seccion));
        e.para = direcciones(ini, seccion, QStringLiteral("Para"));
        e.copia = direcciones(ini, seccion, QStringLiteral("Copia"));
        e.oculta = direcciones(ini, seccion, QStringLiteral("Oculta"));
        if (e.para.isEmpty())
            throw Exception(QStringLiteral("%1: la sección [%2] no tiene direcciones en Para.").arg(archivo, seccion));
        e.horizonte = numeroAjuste(ini, seccion, QStringLiteral("Horizonte"), horizonte, 1, 10);
        e.diasCambio = numeroAjuste(ini, seccion, QStringLiteral("DiasCambio"), dias, 0, 3650);
        for (const TAjustesEmpresaAvisos &otra : std::as_const(a.empresas))
            if (otra.empresa == e.empresa)
                throw Exception(QStringLiteral("%1: la empresa %2 tiene dos secciones.").arg(archivo).arg(e.empresa));
        a.empresas.append(e);
    }
    if (a.empresas.isEmpty())
        throw Exception(QStringLiteral("%1: no hay ninguna sección [Empresa <código>] con las direcciones de los avisos.").arg(archivo));
    return a;
}

TOpcionesAvisos LeerOpcionesAvisos(const QStringList &argumentos)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Avisos de pre-pensionados: envía a cada empresa de los ajustes quién entra o sale del horizonte de "
                       "protección, quién cumple los requisitos, a quién le cambió la fecha y qué filas no se pueden calcular."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Ingresa con el usuario de demostración (demo.ini)."));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Archivo SQLite de la base de datos (servidor sin red)."), QStringLiteral("archivo"));
    const QCommandLineOption equipo(QStringLiteral("equipo"), QStringLiteral("Equipo del servidor de aplicaciones en red (\"equipo\" o \"equipo:puerto\")."), QStringLiteral("equipo"));
    const QCommandLineOption usuario(QStringLiteral("usuario"), QStringLiteral("Usuario (la clave en la variable ZELTO_CLAVE o en la credencial zelto-clave)."), QStringLiteral("usuario"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Solo esta empresa de los ajustes."), QStringLiteral("codigo"));
    const QCommandLineOption corte(QStringLiteral("corte"), QStringLiteral("Fecha de corte (por omisión, hoy)."), QStringLiteral("fecha"));
    const QCommandLineOption ajustes(QStringLiteral("ajustes"), QStringLiteral("Archivo de ajustes de los avisos (por omisión, Version/Avisos.ini de la raíz de Zelto)."), QStringLiteral("archivo"));
    const QCommandLineOption simular(QStringLiteral("simular"), QStringLiteral("Muestra los cambios sin enviar ni registrar nada."));
    parser.addOptions({demo, base, equipo, usuario, empresa, corte, ajustes, simular});
    TOpcionesAvisos o;
    o.ayuda = LeerOpcionesPrograma(parser, argumentos);
    if (!o.ayuda.isEmpty())
        return o;
    if (parser.isSet(demo)) {
        const TDatosDemo d = LeerDatosDemo();
        o.baseDatos = d.BaseDatos;
        o.usuario = d.Usuario;
        o.clave = d.Clave;
    }
    o.equipo = LeerEquipo(parser, equipo, base);
    if (!o.equipo.isEmpty())
        o.baseDatos.clear();
    else if (parser.isSet(base))
        o.baseDatos = LeerBase(parser.value(base));
    if (parser.isSet(usuario)) {
        o.usuario = parser.value(usuario).trimmed().toUpper();
        o.clave = claveDe(QStringLiteral("ZELTO_CLAVE"), QStringLiteral("zelto-clave"));
    }
    if (o.usuario.isEmpty())
        throw Exception(QStringLiteral("Indique --demo o --usuario."));
    if (o.clave.isEmpty())
        throw Exception(QStringLiteral("Falta la clave del usuario %1 (variable ZELTO_CLAVE o credencial zelto-clave).").arg(ValorParaMensaje(o.usuario)));
    o.claveCorreo = claveDe(QStringLiteral("ZELTO_CLAVE_CORREO"), QStringLiteral("zelto-correo"));
    if (parser.isSet(empresa)) {
        bool ok = false;
        o.empresa = parser.value(empresa).trimmed().toInt(&ok);
        if (!ok || o.empresa < 0 || o.empresa > 32767)
            throw Exception(QStringLiteral("La empresa \"%1\" no es un número válido.").arg(ValorParaMensaje(parser.value(empresa))));
    }
    o.corte = Date();
    if (parser.isSet(corte))
        o.corte = LeerFechaCorte(parser.value(corte));
    o.ajustes = parser.isSet(ajustes) ? parser.value(ajustes).trimmed() : ArchivoAjustesAvisos();
    o.simular = parser.isSet(simular);
    return o;
}

bool TResumenAvisos::Fallo() const
{
    for (const TResultadoEmpresaAvisos &r : empresas)
        if (!r.error.isEmpty())
            return true;
    return false;
}

TResumenAvisos EjecutarAvisos(const TOpcionesAvisos &o, const TAjustesAvisos &ajustes, const TEntregaAvisos &entregar)
{
    TResumenAvisos resumen;
    resumen.corte = DateOf(o.corte);
    TOpcionesAvisos opciones = o;
    opciones.corte = resumen.corte;
    QVector<TAjustesEmpresaAvisos> empresas;
    for (const TAjustesEmpresaAvisos &a : ajustes.empresas)
        if (o.empresa < 0 || a.empresa == o.empresa)
            empresas.append(a);
    if (empresas.isEmpty())
        throw Exception(QStringLiteral("La empresa %1 no tiene sección en %2.").arg(o.empresa).arg(ajustes.archivo));

    SDCOMConnection conexion;
    const Variant ingreso = IngresarSinPantalla(conexion, o.baseDatos, o.equipo, o.usuario, o.clave, empresas.first().empresa);
    const QList<int> propias = EmpresasDelIngreso(ingreso);
    // The permission text of the login: company code, type letter, letters. An auditor only reads: a
    // notice he sent could never be recorded and would go out again every day.
    const QString permiso = ingreso[11].IsClear() ? QString() : ingreso[11].DisplayText().trimmed();
    qsizetype digitos = 0;
    while (digitos < permiso.size() && permiso.at(digitos).isDigit())
        ++digitos;
    const bool auditor = digitos > 0 && permiso.mid(digitos, 1) == QLatin1String("A");
    for (const TAjustesEmpresaAvisos &a : std::as_const(empresas)) {
        TResultadoEmpresaAvisos r;
        r.empresa = a.empresa;
        r.para = a.para;
        if (auditor && !o.simular) {
            r.error = QStringLiteral("El usuario %1 es auditor: solo puede consultar, y lo que avise no quedaría registrado. "
                                     "Ejecute los avisos con un usuario que pueda escribir en la empresa.")
                          .arg(o.usuario);
        } else if (!propias.contains(a.empresa)) {
            // The job sees what its user may see: another company's pre-pensioners are not read at all.
            r.error = QStringLiteral("El usuario %1 no tiene acceso a la empresa %2: no se revisó.").arg(o.usuario).arg(a.empresa);
        } else {
            try {
                avisarEmpresa(conexion, opciones, a, entregar, r);
            } catch (const Exception &e) {
                r.error = e.Message();
            }
        }
        resumen.empresas.append(r);
    }
    return resumen;
}

QString TextoResumenAvisos(const TResumenAvisos &resumen, bool simular)
{
    QStringList lineas;
    lineas << QStringLiteral("Avisos de pre-pensionados - fecha de corte %1").arg(ToQDate(resumen.corte).toString(QStringLiteral("dd/MM/yyyy")));
    for (const TResultadoEmpresaAvisos &r : resumen.empresas) {
        const QString empresa = r.nombre.isEmpty() ? QStringLiteral("Empresa %1").arg(r.empresa)
                                                   : QStringLiteral("Empresa %1 (%2)").arg(r.empresa).arg(r.nombre);
        if (!r.error.isEmpty())
            lineas << QStringLiteral("%1: ERROR: %2").arg(empresa, r.error);
        else if (r.avisos == 0)
            lineas << QStringLiteral("%1: sin cambios, no se envió nada.").arg(empresa);
        else if (simular)
            lineas << QStringLiteral("%1: %2 cambios (simulado: no se envió ni registró nada).").arg(empresa).arg(r.avisos)
                   << r.texto.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        else
            lineas << QStringLiteral("%1: %2 cambios enviados a %3.").arg(empresa).arg(r.avisos).arg(r.para.join(QStringLiteral(", ")));
    }
    return lineas.join(QLatin1Char('\n'));
}

} // namespace zelto
