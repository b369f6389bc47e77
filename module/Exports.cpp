// The C boundary of the module: texts in, the module's application object does the work, and no
// error crosses back into the host.
#include "module/ZNmDipre.h"

#include "framework/FormaMaestro.h"
#include "module/ModuleApplication.h"
#include "suite/siblings/BstrText.h"

#include <QWidget>
#include <algorithm>
#include <cstring>

using zelto::ModuleApplication;
using zelto::ModuleObjects;

namespace {

ModuleApplication &app() { return ModuleApplication::Instance(); }

// Proteger catches whatever the action throws, and its answer is dropped here. An export with a
// result must therefore preset its failure value before the call, as cargar does with 0 and
// ZNmDipreEstado with -1.
template<typename F>
void protegido(F &&accion)
{
    app().Proteger(std::forward<F>(accion));
}

//! The load call of either family: `texto` reads the family's string kind (copied, never kept).
template<typename Texto, typename Leer>
uint32_t cargar(Leer texto, Texto Protocolo, Texto Sesion, Texto Servidor, Texto Usuario, Texto Clave, Texto Permisos,
                Texto Condiciones, Texto InfoMenu)
{
    // Stays 0 when a text conversion or the load itself throws, the same answer as a load that
    // produced no form.
    uint32_t handle = 0;
    protegido([&] {
        zelto::ParametrosCarga p;
        p.Protocolo = texto(Protocolo);
        p.Sesion = texto(Sesion);
        p.Servidor = texto(Servidor);
        p.Usuario = texto(Usuario);
        p.Clave = texto(Clave);
        p.Permisos = texto(Permisos);
        p.Condiciones = texto(Condiciones);
        // VersionMenu and FechaMenu are left empty in p because Cargar fills them by splitting the
        // menu information. Condiciones goes in unreduced, as Cargar does that too.
        handle = app().Cargar(p, texto(InfoMenu));
        p.Clear();
    });
    return handle;
}

// Replaces the caller's string. On entry *valor must be null or a valid BSTR, since it is freed
// first; afterwards the caller owns the new one.
void entregarBstr(BSTR *valor, const QString &texto)
{
    if (!valor)
        return;
    // SysFreeString accepts null. The pointer is then nulled before the conversion, so that if
    // this throws the caller is not left holding a freed string.
    SysFreeString(*valor);
    *valor = nullptr;
    *valor = zelto::QStringToBstr(texto);
}

//! The registration texts stay put for as long as the library is loaded: the W exports hand out
//! their addresses.
const char16_t *constante(const QString &texto) { return reinterpret_cast<const char16_t *>(texto.utf16()); }

// Looks a diagnostic value up by its exact, case-sensitive name. An empty result is ambiguous by
// itself, so conocido tells a known but empty value (true) from an unknown name (false).
QString estado(const QString &nombre, bool &conocido)
{
    conocido = true;
    ModuleApplication &m = app();
    const zelto::ParametrosCarga &p = m.Parametros();
    if (nombre == QLatin1String("Protocolo")) return p.Protocolo;
    if (nombre == QLatin1String("Sesion")) return p.Sesion;
    if (nombre == QLatin1String("Servidor")) return p.Servidor;
    if (nombre == QLatin1String("Usuario")) return p.Usuario;
    if (nombre == QLatin1String("Permisos")) return p.Permisos;
    if (nombre == QLatin1String("Condiciones")) return p.Condiciones;
    if (nombre == QLatin1String("VersionMenu")) return p.VersionMenu;
    if (nombre == QLatin1String("FechaMenu")) return p.FechaMenu;
    // The password is only reported as received or not, never by its text.
    if (nombre == QLatin1String("ClaveRecibida")) return p.Clave.isEmpty() ? QStringLiteral("N") : QStringLiteral("S");
    if (nombre == QLatin1String("Cargado")) return m.Cargado() ? QStringLiteral("S") : QStringLiteral("N");
    if (nombre == QLatin1String("Ciclo")) return m.Ciclo().join(QLatin1Char(','));
    if (nombre == QLatin1String("UltimoError")) return m.UltimoError();
    if (nombre == QLatin1String("HandleAplicacion")) return QString::number(m.HandleAplicacion());
    // The slots are QPointers that turn null when their object dies, so the list holds living
    // objects only. It follows the enum order, not the order of creation.
    if (nombre == QLatin1String("Objetos")) {
        QStringList vivos;
        for (int i = 0; i < ModuleObjects::Cantidad; ++i) {
            if (m.Objeto(static_cast<ModuleObjects::TObjeto>(i)))
                vivos << ModuleObjects::Nombre(static_cast<ModuleObjects::TObjeto>(i));
        }
        return vivos.join(QLatin1Char(','));
    }
    if (nombre == QLatin1String("Arranque")) {
        // Before a load call FormaModulo is null, and the cast passes null through. The name still
        // counts as known, so the answer is an empty text.
        const auto *maestro = qobject_cast<const zelto::TfrmFormaMaestro *>(m.FormaModulo());
        if (!maestro)
            return QString();
        switch (maestro->EstadoArranque()) {
        case zelto::TEstadoArranque::NoIniciado: return QStringLiteral("NoIniciado");
        case zelto::TEstadoArranque::Detenido: return QStringLiteral("Detenido");
        case zelto::TEstadoArranque::Rechazado: return QStringLiteral("Rechazado");
        case zelto::TEstadoArranque::SinEmpresas: return QStringLiteral("SinEmpresas");
        case zelto::TEstadoArranque::Listo: return QStringLiteral("Listo");
        }
        return QString();
    }
    if (nombre == QLatin1String("AltoMaximo") || nombre == QLatin1String("AnchoMaximo")) {
        const QWidget *forma = m.FormaModulo();
        if (!forma)
            return QString();
        // These are the limits that the resize exports set. A Qt widget with a free side reports
        // QWIDGETSIZE_MAX, 16777215.
        return QString::number(nombre == QLatin1String("AltoMaximo") ? forma->maximumHeight() : forma->maximumWidth());
    }
    // The first call to Registro reads the settings. An unknown name reaches this line too, so it
    // also triggers that read before being turned down.
    const zelto::RegistroServidor &r = m.Registro();
    if (nombre == QLatin1String("ServidorDCOM.GUID")) return r.ServidorDCOM.Guid;
    if (nombre == QLatin1String("ServidorDCOM.ProgID")) return r.ServidorDCOM.ProgId;
    if (nombre == QLatin1String("ServidorAlterno.GUID")) return r.ServidorAlterno.Guid;
    if (nombre == QLatin1String("ServidorAlterno.ProgID")) return r.ServidorAlterno.ProgId;
    if (nombre == QLatin1String("TokenPublico")) return r.TokenPublico;
    conocido = false;
    return QString();
}

} // namespace

extern "C" {

// The first argument is ignored. The remaining eight are copied into QStrings, so the host may
// free its BSTRs as soon as the call returns.
uint32_t ZOpLoadDll(uint32_t, BSTR Protocolo, BSTR Sesion, BSTR Servidor, BSTR Usuario, BSTR Clave, BSTR Permisos,
                    BSTR Condiciones, BSTR InfoMenu)
{
    return cargar(zelto::BstrToQString, Protocolo, Sesion, Servidor, Usuario, Clave, Permisos, Condiciones, InfoMenu);
}

uint32_t ZOpLoadDllW(uint32_t, const char16_t *Protocolo, const char16_t *Sesion, const char16_t *Servidor,
                     const char16_t *Usuario, const char16_t *Clave, const char16_t *Permisos,
                     const char16_t *Condiciones, const char16_t *InfoMenu)
{
    return cargar(zelto::WideToQString, Protocolo, Sesion, Servidor, Usuario, Clave, Permisos, Condiciones, InfoMenu);
}

// Descargar already guards the release of each object separately; this outer guard covers the
// clean-up steps after them.
void ZOpUnLoadDll(void)
{
    protegido([] { app().Descargar(); });
}

int32_t ZOpConfirmarCierre(void)
{
    int32_t puedeIrse = 1;
    protegido([&] { puedeIrse = app().ConfirmarCierre() ? 1 : 0; });
    return puedeIrse;
}

// Works without a load call. The handle is stored and can be read back through the state name
// HandleAplicacion.
void PFormCreate(uint32_t Handle)
{
    protegido([&] { app().CrearFormaBase(Handle); });
}

void CambiarAltura(int32_t Alto)
{
    protegido([&] { app().CambiarAltura(Alto); });
}

void CambiarTamano(int32_t Alto, int32_t Ancho)
{
    protegido([&] { app().CambiarTamano(Alto, Ancho); });
}

// Both texts are converted before either limit is applied, so "600" with a width of "abc" leaves
// the height as it was and the error ends up in UltimoError.
void CambiarTamanoW(const char16_t *Alto, const char16_t *Ancho)
{
    protegido([&] { app().CambiarTamano(zelto::WideToQString(Alto), zelto::WideToQString(Ancho)); });
}

// Answers from the alternative registration, not the DCOM one. No load call is needed.
void getServerGuidNet(BSTR *Valor)
{
    protegido([&] { entregarBstr(Valor, app().Registro().ServidorAlterno.Guid); });
}

void getServerNameNet(BSTR *Valor)
{
    protegido([&] { entregarBstr(Valor, app().Registro().ServidorAlterno.ProgId); });
}

void getServerPublicT(BSTR *Valor)
{
    protegido([&] { entregarBstr(Valor, app().Registro().TokenPublico); });
}

// The caller borrows the address of the registration's own text: it must not free it, and must
// copy it to use it after the library is unloaded. On an error *Valor is left untouched.
void getServerGuidNetW(const char16_t **Valor)
{
    protegido([&] {
        if (Valor)
            *Valor = constante(app().Registro().ServidorAlterno.Guid);
    });
}

void getServerNameNetW(const char16_t **Valor)
{
    protegido([&] {
        if (Valor)
            *Valor = constante(app().Registro().ServidorAlterno.ProgId);
    });
}

void getServerPublicTW(const char16_t **Valor)
{
    protegido([&] {
        if (Valor)
            *Valor = constante(app().Registro().TokenPublico);
    });
}

// Answers the full length of the value in char16_t units without the terminator, or -1 for an
// unknown name or an error. A null Destino or a Capacidad of 0 only asks for the length, so a
// caller can size its buffer to the answer plus one.
int32_t ZNmDipreEstado(const char16_t *Nombre, char16_t *Destino, int32_t Capacidad)
{
    int32_t longitud = -1;
    protegido([&] {
        bool conocido = false;
        const QString valor = estado(zelto::WideToQString(Nombre), conocido);
        if (!conocido)
            return;
        longitud = static_cast<int32_t>(valor.size());
        if (Destino && Capacidad > 0) {
            // One unit is kept for the terminator. "Rechazado" with Capacidad 5 copies "Rech" and
            // the closing 0, and the call still answers 9, which tells the caller that the text
            // was cut.
            const auto copiar = static_cast<std::size_t>(std::min<int32_t>(longitud, Capacidad - 1));
            std::memcpy(Destino, valor.utf16(), copiar * sizeof(char16_t));
            Destino[copiar] = 0;
        }
    });
    return longitud;
}

} // extern "C"
