#pragma once
// TFrmCliAncestro: the base client form of the suite's screens. It gives its descendants the remote
// call by name through a connection, the dialog of the libraries the module depends on, and the unit's
// list of components created at run time (gRntmComps), where menu items are later found by name.

#include "platform/core/Variant.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

namespace zelto {

class DynLib;
class SDCOMConnection;

//! A sibling library of the suite loaded for the rest of the process (nullptr when it cannot be loaded;
//! a later call tries again). One handle per library: releasing a second handle of the same file would
//! unload it under the first one's holders (the menu application in the same process among them).
DynLib *LibreriaHermana(const QString &windowsName);

//! Components created at run time, found again by their name.
class TZListComponents
{
public:
    void Add(QObject *component);
    //! The first live component of that name (case-insensitive), or nullptr; with `owner`, only among
    //! the components that owner holds (each form finds its own items).
    QObject *Find(const QString &name, const QObject *owner = nullptr) const;
    template<typename T>
    T *Find(const QString &name, const QObject *owner = nullptr) const { return qobject_cast<T *>(Find(name, owner)); }
    //! Forgets the components of an owner.
    void RemoveOwned(const QObject *owner);
    int Count() const;

private:
    QList<QPointer<QObject>> m_items;
};

//! The list of run-time components of the base unit; created by the master form at its creation.
extern std::unique_ptr<TZListComponents> gRntmComps;

class TFrmCliAncestro : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCliAncestro(QWidget *owner = nullptr);
    ~TFrmCliAncestro() override;

    //! Calls the remote function `name` of the connection's server with (pDataIn, pDataOut, pStError)
    //! by reference and answers its integer result; the output and the error text come back changed.
    //! Errors of the connection propagate.
    static int LlamarFuncionRemota(SDCOMConnection *connection, const QString &name, const Variant &pDataIn,
                                   Variant &pDataOut, QString &pStError);

    //! The sibling libraries the module loads by name, with where each one was found.
    static QList<QPair<QString, QString>> LibreriasVinculadas();
    //! Shows the "Librerías Vinculadas" dialog modally.
    void verDlgDependInfo();
};

} // namespace zelto
