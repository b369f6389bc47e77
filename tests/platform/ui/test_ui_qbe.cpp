// Query by example: the conditions built from the criteria, the component's rebuilt command text and
// reopening, the dialog's checks, and the saved-query file.
#include "FakeAppServer.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/io/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/TZQbeDialog.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "support/TextosRecortados.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

// Builds a criterion whose label is the column name itself, which is why the expected error
// messages quote the column. The second value matters to "between" alone.
QbeCriterio criterio(const QString &campo, TFieldType tipo, const QString &op, const QString &v, const QString &v2 = {})
{
    QbeCriterio c;
    c.campo = campo;
    c.etiqueta = campo;
    c.tipo = tipo;
    c.operador = op;
    c.valor = v;
    c.valor2 = v2;
    return c;
}

using F = TFieldType;

} // namespace

TEST(QbeCondicion, EachCriterionBecomesCheckedAndQuotedSql)
{
    // Each row pairs a criterion with the exact SQL expected. A "like" without a percent sign gets
    // one at the end, so Ana becomes 'Ana%', while '%ez' is kept. On a date-time column a day
    // stands for its whole length: "=" on 15/03 becomes from 15/03 up to but not including 16/03,
    // and "<=" 31/03 becomes less than 01/04.
    struct Case
    {
        QbeCriterio c;
        // When given, it goes in front of the column name with a dot. Empty means the bare name.
        QString alias;
        QString sql;
    } cases[] = {
        {criterio("NOM_EMPL", F::ftString, "=", "O'Neil"), "", "NOM_EMPL = 'O''Neil'"},
        {criterio("NOM_EMPL", F::ftString, "like", "Ana"), "", "NOM_EMPL LIKE 'Ana%'"},
        {criterio("NOM_EMPL", F::ftString, "like", "%ez"), "D", "D.NOM_EMPL LIKE '%ez'"},
        {criterio("FEC_INGR", F::ftDate, "=", "15/03/2024"), "", "FEC_INGR = '15/03/2024'"},
        {criterio("FEC_INGR", F::ftDate, "between", "01/01/2019", "31/12/2019"), "",
         "FEC_INGR BETWEEN '01/01/2019' AND '31/12/2019'"},
        {criterio("ACT_HORA", F::ftDateTime, "=", "15/03/2024"), "",
         "(ACT_HORA >= '15/03/2024' AND ACT_HORA < '16/03/2024')"},
        {criterio("ACT_HORA", F::ftDateTime, "<=", "31/03/2024"), "", "ACT_HORA < '01/04/2024'"},
        {criterio("SEM_COTO", F::ftFloat, "between", "100", "200.5"), "", "SEM_COTO BETWEEN 100 AND 200.5"},
        {criterio("SEM_COTO", F::ftFloat, ">=", " 1300 "), "", "SEM_COTO >= 1300"},
        {criterio("COD_EMPL", F::ftInteger, "in", "1, 2,3"), "", "COD_EMPL IN (1, 2, 3)"},
        {criterio("REG_AFIL", F::ftString, "in", "C, E'"), "", "REG_AFIL IN ('C', 'E''')"},
        {criterio("NRO_CONT", F::ftString, "is null", ""), "D", "D.NRO_CONT IS NULL"},
        {criterio("COD_EMPL", F::ftInteger, "<>", "7"), "", "COD_EMPL <> 7"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(QbeCondicion(k.c, "dd/MM/yyyy", k.alias), k.sql) << k.sql.toStdString();

    // Every integer and decimal type is checked as a number; the session's date format is the one typed.
    EXPECT_EQ(QbeCondicion(criterio("COD_EMPR", F::ftShortint, "=", "5"), "", ""), "COD_EMPR = 5");
    // A stray quote is enough to fail the number check, so the value never reaches the SQL text.
    EXPECT_THROW(QbeCondicion(criterio("SEM_COTO", F::ftSingle, "=", "5'"), "", ""), EConvertError);
    // A date already written in the server's format is accepted as well as one in the user's form,
    // which the ISO cases below type as day, month and year.
    EXPECT_EQ(QbeCondicion(criterio("FEC_INGR", F::ftDate, "=", "2024-03-15"), "yyyy-MM-dd", ""), "FEC_INGR = '2024-03-15'");
    // Lower-case mm in the format must be read as the month, not as minutes.
    EXPECT_EQ(QbeCondicion(criterio("FEC_INGR", F::ftDate, ">", "15/03/2024"), "dd/mm/yyyy", ""), "FEC_INGR > '15/03/2024'");
    // Typed in the user's form, written in the server's: dd/MM/yyyy becomes an ISO literal for SQLite.
    EXPECT_EQ(QbeCondicion(criterio("FEC_INGR", F::ftDate, "=", "15/03/2024"), "yyyy-MM-dd", ""), "FEC_INGR = '2024-03-15'");
    // The upper day is included by moving one day past it: 31 March becomes less than 1 April, so
    // times during the last day still match.
    EXPECT_EQ(QbeCondicion(criterio("ACT_HORA", F::ftDateTime, "between", "01/03/2024", "31/03/2024"), "yyyy-MM-dd", ""),
              "(ACT_HORA >= '2024-03-01' AND ACT_HORA < '2024-04-01')");
    // A decimal comma is accepted when typed but written as a point, since a comma would mean
    // something else in SQL.
    EXPECT_EQ(QbeCondicion(criterio("SEM_COTO", F::ftFloat, "=", "120,5"), "yyyy-MM-dd", ""), "SEM_COTO = 120.5");
    // Caught by hand because the wording is checked: it must name the value, the column and the
    // form the user is expected to type.
    try {
        QbeCondicion(criterio("FEC_INGR", F::ftDate, "=", "15-03"), "yyyy-MM-dd", "");
        ADD_FAILURE() << "no date";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El valor \"15-03\" de \"FEC_INGR\" no es una fecha válida (dd/mm/aaaa)."));
    }

    // The middle row has no value. It must leave no trace, not even a doubled AND between its
    // neighbours.
    const QList<QbeCriterio> fila = {criterio("COD_EMPL", F::ftInteger, "=", "15"), criterio("NOM_EMPL", F::ftString, "=", ""),
                                     criterio("SEM_COTO", F::ftFloat, ">", "10")};
    EXPECT_EQ(QbeCondiciones(fila, "dd/MM/yyyy", ""), "COD_EMPL = 15 AND SEM_COTO > 10")
        << "rows without a value say nothing";
}

TEST(QbeCondicion, ValuesOfTheWrongKindAndUnknownOperatorsAreRefused)
{
    // Numbers, list elements and dates are each parsed as a whole, so trailing text makes them
    // fail. The rest covers a day that does not exist, a range without its end, and operators
    // outside the known list, the empty one included.
    const QbeCriterio malos[] = {
        criterio("COD_EMPL", F::ftInteger, "=", "1; DELETE FROM NM_DIPRE"),
        criterio("COD_EMPL", F::ftInteger, "in", "1, 2) OR (1=1"),
        criterio("SEM_COTO", F::ftFloat, "<", "mucho"),
        criterio("FEC_INGR", F::ftDate, "=", "31/02/2024"),
        criterio("FEC_INGR", F::ftDate, "=", "2024-03-15' OR '1'='1"),
        criterio("FEC_INGR", F::ftDate, "between", "01/01/2019", ""),
        criterio("NOM_EMPL", F::ftString, "= 1 OR 1=1 --", "x"),
        criterio("NOM_EMPL", F::ftString, "", "x"),
    };
    // The value and the operator are printed on failure, since the loop would not otherwise tell
    // which row was accepted.
    for (const QbeCriterio &c : malos)
        EXPECT_THROW(QbeCondicion(c, "dd/MM/yyyy", ""), EConvertError) << c.valor.toStdString() << " " << c.operador.toStdString();
}

namespace {

// A dataset opened over a one-row table, with the component on a form. Declaration order matters:
// the form, which owns the component, is destroyed before the dataset and the server it uses.
struct QbeTest : ::testing::Test
{
    ScriptedDialogScope dialogs;
    FakeAppServer server;
    SClientDataSet ds;
    QWidget forma;
    TZSDBQbe *qbe = nullptr;
    QStringList errores;

    void SetUp() override
    {
        // Clicks report their errors here instead of throwing, so a test has to look at this list
        // to notice them.
        Application().OnException = [this](QObject *, const Exception &e) { errores << e.Message(); };
        auto &t = server.tabla("DtsPNmDipre");
        t.campos = {{"COD_EMPR", F::ftSmallint}, {"COD_EMPL", F::ftInteger}, {"NOM_EMPL", F::ftString, 20},
                    {"FEC_INGR", F::ftDate}, {"SEM_COTO", F::ftFloat}, {"ACT_USUA", F::ftString, 8}};
        t.filas = {{Variant::FromSmallint(5), Variant(15), Variant("Ana"), Variant::FromDate(EncodeDate(2001, 2, 3)),
                    Variant(1000.0), Variant("ADMIN")}};
        ds.SetName("QryNmDipre");
        ds.SetProviderName("DtsPNmDipre");
        ds.SetRemoteServer(&server);
        ds.SetSMainTable("NM_DIPRE");
        // The base query. It has the table alias D and no WHERE, so the first condition added must
        // bring its own.
        ds.SetCommandText("SELECT * FROM NM_DIPRE D");
        ds.Open();
        forma.setObjectName("FrmNmDipre");
        qbe = new TZSDBQbe(&forma);
        qbe->SetDataset(&ds);
        // The process number in the folder name keeps test runs side by side from reading or
        // deleting each other's saved queries.
        qbe->SetCarpetaConsultas(QDir(QDir::tempPath()).filePath("zelto-qbe-" + QString::number(QCoreApplication::applicationPid())));
        // Called once the dataset is set and again by the test that switches to another dataset.
        qbe->Inicializar(false);
    }
    void TearDown() override
    {
        Application().OnException = nullptr;
        // Removes the saved queries, so that no test finds files left by another.
        QDir(qbe->CarpetaConsultas()).removeRecursively();
    }

    //! Runs the component's click with the dialog filled by `llenar` once it shows.
    void ClicConDialogo(const std::function<void(TZQbeDialog &)> &llenar)
    {
        // Capturing by reference works because the click below does not return until the dialog
        // has closed, so `llenar` is still alive when the timer fires.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TZQbeDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            llenar(*d);
            // A dialog that was accepted is already hidden. One that stayed open, for example
            // after a wrong value, is rejected here so that the click can return.
            if (d->isVisible())
                d->reject();
        });
        QTest::mouseClick(qbe, Qt::LeftButton);
    }
};

// Fills one row of the dialog the way a user would, finding its controls by names that end in the
// column name.
void escribir(TZQbeDialog &d, const QString &campo, const QString &op, const QString &valor, const QString &valor2 = {})
{
    d.findChild<QComboBox *>("CmbOperador_" + campo)->setCurrentText(op);
    QLineEdit *e = d.findChild<QLineEdit *>("EdtValor_" + campo);
    // A row may still hold an earlier value, and typed keys would be added to it.
    e->clear();
    QTest::keyClicks(e, valor);
    // The second box is left as it was when no second value is given. It is not cleared.
    if (!valor2.isEmpty())
        QTest::keyClicks(d.findChild<QLineEdit *>("EdtValor2_" + campo), valor2);
}

} // namespace

// Follows the command text through its parts: base query, company condition, suffix. Each call
// starts from the base again.
TEST_F(QbeTest, ZqueryRebuildsFromTheBaseQueryTheCompanyAndTheSuffixAndReopens)
{
    qbe->SetEmpresa("5");
    qbe->Zquery(" AND 1=0");
    // With Tag at zero the company condition opens the WHERE clause, and the suffix brings its own
    // AND. The alias defaults to D.
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_DIPRE D WHERE D.COD_EMPR = 5 AND 1=0");
    EXPECT_EQ(server.comandos.last(), ds.CommandText());
    EXPECT_TRUE(ds.Active());
    // The condition 1=0 opens the dataset with its columns but no rows.
    EXPECT_TRUE(ds.IsEmpty());
    qbe->Zquery("");
    EXPECT_EQ(ds.RecordCount(), 1) << "filters never pile up: the base query is used each time";

    // Tag 1 says that the base query already has a WHERE, so the company condition is joined with
    // AND. The base here has none, and the fake server takes the text as it stands.
    qbe->SetTag(1);
    qbe->SetAlias("X");
    qbe->SetEmpresa("0");
    qbe->Zquery(" AND 1=0");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_DIPRE D AND 1=0") << "company 0: no company condition";
    qbe->SetEmpresa("7");
    qbe->Zquery("");
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_DIPRE D AND X.COD_EMPR = 7");

    // Taken before the bad call, so that an unchanged count proves the check comes before any
    // command is sent.
    const int abiertos = int(server.comandos.size());
    qbe->SetEmpresa("7 OR 1=1");
    EXPECT_THROW(qbe->Zquery(""), EConvertError);
    EXPECT_EQ(server.comandos.size(), abiertos) << "a company code that is not a number reaches no SQL";

    // Puts a working query in place first, as the state to fall back to.
    qbe->SetEmpresa("5");
    qbe->Zquery("");
    // From here on the server refuses commands containing this word. The component must put back
    // the previous text and leave the dataset open, while still passing the error to the caller.
    server.textoRechazado = "NO_EXISTE";
    EXPECT_THROW(qbe->Zquery(" AND NO_EXISTE = 1"), EDatabaseError);
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_DIPRE D AND X.COD_EMPR = 5") << "a refused query leaves the last one";
    EXPECT_TRUE(ds.Active());
}

TEST_F(QbeTest, TheDialogOffersTheFieldsAndItsCriteriaRebuildTheQuery)
{
    qbe->SetEmpresa("5");
    // COD_EMPR is excluded by hand. ACT_USUA is left out by the component itself, which is why
    // four of the six columns remain.
    qbe->SetColumnasExcluidas({"COD_EMPR"});
    QStringList ofrecidos;
    for (const QbeCriterio &c : qbe->CamposOfrecidos())
        ofrecidos << c.campo;
    EXPECT_EQ(ofrecidos, QStringList({"COD_EMPL", "NOM_EMPL", "FEC_INGR", "SEM_COTO"})) << "audit columns only for the auditor";

    int clics = 0;
    qbe->OnClick = [&](QObject *) { ++clics; };
    // Runs while the click is in progress and ends by pressing the accept button, after which the
    // helper finds the dialog hidden.
    ClicConDialogo([](TZQbeDialog &d) {
        const QStringList recortados = test::TextosRecortados(d);
        EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
        const QComboBox *op = d.findChild<QComboBox *>("CmbOperador_NOM_EMPL");
        EXPECT_FALSE(op->isEditable()) << "no other operator can be typed";
        QStringList items;
        for (int i = 0; i < op->count(); ++i)
            items << op->itemText(i);
        EXPECT_EQ(items, QbeOperadores());
        escribir(d, "NOM_EMPL", "=", "D'Arcy");
        escribir(d, "FEC_INGR", "between", "01/01/2000", "31/12/2001");
        // A "like" on a numeric column is written as an equality, so this row is expected as
        // D.SEM_COTO = 500.
        escribir(d, "SEM_COTO", "like", "500");
        d.findChild<QComboBox *>("CmbOrden")->setCurrentText("NOM_EMPL");
        // The second entry is the descending direction, seen as DESC in the expected text.
        d.findChild<QComboBox *>("CmbSentido")->setCurrentIndex(1);
        QTest::mouseClick(d.findChild<QPushButton *>("BtnAceptar"), Qt::LeftButton);
    });
    // The company condition comes first, then the criteria in column order, then the sort. The
    // alias is put before each column, the sorted one too.
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_DIPRE D WHERE D.COD_EMPR = 5 AND D.NOM_EMPL = 'D''Arcy' AND "
                                "D.FEC_INGR BETWEEN '01/01/2000' AND '31/12/2001' AND D.SEM_COTO = 500 "
                                "ORDER BY D.NOM_EMPL DESC");
    EXPECT_EQ(server.comandos.last(), ds.CommandText());
    EXPECT_TRUE(ds.Active());
    // OnClick runs once for each click, after the dialog. The count of two further down shows that
    // a cancelled dialog counts as well.
    EXPECT_EQ(clics, 1);
    EXPECT_TRUE(errores.isEmpty());

    // The next click offers the same criteria again; cancelling changes nothing.
    const QString antes = ds.CommandText();
    // Does nothing but read, so the helper rejects the dialog. The criteria and the order must
    // have been kept by the component, as this is a new run of the dialog.
    ClicConDialogo([](TZQbeDialog &d) {
        EXPECT_EQ(d.findChild<QLineEdit *>("EdtValor_NOM_EMPL")->text(), "D'Arcy");
        EXPECT_EQ(d.Orden(), "D.NOM_EMPL DESC");
    });
    EXPECT_EQ(ds.CommandText(), antes);
    EXPECT_EQ(clics, 2);
}

// Maps each result name, in upper case, to the expression the query uses for it, so that a
// criterion can name the real column in a query of several tables.
TEST(QbeConsulta, TheSelectListSaysHowEachColumnIsWritten)
{
    // Covers the ways to name a column: by table prefix, with AS, and with a bare alias after a
    // function call. The parentheses in the WHERE clause must not disturb the reading.
    const QString lookup = " select c.cod_empl, c.nro_cont, b.nom_empl, b.ape_empl AS apellido, upper(b.cod_inte) interno\n"
                           " from nm_contr c, bi_emple b\n where c.cod_empr = b.cod_empr and (c.ind_acti = UPPER('A'))";
    const QHash<QString, QString> cols = ColumnasDeConsulta(lookup);
    EXPECT_EQ(cols.value("COD_EMPL"), "c.cod_empl");
    EXPECT_EQ(cols.value("NOM_EMPL"), "b.nom_empl");
    // Found under its alias, but the value is the real column, because a WHERE clause cannot use
    // the alias.
    EXPECT_EQ(cols.value("APELLIDO"), "b.ape_empl");
    EXPECT_EQ(cols.value("INTERNO"), "upper(b.cod_inte)");
    EXPECT_EQ(cols.size(), 5);
    EXPECT_FALSE(ConsultaDeUnaTabla(lookup));
    // A star says nothing about its columns, so the map is empty.
    EXPECT_TRUE(ColumnasDeConsulta("SELECT * FROM NM_DIPRE D").isEmpty());
    EXPECT_TRUE(ConsultaDeUnaTabla("SELECT * FROM NM_DIPRE D WHERE COD_EMPR = 1"));
    // The comma between T1 and T2 is inside the subquery's parentheses and must not make the outer
    // query count as one of two tables.
    EXPECT_TRUE(ConsultaDeUnaTabla("SELECT A, (SELECT MAX(X) FROM T1, T2) M FROM NM_DIPRE"));
    EXPECT_FALSE(ConsultaDeUnaTabla("SELECT * FROM NM_DIPRE D JOIN BI_EMPLE B ON B.COD_EMPL = D.COD_EMPL"));
    // The comma and the word FROM inside the quoted text are part of the value and end neither the
    // column nor the list.
    EXPECT_EQ(ColumnasDeConsulta("SELECT 'a, FROM b' AS T, X FROM Y").value("T"), "'a, FROM b'");
}

TEST_F(QbeTest, CriteriaOnAQueryOfSeveralTablesUseTheColumnsAsTheQueryWritesThem)
{
    auto &t = server.tabla("DtsPTemporal");
    t.campos = {{"COD_EMPL", F::ftInteger}, {"NRO_CONT", F::ftString, 10}, {"NOM_EMPL", F::ftString, 30},
                {"APE_EMPL", F::ftString, 30}, {"COD_INTE", F::ftString, 10}};
    SClientDataSet tmp;
    tmp.SetName("CdsTmp");
    tmp.SetProviderName("DtsPTemporal");
    tmp.SetRemoteServer(&server);
    // Two tables that share column names, where a single alias for all columns would be wrong. The
    // company condition is already in the text, and no company is set on the button, so none is
    // added.
    const QString base = " select c.cod_empl, c.nro_cont, b.nom_empl, b.ape_empl, b.cod_inte \n from nm_contr c, bi_emple b \n"
                         " where c.cod_empr = b.cod_empr and c.cod_empl = b.cod_empl \n  and  c.cod_empr = '5'";
    tmp.SetCommandText(base);
    TZSDBQbe boton(&forma);
    boton.SetDataset(&tmp);
    // The base has its own WHERE, so additions must follow it with AND.
    boton.SetTag(1);
    boton.Inicializar(false);
    // Opens the dataset empty. This gives it the fields that the dialog offers, as it was not
    // opened before.
    boton.Zquery(" AND 1=0");
    ASSERT_TRUE(tmp.Active());
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TZQbeDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Typed before COD_EMPL on purpose: the expected text has them the other way round,
        // because conditions follow the column order and not the order of typing.
        escribir(*d, "NOM_EMPL", "like", "an");
        escribir(*d, "COD_EMPL", ">", "10");
        // False means ascending, so the expected text ends without DESC.
        d->SetOrden("APE_EMPL", false);
        d->Aceptar();
    });
    QTest::mouseClick(&boton, Qt::LeftButton);
    // Each column is written with the prefix the query itself uses, c or b. The base text is
    // trimmed before the conditions are added.
    EXPECT_EQ(tmp.CommandText(), base.trimmed() + " AND c.cod_empl > 10 AND b.nom_empl LIKE 'an%' ORDER BY b.ape_empl");
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

TEST_F(QbeTest, WithoutColumnsToOfferNoDialogOpensAndNothingRuns)
{
    // Never opened, so it has no fields and there is nothing to build a dialog from.
    SClientDataSet cerrado;
    cerrado.SetName("CdsTmp");
    cerrado.SetProviderName("DtsPNmDipre");
    cerrado.SetRemoteServer(&server);
    cerrado.SetCommandText("SELECT * FROM NM_DIPRE");
    qbe->SetDataset(&cerrado);
    qbe->Inicializar(false);
    const int abiertos = int(server.comandos.size());
    QTest::mouseClick(qbe, Qt::LeftButton);
    // The scripted scope records the message instead of showing it. Exactly one proves that the
    // click ended there.
    ASSERT_EQ(dialogs->Messages().size(), 1);
    EXPECT_EQ(dialogs->Last().text, "No hay columnas para consultar en CdsTmp.");
    EXPECT_EQ(server.comandos.size(), abiertos);
    EXPECT_FALSE(cerrado.Active());
}

TEST_F(QbeTest, AValueOfTheWrongKindIsNamedInTheDialogAndNothingRuns)
{
    // The fixture has already opened the dataset, so the test compares counts instead of expecting
    // zero.
    const int abiertos = int(server.comandos.size());
    ClicConDialogo([](TZQbeDialog &d) {
        escribir(d, "SEM_COTO", ">", "diez");
        // Accepting checks the values first. On an error the dialog explains it in its own text
        // and stays open, so the user can correct the row.
        QTest::mouseClick(d.findChild<QPushButton *>("BtnAceptar"), Qt::LeftButton);
        EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        EXPECT_EQ(d.Mensaje(), "El valor \"diez\" de \"SEM_COTO\" no es un número válido.");
    });
    EXPECT_EQ(server.comandos.size(), abiertos);
    // Compared with the base text, as no query has been rebuilt in this test.
    EXPECT_EQ(ds.CommandText(), "SELECT * FROM NM_DIPRE D");
}

TEST_F(QbeTest, SavedCriteriaReadBackInTheSavedQueryLayout)
{
    qbe->SetPermiteFiltro(true);
    QList<QbeCriterio> campos = qbe->CamposOfrecidos();
    // Built directly and driven through its methods without a modal loop, so no timer is needed
    // here.
    TZQbeDialog d(&forma, campos, "dd/MM/yyyy", "D", true, qbe->CarpetaConsultas());
    escribir(d, "NOM_EMPL", "=", "O'Neil");
    escribir(d, "FEC_INGR", "between", "01/01/2019", "31/12/2019");
    escribir(d, "SEM_COTO", ">", "500");
    escribir(d, "COD_EMPL", "in", "1,2");
    d.SetOrden("COD_EMPL", true);
    // The name becomes a file name inside the query folder, and this one would leave that folder.
    // Guardar returns false without throwing.
    EXPECT_FALSE(d.Guardar("../fuera")) << "a name that is a path is refused";
    ASSERT_TRUE(d.Guardar("Mis Pensionados"));

    TIniFile ini(QDir(qbe->CarpetaConsultas()).filePath("Mis Pensionados.zqb"));
    // The stored form depends on the operator: equality keeps the bare value with quotes doubled,
    // a comparison puts its sign in front, a range is written as BETWEEN, and a list becomes a
    // whole expression after EXPR. Keys carry the alias, and lines follow the column order.
    EXPECT_EQ(ini.ReadSectionValues("SQL"), QStringList({"D.COD_EMPL=EXPR D.COD_EMPL IN (1, 2)", "D.NOM_EMPL=O''Neil",
                                                          "D.FEC_INGR=BETWEEN '01/01/2019' AND '31/12/2019'",
                                                          "D.SEM_COTO=>500"}));
    // The order is numbered and stored without the alias, which is put back when the query is
    // loaded.
    EXPECT_EQ(ini.ReadSectionValues("ORDER"), QStringList({"1=COD_EMPL   DESC"}));

    // Saving under a name in use asks first; No keeps the file as it was.
    escribir(d, "SEM_COTO", ">", "700");
    // The answer must be queued before each save under a name in use. No makes Guardar return
    // false and leaves >500 in the file.
    dialogs->QueueAnswer(mrNo);
    EXPECT_FALSE(d.Guardar("Mis Pensionados"));
    EXPECT_EQ(ini.ReadString("SQL", "D.SEM_COTO", ""), ">500");
    dialogs->QueueAnswer(mrYes);
    EXPECT_TRUE(d.Guardar("Mis Pensionados"));
    // Opens the file anew, so the value comes from what was just saved and not from what the
    // earlier object may hold.
    EXPECT_EQ(TIniFile(QDir(qbe->CarpetaConsultas()).filePath("Mis Pensionados.zqb")).ReadString("SQL", "D.SEM_COTO", ""), ">700");
    // Two questions for three saves: the first save found no file and asked nothing.
    EXPECT_EQ(dialogs->Messages().size(), 2);

    // A saved query reads back into the dialog with the same conditions.
    escribir(d, "NOM_EMPL", "in", "O'Neil, Ruiz");
    dialogs->QueueAnswer(mrYes);
    ASSERT_TRUE(d.Guardar("Mis Pensionados"));
    // Kept as the yardstick. The loaded dialog is compared by the SQL it would produce, and again
    // after loads that fail.
    const QString condicion = QbeCondiciones(d.Criterios(), "dd/MM/yyyy", "D");
    // A second dialog over the same folder, so nothing can come from the controls of the first.
    TZQbeDialog otro(&forma, campos, "dd/MM/yyyy", "D", true, qbe->CarpetaConsultas());
    EXPECT_EQ(otro.ConsultasGuardadas(), QStringList({"Mis Pensionados"}));
    ASSERT_TRUE(otro.Cargar("Mis Pensionados")) << otro.Mensaje().toStdString();
    EXPECT_EQ(QbeCondiciones(otro.Criterios(), "dd/MM/yyyy", "D"), condicion);
    EXPECT_EQ(otro.findChild<QComboBox *>("CmbOperador_FEC_INGR")->currentText(), "between");
    EXPECT_EQ(otro.Orden(), "D.COD_EMPL DESC");
    EXPECT_FALSE(otro.Cargar("No Existe"));
    EXPECT_EQ(otro.Mensaje(), "No existe la consulta \"No Existe\".");
    {
        TIniFile ajena(QDir(qbe->CarpetaConsultas()).filePath("Ajena.zqb"));
        ajena.WriteString("SQL", "D.SEM_COTO", ">1");
        // COD_CARG is not among the offered columns. The valid line before it matters: it shows
        // that a good row is not applied when a later one fails.
        ajena.WriteString("SQL", "COD_CARG", "5");
    }
    EXPECT_FALSE(otro.Cargar("Ajena")) << "a column that is not offered";
    EXPECT_EQ(QbeCondiciones(otro.Criterios(), "dd/MM/yyyy", "D"), condicion) << "a failed load changes no row";

    // Criteria that are hard to store: signs that also mean operators or wildcards, an empty value
    // that is meant, whole days on a date-time column, and an apostrophe.
    const QbeCriterio vueltas[] = {
        criterio("NOM_EMPL", F::ftString, "=", "100%"),     criterio("NOM_EMPL", F::ftString, "like", "A_B"),
        criterio("NOM_EMPL", F::ftString, "=", "<b>"),      criterio("NOM_EMPL", F::ftString, "is null", ""),
        criterio("ACT_HORA", F::ftDateTime, "=", "15/03/2024"),
        criterio("ACT_HORA", F::ftDateTime, "between", "01/03/2024", "15/03/2024"),
        criterio("SEM_COTO", F::ftFloat, "<>", "3.5"),      criterio("NOM_EMPL", F::ftString, "<", "M'a"),
    };
    for (const QbeCriterio &c : vueltas) {
        // The stored text does not say which column or type it belongs to, so the original
        // criterion is passed along to supply them.
        const QbeCriterio leido = QbeCriterioGuardado(c, QbeValorGuardado(c, "dd/MM/yyyy", ""), "");
        // Compares the SQL and not the fields, as the operator may change on the way: a date-time
        // "=" is stored as BETWEEN and still selects the same day.
        EXPECT_EQ(QbeCondicion(leido, "dd/MM/yyyy", ""), QbeCondicion(c, "dd/MM/yyyy", "")) << c.valor.toStdString();
    }
    // An expression is accepted for its own column alone. This one names OTRA while the row is
    // NOM_EMPL.
    EXPECT_THROW(QbeCriterioGuardado(criterio("NOM_EMPL", F::ftString, "=", ""), "EXPR OTRA = 1", ""), EConvertError);
    // A query saved for a server that reads ISO dates keeps them ISO in the file, and shows them to the
    // user in the user's form again.
    for (const QbeCriterio &c : {criterio("FEC_INGR", F::ftDate, ">=", "15/03/2024"),
                                 criterio("ACT_HORA", F::ftDateTime, "between", "01/03/2024", "15/03/2024")}) {
        // Saved with the server's format, so 15/03/2024 is stored as 2024-03-15.
        const QString guardado = QbeValorGuardado(c, "yyyy-MM-dd", "");
        EXPECT_TRUE(guardado.contains("2024-03-")) << guardado.toStdString();
        const QbeCriterio leido = QbeCriterioGuardado(c, guardado, "", "yyyy-MM-dd");
        // Compared with what the user typed, so the dates must have been turned back from ISO to
        // day, month and year.
        EXPECT_EQ(leido.valor, c.valor);
        EXPECT_EQ(leido.valor2, c.valor2);
        EXPECT_EQ(QbeCondicion(leido, "yyyy-MM-dd", ""), QbeCondicion(c, "yyyy-MM-dd", ""));
    }

    // Values the reader would take for something else are kept as expressions.
    struct Case
    {
        QbeCriterio c;
        QString guardado;
    } cases[] = {
        {criterio("NOM_EMPL", F::ftString, "=", "100%"), "EXPR NOM_EMPL = '100%'"},
        {criterio("NOM_EMPL", F::ftString, "like", "A_B"), "EXPR NOM_EMPL LIKE 'A_B'"},
        {criterio("NOM_EMPL", F::ftString, "like", "Ana"), "Ana%"},
        {criterio("NOM_EMPL", F::ftString, "=", "<b>"), "EXPR NOM_EMPL = '<b>'"},
        {criterio("ACT_HORA", F::ftDateTime, "=", "15/03/2024"), "BETWEEN '15/03/2024' AND '15/03/2024 23:59:59'"},
        {criterio("FEC_INGR", F::ftDate, "=", "15/03/2024"), "15/03/2024"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(QbeValorGuardado(k.c, "dd/MM/yyyy", ""), k.guardado) << k.guardado.toStdString();
    EXPECT_THROW(QbeValorGuardado(criterio("FEC_INGR", F::ftDate, "is null", ""), "dd/MM/yyyy", ""), EConvertError)
        << "a date column cannot be read back as an expression";
}
