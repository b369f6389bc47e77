#pragma once
// The module's application object: the launch values, the server registration, the module's
// objects and their lifecycle. One instance per loaded module; the exported functions act on it.

#include "module/ModuleObjects.h"
#include "module/ParametrosCarga.h"
#include "module/RegistroServidor.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace zelto {

class ModuleApplication
{
public:
    static ModuleApplication &Instance();
    ~ModuleApplication();

    //! The load call: stores the launch values (arguments 2 to 8, and 9 split into version and
    //! date), creates the objects in their order and answers the module form's window handle (0 when
    //! there is no form). A second load call without an unload changes nothing and answers the same handle.
    std::uint32_t Cargar(const ParametrosCarga &llegada, const QString &infoMenu);
    //! The unload call: releases, each only when it exists, FrmMenuReporte, Captura, the module form
    //! (closed first), DtmNmDipre and DtmGnLibre, then the base form of PFormCreate. Harmless twice.
    void Descargar();
    //! Before the host unloads the module: a change typed on the module form and not stored is saved,
    //! discarded or kept (the clerk stays), as the clerk answers. True when the module may go.
    bool ConfirmarCierre();
    //! PFormCreate: the application object takes the handle, and one base master form is created.
    void CrearFormaBase(std::uint32_t handle);
    //! Resizes act on the module form of the load call; before it they do nothing.
    void CambiarAltura(int alto);
    void CambiarTamano(int alto, int ancho);
    //! As CambiarTamano from decimal texts; a text that is not an integer fails with EConvertError
    //! and nothing changes.
    void CambiarTamano(const QString &alto, const QString &ancho);

    const ParametrosCarga &Parametros() const { return m_parametros; }
    //! The registration, read from the settings on first use (it needs no load call).
    const RegistroServidor &Registro();
    QObject *Objeto(ModuleObjects::TObjeto objeto) const;
    QWidget *FormaModulo() const;
    std::uint32_t HandleAplicacion() const { return m_handleAplicacion; }
    bool Cargado() const { return m_cargado; }
    //! "+Name" for each creation and "-Name" for each release since the last load call, in order.
    const QStringList &Ciclo() const { return m_ciclo; }
    //! Writes an error of an export to the log and keeps its text for diagnostics.
    void Reportar(const QString &message);
    QString UltimoError() const { return m_ultimoError; }

    //! Runs an action; an error is reported (EAbort stays silent) and never goes further. Answers
    //! whether the action completed.
    bool Proteger(const std::function<void()> &accion);

    //! Unit finalisation: releases what is left (while the host's application lives) and clears the values.
    void Finalizar();

private:
    ModuleApplication();
    QObject *Crear(ModuleObjects::TObjeto objeto);
    void Liberar(ModuleObjects::TObjeto objeto);
    void AsegurarAplicacion();
    void EntregarAlMaestro();

    ParametrosCarga m_parametros;
    std::unique_ptr<RegistroServidor> m_registro;
    std::unique_ptr<QObject> m_aplicacion;  // owner of the module's QObjects
    ModuleObjects::TObjetos m_objetos;
    QPointer<QWidget> m_formaExportada;      // the module form as the exports see it
    std::uint32_t m_handleAplicacion = 0;
    bool m_cargado = false;
    bool m_creoQApplication = false;
    QStringList m_ciclo;
    QString m_ultimoError;
};

} // namespace zelto
