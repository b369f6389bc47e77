// Payroll tree levels: the level fields of exported rows, from a tree view on screen and from the
// database through the in-process server, and the cache by node number.

#include "library/DGnArbol.h"

#include "support/TestEnv.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace zelto {
namespace {

// An exported row: the level codes and node number, with the level fields computed on each row.
class Exportado
{
public:
    // The handler keeps the tree and the connection as bare pointers, so both must outlive this
    // object. With conCodigos false the field DtfCodNiveles does not exist and Codigos can't be
    // used.
    Exportado(TDtmGnArbol *arbol, IRemoteServer *conexion, bool conCodigos = true)
    {
        for (int i = 1; i <= 7; ++i)
            cds.AddField(QStringLiteral("COD_NIV%1").arg(i), TFieldType::ftInteger);
        cds.AddField(QStringLiteral("RMT_NIVE"), TFieldType::ftInteger);
        for (int i = 1; i <= 7; ++i) {
            if (i != 4)  // some name fields may be missing
                cds.AddCalculatedField(QStringLiteral("DtfNmbNiv%1").arg(i), TFieldType::ftString, 90);
        }
        if (conCodigos)
            cds.AddCalculatedField(QStringLiteral("DtfCodNiveles"), TFieldType::ftString, 15);
        // Set before CreateDataSet, so the handler is in place when the first row is appended.
        cds.OnCalcFields = [arbol, conexion](TDataSet *ds) {
            // A row still being filled has no node yet.
            const Variant nodo = ds->FieldByName(QStringLiteral("RMT_NIVE")).GetValue();
            if (!nodo.IsClear())
                LlenarNivelesRegistro(arbol, conexion, ds, nodo.ToInt(), 1);
        };
        cds.CreateDataSet();
    }
    void Agregar(const QVector<Variant> &codigos, int nodo)
    {
        cds.Append();
        for (int i = 0; i < codigos.size(); ++i)
            cds.FieldByName(QStringLiteral("COD_NIV%1").arg(i + 1)).SetValue(codigos[i]);
        // The node goes in last. Until then RMT_NIVE is null and the handler does nothing, so the
        // levels are never worked out from a row with half its codes.
        cds.FieldByName(QStringLiteral("RMT_NIVE")).SetValue(nodo);
        cds.Post();
    }
    QStringList Nombres()
    {
        QStringList nombres;
        // DtfNmbNiv4 is missing, so the list has six entries, for levels 1, 2, 3, 5, 6 and 7.
        for (int i = 1; i <= 7; ++i) {
            if (TField *f = cds.FindField(QStringLiteral("DtfNmbNiv%1").arg(i)))
                nombres << f->GetAsString();
        }
        return nombres;
    }
    QString Codigos() { return cds.FieldByName(QStringLiteral("DtfCodNiveles")).GetAsString(); }

    TClientDataSet cds;
};

class ArbolEnPantalla : public ::testing::Test
{
protected:
    void SetUp() override
    {
        arbol.Arbol = &vista;
        // After the parent item come the node number, the parent's number, the level, the level
        // code and the name. Nodes 100, 200 and 300 form a chain with the codes 10, 5 and 7. The
        // outer spaces in two of the names must be gone in the results.
        QTreeWidgetItem *raiz = arbol.AgregarNodo(nullptr, 100, 0, 1, 10, QStringLiteral("ADMINISTRACION "));
        QTreeWidgetItem *sede = arbol.AgregarNodo(raiz, 200, 100, 2, 5, QStringLiteral("BOGOTA"));
        arbol.AgregarNodo(sede, 300, 200, 3, 7, QStringLiteral("  CONTABILIDAD [A]"));
        arbol.AgregarNodo(raiz, 210, 100, 2, 1234, QStringLiteral("CALI"));
    }
    // Declared before arbol and so destroyed after it; the view outlives the object that points to
    // it.
    QTreeWidget vista;
    TDtmGnArbol arbol;
};

TEST_F(ArbolEnPantalla, LosNombresDeCadaNivelYElCodigoCompacto)
{
    Exportado e(&arbol, nullptr);
    e.Agregar({10, 5, 7}, 300);
    EXPECT_EQ(e.Nombres(), (QStringList{"ADMINISTRACION", "BOGOTA", "CONTABILIDAD [A]", "", "", ""}));
    // Level 1 is not part of the compact code. Level 2 takes two digits, 05, and level 3 takes
    // three, 007; the ten digits left for levels 4 to 7 are zero.
    EXPECT_EQ(e.Codigos(), QStringLiteral("050070000000000"));
    ASSERT_TRUE(arbol.Cache.count(300));
    EXPECT_EQ(arbol.Cache[300].NUM_NIVE, 3);
    // RMT_ANTE is indexed by level and gives the parent of the chain's node there: 200 above node
    // 300 at level 3, and 100 above node 200 at level 2.
    EXPECT_EQ(arbol.Cache[300].RMT_ANTE[3], 200);
    EXPECT_EQ(arbol.Cache[300].RMT_ANTE[2], 100);

    // A level code of the row that is not its node's: that level is left unnamed.
    e.Agregar({10, 6, 7}, 300);
    // The row says 6 where node 200 has 5. Levels are compared one by one, so level 3 keeps its
    // name below the unnamed one.
    EXPECT_EQ(e.Nombres(), (QStringList{"ADMINISTRACION", "", "CONTABILIDAD [A]", "", "", ""}));
    // A code longer than its width is cut.
    e.Agregar({10, 1234}, 210);
    EXPECT_EQ(e.Nombres(), (QStringList{"ADMINISTRACION", "CALI", "", "", "", ""}));
    // The cut keeps the leading digits: 1234 becomes 12, not 34.
    EXPECT_EQ(e.Codigos(), QStringLiteral("120000000000000"));
}

TEST_F(ArbolEnPantalla, UnNodoFueraDeLosIndicesSeBuscaRecorriendoElArbol)
{
    // With the indexes emptied, node 300 can be found only by walking the items of the view.
    for (auto &indice : arbol.Indices)
        indice.clear();
    EXPECT_NE(BuscarNodoArbol(&arbol, 300), nullptr);
    EXPECT_EQ(BuscarNodoArbol(&arbol, 999), nullptr);
    ResolverNiveles(&arbol, nullptr, 1, 300);
    ASSERT_TRUE(arbol.Cache.count(300));
    EXPECT_EQ(arbol.Cache[300].COD_NIVE[1], 10);
    EXPECT_EQ(arbol.Cache[300].NOM_NIVE[2], QStringLiteral("BOGOTA"));
}

TEST_F(ArbolEnPantalla, UnaFilaYaCalculadaNoSeRecalcula)
{
    // The name fields are ordinary ones here, so the test can fill them in beforehand and call the
    // function by hand.
    TClientDataSet cds;
    cds.AddField(QStringLiteral("COD_NIV1"), TFieldType::ftInteger);
    cds.AddField(QStringLiteral("DtfNmbNiv1"), TFieldType::ftString, 90);
    cds.AddField(QStringLiteral("DtfNmbNiv2"), TFieldType::ftString, 90);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName("COD_NIV1").SetValue(10);
    cds.FieldByName("DtfNmbNiv1").SetAsString(QStringLiteral("YA"));
    cds.FieldByName("DtfNmbNiv2").SetAsString(QStringLiteral("TAMBIEN"));
    LlenarNivelesRegistro(&arbol, nullptr, &cds, 300, 1);
    EXPECT_EQ(cds.FieldByName("DtfNmbNiv1").GetAsString(), QStringLiteral("YA"));
    EXPECT_EQ(cds.FieldByName("DtfNmbNiv2").GetAsString(), QStringLiteral("TAMBIEN"));
    // The empty cache shows that the function returned before resolving the node, not that it
    // wrote the same names again.
    EXPECT_TRUE(arbol.Cache.empty());

    // An empty level 1 name is enough to have the whole row computed again: level 2 loses TAMBIEN
    // as well, because its code reads 0 and the node has 5.
    cds.FieldByName("DtfNmbNiv1").Clear();
    LlenarNivelesRegistro(&arbol, nullptr, &cds, 300, 1);
    EXPECT_EQ(cds.FieldByName("DtfNmbNiv1").GetAsString(), QStringLiteral("ADMINISTRACION"));
    EXPECT_EQ(cds.FieldByName("DtfNmbNiv2").GetAsString(), QString()) << "COD_NIV2 null reads 0";
}

TEST(Arbol, SinModuloDeDatosDelArbol)
{
    TClientDataSet cds;
    cds.AddField(QStringLiteral("DtfNmbNiv1"), TFieldType::ftString, 90);
    cds.CreateDataSet();
    cds.Append();
    EXPECT_THROW(LlenarNivelesRegistro(nullptr, nullptr, &cds, 1, 1), Exception);
    EXPECT_THROW(ResolverNiveles(nullptr, nullptr, 1, 1), Exception);
    // The search answers null without a tree, while the two functions above throw.
    EXPECT_EQ(BuscarNodoArbol(nullptr, 1), nullptr);
    EXPECT_TRUE(DtmGnArbol.isNull());
}

// ---- From the database ----------------------------------------------------------------------------

class ArbolEnBase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ruta() = test::privateRoot() + QStringLiteral("/arbol.db");
        // The file is created once and shared by the tests of this suite, so a test that changed
        // its data would affect the others.
        db::CreateDemoFile(ruta(), db::FixtureOptions(QStringLiteral("clave-de-prueba"), 6));
        appserver::RegisterInProcessTransport();
    }
    static QString &ruta()
    {
        // A static inside the function is created on first use, so the path needs no definition
        // outside the class.
        static QString r;
        return r;
    }
    void SetUp() override
    {
        appserver::LoginForTest(conn, ruta(), QStringLiteral("DEMO"), QStringLiteral("clave-de-prueba"), 1);
        // Counts the times the level query is opened; the tests use it to tell a database lookup
        // from a cache hit.
        arbol.QryNiveles->BeforeOpen = [this](TDataSet *) { ++consultas; };
    }
    SDCOMConnection conn;
    TDtmGnArbol arbol;
    int consultas = 0;
};

TEST_F(ArbolEnBase, LaCadenaSaleDeLaBaseYSeGuarda)
{
    Exportado e(&arbol, &conn);
    e.Agregar({1, 5, 7}, 4);
    EXPECT_EQ(e.Nombres(),
              (QStringList{"GERENCIA GENERAL", "DIRECCIÓN ADMINISTRATIVA", "NÓMINA Y COMPENSACIÓN", "", "", ""}));
    EXPECT_EQ(e.Codigos(), QStringLiteral("050070000000000"));
    EXPECT_EQ(consultas, 3) << "the node and its two ancestors";

    // The same node again: from the cache.
    e.Agregar({1, 5, 7}, 4);
    e.Agregar({1, 6, 9}, 6);
    EXPECT_EQ(e.Nombres(),
              (QStringList{"GERENCIA GENERAL", "DIRECCIÓN DE OPERACIONES", "MANTENIMIENTO", "", "", ""}));
    // Node 4 again adds no query, while node 6 adds three, its root included, although that
    // ancestor was already read for node 4. The cache holds finished chains by node number, not
    // single ancestors, hence its two entries.
    EXPECT_EQ(consultas, 6);
    EXPECT_EQ(arbol.Cache.size(), 2u);
}

TEST_F(ArbolEnBase, UnNodoQueNoExisteNoSeGuarda)
{
    Exportado e(&arbol, &conn);
    e.Agregar({1, 5}, 999);
    EXPECT_EQ(e.Nombres(), (QStringList{"", "", "", "", "", ""}));
    // The row's own code 5 does not show up: the compact code is built from the resolved chain,
    // and an unresolved level counts as 0.
    EXPECT_EQ(e.Codigos(), QStringLiteral("000000000000000"));
    EXPECT_TRUE(arbol.Cache.empty());
    const int antes = consultas;
    // A miss is not remembered, so a node created later can be found. The price is a new query on
    // each call for an unknown node.
    ResolverNiveles(&arbol, &conn, 1, 999);
    EXPECT_GT(consultas, antes) << "looked up again";
}

TEST_F(ArbolEnBase, LosErroresDelServidorPasanAlLlamador)
{
    // Both parameters are kept, so binding them still works and the failure comes from the unknown
    // column.
    arbol.QryNiveles->SetCommandText(QStringLiteral("SELECT NO_HAY FROM GN_ANIVE WHERE COD_EMPR = :PSM_COD_EMPR "
                                                    "AND RMT_ANIV = :PIN_RMT_ANIV"));
    EXPECT_THROW(ResolverNiveles(&arbol, &conn, 1, 4), EDatabaseError);
    // A failed lookup must leave no half-filled entry, or later calls would take it for a resolved
    // chain.
    EXPECT_TRUE(arbol.Cache.empty());
}

} // namespace
} // namespace zelto
