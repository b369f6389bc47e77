#pragma once
// What the load call creates, as factories: each layer plugs its own class in (the general library,
// the module data, the module form, the lookup dialog, the report options), and tests put recorders
// in their place. Until a class is plugged in, a plain object with the component's name stands in.

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <exception>
#include <functional>

class QWidget;

namespace zelto {

class ModuleObjects
{
public:
    //! In creation order; the unload call releases them in the reverse one.
    enum TObjeto { DtmGnLibre, DtmNmDipre, FrmNmDipre, Captura, FrmMenuReporte, FormaMaestro, Cantidad };

    using TObjetos = std::array<QPointer<QObject>, Cantidad>;

    struct TFabrica
    {
        //! Builds the object owned by `owner` (a QWidget is a top-level window and ignores it);
        //! `creados` holds the objects made before it.
        std::function<QObject *(QObject *owner, const TObjetos &creados)> Crear;
    };

    //! The component name: "DtmGnLibre", ..., "frmFormaMaestro" for the base form of PFormCreate.
    static QString Nombre(TObjeto objeto);
    //! The factory in force for an object (tests may replace it).
    static TFabrica &Fabrica(TObjeto objeto);
    //! The module's own class for an object, or the stand-in while there is none.
    static TFabrica Predeterminada(TObjeto objeto);
    //! The stand-in: a QObject for the data modules, a QWidget for the forms.
    static TFabrica Sustituto(TObjeto objeto);
    //! Puts every default factory back.
    static void Restablecer();

    //! Introduces the objects that exist to each other (the module data learns of the module form,
    //! its connection and the report options). Runs after each creation, before the form is shown.
    static void Enlazar(const TObjetos &objetos);
    //! Makes the others forget `objeto` before it is released.
    static void Desenlazar(TObjeto objeto, const TObjetos &objetos);

    //! The module form's resize operations (maximum height Alto - 18, maximum width Ancho - 2).
    static std::function<void(QWidget *form, int alto)> &CambiarAltura();
    static std::function<void(QWidget *form, int alto, int ancho)> &CambiarTamano();
    //! Where an error of an exported function ends: it never crosses into the host.
    static std::function<void(const QString &message)> &MostrarError();
};

} // namespace zelto
