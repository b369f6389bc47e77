// Payroll tree levels: resolution of a node into its chain of levels, by the tree view or by the
// database, with a cache by node number; the level fields of an exported row.

#include "library/DGnArbol.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/ui/TApplication.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace zelto {

// Turns the number of a payroll tree node into its chain of levels by climbing from the node to
// its parents. ResolverNiveles tries the items of the tree view first and the database second, and
// keeps what it finds in the module's Cache. LlenarNivelesRegistro takes the chain from that
// cache, resolving it when absent, and writes names and codes into a dataset row. AgregarNodo
// fills the view and the per-level indexes that make the climb quick. The company number reaches
// only the database query; the view and the cache go by node number alone.
QPointer<TDtmGnArbol> DtmGnArbol;

namespace {

// Chains and indexes are arrays of 8 used from 1 to 7, so raising this limit means enlarging them
// and kAnchoCodigo too.
constexpr int kNiveles = 7;

// Width of each level's code in DtfCodNiveles (level 1 is left out).
constexpr std::array<int, 8> kAnchoCodigo = {0, 0, 2, 3, 2, 2, 3, 3};

// The owner becomes the QObject parent and deletes the query. Lines are joined with a newline, so
// a fragment needs no trailing blank to stay apart from the next.
SClientDataSet *crearConsulta(QObject *owner, const char *nombre, const QStringList &lineas)
{
    auto *qry = new SClientDataSet(owner);
    qry->SetName(QString::fromLatin1(nombre));
    qry->SetProviderName(QStringLiteral("DtsPTemporal"));
    qry->SetCommandText(lineas.join(u'\n'));
    return qry;
}

std::int32_t dato(const QTreeWidgetItem *item, TDatoNodo que) { return item->data(0, que).toInt(); }

// The name in a caption "[code] name": what follows the first "]".
QString nombreDeLeyenda(const QString &leyenda)
{
    // "[12] Ventas" has its bracket at 3, so the text from 4 on gives "Ventas" once trimmed. A
    // caption without a bracket is taken whole, and a later "]" stays in the name.
    const qsizetype cierre = leyenda.indexOf(u']');
    return (cierre >= 0 ? leyenda.mid(cierre + 1) : leyenda).trimmed();
}

QTreeWidgetItem *buscarEnIndice(TDtmGnArbol &arbol, int nivel, std::int32_t numero)
{
    // The level is an array index here, and callers may derive it from item data, so it is checked
    // before use.
    if (nivel < 1 || nivel > kNiveles)
        return nullptr;
    return arbol.Indices[nivel].value(numero, nullptr);
}

bool resolverPorArbol(TDtmGnArbol &arbol, std::int32_t numero, TNiveles &cadena)
{
    // The QPointer turns null when the view is destroyed, while Indices would still hold pointers
    // to its deleted items; this test must come before any index search.
    if (!arbol.Arbol)
        return false;
    QTreeWidgetItem *nodo = nullptr;
    // The node's level is not known yet, so the indexes are tried from the top level down until
    // one holds the number.
    for (int nivel = 1; nivel <= kNiveles && !nodo; ++nivel)
        nodo = buscarEnIndice(arbol, nivel, numero);
    // Items that are in the view but in no index are still found, at the cost of walking the tree.
    if (!nodo)
        nodo = BuscarNodoArbol(&arbol, numero);
    if (!nodo)
        return false;

    cadena.RMT_ANIV = dato(nodo, dnNumero);
    const int nivelNodo = dato(nodo, dnNivel);
    cadena.NUM_NIVE = static_cast<std::int16_t>(nivelNodo);
    // Slots are filled from the node's level down to 1: a level 3 node fills 3, 2 and 1. If an
    // ancestor is not in the view the climb stops, and the slots above it keep 0 and an empty
    // name.
    for (int i = std::min(nivelNodo, kNiveles); i >= 1 && nodo; --i) {
        Application().ProcessMessages();
        cadena.RMT_ANTE[i] = dato(nodo, dnAnterior);
        cadena.COD_NIVE[i] = dato(nodo, dnCodigo);
        cadena.NOM_NIVE[i] = nombreDeLeyenda(nodo->text(0));
        if (i > 1) {
            const std::int32_t padre = dato(nodo, dnAnterior);
            // The parent is expected one level up, so that index is asked before the whole tree.
            QTreeWidgetItem *siguiente = buscarEnIndice(arbol, i - 1, padre);
            nodo = siguiente ? siguiente : BuscarNodoArbol(&arbol, padre);
        }
    }
    return true;
}

// Climbs with one query per level: a node of level 4 takes four, its own and those of three
// ancestors. Without a connection argument the query keeps the one it has.
bool resolverPorBase(TDtmGnArbol &arbol, IRemoteServer *conexion, std::int16_t empresa, std::int32_t numero,
                     TNiveles &cadena)
{
    SClientDataSet &qry = *arbol.QryNiveles;
    const auto consultar = [&](std::int32_t nodo) {
        Application().ProcessMessages();
        // One query object serves the whole climb, so it is closed before the new parameters are
        // bound and reopened for the next node.
        qry.Close();
        if (conexion)
            qry.SetRemoteServer(conexion);
        qry.Params.ParamByName(QStringLiteral("PSM_COD_EMPR")).AsSmallInt = empresa;
        qry.Params.ParamByName(QStringLiteral("PIN_RMT_ANIV")).AsInteger = nodo;
        qry.Open();
    };
    // A missing row or a null column reads as 0, so an absent ancestor leaves its level empty
    // instead of failing.
    const auto entero = [&](const char *campo) {
        if (qry.IsEmpty())
            return 0;
        const Variant v = qry.FieldByName(QString::fromLatin1(campo)).GetValue();
        return v.IsClear() ? 0 : v.ToInt();
    };

    consultar(numero);
    // Nothing has been written to the chain yet, so the caller can discard it.
    if (qry.IsEmpty())
        return false;
    cadena.RMT_ANIV = entero("RMT_ANIV");
    const int nivelNodo = entero("NUM_NIVE");
    cadena.NUM_NIVE = static_cast<std::int16_t>(nivelNodo);
    // A level outside 1 to 7 in the database reads no further than the chain holds.
    for (int i = std::min(nivelNodo, kNiveles); i >= 1; --i) {
        cadena.RMT_ANTE[i] = entero("RMT_ANTE");
        cadena.COD_NIVE[i] = entero("COD_NIVE");
        cadena.NOM_NIVE[i] = qry.IsEmpty() ? QString() : qry.FieldByName(QStringLiteral("NOM_NIVE")).GetAsString().trimmed();
        // The parent number is read from the chain because the next query replaces the row it came
        // from.
        if (i > 1)
            consultar(cadena.RMT_ANTE[i]);
    }
    return true;
}

} // namespace

TDtmGnArbol::TDtmGnArbol(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DtmGnArbol"));
    // The name comes from an inner join: a GN_ANIVE row without its match in GN_NIVEL is not
    // returned and counts as not found.
    QryNiveles = crearConsulta(this, "QryNiveles",
                               {QStringLiteral("SELECT DISTINCT AN.RMT_ANIV, AN.RMT_ANTE, AN.NUM_NIVE, AN.COD_NIVE, "),
                                QStringLiteral("AN.IDE_NIVE, NV.NOM_NIVE "), QStringLiteral("FROM GN_ANIVE AN, GN_NIVEL NV "),
                                QStringLiteral("WHERE (AN.COD_EMPR = NV.COD_EMPR)"),
                                QStringLiteral("     AND (AN.COD_ARBO = NV.COD_ARBO)"),
                                QStringLiteral("     AND (AN.IDE_ARBO = NV.IDE_ARBO)"),
                                QStringLiteral("     AND (AN.NUM_NIVE = NV.NUM_NIVE)"),
                                QStringLiteral("     AND (AN.COD_NIVE = NV.COD_NIVE)"),
                                QStringLiteral("     AND (AN.IDE_NIVE = NV.IDE_NIVE)"),
                                QStringLiteral("     AND (AN.COD_EMPR = :PSM_COD_EMPR)"),
                                QStringLiteral("     AND (AN.RMT_ANIV = :PIN_RMT_ANIV)"),
                                QStringLiteral("ORDER BY AN.NUM_NIVE, AN.COD_NIVE")});
    QryNiveles->AddField(QStringLiteral("RMT_ANIV"), TFieldType::ftInteger);
    QryNiveles->AddField(QStringLiteral("RMT_ANTE"), TFieldType::ftInteger);
    QryNiveles->AddField(QStringLiteral("NUM_NIVE"), TFieldType::ftSmallint);
    QryNiveles->AddField(QStringLiteral("COD_NIVE"), TFieldType::ftSmallint);
    QryNiveles->AddField(QStringLiteral("IDE_NIVE"), TFieldType::ftInteger);
    // Fixed-width text can arrive padded with blanks, which is why the name is trimmed when read.
    QryNiveles->AddField(QStringLiteral("NOM_NIVE"), TFieldType::ftFixedChar, 90);

    QryGnArbol = crearConsulta(this, "QryGnArbol",
                               {QStringLiteral("SELECT COD_EMPR, COD_ARBO, IDE_ARBO, NOM_ARBO, CAN_NIVE, CAP_FIJA"),
                                QStringLiteral("FROM GN_ARBOL"), QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR")});
    QryGnAnive = crearConsulta(
        this, "QryGnAnive",
        {QStringLiteral("SELECT AN.RMT_ANIV, AN.RMT_ANTE, AN.NUM_NIVE, AN.COD_NIVE, AN.IDE_NIVE, NV.NOM_NIVE"),
         QStringLiteral("FROM GN_ANIVE AN, GN_NIVEL NV"),
         QStringLiteral("WHERE (AN.COD_EMPR = NV.COD_EMPR) AND (AN.COD_ARBO = NV.COD_ARBO)"),
         QStringLiteral("     AND (AN.IDE_ARBO = NV.IDE_ARBO) AND (AN.NUM_NIVE = NV.NUM_NIVE)"),
         QStringLiteral("     AND (AN.COD_NIVE = NV.COD_NIVE) AND (AN.IDE_NIVE = NV.IDE_NIVE)"),
         QStringLiteral("     AND (AN.COD_EMPR = :PSM_COD_EMPR) AND (AN.COD_ARBO = :PSM_COD_ARBO)"),
         QStringLiteral("     AND (AN.IDE_ARBO = :PST_IDE_ARBO) AND (AN.RMT_ANTE = :PIN_RMT_ANTE)"),
         QStringLiteral("ORDER BY AN.NUM_NIVE, AN.COD_NIVE")});
}

TDtmGnArbol::~TDtmGnArbol() = default;

QTreeWidgetItem *TDtmGnArbol::AgregarNodo(QTreeWidgetItem *padre, std::int32_t numero, std::int32_t anterior,
                                          std::int16_t nivel, std::int32_t codigo, const QString &nombre)
{
    if (!Arbol)
        throw Exception(QStringLiteral("No hay un árbol de nómina en pantalla para agregarle nodos."));
    // Constructing the item with a parent attaches it, so the tree owns it and Indices only points
    // to it.
    auto *item = padre ? new QTreeWidgetItem(padre) : new QTreeWidgetItem(Arbol.data());
    // nombreDeLeyenda reads the name back out of this caption, so both must keep the same format.
    item->setText(0, QStringLiteral("[%1] %2").arg(codigo).arg(nombre));
    item->setData(0, dnNumero, numero);
    item->setData(0, dnAnterior, anterior);
    item->setData(0, dnNivel, int(nivel));
    item->setData(0, dnCodigo, codigo);
    // A node of another level still enters the view but is reachable only by the walk. Repeating a
    // number within a level makes the index point to the newest item.
    if (nivel >= 1 && nivel <= kNiveles)
        Indices[nivel].insert(numero, item);
    return item;
}

QTreeWidgetItem *BuscarNodoArbol(TDtmGnArbol *pDtmArbol, std::int32_t pInRmtNive)
{
    if (!pDtmArbol || !pDtmArbol->Arbol)
        return nullptr;
    for (QTreeWidgetItemIterator it(pDtmArbol->Arbol.data()); *it; ++it) {
        Application().ProcessMessages();
        if (dato(*it, dnNumero) == pInRmtNive)
            return *it;
    }
    return nullptr;
}

void ResolverNiveles(TDtmGnArbol *pDtmArbol, IRemoteServer *pConexion, std::int16_t pSmCodEmpr,
                     std::int32_t pInRmtNive)
{
    if (!pDtmArbol)
        throw Exception(QStringLiteral("El módulo de datos del árbol de nómina no ha sido creado."));
    // A cached chain is final: later changes in the tree or the database are not seen while its
    // entry remains.
    if (pDtmArbol->Cache.count(pInRmtNive))
        return;
    TNiveles cadena = TNiveles::create();
    // The order matters: the database is asked only when the view does not give the node. A number
    // found in neither place is searched again on the next call.
    if (resolverPorArbol(*pDtmArbol, pInRmtNive, cadena) ||
        resolverPorBase(*pDtmArbol, pConexion, pSmCodEmpr, pInRmtNive, cadena))
        pDtmArbol->Cache[pInRmtNive] = cadena;
}

void LlenarNivelesRegistro(TDtmGnArbol *pDtmArbol, IRemoteServer *pConexion, TDataSet *pDataset,
                           std::int32_t pInRmtNive, std::int16_t pSmCodEmpr)
{
    if (!pDataset)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    const auto campoNombre = [pDataset](int nivel) {
        return pDataset->FindField(QStringLiteral("DtfNmbNiv%1").arg(nivel));
    };
    // Computed already for this row.
    if (TField *primero = campoNombre(1); primero && !primero->IsNull())
        return;
    // Blanking comes before the module check, so a failure there leaves no old names in the row.
    for (int i = 1; i <= kNiveles; ++i) {
        if (TField *campo = campoNombre(i))
            campo->SetAsString(QString());
    }

    if (!pDtmArbol)
        throw Exception(QStringLiteral("El módulo de datos del árbol de nómina no ha sido creado."));
    auto hallado = pDtmArbol->Cache.find(pInRmtNive);
    if (hallado == pDtmArbol->Cache.end()) {
        ResolverNiveles(pDtmArbol, pConexion, pSmCodEmpr, pInRmtNive);
        // ResolverNiveles returns no result, so a second search tells whether it stored a chain.
        hallado = pDtmArbol->Cache.find(pInRmtNive);
    }
    // An unresolved node works as an empty chain, with codes 0 and no names.
    const TNiveles cadena = hallado != pDtmArbol->Cache.end() ? hallado->second : TNiveles::create();

    for (int i = 1; i <= kNiveles; ++i) {
        TField *campo = campoNombre(i);
        if (!campo)
            continue;
        const TField *codigo = pDataset->FindField(QStringLiteral("COD_NIV%1").arg(i));
        const Variant valor = codigo ? codigo->GetValue() : Variant::Null();
        const std::int64_t codigoFila = valor.IsClear() ? 0 : valor.ToInt64();
        // A name is written only if the row's own code agrees with the chain: with 5 in the chain,
        // a row holding 5 gets the name and one holding 6 gets blank. A missing or null code
        // counts as 0, which matches the unused levels and their empty names.
        campo->SetAsString(codigoFila == cadena.COD_NIVE[i] ? cadena.NOM_NIVE[i].trimmed() : QString());
    }

    if (TField *codigos = pDataset->FindField(QStringLiteral("DtfCodNiveles"))) {
        QString texto;
        // Codes come from the chain even where the name was left blank. Each is zero-filled on the
        // left to its level's width, so 7 at level 3 gives "007"; the six widths add up to 15
        // characters.
        for (int i = 2; i <= kNiveles; ++i)
            texto += gnlibre::CorregirLongitud(kAnchoCodigo[i], QString::number(cadena.COD_NIVE[i]), u'D', u'0', u'D');
        codigos->SetAsString(texto);
    }
}

} // namespace zelto
