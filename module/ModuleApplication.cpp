#include "module/ModuleApplication.h"

#include "dialogs/DLLUFORM.h"
#include "framework/FormaMaestro.h"
#include "framework/Ugnnorma.h"
#include "module/DepurarCondiciones.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/ui/TApplication.h"
#include "suite/appserver/InProcessServer.h"

#include "platform/ui/TraduccionesQt.h"

#include <QApplication>
#include <QWidget>
#include <new>

namespace zelto {

namespace {

constexpr int kCicloMaximo = 200;

} // namespace

ModuleApplication &ModuleApplication::Instance()
{
    static ModuleApplication instance;
    return instance;
}

ModuleApplication::ModuleApplication()
{
    // Unit finalisation still reaches these: built first, they are destroyed after this object.
    (void)CargaMaestro();
    (void)Application();
}

ModuleApplication::~ModuleApplication() { Finalizar(); }

bool ModuleApplication::Proteger(const std::function<void()> &accion)
{
    try {
        accion();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        Reportar(e.Message());
    } catch (const std::bad_alloc &) {
        Reportar(QStringLiteral("Memoria insuficiente."));
    } catch (const std::exception &e) {
        Reportar(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Reportar(QStringLiteral("Error desconocido en el módulo."));
    }
    return false;
}

void ModuleApplication::AsegurarAplicacion()
{
    // The host owns the application; a host without one still gets working windows.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ZNmDipre";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        m_creoQApplication = true;
    }
    // Whoever made the application, the module's dialogs speak Spanish.
    InstalarTraduccionesQt();
}

const RegistroServidor &ModuleApplication::Registro()
{
    if (!m_registro) {
        m_registro = std::make_unique<RegistroServidor>(RegistroServidor::Leer());
        if (!m_registro->Advertencia.isEmpty())
            Reportar(m_registro->Advertencia);
    }
    return *m_registro;
}

QObject *ModuleApplication::Objeto(ModuleObjects::TObjeto objeto) const { return m_objetos.at(objeto); }

QWidget *ModuleApplication::FormaModulo() const { return m_formaExportada; }

void ModuleApplication::Reportar(const QString &message)
{
    m_ultimoError = message;
    // It never crosses into the host: the log keeps it (never a password: no message carries one).
    qWarning("ZNmDipre: %s", qUtf8Printable(message));
}

QObject *ModuleApplication::Crear(ModuleObjects::TObjeto objeto)
{
    QObject *o = ModuleObjects::Crear(objeto, m_aplicacion.get(), m_objetos);
    if (!o)
        return nullptr;
    const QString nombre = ModuleObjects::Nombre(objeto);
    m_objetos[objeto] = o;
    if (m_ciclo.size() >= kCicloMaximo)
        m_ciclo.removeFirst();
    m_ciclo << QLatin1Char('+') + nombre;
    QObject::connect(o, &QObject::destroyed, [this, nombre] {
        if (m_ciclo.size() >= kCicloMaximo)
            m_ciclo.removeFirst();
        m_ciclo << QLatin1Char('-') + nombre;
    });
    return o;
}

void ModuleApplication::Liberar(ModuleObjects::TObjeto objeto)
{
    QPointer<QObject> o = m_objetos[objeto];
    if (!o) {
        m_objetos[objeto] = nullptr;
        return;
    }
    if (auto *w = qobject_cast<QWidget *>(o.data())) {
        if (objeto == ModuleObjects::FrmNmDipre) {
            // The host takes the module away whatever the answer: a typed change is saved or
            // discarded, as the clerk says, before the form's close handling runs.
            if (auto *forma = qobject_cast<TfrmFormaMaestro *>(w))
                Proteger([&] { forma->ConfirmarCierre(false); });
            w->close();
        }
    }
    ModuleObjects::Desenlazar(objeto, m_objetos);
    m_objetos[objeto] = nullptr;
    delete o.data();
}

std::uint32_t ModuleApplication::Cargar(const ParametrosCarga &llegada, const QString &infoMenu)
{
    if (m_cargado) {
        Reportar(QStringLiteral("El módulo ya está cargado; la nueva carga no cambia nada."));
        // Embedded, the form has no window of its own, and must not be given one now.
        return m_formaExportada ? static_cast<std::uint32_t>(m_formaExportada->internalWinId()) : 0;
    }
    AsegurarAplicacion();
    m_cargado = true;
    m_ciclo.clear();
    // The module form's connection reaches the in-process server under the alternative registration.
    appserver::RegisterInProcessTransport();

    // Every launch value is in place before any object exists: the form's start-up reads them.
    m_parametros = llegada;
    if (!Trim(m_parametros.Condiciones).isEmpty())
        m_parametros.Condiciones = DepurarCondiciones(m_parametros.Condiciones);
    Registro();
    SepararInfoMenu(infoMenu, m_parametros.VersionMenu, m_parametros.FechaMenu);
    EntregarAlMaestro();

    if (!m_aplicacion) {
        m_aplicacion = std::make_unique<QObject>();
        m_aplicacion->setObjectName(QStringLiteral("ZNmDipre"));
    }
    for (auto objeto : {ModuleObjects::DtmGnLibre, ModuleObjects::DtmNmDipre, ModuleObjects::FrmNmDipre,
                        ModuleObjects::Captura, ModuleObjects::FrmMenuReporte}) {
        // An object that fails to start is reported; the host still gets its window handle.
        Proteger([&] {
            QObject *o = Crear(objeto);
            ModuleObjects::Enlazar(m_objetos);
            if (objeto == ModuleObjects::FrmNmDipre) {
                m_formaExportada = qobject_cast<QWidget *>(o);
                // The module form is visible from creation; its start-up runs as it is first shown.
                if (m_formaExportada && !m_formaExportada->isVisible())
                    m_formaExportada->show();
            }
        });
    }
    return m_formaExportada ? static_cast<std::uint32_t>(m_formaExportada->winId()) : 0;
}

void ModuleApplication::EntregarAlMaestro()
{
    // The master form's start-up reads the launch values and the registration from its own unit.
    const RegistroServidor &r = Registro();
    TCargaMaestro carga;
    carga.Protocolo = m_parametros.Protocolo;
    carga.Sesion = m_parametros.Sesion;
    carga.Servidor = m_parametros.Servidor;
    carga.Usuario = m_parametros.Usuario;
    carga.Clave = m_parametros.Clave;
    carga.Permisos = m_parametros.Permisos;
    carga.Condiciones = m_parametros.Condiciones;
    carga.VersionMenu = m_parametros.VersionMenu;
    carga.FechaMenu = m_parametros.FechaMenu;
    carga.ServidorDCOM = {r.ServidorDCOM.Guid, r.ServidorDCOM.ProgId};
    carga.ServidorAlterno = {r.ServidorAlterno.Guid, r.ServidorAlterno.ProgId};
    carga.TokenPublico = r.TokenPublico;
    EstablecerCargaMaestro(carga);
    carga.Clave.fill(QChar(u'\0'));
}

void ModuleApplication::Descargar()
{
    for (auto objeto : {ModuleObjects::FrmMenuReporte, ModuleObjects::Captura, ModuleObjects::FrmNmDipre,
                        ModuleObjects::DtmNmDipre, ModuleObjects::DtmGnLibre, ModuleObjects::FormaMaestro}) {
        if (objeto == ModuleObjects::FrmNmDipre)
            m_formaExportada = nullptr;
        // One object failing to go does not keep the others.
        Proteger([&] { Liberar(objeto); });
    }
    m_cargado = false;
    // The lookup dialog's unit values (the button it served, its titles, the last search) go with it.
    LimpiarCaptura();
    // The host unmaps the library next: nothing of it may stay hooked into the host's application.
    Application().TrackHints(false);
}

bool ModuleApplication::ConfirmarCierre()
{
    auto *forma = qobject_cast<TfrmFormaMaestro *>(FormaModulo());
    if (!forma)
        return true;
    bool puedeIrse = true;
    Proteger([&] { puedeIrse = forma->ConfirmarCierre(true); });
    return puedeIrse;
}

void ModuleApplication::CrearFormaBase(std::uint32_t handle)
{
    AsegurarAplicacion();
    m_handleAplicacion = handle;
    if (!m_aplicacion) {
        m_aplicacion = std::make_unique<QObject>();
        m_aplicacion->setObjectName(QStringLiteral("ZNmDipre"));
    }
    // A second call replaces the base form rather than leave the first one behind.
    Liberar(ModuleObjects::FormaMaestro);
    Crear(ModuleObjects::FormaMaestro);
}

void ModuleApplication::CambiarAltura(int alto)
{
    if (m_formaExportada)
        ModuleObjects::CambiarAltura(m_formaExportada, alto);
}

void ModuleApplication::CambiarTamano(int alto, int ancho)
{
    if (m_formaExportada)
        ModuleObjects::CambiarTamano(m_formaExportada, alto, ancho);
}

void ModuleApplication::CambiarTamano(const QString &alto, const QString &ancho)
{
    const int a = StrToInt(alto);
    const int b = StrToInt(ancho);
    CambiarTamano(a, b);
}

void ModuleApplication::Finalizar()
{
    if (QCoreApplication::instance())
        Descargar();
    m_aplicacion.reset();
    m_parametros.Clear();
    RestablecerSesionMaestro();
    m_registro.reset();
    if (m_creoQApplication) {
        delete QCoreApplication::instance();
        m_creoQApplication = false;
    }
}

} // namespace zelto
