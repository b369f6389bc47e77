// The lookup capture dialog, driven as a user would: the dialog runs modally and each test acts on it
// from the event loop, then reads what the lookup button and the target record received.

#include "dialogs/DLLUFORM.h"
#include "support/TextosRecortados.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/RemoteServer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZsCmbCodigo.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// A server double: it answers every query with the same employees, none when the text carries the
// "1=0" that empties the list, and keeps each command text it was sent.
class ServidorEmpleados : public IAppServer, public IRemoteServer
{
public:
    QStringList textos;
    int columnas = 3;

    IAppServer *AppServerInterface() override { return this; }

    // The rows depend on the command text alone in one respect, the "1=0" condition, so a row
    // count tells a test whether the list was opened empty or with the full query.
    DataPacket open(const QString &, const QString &commandText, const ParamValues &) override
    {
        textos << commandText;
        DataPacket p;
        p.fields = {{"COD_EMPL", TFieldType::ftInteger}, {"APE_EMPL", TFieldType::ftString, 40},
                    {"NOM_EMPL", TFieldType::ftString, 40}, {"NUM_CONT", TFieldType::ftInteger},
                    {"FEC_INGR", TFieldType::ftDate}};
        // Fields and rows are both cut to `columnas`, so the packet stays consistent. With the
        // default of 3, NUM_CONT and FEC_INGR are left out; tests that need them set 5 before the
        // dialog runs.
        p.fields.resize(columnas);
        if (commandText.contains(QStringLiteral("1=0")))
            return p;
        const QVector<QVector<Variant>> filas = {{Variant(101), Variant(QStringLiteral("ANDRADE")), Variant(QStringLiteral("LUIS")),
                                                  Variant(7), Variant::FromDate(45000)},
                                                 {Variant(102), Variant(QStringLiteral("BERNAL")), Variant(QStringLiteral("ANA")),
                                                  Variant(8), Variant::FromDate(45100)},
                                                 {Variant(103), Variant(QStringLiteral("BERRIO")), Variant(QStringLiteral("JUAN")),
                                                  Variant(9), Variant::FromDate(45200)}};
        for (QVector<Variant> f : filas) {
            f.resize(columnas);
            p.rows << f;
        }
        return p;
    }
    QVector<ApplyError> apply(const QString &, const Delta &, int) override { return {}; }
    Variant call(const QString &, QVector<Variant> &) override { return Variant(); }
};

// Joins a target dataset, a lookup button and the capture dialog around the server double. SetUp
// configures one variable, COD_EMPL, that goes to the target field of the same name; tests change
// the button or the target before they call Ejecutar.
class CapturaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target is left open but with no record being edited. Tests that expect a written
        // value call Append first.
        destino.setObjectName(QStringLiteral("QryNmDipre"));
        destino.AddField(QStringLiteral("COD_EMPL"), TFieldType::ftInteger);
        destino.AddField(QStringLiteral("NUM_CONT"), TFieldType::ftInteger);
        destino.CreateDataSet();
        boton.setObjectName(QStringLiteral("ZPFCOD_EMPL"));
        boton.SetRemoteServer(&servidor);
        boton.SetDataSet(&destino);
        boton.SetTitulo(QStringLiteral("Empleados"));
        boton.SetSQL({QStringLiteral("SELECT COD_EMPL, APE_EMPL, NOM_EMPL"), QStringLiteral("FROM BI_EMPLE")});
        // The lower case and the trailing blank are deliberate input: the lookup still has to find
        // the column COD_EMPL, as the acceptance tests confirm.
        boton.SetVariables({QStringLiteral("cod_empl ")});
        boton.SetDestino({QStringLiteral("cod_empl")});
    }

    // Runs the lookup with `accion` acting on the shown dialog; the dialog is cancelled afterwards if
    // the action left it open.
    bool Ejecutar(const std::function<void()> &accion)
    {
        // EjecutarCaptura blocks in the dialog's own event loop, so the action has to be queued
        // before the call. The zero timer fires once that loop is processing events.
        QTimer::singleShot(0, [this, accion] {
            accion();
            // Without this the modal call would never return when an action neither accepts nor
            // cancels, and the test would hang.
            if (captura.isVisible())
                captura.reject();
        });
        return captura.EjecutarCaptura(&boton);
    }

    ServidorEmpleados servidor;
    TClientDataSet destino;
    TZPField boton;
    TCaptura captura;
    ScriptedDialogScope dialogos;
};

// Follows a whole acceptance. What is seen in the open dialog is copied into locals and checked
// after it closes, since the list is closed by then.
TEST_F(CapturaTest, TagZeroListsEveryRowAndAcceptingWritesTheTargetRecord)
{
    // Puts the target in an inserting state, which the write needs; a target that merely browses
    // receives nothing.
    destino.Append();
    int filas = -1;
    bool aceptarHabilitado = false;
    QStringList recortados;
    const bool aceptado = Ejecutar([&] {
        recortados = test::TextosRecortados(captura);
        filas = captura.CdsTmp()->RecordCount();
        aceptarHabilitado = captura.BitBtnAceptar()->isEnabled();
        // Moves from ANDRADE, 101, to BERNAL, 102, so the expected 102 proves that the current row
        // is taken and not simply the first.
        captura.CdsTmp()->Next();
        QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton);
    });
    EXPECT_TRUE(aceptado);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filas, 3);
    EXPECT_TRUE(aceptarHabilitado);
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 102);
    // The value list holds text, so the integer 102 is expected as "102".
    EXPECT_EQ(boton.Valores(), QStringList{QStringLiteral("102")});
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).Tag(), 0);
    // The list started empty, then ran the whole query; it is closed again afterwards.
    ASSERT_EQ(servidor.textos.size(), 2);
    EXPECT_TRUE(servidor.textos[0].endsWith(QStringLiteral(" WHERE 1=0")));
    // The SQL lines reach the server joined by a line break and without the condition that kept
    // the first opening empty.
    EXPECT_EQ(servidor.textos[1], QStringLiteral("SELECT COD_EMPL, APE_EMPL, NOM_EMPL\nFROM BI_EMPLE"));
    EXPECT_FALSE(captura.CdsTmp()->Active());
    EXPECT_EQ(captura.LblVersion()->text(), TCaptura::TextoVersion(QDate::currentDate().year()));
    // A fixed year makes the format checkable whatever today's date is: 2019 appears as "19.0" and
    // again in full.
    EXPECT_EQ(TCaptura::TextoVersion(2019), QStringLiteral("Versión 19.0 2019"));
}

TEST_F(CapturaTest, TheListHasTheFocusSoDownAndEnterTakeTheSecondRow)
{
    destino.Append();
    QWidget *foco = nullptr;
    const bool aceptado = Ejecutar([&] {
        captura.activateWindow();
        QApplication::processEvents();
        foco = QApplication::focusWidget();
        QWidget *destinoTeclas = foco ? foco : static_cast<QWidget *>(captura.DBGrid1());
        QTest::keyClick(destinoTeclas, Qt::Key_Down);
        QTest::keyClick(destinoTeclas, Qt::Key_Return);
    });
    ASSERT_NE(foco, nullptr);
    EXPECT_TRUE(foco == captura.DBGrid1() || captura.DBGrid1()->isAncestorOf(foco)) << foco->objectName().toStdString();
    EXPECT_TRUE(aceptado);
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 102);
}

// The query already has a condition, so a second WHERE would be invalid SQL and the emptying
// condition has to be joined with AND. The clause is written in lower case and on its own line, so
// finding it cannot depend on capitals.
TEST_F(CapturaTest, AQueryWithWhereStartsEmptyWithAnAndSuffix)
{
    boton.SetSQL({QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE"), QStringLiteral("where COD_EMPR = 1")});
    Ejecutar([] {});
    // Stops the test before textos[0] is read if nothing was sent.
    ASSERT_FALSE(servidor.textos.isEmpty());
    EXPECT_TRUE(servidor.textos[0].endsWith(QStringLiteral(" AND 1=0"))) << servidor.textos[0].toStdString();
}

// With tag 1 a criteria dialog comes up over the lookup. Cancelling it must leave the list empty:
// the server would return 3 rows for the full query, so a count of 0 shows that it was not run.
TEST_F(CapturaTest, TagOneAsksForCriteriaFirst)
{
    boton.SetTag(1);
    QString modal;
    int filas = -1;
    // Ejecutar does not fit here, because it would cancel the lookup as soon as its action
    // returned, before the delayed reading below.
    QTimer::singleShot(0, [&] {
        // The first modal window is the criteria dialog of the query by example; cancel it.
        QWidget *criterios = QApplication::activeModalWidget();
        modal = criterios ? criterios->metaObject()->className() : QString();
        // The reject is queued so that it runs after this callback has returned, and the
        // comparison keeps the lookup itself from being cancelled if no criteria dialog came up.
        if (criterios && criterios != &captura)
            QMetaObject::invokeMethod(criterios, "reject", Qt::QueuedConnection);
        // The delay lets the queued reject close the criteria dialog first; the row count is read
        // after that, and then the lookup is closed.
        QTimer::singleShot(50, [&] {
            filas = captura.CdsTmp()->RecordCount();
            captura.reject();
        });
    });
    EXPECT_FALSE(captura.EjecutarCaptura(&boton));
    EXPECT_EQ(modal, QStringLiteral("zelto::TZQbeDialog"));
    EXPECT_EQ(filas, 0);
}

// Four titles are given for five columns. The field selector takes the four and falls back to the
// field name FEC_INGR for the fifth, while the columns keep their field names as labels.
TEST_F(CapturaTest, TitlesThatDoNotMatchTheColumnsAreReportedAndTheNamesKept)
{
    servidor.columnas = 5;
    boton.SetTitulos({QStringLiteral("Código"), QStringLiteral("Apellido"), QStringLiteral("Nombre"), QStringLiteral("Contrato")});
    QStringList elementos;
    QString etiqueta;
    Ejecutar([&] {
        elementos = captura.CmbCampos()->Items();
        etiqueta = captura.CdsTmp()->Fields[0].DisplayLabel();
    });
    EXPECT_TRUE(dialogos->Texts().contains(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]")));
    EXPECT_EQ(elementos, (QStringList{QStringLiteral("Código"), QStringLiteral("Apellido"), QStringLiteral("Nombre"),
                                      QStringLiteral("Contrato"), QStringLiteral("FEC_INGR")}));
    EXPECT_EQ(etiqueta, QStringLiteral("COD_EMPL"));
}

// Three titles for the three default columns: the counts agree, so the titles become labels and no
// message appears.
TEST_F(CapturaTest, MatchingTitlesBecomeTheColumnLabels)
{
    boton.SetTitulos({QStringLiteral("Código"), QStringLiteral("Apellido"), QStringLiteral("Nombre")});
    QString etiqueta;
    Ejecutar([&] { etiqueta = captura.CdsTmp()->Fields[1].DisplayLabel(); });
    EXPECT_EQ(etiqueta, QStringLiteral("Apellido"));
    EXPECT_TRUE(dialogos->Texts().isEmpty());
}

// Both the list and the field hold values beforehand, so a cancel that cleared or overwrote either
// one would be noticed.
TEST_F(CapturaTest, CancellingKeepsTheValueListAndTheRecord)
{
    boton.SetValores({QStringLiteral("antes")});
    destino.Append();
    destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger = 5;
    EXPECT_FALSE(Ejecutar([&] { QTest::mouseClick(captura.BitBtnCancelar(), Qt::LeftButton); }));
    EXPECT_EQ(boton.Valores(), QStringList{QStringLiteral("antes")});
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 5);
}

// The handler is called directly rather than through a mouse event. The run has to report success
// through the AceptadoPorDobleClic flag, and the row taken is the first, 101, as the cursor was
// not moved.
TEST_F(CapturaTest, DoubleClickAcceptsAlthoughTheDialogIsClosedNotConfirmed)
{
    destino.Append();
    const bool aceptado = Ejecutar([&] { captura.DBGrid1DblClick(); });
    EXPECT_TRUE(aceptado);
    EXPECT_TRUE(AceptadoPorDobleClic);
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 101);
}

TEST_F(CapturaTest, WhileTheTargetOnlyBrowsesTheValuesAreCollectedAndNothingWritten)
{
    destino.Append();
    destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger = 5;
    // Post ends the insertion and leaves the target browsing with 5 stored. Accepting then still
    // fills the value list with "101", but the field has to keep its 5.
    destino.Post();
    EXPECT_TRUE(Ejecutar([&] { QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton); }));
    EXPECT_EQ(boton.Valores(), QStringList{QStringLiteral("101")});
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 5);
}

// Each case has its fault in a different place, and `escritos` tells how far the acceptance got
// before it stopped.
TEST_F(CapturaTest, AcceptanceStopsAtTheFirstFaultyLine)
{
    struct Caso {
        QStringList variables, destinos;
        QString mensaje;
        int escritos;   // values collected before the stop
    };
    // A blank second variable stops after one value. An unknown column stops before the first, and
    // its name is reported in capitals. Two variables with a single target line collect both
    // values, because the second is already in the list when its missing target is found.
    const QList<Caso> casos = {
        {{QStringLiteral("COD_EMPL"), QStringLiteral("  ")}, {QStringLiteral("COD_EMPL"), QStringLiteral("NUM_CONT")},
         QStringLiteral("[Error en VARIABLES][Linea (2) vacia ]"), 1},
        {{QStringLiteral("cod_cont")}, {QStringLiteral("NUM_CONT")},
         QStringLiteral("[Error en VARIABLES][no existe variable <COD_CONT> en Query ]"), 0},
        {{QStringLiteral("COD_EMPL"), QStringLiteral("APE_EMPL")}, {QStringLiteral("COD_EMPL")},
         QStringLiteral("[Error en DESTINO][Linea (2) vacia ]"), 2},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.mensaje.toStdString());
        dialogos->Clear();
        // Discards the record the previous case left open, so that a value of 101 found later can
        // only come from the present case.
        destino.Cancel();
        destino.Append();
        boton.SetVariables(caso.variables);
        boton.SetDestino(caso.destinos);
        boton.SetValores({});
        bool abierto = false;
        const bool aceptado = Ejecutar([&] {
            QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton);
            // Has to be read inside the action, since Ejecutar cancels a dialog that is still open
            // and it would then look closed in every case.
            abierto = captura.isVisible();
        });
        EXPECT_FALSE(aceptado);
        EXPECT_TRUE(abierto);
        EXPECT_EQ(dialogos->Texts(), QStringList{caso.mensaje});
        // Reads the list after the dialog was cancelled, which shows that cancelling does not take
        // back what a stopped acceptance collected.
        EXPECT_EQ(boton.Valores().size(), caso.escritos);
        // Values written before the stop stay in the record.
        if (caso.escritos > 0) {
            EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 101);
        }
    }
}

// Two acceptances take place in one run of the dialog. If the second did not start from an empty
// list, the result would be "101" followed by "102" instead of "102" alone.
TEST_F(CapturaTest, AnAcceptanceTheTargetRefusedLeavesNoValuesInTheNextOne)
{
    // The target's own rule refuses the first row; the dialog stays open and the user takes the second.
    destino.FieldByName(QStringLiteral("COD_EMPL")).OnValidate = [](TField *f) {
        // Refuses 101, the first row, and lets 102 through, so a single handler covers both the
        // refusal and the retry.
        if (f->GetAsInteger() == 101)
            throw Exception(QStringLiteral("Empleado rechazado"));
    };
    destino.Append();
    bool abiertoTrasRechazo = false;
    const bool aceptado = Ejecutar([&] {
        QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton);
        // The exception must not close the dialog, because the steps that follow use it again.
        abiertoTrasRechazo = captura.isVisible();
        captura.CdsTmp()->Next();
        QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton);
    });
    EXPECT_TRUE(abiertoTrasRechazo);
    EXPECT_TRUE(aceptado);
    EXPECT_TRUE(dialogos->Texts().join(QLatin1Char('|')).contains(QStringLiteral("Empleado rechazado")))
        << dialogos->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 102);
    EXPECT_EQ(boton.Valores(), QStringList{QStringLiteral("102")});
}

// A wrong LookUpField gives a message and leaves LookUpValue as it was, but does not stop the
// acceptance: the variables are still written to the target.
TEST_F(CapturaTest, ALookUpFieldNamingNoColumnIsReportedAndWritingGoesOn)
{
    boton.SetLookUpField(QStringLiteral("NOMBRE_COMPLETO"));
    boton.SetLookUpValue(QStringLiteral("previo"));
    destino.Append();
    EXPECT_TRUE(Ejecutar([&] { QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton); }));
    ASSERT_EQ(dialogos->Messages().size(), 1);
    // The text names the button by the object name given in SetUp.
    EXPECT_EQ(dialogos->Last().text, QStringLiteral(" Error de parametrización de componente [ZPFCOD_EMPL] campo LookUpField "
                                                    "[NOMBRE_COMPLETO] no encontrado en query de consulta "));
    EXPECT_EQ(boton.LookUpValue(), QStringLiteral("previo"));
    EXPECT_EQ(destino.FieldByName(QStringLiteral("COD_EMPL")).AsInteger, 101);

    // The same button now names a real column with blanks around it, which must be ignored; the
    // first row's surname then replaces "previo".
    boton.SetLookUpField(QStringLiteral(" APE_EMPL "));
    EXPECT_TRUE(Ejecutar([&] { QTest::mouseClick(captura.BitBtnAceptar(), Qt::LeftButton); }));
    EXPECT_EQ(boton.LookUpValue(), QStringLiteral("ANDRADE"));
}

// Covers three searches in one run of the dialog, so each starts from the row and the selected
// column the previous one left. The codes reached are stored as they come and compared at the end.
TEST_F(CapturaTest, IncrementalSearch)
{
    int codigoTrasApellido = 0;
    QString textoTrasLetras;
    int codigoTrasValor = 0;
    Ejecutar([&] {
        // A surname's first letters, in any case, find the first row it begins.
        captura.CmbCampos()->SetCodigo(QStringLiteral("APE_EMPL"));
        // Keys are sent one by one, as typing would. Both BERNAL and BERRIO begin with "ber", and
        // the first of them, 102, is expected.
        QTest::keyClicks(captura.edtBusqueda(), QStringLiteral("ber"));
        codigoTrasApellido = captura.CdsTmp()->FieldByName(QStringLiteral("COD_EMPL")).AsInteger;
        // Letters typed for a number are taken back.
        captura.CmbCampos()->SetCodigo(QStringLiteral("COD_EMPL"));
        captura.CmbCamposClick();
        // The digits stay and the letter goes: "10x" must leave "10" in the box.
        QTest::keyClicks(captura.edtBusqueda(), QStringLiteral("10x"));
        textoTrasLetras = captura.edtBusqueda()->text();
        // The search by value looks the whole value up.
        captura.edtValor()->setText(QStringLiteral("103"));
        // This search is started by its button, not by typing, and must reach 103, the last row.
        QTest::mouseClick(captura.SpeedButton1(), Qt::LeftButton);
        codigoTrasValor = captura.CdsTmp()->FieldByName(QStringLiteral("COD_EMPL")).AsInteger;
    });
    EXPECT_EQ(codigoTrasApellido, 102);
    EXPECT_EQ(textoTrasLetras, QStringLiteral("10"));
    EXPECT_EQ(codigoTrasValor, 103);
}

} // namespace

namespace {

// Uses all five columns with long titles, so that the widths have to satisfy two demands at once:
// no text is cut, and together they fill the grid exactly.
TEST_F(CapturaTest, TheColumnsTakeTheirContentsWithinTheGridAndTheQueryButtonShowsItsCaption)
{
    servidor.columnas = 5;
    boton.SetTitulos({QStringLiteral("Identificación"), QStringLiteral("Apellidos"), QStringLiteral("Nombre"),
                      QStringLiteral("Nro Contrato"), QStringLiteral("Fecha Ingreso")});
    QStringList cortados;
    int total = 0, disponible = 0;
    Ejecutar([&] {
        TDBGrid *g = captura.DBGrid1();
        // Texts are measured with the grid's own font, because another one would give widths that
        // do not match what is drawn.
        const QFontMetrics fm(g->font());
        disponible = g->viewport()->width();
        for (int c = 0; c < g->Model()->columnCount(); ++c) {
            total += g->columnWidth(c);
            const QString titulo = g->Model()->headerData(c, Qt::Horizontal).toString();
            // Compares the bare text width, without margins, so a column that passes is at least
            // as wide as its title.
            if (fm.horizontalAdvance(titulo) > g->columnWidth(c))
                cortados << titulo;
            for (int r = 0; r < g->Model()->rowCount(); ++r) {
                const QString texto = g->Model()->index(r, c).data().toString();
                if (fm.horizontalAdvance(texto) > g->columnWidth(c))
                    cortados << texto;
            }
        }
    });
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join("|").toStdString();
    // Guards the equality below, which would also hold for a grid with no width and no columns.
    EXPECT_GT(disponible, 0);
    EXPECT_EQ(total, disponible) << "no room is left empty beside the columns";
    QToolButton *qbe = captura.ZSDBQbe1();
    EXPECT_EQ(qbe->text(), QStringLiteral("Query     "));
    EXPECT_EQ(qbe->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << "the caption is shown, not only the picture";
}

} // namespace
