// The master form's graph commands with the graphs library loaded from beside the test: a graph made on
// the pre-pensioner list, saved, found by the graphs menu's query, run again from its caption, renamed
// and deleted, and the menu rebuilt after each command that changes the list.
#include "FormaMaestroFixture.h"

#include "suite/siblings/grafica/AlmacenGraficas.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {

using namespace zelto::grafica;

// The library's windows come from its own copy of their classes: they are found by their names and
// driven through Qt's own widgets.
template<typename T>
T *hijo(QWidget &w, const char *nombre)
{
    // The search goes through nested children too. EXPECT is used because an ASSERT returns void
    // and would not compile in a function that returns a value; the message names the child that
    // was not found.
    T *c = w.findChild<T *>(QString::fromLatin1(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

bool esGrafica(const QWidget &w) { return w.objectName() == QLatin1String("FrmGrafica"); }
QChart *grafica(QWidget &w) { return hijo<QChartView>(w, "VistaGrafica")->chart(); }
QStringList valores(QWidget &w)
{
    // The texts come out in row order, so comparing the result with a QStringList checks the
    // number of values and their order at once.
    QStringList l;
    auto *lista = hijo<QListWidget>(w, "LstValores");
    for (int i = 0; i < lista->count(); ++i)
        l << lista->item(i)->text();
    return l;
}

//! The master form, counting the rebuilds of its graphs menu.
class FormaContada : public TfrmFormaMaestro
{
public:
    // The override only counts and does not call the base method, so no menu is built in these
    // tests. That is why the menu's query is run separately by listadasPorElMenu.
    void CrearMenuGraficas() override { ++reconstrucciones; }
    int reconstrucciones = 0;
};

void ejecutar(const QString &sql)
{
    {
        // The connection and the query live in an inner block because Qt requires that no
        // QSqlDatabase or QSqlQuery still uses a connection when removeDatabase is called. With
        // both destroyed first, the same connection name can be added again on the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("escritura-prueba"));
        db.setDatabaseName(rutaBase());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("escritura-prueba"));
}

QString fila(int numero, const QString &programa = QStringLiteral("ZNmDipre"))
{
    // The three columns are joined into one string so that a single comparison covers name, user
    // and state, as in "Semanas por régimen|DEMO|A". TRIM keeps padding around the user code out
    // of the comparison.
    return consultar(QStringLiteral("SELECT NOM_DGRA || '|' || TRIM(ACT_USUA) || '|' || ACT_ESTA FROM GN_DGRAF WHERE FOR_DGRA = '%1' AND RMT_DGRA = %2")
                         .arg(programa)
                         .arg(numero))
        .toString();
}

class GraficasTest : public FormaMaestroTest
{
protected:
    void SetUp() override
    {
        FormaMaestroTest::SetUp();
        // With the table emptied, the first graph saved gets number 1, which the tests rely on in
        // captions, messages and lookups.
        ejecutar(QStringLiteral("DELETE FROM GN_DGRAF"));
        crearForma = [] { return std::make_unique<FormaContada>(); };
    }

    // The cast holds only because SetUp makes crearForma build a FormaContada; a test that
    // replaces crearForma must keep that class.
    int reconstrucciones() const { return static_cast<FormaContada &>(*forma).reconstrucciones; }

    //! Rows the menu's own query lists for a program code.
    int listadasPorElMenu(const QString &programa)
    {
        TClientDataSet *cds = forma->CdsTemporal;
        cds->Close();
        cds->SetCommandText(QString());
        // The order matters: the text has to name P_FOR_DGRA before the parameter can be set, and
        // the value has to be there before Open runs the query. The dataset belongs to the form,
        // so it is left closed afterwards.
        cds->SetCommandText(QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "));
        cds->ParamByName(QStringLiteral("P_FOR_DGRA")).SetValue(Variant(programa));
        cds->Open();
        const int n = cds->RecordCount();
        cds->Close();
        return n;
    }
};

TEST_F(GraficasTest, NewGraphSavedListedRunRenamedAndDeleted)
{
    ASSERT_TRUE(demoListo(true));
    const int registros = maestro->RecordCount();

    // New: the sum of weeks by regime, saved under the name the user types.
    int pasos = 0;
    atenderModal = [&](QWidget &w) {
        if (esGrafica(w)) {
            if (pasos == 0) {
                hijo<QComboBox>(w, "CmbCategoria")->setCurrentText(QStringLiteral("REG_AFIL"));
                hijo<QComboBox>(w, "CmbValorColumna")->setCurrentText(QStringLiteral("SEM_COTO"));
                auto *funcion = hijo<QComboBox>(w, "CmbValorFuncion");
                funcion->setCurrentIndex(funcion->findText(QStringLiteral("Suma")));
                hijo<QListWidget>(w, "LstValores")->clear();
                hijo<QPushButton>(w, "BtnAgregarValor")->click();
                hijo<QLineEdit>(w, "EdtTitulo")->setText(QStringLiteral("Semanas por régimen"));
                EXPECT_EQ(hijo<QLabel>(w, "LblMensaje")->text(), QString());
                EXPECT_EQ(grafica(w)->series().size(), 1);
                QMetaObject::invokeMethod(hijo<QPushButton>(w, "BtnGuardar"), &QPushButton::click, Qt::QueuedConnection);
                pasos = 1;
            } else if (pasos == 2) {
                static_cast<QDialog &>(w).accept();
                pasos = 3;
            }
            return true;
        }
        if (auto *nombre = qobject_cast<QInputDialog *>(&w)) {
            EXPECT_EQ(nombre->textValue(), QStringLiteral("Semanas por régimen"));
            nombre->setTextValue(QStringLiteral("  Semanas por régimen  "));
            nombre->accept();
            pasos = 2;
            return true;
        }
        return false;
    };
    forma->SpdBttnGraphClick();
    EXPECT_EQ(pasos, 3);
    EXPECT_EQ(cajas, QStringList{QStringLiteral("La gráfica quedó guardada con el número 1.")});
    // Good news under the information sign, not the warning one.
    EXPECT_EQ(iconosCajas, QList<QMessageBox::Icon>{QMessageBox::Information});
    EXPECT_EQ(fila(1), QStringLiteral("Semanas por régimen|DEMO|A"));
    EXPECT_EQ(reconstrucciones(), 1);
    EXPECT_NE(forma->LibreriaGraficasCargada(), nullptr);
    EXPECT_EQ(maestro->RecordCount(), registros);

    // Listed for the program's code as it is, not for the same code in other case.
    ejecutar(QStringLiteral("INSERT INTO GN_DGRAF (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DGRA, RMT_DGRA, NOM_DGRA) "
                            "VALUES ('DEMO', '2025-01-01 00:00:00', 'A', 'ZNMDIPRE', 7, 'De otro programa')"));
    EXPECT_EQ(listadasPorElMenu(QStringLiteral("ZNmDipre")), 1);
    EXPECT_EQ(listadasPorElMenu(QStringLiteral("ZNMDIPRE")), 1);
    {
        AlmacenGraficas almacen(forma->DCOMCnction, QStringLiteral("ZNmDipre"));
        const QVector<GraficaGuardada> lista = almacen.Listar();
        ASSERT_EQ(lista.size(), 1);
        EXPECT_EQ(lista[0].numero, 1);
        EXPECT_EQ(lista[0].nombre, QStringLiteral("Semanas por régimen"));
    }

    // Run from its caption, on the current selection, with the saved choices.
    QString titulo;
    int series = -1;
    atenderModal = [&](QWidget &w) {
        if (esGrafica(w)) {
            titulo = w.windowTitle();
            series = int(grafica(w)->series().size());
            EXPECT_EQ(valores(w), QStringList{QStringLiteral("Suma de SEM_COTO")});
            EXPECT_EQ(grafica(w)->title(), QStringLiteral("Semanas por régimen"));
            static_cast<QDialog &>(w).accept();
            return true;
        }
        return false;
    };
    forma->ClickGraficaDinamica(QStringLiteral("&1 Semanas por régimen"));
    EXPECT_EQ(titulo, QStringLiteral("1 Semanas por régimen"));
    EXPECT_EQ(series, 1);
    EXPECT_EQ(reconstrucciones(), 1);   // running a graph leaves the menu as it is

    // Rename in the edit window.
    atenderModal = [&](QWidget &w) {
        if (w.objectName() == QLatin1String("DlgEditarGraficas")) {
            w.findChild<QLineEdit *>(QStringLiteral("EdtNombre"))->setText(QStringLiteral("Semanas cotizadas"));
            w.findChild<QPushButton *>(QStringLiteral("BtnRenombrar"))->click();
            EXPECT_EQ(w.findChild<QListWidget *>(QStringLiteral("LstGraficas"))->item(0)->text(), QStringLiteral("1 Semanas cotizadas"));
            static_cast<QDialog &>(w).accept();
            return true;
        }
        return false;
    };
    forma->EditarGraficaDinamicaClick();
    EXPECT_EQ(fila(1), QStringLiteral("Semanas cotizadas|DEMO|M"));
    EXPECT_EQ(reconstrucciones(), 2);

    // Delete, after saying yes; the graph of the other program stays.
    bool preguntado = false;
    atenderModal = [&](QWidget &w) {
        if (w.objectName() == QLatin1String("DlgZOprGraficaConfirmar")) {
            auto *caja = static_cast<QMessageBox *>(&w);
            EXPECT_EQ(caja->text(), QStringLiteral("¿Desea eliminar la gráfica \"1 Semanas cotizadas\"?"));
            preguntado = true;
            caja->button(QMessageBox::Yes)->click();
            return true;
        }
        if (w.objectName() == QLatin1String("DlgEliminarGraficas")) {
            auto *lista = w.findChild<QListWidget *>(QStringLiteral("LstGraficas"));
            if (!preguntado) {
                lista->item(0)->setSelected(true);
                QMetaObject::invokeMethod(w.findChild<QPushButton *>(QStringLiteral("BtnEliminar")), &QPushButton::click, Qt::QueuedConnection);
            } else if (lista->count() == 0) {
                static_cast<QDialog &>(w).accept();
            }
            return true;
        }
        return false;
    };
    forma->Eliminar2Click();
    EXPECT_TRUE(preguntado);
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM GN_DGRAF WHERE FOR_DGRA = 'ZNmDipre'")).toInt(), 0);
    EXPECT_EQ(fila(7, QStringLiteral("ZNMDIPRE")), QStringLiteral("De otro programa|DEMO|A"));
    EXPECT_EQ(reconstrucciones(), 3);
}

TEST_F(GraficasTest, SavedGraphOnASelectionWithoutOneOfItsColumnsAndOtherBadInput)
{
    ASSERT_TRUE(demoListo(true));
    // COD_REGI is the column the selection does not have, while SEM_COTO exists, so one part of
    // the saved definition can be used and the other cannot.
    DefinicionGrafica d;
    d.categoria = QStringLiteral("COD_REGI");
    d.valores = {{"SEM_COTO", Funcion::Suma}};
    d.titulo = QStringLiteral("Por régimen");
    ejecutar(QStringLiteral("INSERT INTO GN_DGRAF (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DGRA, RMT_DGRA, NOM_DGRA, DEF_DGRA) "
                            "VALUES ('DEMO', '2025-01-01 00:00:00', 'A', 'ZNmDipre', 3, 'Vieja', '%1')")
                 .arg(QString::fromUtf8(d.ToJson())));
    QString tituloVisto;
    atenderModal = [&](QWidget &w) {
        if (esGrafica(w)) {
            // The window is accepted only once the notice has been recorded. The title read here
            // therefore proves that the graph is still shown after the missing column was
            // reported.
            if (!cajas.isEmpty()) {
                tituloVisto = grafica(w)->title();
                static_cast<QDialog &>(w).accept();
            }
            return true;
        }
        return false;
    };
    forma->ClickGraficaDinamica(QStringLiteral("&3 Vieja"));
    EXPECT_EQ(cajas, QStringList{QStringLiteral("La selección actual no tiene la columna \"COD_REGI\" que usa la gráfica guardada; "
                                                "se muestra el resto de la gráfica.")});
    EXPECT_EQ(tituloVisto, QStringLiteral("Por régimen"));

    // A number the program does not have, a selection that is not open: a message, nothing else.
    cajas.clear();
    atenderModal = nullptr;
    forma->ClickGraficaDinamica(QStringLiteral("&9 Nada"));
    EXPECT_EQ(cajas, QStringList{QStringLiteral("No existe la gráfica número 9 del programa ZNmDipre.")});
    cajas.clear();
    maestro->Close();
    forma->SpdBttnGraphClick();
    EXPECT_EQ(cajas, QStringList{QStringLiteral("La selección de registros no está abierta: consulte primero los registros.")});
    // A caption without a number raises the conversion error to the caller, unlike an unknown
    // number, which ends in a message box.
    EXPECT_THROW(forma->ClickGraficaDinamica(QStringLiteral("&x Nada")), EConvertError);
}

} // namespace
