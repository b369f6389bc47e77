#pragma once
// What the load call creates: the general library, the module data, the module form, the lookup
// dialog and the report options (and the base master form of PFormCreate), how each is built, how
// they are introduced to each other, and the module form's resize operations.

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>

class QWidget;

namespace zelto {

class ModuleObjects
{
public:
    //! In creation order; the unload call releases them in the reverse one.
    enum TObjeto { DtmGnLibre, DtmNmDipre, FrmNmDipre, Captura, FrmMenuReporte, FormaMaestro, Cantidad };

    using TObjetos = std::array<QPointer<QObject>, Cantidad>;

    //! The component name: "DtmGnLibre", ..., "frmFormaMaestro" for the base form of PFormCreate.
    static QString Nombre(TObjeto objeto);
    //! Builds an object: the data modules owned by `owner`, the forms and dialogs as top-level windows
    //! (the module releases them). `creados` holds the objects made before it. Fails with Exception.
    static QObject *Crear(TObjeto objeto, QObject *owner, const TObjetos &creados);

    //! Introduces the objects that exist to each other (the module data learns of the library, the
    //! module form's connection and context, and the report options; the form of the lookup dialog).
    //! Runs after each creation, before the form is shown.
    static void Enlazar(const TObjetos &objetos);
    //! Makes the others forget `objeto` before it is released.
    static void Desenlazar(TObjeto objeto, const TObjetos &objetos);

    //! The module form's resize operations: maximum height Alto - 18, maximum width Ancho - 2.
    static void CambiarAltura(QWidget *form, int alto);
    static void CambiarTamano(QWidget *form, int alto, int ancho);
};

} // namespace zelto
