#include "module/ModuleObjects.h"

#include "dialogs/DLLUFORM.h"
#include "framework/FormaMaestro.h"
#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "prepension/DNmDipre.h"
#include "prepension/UMenuReporte.h"
#include "prepension/UNmDipre.h"

#include <QWidget>
#include <QtGlobal>

namespace zelto {

namespace {

//! A maximum of 0 or less leaves the side free, as a zero constraint does in the forms.
int restriccion(int valor) { return valor > 0 ? valor : QWIDGETSIZE_MAX; }

std::array<ModuleObjects::TFabrica, ModuleObjects::Cantidad> &fabricas()
{
    static std::array<ModuleObjects::TFabrica, ModuleObjects::Cantidad> all = [] {
        std::array<ModuleObjects::TFabrica, ModuleObjects::Cantidad> a;
        for (int i = 0; i < ModuleObjects::Cantidad; ++i)
            a[i] = ModuleObjects::Predeterminada(static_cast<ModuleObjects::TObjeto>(i));
        return a;
    }();
    return all;
}

} // namespace

QString ModuleObjects::Nombre(TObjeto objeto)
{
    switch (objeto) {
    case DtmGnLibre: return QStringLiteral("DtmGnLibre");
    case DtmNmDipre: return QStringLiteral("DtmNmDipre");
    case FrmNmDipre: return QStringLiteral("FrmNmDipre");
    case Captura: return QStringLiteral("Captura");
    case FrmMenuReporte: return QStringLiteral("FrmMenuReporte");
    case FormaMaestro: return QStringLiteral("frmFormaMaestro");
    case Cantidad: break;
    }
    return QString();
}

ModuleObjects::TFabrica ModuleObjects::Predeterminada(TObjeto objeto)
{
    TFabrica f;
    switch (objeto) {
    case DtmGnLibre:
        f.Crear = [](QObject *owner, const TObjetos &) -> QObject * { return new TDtmGnLibre(owner); };
        return f;
    case DtmNmDipre:
        // Its creation installs the master dataset's record-scroll handler; it finds the general
        // library as its sibling under the same owner.
        f.Crear = [](QObject *owner, const TObjetos &) -> QObject * { return new TDtmNmDipre(owner); };
        return f;
    case FrmNmDipre:
        // The module form presents the module data, which exists by now; shown, it starts the session.
        f.Crear = [](QObject *, const TObjetos &creados) -> QObject * {
            auto *datos = qobject_cast<TDtmNmDipre *>(creados[DtmNmDipre].data());
            if (!datos)
                throw Exception(QStringLiteral("No se pudo crear la forma de pre-pensionados: falta el módulo de datos DtmNmDipre."));
            return new TFrmNmDipre(datos);
        };
        return f;
    case Captura:
        // A top-level dialog: it has no QObject owner, the module releases it.
        f.Crear = [](QObject *, const TObjetos &) -> QObject * { return new TCaptura(); };
        return f;
    case FrmMenuReporte:
        f.Crear = [](QObject *, const TObjetos &) -> QObject * { return new TFrmMenuReporte(); };
        return f;
    case FormaMaestro:
        // The base form of PFormCreate: created, not shown (its session start-up runs on showing).
        f.Crear = [](QObject *, const TObjetos &) -> QObject * { return new TfrmFormaMaestro(); };
        return f;
    default:
        // The layer that owns this object has not plugged its class in yet.
        return Sustituto(objeto);
    }
}

ModuleObjects::TFabrica ModuleObjects::Sustituto(TObjeto objeto)
{
    TFabrica f;
    const bool dataModule = objeto == DtmGnLibre || objeto == DtmNmDipre;
    f.Crear = [objeto, dataModule](QObject *owner, const TObjetos &) -> QObject * {
        QObject *o = nullptr;
        if (dataModule) {
            o = new QObject(owner);
        } else {
            auto *w = new QWidget();
            if (objeto == FrmNmDipre || objeto == FormaMaestro)
                w->resize(866, 554);
            o = w;
        }
        o->setObjectName(Nombre(objeto));
        return o;
    };
    return f;
}

ModuleObjects::TFabrica &ModuleObjects::Fabrica(TObjeto objeto) { return fabricas().at(objeto); }

void ModuleObjects::Restablecer()
{
    for (int i = 0; i < Cantidad; ++i)
        fabricas()[i] = Predeterminada(static_cast<TObjeto>(i));
}

void ModuleObjects::Enlazar(const TObjetos &objetos)
{
    auto *datos = qobject_cast<TDtmNmDipre *>(objetos[DtmNmDipre].data());
    if (!datos)
        return;
    if (auto *libreria = qobject_cast<TDtmGnLibre *>(objetos[DtmGnLibre].data()))
        datos->SetGnLibre(libreria);
    if (auto *maestro = qobject_cast<TfrmFormaMaestro *>(objetos[FrmNmDipre].data())) {
        if (maestro->DCOMCnction)
            datos->SetConexion(maestro->DCOMCnction);
        if (auto *contexto = dynamic_cast<INmDipreContexto *>(maestro))
            datos->SetContexto(contexto);
    }
    if (auto *reporte = qobject_cast<TFrmMenuReporte *>(objetos[FrmMenuReporte].data()))
        datos->SetReporteContexto(reporte);
    if (auto *forma = qobject_cast<TFrmNmDipre *>(objetos[FrmNmDipre].data()))
        forma->SetCaptura(qobject_cast<TCaptura *>(objetos[Captura].data()));
}

void ModuleObjects::Desenlazar(TObjeto objeto, const TObjetos &objetos)
{
    auto *datos = qobject_cast<TDtmNmDipre *>(objetos[DtmNmDipre].data());
    if (!datos)
        return;
    switch (objeto) {
    case DtmGnLibre: datos->SetGnLibre(nullptr); break;
    case FrmNmDipre:
        datos->SetConexion(nullptr);
        datos->SetContexto(nullptr);
        break;
    case FrmMenuReporte: datos->SetReporteContexto(nullptr); break;
    case Captura:
        if (auto *forma = qobject_cast<TFrmNmDipre *>(objetos[FrmNmDipre].data()))
            forma->SetCaptura(nullptr);
        break;
    default: break;
    }
}

std::function<void(QWidget *, int)> &ModuleObjects::CambiarAltura()
{
    static std::function<void(QWidget *, int)> hook = [](QWidget *form, int alto) {
        if (auto *maestro = qobject_cast<TfrmFormaMaestro *>(form))
            maestro->CambiarAltura(alto);
        else
            form->setMaximumHeight(restriccion(alto - 18));
    };
    return hook;
}

std::function<void(QWidget *, int, int)> &ModuleObjects::CambiarTamano()
{
    static std::function<void(QWidget *, int, int)> hook = [](QWidget *form, int alto, int ancho) {
        if (auto *maestro = qobject_cast<TfrmFormaMaestro *>(form)) {
            maestro->CambiarTamano(alto, ancho);
        } else {
            form->setMaximumHeight(restriccion(alto - 18));
            form->setMaximumWidth(restriccion(ancho - 2));
        }
    };
    return hook;
}

std::function<void(const QString &)> &ModuleObjects::MostrarError()
{
    static std::function<void(const QString &)> hook = [](const QString &message) {
        qWarning("ZNmDipre: %s", qUtf8Printable(message));
    };
    return hook;
}

} // namespace zelto
