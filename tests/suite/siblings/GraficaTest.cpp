// The graphs library apart from the master form: the aggregations as tables of cases, the cube's totals
// and order, the saved definition, and the graph window driven offscreen and saved as pictures.
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "suite/siblings/grafica/FrmGrafica.h"
#include "platform/core/Formatting.h"
#include "suite/siblings/grafica/ModeloCubo.h"
#include "support/EntradaZip.h"
#include "support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCheckBox>
#include <QAbstractBarSeries>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPieSeries>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTableView>
#include <QXYSeries>
#include <gtest/gtest.h>
#include "tests/support/DiscoLleno.h"
#include <cmath>
#include <optional>

using namespace zelto;
using namespace zelto::grafica;

namespace {

// Wraps a calendar date as a Variant. Month 2 comes back as "02/1962" in the expected labels, so
// months count from 1.
Variant fecha(int y, int m, int d) { return Variant::FromDate(EncodeDate(y, m, d)); }

//! Pre-pensioners: regime, fund, birth date, weeks, company.
FuenteMemoria prepensionados()
{
    // The expected figures below are worked out by hand from these five rows, so changing one row
    // shifts expectations in many tests. Four rows carry weeks: 1200 + 800 + 1500 + 300 = 3800,
    // the grand total used for sums.
    FuenteMemoria f({{"REG_AFIL", TipoColumna::Texto},
                     {"NOM_FOND", TipoColumna::Texto},
                     {"FEC_NACI", TipoColumna::Fecha},
                     {"SEM_COTO", TipoColumna::Numero},
                     {"COD_EMPR", TipoColumna::Numero}});
    f.Agregar({Variant("A"), Variant("Porvenir"), fecha(1962, 2, 10), Variant(1200.0), Variant(1)});
    // The trailing space is deliberate. This row has to fall into the same group as the first one,
    // giving regime A two rows and 2000 weeks.
    f.Agregar({Variant("A "), Variant("Colfondos"), fecha(1962, 5, 3), Variant(800.0), Variant(1)});
    f.Agregar({Variant("B"), Variant("Porvenir"), fecha(1963, 11, 20), Variant(1500.0), Variant(2)});
    // Regime B has two rows, but this one has neither fund nor weeks. It tells a group that has
    // rows but no values (count 0, sum absent) from a group that has no rows.
    f.Agregar({Variant("B"), Variant::Null(), fecha(1962, 2, 28), Variant::Null(), Variant(2)});
    // A row without regime or date but with 300 weeks, so the "(vacío)" groups have something to
    // add up. Counting the regime itself there gives 0, because that value is null.
    f.Agregar({Variant::Null(), Variant("Porvenir"), Variant::Null(), Variant(300.0), Variant(1)});
    return f;
}

using Celdas = QVector<QVector<std::optional<double>>>;

// One line of the table: the grouping to run and the row labels, column labels and cells it must
// give.
struct CasoAgrupar
{
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits or underscores.
    const char *nombre;
    // The braces in the table fill this in order: row column, its date grouping, column to split
    // by, its date grouping, then the value column with its function. An empty {} leaves the
    // default.
    Agrupacion agrupacion;
    QStringList filas, columnas;
    // Indexed by row and then by column, in the order of the labels. An empty optional means no
    // value, which is different from 0.
    Celdas celdas;
};

class AgruparTest : public ::testing::TestWithParam<CasoAgrupar>
{
};

// Each case builds its own rows, so none depends on another. Cells are compared exactly, not
// within a tolerance: an average has to equal the plain division of sum by count.
TEST_P(AgruparTest, GroupsAndAggregates)
{
    const CasoAgrupar &c = GetParam();
    FuenteMemoria f = prepensionados();
    const ResultadoCubo r = Agrupar(f, c.agrupacion);
    EXPECT_EQ(r.filas, c.filas);
    EXPECT_EQ(r.columnas, c.columnas);
    EXPECT_EQ(r.celdas, c.celdas);
}

const std::nullopt_t nada = std::nullopt;

// Without a column to split by, the result still has one column, labelled with an empty text,
// hence the {""} in those cases. Averages divide by the values present: company 1 gives (1200 +
// 800 + 300) / 3, while company 2 gives 1500 / 1 because its other row has no weeks. In BirthDay,
// 03/05/1962 follows 28/02/1962, which a sort by text would reverse. In SplitByYear, B has a 1962
// row without weeks, so it counts 0, but no undated row, so that cell is empty.
INSTANTIATE_TEST_SUITE_P(
    Casos, AgruparTest,
    ::testing::Values(
        // Padded texts are one group; the row without regime goes under "(vacío)", last.
        CasoAgrupar{"CountPerRegime", {"REG_AFIL", {}, {}, {}, {"REG_AFIL", Funcion::Cuenta}}, {"A", "B", "(vacío)"}, {""}, {{2}, {2}, {0}}},
        // A count counts the values there are: the row without weeks is not counted.
        CasoAgrupar{"CountOfWeeks", {"REG_AFIL", {}, {}, {}, {"SEM_COTO", Funcion::Cuenta}}, {"A", "B", "(vacío)"}, {""}, {{2}, {1}, {1}}},
        CasoAgrupar{"SumOfWeeks", {"REG_AFIL", {}, {}, {}, {"SEM_COTO", Funcion::Suma}}, {"A", "B", "(vacío)"}, {""}, {{2000}, {1500}, {300}}},
        CasoAgrupar{"AverageMinMax", {"COD_EMPR", {}, {}, {}, {"SEM_COTO", Funcion::Promedio}}, {"1", "2"}, {""}, {{ {2300.0 / 3} }, {1500}}},
        CasoAgrupar{"Minimum", {"COD_EMPR", {}, {}, {}, {"SEM_COTO", Funcion::Minimo}}, {"1", "2"}, {""}, {{300}, {1500}}},
        CasoAgrupar{"Maximum", {"COD_EMPR", {}, {}, {}, {"SEM_COTO", Funcion::Maximo}}, {"1", "2"}, {""}, {{1200}, {1500}}},
        // Dates by year, quarter, month and day, in time order, the row without a date last.
        CasoAgrupar{"BirthYear", {"FEC_NACI", AgrupacionFecha::Anio, {}, {}, {"REG_AFIL", Funcion::Cuenta}}, {"1962", "1963", "(vacío)"}, {""}, {{3}, {1}, {0}}},
        CasoAgrupar{"BirthQuarter", {"FEC_NACI", AgrupacionFecha::Trimestre, {}, {}, {"SEM_COTO", Funcion::Suma}},
                    {"1962 T1", "1962 T2", "1963 T4", "(vacío)"}, {""}, {{1200}, {800}, {1500}, {300}}},
        CasoAgrupar{"BirthMonth", {"FEC_NACI", AgrupacionFecha::Mes, {}, {}, {"NOM_FOND", Funcion::Cuenta}},
                    {"02/1962", "05/1962", "11/1963", "(vacío)"}, {""}, {{1}, {1}, {1}, {1}}},
        CasoAgrupar{"BirthDay", {"FEC_NACI", AgrupacionFecha::Dia, {}, {}, {"SEM_COTO", Funcion::Suma}},
                    {"10/02/1962", "28/02/1962", "03/05/1962", "20/11/1963", "(vacío)"}, {""}, {{1200}, {nada}, {800}, {1500}, {300}}},
        // Split by fund: a group without rows of a fund has no value, a group whose rows have no value
        // sums to nothing and counts zero.
        CasoAgrupar{"SplitByFund", {"REG_AFIL", {}, "NOM_FOND", {}, {"SEM_COTO", Funcion::Suma}},
                    {"A", "B", "(vacío)"}, {"Colfondos", "Porvenir", "(vacío)"},
                    {{800, 1200, nada}, {nada, 1500, nada}, {nada, 300, nada}}},
        CasoAgrupar{"SplitByYear", {"REG_AFIL", {}, "FEC_NACI", AgrupacionFecha::Anio, {"SEM_COTO", Funcion::Cuenta}},
                    {"A", "B", "(vacío)"}, {"1962", "1963", "(vacío)"}, {{2, nada, nada}, {0, 1, nada}, {nada, nada, 1}}}),
    [](const auto &info) { return std::string(info.param.nombre); });

TEST(Agrupar, TotalsComeFromTheRowsNotFromTheCells)
{
    FuenteMemoria f = prepensionados();
    const ResultadoCubo suma = Agrupar(f, {"REG_AFIL", {}, "COD_EMPR", {}, {"SEM_COTO", Funcion::Suma}});
    // Row totals follow the order A, B, "(vacío)": 1200 + 800, then 1500 alone, then 300.
    EXPECT_EQ(suma.totalFilas, (QVector<std::optional<double>>{2000, 1500, 300}));
    EXPECT_EQ(suma.totalColumnas, (QVector<std::optional<double>>{2300, 1500}));
    EXPECT_EQ(suma.total, 3800);
    // Company 1 has A (1200, 800) and the row without regime (300): the average is over those three rows,
    // not the average of the cells' averages.
    const ResultadoCubo prom = Agrupar(f, {"REG_AFIL", {}, "COD_EMPR", {}, {"SEM_COTO", Funcion::Promedio}});
    // The two cells of company 1 average 1000 and 300. Averaging those would give 650 instead of
    // 2300 / 3, about 766.67.
    EXPECT_DOUBLE_EQ(*prom.totalColumnas[0], 2300.0 / 3);
    // The divisor is the four rows that have weeks, giving 950. Dividing by all five rows would
    // give 760.
    EXPECT_DOUBLE_EQ(*prom.total, 3800.0 / 4);
    const ResultadoCubo max = Agrupar(f, {"REG_AFIL", {}, "COD_EMPR", {}, {"SEM_COTO", Funcion::Maximo}});
    EXPECT_EQ(max.total, 1500);
    EXPECT_EQ(max.totalFilas, (QVector<std::optional<double>>{1200, 1500, 300}));
}

TEST(Agrupar, BadChoicesAndEmptyRows)
{
    EXPECT_EQ(FuncionesPermitidas(TipoColumna::Texto), QVector<Funcion>{Funcion::Cuenta});
    EXPECT_EQ(FuncionesPermitidas(TipoColumna::Fecha), QVector<Funcion>{Funcion::Cuenta});
    // The five are count, sum, average, minimum and maximum, the functions used in the table of
    // cases.
    EXPECT_EQ(FuncionesPermitidas(TipoColumna::Numero).size(), 5);
    FuenteMemoria f = prepensionados();
    // A try block instead of EXPECT_THROW, because the message is checked as well as the type.
    // ADD_FAILURE catches the path where nothing is thrown.
    try {
        Agrupar(f, {"REG_AFIL", {}, {}, {}, {"NOM_FOND", Funcion::Suma}});
        ADD_FAILURE() << "a text was summed";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La columna \"NOM_FOND\" no es numérica: solo admite la cuenta."));
    }
    try {
        Agrupar(f, {"COD_REGI", {}, {}, {}, {"SEM_COTO", Funcion::Suma}});
        ADD_FAILURE() << "a missing column was grouped";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("La selección no tiene la columna \"COD_REGI\"."));
    }
    // With columns but no rows there are no groups at all, not even the single unnamed column that
    // an unsplit result otherwise has, and the total is absent instead of 0.
    FuenteMemoria vacia({{"REG_AFIL", TipoColumna::Texto}, {"SEM_COTO", TipoColumna::Numero}});
    const ResultadoCubo r = Agrupar(vacia, {"REG_AFIL", {}, {}, {}, {"SEM_COTO", Funcion::Suma}});
    EXPECT_TRUE(r.filas.isEmpty());
    EXPECT_TRUE(r.columnas.isEmpty());
    EXPECT_FALSE(r.total.has_value());
}

TEST(DatosDeGrafica, SeriesPerValueAndPerSplit)
{
    FuenteMemoria f = prepensionados();
    DefinicionGrafica d;
    d.categoria = "REG_AFIL";
    d.valores = {{"SEM_COTO", Funcion::Suma}, {"REG_AFIL", Funcion::Cuenta}};
    // Without a split, each chosen value becomes one series, in the order chosen, and is named
    // after its function and column.
    DatosGrafica datos = DatosDeGrafica(f, d);
    ASSERT_EQ(datos.series.size(), 2);
    EXPECT_EQ(datos.series[0].nombre, QStringLiteral("Suma de SEM_COTO"));
    EXPECT_EQ(datos.series[1].nombre, QStringLiteral("Cuenta de REG_AFIL"));
    // The last group is the row without regime. Its regime is null, so the count is 0, not an
    // absent value.
    EXPECT_EQ(datos.series[1].valores, (QVector<std::optional<double>>{2, 2, 0}));
    // With a split and a single value, the series are named by the split alone, here the company
    // numbers "1" and "2".
    d.serie = "COD_EMPR";
    d.valores = {{"SEM_COTO", Funcion::Suma}};
    datos = DatosDeGrafica(f, d);
    ASSERT_EQ(datos.series.size(), 2);
    EXPECT_EQ(datos.series[0].nombre, QStringLiteral("1"));
    // Regime B has no rows in company 1. The gap is kept as an empty value so that the positions
    // still line up with the categories.
    EXPECT_EQ(datos.series[0].valores, (QVector<std::optional<double>>{2000, std::nullopt, 300}));
    d.valores << ValorGrafica{"SEM_COTO", Funcion::Maximo};
    // Two values by two companies make four series, and index 3 is the last. With several values
    // the name has to carry both the value and the split.
    EXPECT_EQ(DatosDeGrafica(f, d).series[3].nombre, QStringLiteral("Máximo de SEM_COTO - 2"));
}

TEST(DefinicionGrafica, SavedAndReadBackAndMissingColumns)
{
    DefinicionGrafica d;
    d.tipo = TipoGrafica::Areas;
    d.categoria = "FEC_NACI";
    d.agrupacion = AgrupacionFecha::Trimestre;
    // COD_REGI is not a column of the test rows. It is used here and again as the cube's row, so
    // the missing-column check meets it in two places.
    d.valores = {{"SEM_COTO", Funcion::Promedio}, {"COD_REGI", Funcion::Cuenta}};
    d.serie = "NOM_FOND";
    d.titulo = "Semanas por trimestre";
    d.tituloEjeX = "Trimestre";
    d.tituloEjeY = "Semanas";
    d.leyenda = false;
    d.cuboFila = "COD_REGI";
    d.cuboColumna = "COD_EMPR";
    d.cuboValor = {"SEM_COTO", Funcion::Maximo};
    d.cuboTotales = false;
    d.vistaCubo = true;
    d.columnas = {{"FEC_NACI", TipoColumna::Fecha}, {"SEM_COTO", TipoColumna::Numero}};
    const DefinicionGrafica l = DefinicionGrafica::FromJson(d.ToJson());
    // Comparing the two JSON texts shows a field that is written but not read back. The direct
    // checks after it look at the fields themselves, which a field left out of both texts would
    // need.
    EXPECT_EQ(l.ToJson(), d.ToJson());
    EXPECT_EQ(l.tipo, TipoGrafica::Areas);
    EXPECT_EQ(l.valores, d.valores);
    EXPECT_TRUE(l.vistaCubo);
    EXPECT_EQ(l.columnas[0].tipo, TipoColumna::Fecha);

    FuenteMemoria f = prepensionados();
    const QStringList faltan = l.ColumnasFaltantes(f.Columnas());
    // COD_REGI is used twice in the definition but reported once.
    EXPECT_EQ(faltan, QStringList{"COD_REGI"});
    DefinicionGrafica resto = l;
    // Removal takes out the value built on the missing column and blanks the cube's row. The other
    // value, the cube's column and the title stay.
    resto.QuitarColumnas(faltan);
    EXPECT_EQ(resto.valores, (QVector<ValorGrafica>{{"SEM_COTO", Funcion::Promedio}}));
    EXPECT_TRUE(resto.cuboFila.isEmpty());
    EXPECT_EQ(resto.cuboColumna, QStringLiteral("COD_EMPR"));
    EXPECT_EQ(resto.titulo, d.titulo);

    // Three ways to be unreadable: not JSON, valid JSON that is not an object, and an object with
    // an unknown chart type. Each has to raise the same exception type.
    for (const QByteArray &malo : {QByteArray("no es json"), QByteArray("[1,2]"), QByteArray(R"({"tipo":"radar"})")})
        EXPECT_THROW(DefinicionGrafica::FromJson(malo), EConvertError) << malo.constData();
}

TEST(ModeloCubo, PassesTheTesterAndSortsWithTheTotalRowLast)
{
    FuenteMemoria f = prepensionados();
    ModeloCubo m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.SetResultado(Agrupar(f, {"REG_AFIL", {}, "COD_EMPR", {}, {"SEM_COTO", Funcion::Suma}}), true, "REG_AFIL");
    ASSERT_EQ(m.rowCount(), 4);
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("REG_AFIL"));
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Total"));
    EXPECT_EQ(m.Texto(3, 0), QStringLiteral("Total"));
    EXPECT_EQ(m.Numero(3, 3), 3800);
    EXPECT_EQ(m.Texto(0, 1), QStringLiteral("2,000"));   // the session's separators, as the grid writes numbers
    EXPECT_EQ(m.Texto(1, 1), QString());   // no rows of B in company 1
    const QPersistentModelIndex b = m.index(1, 0);
    m.sort(3, Qt::DescendingOrder);
    QStringList orden;
    for (int r = 0; r < m.rowCount(); ++r)
        orden << m.Texto(r, 0);
    EXPECT_EQ(orden, (QStringList{"A", "B", "(vacío)", "Total"}));
    // By company 2: only B has a value; the rows without one go last either way.
    m.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(m.Texto(0, 0), QStringLiteral("B"));
    EXPECT_EQ(m.Texto(3, 0), QStringLiteral("Total"));
    EXPECT_EQ(b.row(), 0);
    EXPECT_EQ(b.data().toString(), QStringLiteral("B"));
    m.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(m.Texto(0, 0), QStringLiteral("(vacío)"));
    m.SetResultado(Agrupar(f, {"REG_AFIL", {}, {}, {}, {"REG_AFIL", Funcion::Cuenta}}), false, "REG_AFIL");
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 2);
    // Without column groups the one value column is headed by the value, and no total column repeats it.
    m.SetResultado(Agrupar(f, {"REG_AFIL", {}, {}, {}, {"REG_AFIL", Funcion::Cuenta}}), true, "REG_AFIL", "Cuenta de REG_AFIL");
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cuenta de REG_AFIL"));
    EXPECT_EQ(m.Numero(3, 1), 4);
    m.SetResultado({}, true, QString());
    EXPECT_EQ(m.rowCount(), 0);
}

// ---- The window ----------------------------------------------------------------------------------------

QString ruta(const QString &nombre) { return QDir(test::privateRoot()).filePath(nombre); }

// A file that cannot be opened reads as empty, so the content checks below fail with a normal
// message.
QByteArray leer(const QString &archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using test::entradaZip;

// Counts bar sets, not drawn bars: two values split by two companies give 4 however many
// categories there are. Series of other kinds add nothing.
int barras(QChart *chart)
{
    int n = 0;
    for (QAbstractSeries *s : chart->series())
        if (auto *b = qobject_cast<QAbstractBarSeries *>(s))
            n += int(b->count());
    return n;
}

TEST(FrmGrafica, APictureNamedWithoutExtensionTakesTheChosenFiltersOne)
{
    struct
    {
        const char *archivo, *filtro, *esperado;
    } casos[] = {
        {"/tmp/x/grafica", "Imagen PNG (*.png)", "/tmp/x/grafica.png"},
        {"/tmp/x/grafica", "Imagen SVG (*.svg)", "/tmp/x/grafica.svg"},
        {"/tmp/x/grafica", "Documento PDF (*.pdf)", "/tmp/x/grafica.pdf"},
        {"/tmp/x/grafica.PNG", "Documento PDF (*.pdf)", "/tmp/x/grafica.PNG"},   // what he typed stays
        {"/tmp/x/grafica", "", "/tmp/x/grafica"},
        {"", "Imagen PNG (*.png)", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ConExtensionDeFiltro(QString::fromUtf8(c.archivo), QString::fromUtf8(c.filtro)), QString::fromUtf8(c.esperado))
            << c.archivo << " " << c.filtro;
}

TEST(FrmGrafica, TheValueAxisWritesNumbersWithTheSessionsSeparators)
{
    FuenteMemoria f = prepensionados();
    FrmGrafica w(f);
    w.show();
    QChart *chart = w.Grafica();
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->localizeNumbers());
    EXPECT_EQ(chart->locale().decimalPoint(), QString(FormatSettings().DecimalSeparator));
    EXPECT_EQ(chart->locale().groupSeparator(), QString(FormatSettings().ThousandSeparator));
    EXPECT_EQ(chart->locale().toString(1234.5, 'f', 2), TextoNumero(1234.5, 2));
}

// Works through the widgets as a user would and reads the chart after each step. Each choice stays
// in force for the next ones, so the order of the steps matters to the counts.
TEST(FrmGrafica, FollowsEachChoiceAndSavesPictures)
{
    FuenteMemoria f = prepensionados();
    FrmGrafica w(f);
    w.show();
    // The first look: the count of rows by the first text column.
    EXPECT_EQ(w.CmbCategoria->currentText(), QStringLiteral("REG_AFIL"));
    ASSERT_EQ(barras(w.Grafica()), 1);
    auto *set = qobject_cast<QAbstractBarSeries *>(w.Grafica()->series()[0])->barSets()[0];
    EXPECT_EQ(set->count(), 3);
    EXPECT_EQ(set->at(0), 2);

    // A text column offers only the count; a number every aggregate.
    w.CmbValorColumna->setCurrentText("NOM_FOND");
    EXPECT_EQ(w.CmbValorFuncion->count(), 1);
    w.CmbValorColumna->setCurrentText("SEM_COTO");
    EXPECT_EQ(w.CmbValorFuncion->count(), 5);
    w.CmbValorFuncion->setCurrentIndex(w.CmbValorFuncion->findText("Suma"));
    // Adds to the count that was already there from the first look, hence two bar sets and not
    // one.
    w.BtnAgregarValor->click();
    EXPECT_EQ(barras(w.Grafica()), 2);
    w.CmbSerie->setCurrentText("COD_EMPR");
    // Two values by two companies.
    EXPECT_EQ(barras(w.Grafica()), 4);
    // The category is still a text column. Grouping by year, quarter, month or day is enabled only
    // once a date column is chosen, as the next lines check.
    EXPECT_FALSE(w.CmbAgrupacion->isEnabled());
    w.CmbCategoria->setCurrentText("FEC_NACI");
    EXPECT_TRUE(w.CmbAgrupacion->isEnabled());
    w.CmbAgrupacion->setCurrentIndex(w.CmbAgrupacion->findData(int(AgrupacionFecha::Mes)));
    auto *x = qobject_cast<QBarCategoryAxis *>(w.Grafica()->axes(Qt::Horizontal).value(0));
    // An assertion that stops the test, because the next line uses the pointer.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->categories(), (QStringList{"02/1962", "05/1962", "11/1963", "(vacío)"}));
    w.EdtTitulo->setText("Semanas por mes de nacimiento");
    EXPECT_EQ(w.Grafica()->title(), QStringLiteral("Semanas por mes de nacimiento"));
    w.EdtEjeY->setText("Semanas");
    EXPECT_EQ(w.Grafica()->axes(Qt::Vertical).value(0)->titleText(), QStringLiteral("Semanas"));

    // Stacked bars keep their four sets inside one series, while lines, areas and scatter need one
    // series for each of the four.
    for (TipoGrafica t : {TipoGrafica::BarrasApiladas, TipoGrafica::Lineas, TipoGrafica::Areas, TipoGrafica::Dispersion}) {
        w.CmbTipo->setCurrentIndex(w.CmbTipo->findData(int(t)));
        EXPECT_EQ(w.Grafica()->series().size(), t == TipoGrafica::BarrasApiladas ? 1 : 4) << NombreTipoGrafica(t).toStdString();
    }
    w.CmbTipo->setCurrentIndex(w.CmbTipo->findData(int(TipoGrafica::Torta)));
    ASSERT_EQ(w.Grafica()->series().size(), 1);
    // The first series, the count of regimes of company 1: the months where it counted something.
    EXPECT_EQ(qobject_cast<QPieSeries *>(w.Grafica()->series()[0])->count(), 2);
    // Back to bars, so the pictures below are made from a bar chart.
    w.CmbTipo->setCurrentIndex(w.CmbTipo->findData(int(TipoGrafica::Barras)));
    EXPECT_TRUE(w.Mensaje().isEmpty());

    // The chart as PNG, SVG and PDF.
    w.GuardarImagen(ruta("grafica.png"));
    const QImage png(ruta("grafica.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 200);
    w.GuardarImagen(ruta("grafica.svg"));
    EXPECT_TRUE(leer(ruta("grafica.svg")).contains("<svg"));
    w.GuardarImagen(ruta("grafica.pdf"));
    EXPECT_TRUE(leer(ruta("grafica.pdf")).startsWith("%PDF"));
    // A folder or an unknown kind is refused and nothing is left behind.
    QDir().mkpath(ruta("carpeta.png"));
    EXPECT_THROW(w.GuardarImagen(ruta("carpeta.png")), EInOutError);
    EXPECT_THROW(w.GuardarImagen(ruta("grafica.bmp")), EInOutError);
    EXPECT_FALSE(QFile::exists(ruta("grafica.bmp")));
    // Printed, here on a printer that writes a PDF file.
    QPrinter impresora;
    impresora.setOutputFormat(QPrinter::PdfFormat);
    impresora.setOutputFileName(ruta("impresa.pdf"));
    w.Imprimir(impresora);
    EXPECT_TRUE(leer(ruta("impresa.pdf")).startsWith("%PDF"));
}

TEST(FrmGrafica, CubeSwitchesExportsAndKeepsItsChoicesInTheDefinition)
{
    FuenteMemoria f = prepensionados();
    FrmGrafica w(f);
    w.show();
    // The button switches from the chart to the cube, and the cube's own choices are made after
    // that.
    w.BtnVista->click();
    ASSERT_TRUE(w.CuboVisible());
    w.CmbCuboColumna->setCurrentText("COD_EMPR");
    w.CmbCuboValor->setCurrentText("SEM_COTO");
    w.CmbCuboFuncion->setCurrentIndex(w.CmbCuboFuncion->findText("Suma"));
    // Three regimes and the total row. The grand total is again at row 3, column 3.
    EXPECT_EQ(w.Cubo()->rowCount(), 4);
    EXPECT_EQ(w.Cubo()->Numero(3, 3), 3800);
    // Sorting goes through the table view here, not the model. Regime A leads with 2000.
    w.TblCubo->sortByColumn(3, Qt::DescendingOrder);
    EXPECT_EQ(w.Cubo()->Texto(0, 0), QStringLiteral("A"));
    w.ChkTotales->setChecked(false);
    EXPECT_EQ(w.Cubo()->rowCount(), 3);
    // Turned on again because the export below looks for the totals in the sheet.
    w.ChkTotales->setChecked(true);

    w.ExportarCubo(ruta("cubo.xlsx"));
    // The xlsx is a zip, so the sheet is read from inside it. The totals must be stored as cell
    // values: 3800 overall and 2300 for company 1, which is 1200 + 800 + 300.
    const QByteArray hoja = entradaZip(ruta("cubo.xlsx"), "xl/worksheets/sheet1.xml");
    EXPECT_TRUE(hoja.contains("<v>3800</v>")) << hoja.constData();
    EXPECT_TRUE(hoja.contains("<v>2300</v>"));
    // The cube is showing at this point, and saving a picture has to work in this view too.
    w.GuardarImagen(ruta("cubo.png"));
    EXPECT_FALSE(QImage(ruta("cubo.png")).isNull());

    const DefinicionGrafica d = w.Definicion();
    EXPECT_TRUE(d.vistaCubo);
    EXPECT_EQ(d.cuboColumna, QStringLiteral("COD_EMPR"));
    EXPECT_EQ(d.cuboValor, (ValorGrafica{"SEM_COTO", Funcion::Suma}));
    // The definition records all five columns of the source, including those no choice uses. This
    // is what lets it be compared with other rows later.
    EXPECT_EQ(d.columnas.size(), 5);

    // Shown again on rows that lack one of its columns: that column is named, the rest is as saved.
    FuenteMemoria otra({{"REG_AFIL", TipoColumna::Texto}, {"SEM_COTO", TipoColumna::Numero}});
    otra.Agregar({Variant("A"), Variant(10.0)});
    FrmGrafica w2(otra);
    // Returns the names of the columns that were missing. Here only the cube's column is affected,
    // so the view, value and function are still restored.
    EXPECT_EQ(w2.SetDefinicion(d), QStringList{"COD_EMPR"});
    EXPECT_TRUE(w2.CuboVisible());
    EXPECT_EQ(w2.CmbCuboValor->currentText(), QStringLiteral("SEM_COTO"));
    EXPECT_EQ(w2.CmbCuboFuncion->currentText(), QStringLiteral("Suma"));
    // With the company split dropped, one value column is left beside the label, and regime A has
    // 10 weeks there.
    EXPECT_EQ(w2.Cubo()->Numero(0, 1), 10);
}

TEST(FrmGrafica, ShowsTheColumnsTitlesAndKeepsTheirNames)
{
    // The optional third part of a column is the title shown to the user. The name before it
    // remains the key used in definitions.
    FuenteMemoria f({{"REG_AFIL", TipoColumna::Texto, "Régimen de Afiliación"}, {"SEM_COTO", TipoColumna::Numero, "Semanas Cotizadas"}});
    f.Agregar({Variant("A"), Variant(10.0)});
    FrmGrafica w(f);
    EXPECT_EQ(w.CmbCategoria->currentText(), QStringLiteral("Régimen de Afiliación"));
    w.CmbValorColumna->setCurrentText(QStringLiteral("Semanas Cotizadas"));
    w.CmbValorFuncion->setCurrentIndex(w.CmbValorFuncion->findText("Suma"));
    // Removes the value the window starts with, so the one added next is the only one in both the
    // list and the definition.
    w.LstValores->clear();
    w.BtnAgregarValor->click();
    EXPECT_EQ(w.LstValores->item(0)->text(), QStringLiteral("Suma de Semanas Cotizadas"));
    const DefinicionGrafica d = w.Definicion();
    // The screen shows titles, but the definition stores column names, so a saved graph does not
    // depend on how a column is titled.
    EXPECT_EQ(d.categoria, QStringLiteral("REG_AFIL"));
    EXPECT_EQ(d.valores, (QVector<ValorGrafica>{{"SEM_COTO", Funcion::Suma}}));
    // The conditional yields an empty text when the chart has no series, so the check fails
    // cleanly instead of indexing an empty list.
    EXPECT_EQ(w.Grafica()->series().value(0) ? qobject_cast<QAbstractBarSeries *>(w.Grafica()->series()[0])->barSets()[0]->label() : QString(),
              QStringLiteral("Suma de Semanas Cotizadas"));
    // Switches the view by call instead of by the button. The cube's heading has to use the title
    // as well.
    w.MostrarCubo(true);
    EXPECT_EQ(w.Cubo()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Régimen de Afiliación"));
}

//! The texts a picture of the chart shows (its SVG's text elements), as one reads them.
QStringList textosSvg(const QByteArray &svg)
{
    QStringList textos;
    static const QRegularExpression texto(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    for (auto it = texto.globalMatch(QString::fromUtf8(svg)); it.hasNext();) {
        QTextDocument decodificado;
        decodificado.setHtml(it.next().captured(1));
        textos << decodificado.toPlainText().simplified();
    }
    return textos;
}

TEST(FrmGrafica, LegendsAndCategoryLabelsAreShownWhole)
{
    const QStringList fondos{"Capital Solidario Fondo de Pensiones", "Protección Futura Administradora", "Ahorro Andino",
                             "Porvenir del Sur Pensiones y Cesantías", "Colfondos Obligatorio", "Skandia Fondo Alternativo"};
    FuenteMemoria f({{"NOM_FOND", TipoColumna::Texto, "Fondo de Pensiones"},
                     {"REG_AFIL", TipoColumna::Texto, "Régimen de Afiliación"},
                     {"SEM_COTO", TipoColumna::Numero, "Semanas Cotizadas en Otras Empresas"},
                     {"COD_EMPR", TipoColumna::Numero, "Empresa"}});
    for (int i = 0; i < 24; ++i)
        f.Agregar({Variant(fondos[i % fondos.size()]), Variant(i % 3 ? "Ley 100" : "Transición"), Variant(100.0 + i * 37.5), Variant(1 + i % 2)});
    FrmGrafica w(f);
    w.resize(800, 600);
    w.show();
    w.CmbCategoria->setCurrentText(QStringLiteral("Fondo de Pensiones"));
    w.CmbValorColumna->setCurrentText(QStringLiteral("Semanas Cotizadas en Otras Empresas"));
    w.CmbValorFuncion->setCurrentIndex(w.CmbValorFuncion->findText("Suma"));
    w.BtnAgregarValor->click();
    w.CmbSerie->setCurrentText(QStringLiteral("Empresa"));
    ASSERT_EQ(barras(w.Grafica()), 4);
    QStringList series;
    for (QBarSet *set : qobject_cast<QAbstractBarSeries *>(w.Grafica()->series()[0])->barSets())
        series << set->label();
    ASSERT_EQ(series.size(), 4);
    for (TipoGrafica t : {TipoGrafica::Barras, TipoGrafica::Lineas}) {
        SCOPED_TRACE(NombreTipoGrafica(t).toStdString());
        w.CmbTipo->setCurrentIndex(w.CmbTipo->findData(int(t)));
        w.GuardarImagen(ruta("leyenda.svg"));
        const QStringList textos = textosSvg(leer(ruta("leyenda.svg")));
        ASSERT_FALSE(textos.isEmpty());
        const QString todo = textos.join(QLatin1Char('\n'));
        EXPECT_FALSE(todo.contains(QChar(0x2026)) || todo.contains(QStringLiteral("..."))) << todo.toStdString();   // nothing cut
        for (const QString &nombre : series)
            EXPECT_TRUE(textos.contains(nombre)) << nombre.toStdString() << "\n" << todo.toStdString();
        // A category label may take two lines, but all of its words show, in order.
        const QString seguido = textos.join(QLatin1Char(' ')).simplified();
        for (const QString &fondo : fondos)
            EXPECT_TRUE(seguido.contains(fondo)) << fondo.toStdString() << "\n" << todo.toStdString();
    }
}

TEST(FrmGrafica, EmptySelectionDrawsAnEmptyChartWithAMessage)
{
    FuenteMemoria vacia({{"REG_AFIL", TipoColumna::Texto}, {"SEM_COTO", TipoColumna::Numero}});
    FrmGrafica w(vacia);
    w.show();
    // The message is set on opening, before any choice is made.
    EXPECT_EQ(w.Mensaje(), QStringLiteral("La selección no tiene registros: no hay nada que graficar."));
    EXPECT_EQ(barras(w.Grafica()), 0);
    // The cube must also cope with no records: it shows no rows, and so no total row either.
    w.BtnVista->click();
    EXPECT_EQ(w.Cubo()->rowCount(), 0);
    // Saving still gives a readable picture when there is nothing to draw.
    w.GuardarImagen(ruta("vacia.png"));
    EXPECT_FALSE(QImage(ruta("vacia.png")).isNull());
}

} // namespace

// A full disk: the picture and the cube's workbook fail naming the file, the old file stays whole.
TEST(FrmGrafica, AFullDiskLeavesTheOldPictureAndWorkbookWhole)
{
    test::EnDiscoPropio([](const QString &carpeta) {
        FuenteMemoria f = prepensionados();
        FrmGrafica w(f);
        w.show();
        const QStringList nombres{"grafica.png", "grafica.svg", "grafica.pdf", "cubo.xlsx"};
        for (const QString &nombre : nombres) {
            QFile viejo(QDir(carpeta).filePath(nombre));
            ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
            viejo.write("viejo");
        }
        test::LlenarDisco(carpeta);
        for (const QString &nombre : nombres) {
            SCOPED_TRACE(nombre.toStdString());
            const QString archivo = QDir(carpeta).filePath(nombre);
            try {
                if (nombre.endsWith(QLatin1String(".xlsx")))
                    w.ExportarCubo(archivo);
                else
                    w.GuardarImagen(archivo);
                ADD_FAILURE() << "written on a full disk";
            } catch (const EInOutError &e) {
                EXPECT_TRUE(e.Message().contains(archivo)) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(QStringLiteral("no queda espacio en el dispositivo"))) << e.Message().toStdString();
            }
            EXPECT_EQ(leer(archivo), QByteArray("viejo"));
        }
    });
}
