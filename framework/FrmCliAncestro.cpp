/*
 * Implements the services that descendant forms share: loading sibling libraries, finding run-time
 * components by name, calling remote functions and showing where the libraries are. Library
 * handles live in one static map for the process, while `LibreriasVinculadas` only looks for files
 * and loads nothing. The component list holds weak pointers, so an object destroyed elsewhere
 * turns into an empty entry that searches and counts skip. Ownership in that list means the Qt
 * parent chain, not a stored field.
 */
#include "framework/FrmCliAncestro.h"

#include "platform/io/DynLib.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/TApplication.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

namespace zelto {

// Null until it is assigned, so it must be created before anything looks up a component through
// it.
std::unique_ptr<TZListComponents> gRntmComps;

// The map owns the handles and callers must not delete them. An entry whose load failed stays in
// the map and is tried again on the next call. The map has no lock, so calls must come from one
// thread at a time.
DynLib *LibreriaHermana(const QString &windowsName)
{
    static std::map<QString, std::unique_ptr<DynLib>> cargadas;
    const QString llave = DynLib::LibraryFileName(windowsName);
    std::unique_ptr<DynLib> &lib = cargadas[llave];
    if (!lib)
        lib = std::make_unique<DynLib>(windowsName);
    return lib->Load() ? lib.get() : nullptr;
}

// Does not take ownership and does not look for duplicates: an object added twice is counted
// twice.
void TZListComponents::Add(QObject *component)
{
    if (component)
        m_items.append(component);
}

namespace {

// The item counts as owned by itself, so passing a form also matches the form if it is in the
// list.
bool ownedBy(const QObject *item, const QObject *owner)
{
    for (const QObject *o = item; o; o = o->parent())
        if (o == owner)
            return true;
    return false;
}

} // namespace

QObject *TZListComponents::Find(const QString &name, const QObject *owner) const
{
    for (const QPointer<QObject> &item : m_items)
        if (item && item->objectName().compare(name, Qt::CaseInsensitive) == 0 && (!owner || ownedBy(item, owner)))
            return item;
    return nullptr;
}

// Removes entries without deleting the objects, and drops dead entries on the way. The owner's
// components must still be attached to it, because the test climbs their parents.
void TZListComponents::RemoveOwned(const QObject *owner)
{
    m_items.removeIf([owner](const QPointer<QObject> &item) { return !item || ownedBy(item, owner); });
}

int TZListComponents::Count() const
{
    int n = 0;
    for (const QPointer<QObject> &item : m_items)
        n += item ? 1 : 0;
    return n;
}

TFrmCliAncestro::TFrmCliAncestro(QWidget *owner) : QWidget(owner) {}

TFrmCliAncestro::~TFrmCliAncestro() = default;

int TFrmCliAncestro::LlamarFuncionRemota(SDCOMConnection *connection, const QString &name, const Variant &pDataIn,
                                         Variant &pDataOut, QString &pStError)
{
    // The three positions are the contract with the server. The outputs are copied back only after
    // the call returns, so an exception leaves `pDataOut` and `pStError` as they were. An empty
    // result counts as 0.
    QVector<Variant> args{pDataIn, pDataOut, pStError};
    const Variant result = connection->AppServer().Call(name, args);
    pDataOut = args[1];
    pStError = args[2].DisplayText();
    return result.IsClear() ? 0 : result.ToInt();
}

QList<QPair<QString, QString>> TFrmCliAncestro::LibreriasVinculadas()
{
    QList<QPair<QString, QString>> list;
    for (const char *name : {"ZBstr.dll", "ZOpParams.dll", "ZOpError.dll", "ZOpManRepo.dll", "ZOprGrafica.dll", "ZOpCorreo.dll"}) {
        // Looked up, not loaded: releasing a second handle would unload a library the form holds.
        QString where = QStringLiteral("No encontrada");
        for (const QString &path : DynLib::SearchPaths(QString::fromLatin1(name)))
            if (path.contains(QLatin1Char('/')) && QFileInfo::exists(path)) {
                where = QFileInfo(path).absoluteFilePath();
                break;
            }
        list.append({DynLib::LibraryFileName(QString::fromLatin1(name)), where});
    }
    return list;
}

void TFrmCliAncestro::verDlgDependInfo()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("DlgDependInfo"));
    dlg.setWindowTitle(QStringLiteral("Librerías Vinculadas"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *tree = new QTreeWidget(&dlg);
    tree->setHeaderLabels({QStringLiteral("Librería"), QStringLiteral("Ubicación")});
    tree->setRootIsDecorated(false);
    for (const auto &[name, where] : LibreriasVinculadas())
        tree->addTopLevelItem(new QTreeWidgetItem({name, where}));
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(tree);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    // The Close button has the reject role, so it arrives as `rejected` and not as `accepted`.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);
    dlg.resize(560, 260);
    Application().ExecModal(dlg);
}

} // namespace zelto
