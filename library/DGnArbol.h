#pragma once
// The payroll tree levels: a node of a company's tree resolved into its chain of up to seven levels
// (TNiveles), cached by node number, and the level fields of an exported row filled from it
// ("DtfNmbNiv1".."DtfNmbNiv7", "DtfCodNiveles").

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <map>

class QTreeWidget;
class QTreeWidgetItem;

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TDataSet;

//! The chain of levels of one node; index 1 to 7 is the level (index 0 is unused).
class TNiveles
{
public:
    TNiveles() = default;
    //! An empty chain: numbers and codes 0, names empty.
    static TNiveles create() { return TNiveles(); }

    std::int32_t RMT_ANIV = 0;  //!< number of the node
    std::int16_t NUM_NIVE = 0;  //!< level of the node (1 to 7)
    std::array<std::int32_t, 8> RMT_ANTE {};  //!< parent number of the level-i ancestor
    std::array<std::int32_t, 8> COD_NIVE {};  //!< code of the level-i ancestor
    std::array<QString, 8> NOM_NIVE;          //!< name of the level-i ancestor, trimmed
};

//! What a node of the tree view carries (item data roles of column 0; the caption is the item's text,
//! "[code] name").
enum TDatoNodo {
    dnNumero = Qt::UserRole + 1,  //!< RMT_ANIV
    dnAnterior,                    //!< RMT_ANTE
    dnNivel,                       //!< NUM_NIVE
    dnCodigo,                      //!< COD_NIVE
};

//! The payroll tree data module. The part of the suite that manages the tree creates it and may attach
//! a tree view and its per-level node indexes; here only the level resolution and its cache are used.
class TDtmGnArbol : public QObject
{
    Q_OBJECT

public:
    explicit TDtmGnArbol(QObject *parent = nullptr);
    ~TDtmGnArbol() override;

    //! The levels of a node and its ancestors (provider "DtsPTemporal").
    SClientDataSet *QryNiveles = nullptr;
    //! The company's trees and the children of a node (the tree screen's own queries).
    SClientDataSet *QryGnArbol = nullptr;
    SClientDataSet *QryGnAnive = nullptr;

    //! The tree view, when a screen shows the tree (not owned).
    QPointer<QTreeWidget> Arbol;
    //! Per level 1 to 7 (index 0 unused): node number to its item in Arbol.
    std::array<QHash<std::int32_t, QTreeWidgetItem *>, 8> Indices;
    //! Node number to its chain, filled by ResolverNiveles.
    std::map<std::int32_t, TNiveles> Cache;

    //! Adds a node to the tree view (under `padre`, or at the top) and to the index of its level.
    QTreeWidgetItem *AgregarNodo(QTreeWidgetItem *padre, std::int32_t numero, std::int32_t anterior,
                                 std::int16_t nivel, std::int32_t codigo, const QString &nombre);
};

//! The one instance, when the part of the suite that owns the tree has created it.
extern QPointer<TDtmGnArbol> DtmGnArbol;

//! Fills the level fields of the current row (from OnCalcFields) unless they are computed already
//! (DtfNmbNiv1 not null).
void LlenarNivelesRegistro(TDtmGnArbol *pDtmArbol, IRemoteServer *pConexion, TDataSet *pDataset,
                           std::int32_t pInRmtNive, std::int16_t pSmCodEmpr);
//! Builds and caches the chain of a node: by the tree view when it holds the node, else by the database.
//! A node found neither way is not cached.
void ResolverNiveles(TDtmGnArbol *pDtmArbol, IRemoteServer *pConexion, std::int16_t pSmCodEmpr,
                     std::int32_t pInRmtNive);
//! The tree-view item with that node number, walking the tree in order; nullptr when none.
QTreeWidgetItem *BuscarNodoArbol(TDtmGnArbol *pDtmArbol, std::int32_t pInRmtNive);

} // namespace zelto
