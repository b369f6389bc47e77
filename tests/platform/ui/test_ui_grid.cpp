// The data grid, the suite's grid with its colours, the navigator and the data-bound edit, driven by
// keys and mouse on the offscreen platform over an in-memory dataset.
#include "UiFixture.h"

#include "platform/core/Formatting.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/ui/Colors.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBRadioGroup.h"
#include "platform/ui/TDBText.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZeltoDBgrid.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace zelto;
using namespace zelto::test;

namespace {

// Adds a grid over the shared dataset. As a member of the derived class it is destroyed before the
// dataset and the data source it points to, which belong to the base.
struct GridTest : UiFixture
{
    std::unique_ptr<TZeltoDBgrid> grid;

    // Creates and shows the grid. It is a separate step from SetUp because some tests must prepare
    // rows, handlers or the colours file before the grid exists.
    void Mostrar()
    {
        grid = std::make_unique<TZeltoDBgrid>();
        grid->resize(600, 300);
        grid->SetDataSource(&fuente);
        grid->show();
        // Key and focus tests need an active window with the grid focused; the events are then
        // processed so that layout and first painting are done before the test goes on.
        QApplication::setActiveWindow(grid.get());
        grid->setFocus();
        QApplication::processEvents();
    }

    // Centre of a cell in viewport coordinates, as mouse events need it. Rows count from 0 here
    // but RecNo counts from 1, so row 1 is record 2.
    QPoint Celda(int row, int column) const
    {
        return grid->visualRect(grid->Model()->index(row, column)).center();
    }

    //! The cell editor open now (closed ones wait for their deletion, hidden).
    QLineEdit *Editor() const
    {
        for (QLineEdit *e : grid->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
};

} // namespace

TEST_F(GridTest, TypingInACellEditsTheRecordAndLeavingTheRowPostsIt)
{
    Llenar(3);
    Mostrar();
    // Checks the model's contract at each change from here on and aborts the test at the first
    // breach, even where no expectation looks at the model.
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The column is looked up by field, so the test does not depend on the order in which the grid
    // shows them.
    const int nombre = grid->Model()->ViewColumnOfField(ds.FindField("NOM_EMPL"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Celda(1, nombre));
    EXPECT_EQ(ds.RecNo(), 2) << "a click moves the dataset to the row";
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    // With the old text selected, typing replaces "Empleado 2" instead of adding to it.
    Editor()->selectAll();
    QTest::keyClicks(Editor(), "O'Neil");
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents();   // the view commits the editor's text on its next turn
    // Return stores the text in the field but leaves the record in edit; the record is posted only
    // when Down leaves the row.
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").GetAsString(), "O'Neil");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecNo(), 3);
    // Going back to record 2 reads the stored record, which proves the post and not just the edit
    // buffer.
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").GetAsString(), "O'Neil");
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

TEST_F(GridTest, TheGridAndTheDatasetFollowEachOther)
{
    Llenar(5);
    Mostrar();
    ds.Last();
    // Of five records the last is view row 4 and the one before it row 3; Up then takes the
    // dataset from record 4 to record 3.
    EXPECT_EQ(grid->currentIndex().row(), 4);
    ds.Prior();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(ds.RecNo(), 3);
    // Selecting a field moves the current cell sideways only: the row stays at 2, which is record
    // 3.
    grid->SetSelectedField(ds.FindField("SEM_COTO"));
    EXPECT_EQ(grid->SelectedField(), ds.FindField("SEM_COTO"));
    EXPECT_EQ(grid->currentIndex().row(), 2);
}

TEST_F(GridTest, AValueTheFieldCannotHoldIsReportedAndTheOldValueStays)
{
    Llenar(2);
    Mostrar();
    const int codigo = grid->Model()->ViewColumnOfField(ds.FindField("COD_EMPL"));
    grid->setCurrentIndex(grid->Model()->index(0, codigo));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    // COD_EMPL is an integer field, so this text can be typed in the editor but not stored.
    QTest::keyClicks(Editor(), "abc");
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents();   // the view commits the editor's text on its next turn
    ASSERT_EQ(errores.size(), 1);
    EXPECT_TRUE(errores[0].contains("abc")) << errores[0].toStdString();
    // The refusal leaves both the field and the cell shown by the model at the old value.
    EXPECT_EQ(ds.FieldByName("COD_EMPL").GetAsInteger(), 1);
    EXPECT_EQ(grid->Model()->index(0, codigo).data().toString(), "1");
    // The cell opens again with what was typed, to be corrected.
    QApplication::processEvents();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "abc");
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, InsertDownAndDeleteKeysChangeRecordsAndTheModelKeepsItsContract)
{
    Llenar(2);
    Mostrar();
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ds.Last();
    QTest::keyClick(grid.get(), Qt::Key_Down);   // appends on the last row
    EXPECT_EQ(ds.State(), dsInsert);
    // The new record counts as a model row before it is posted; Escape cancels the insertion and
    // the row goes away again.
    EXPECT_EQ(grid->Model()->rowCount(), 3);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(grid->Model()->rowCount(), 2);

    // The question is asked while the key is being handled, so the answer must be queued before
    // the key is sent.
    dialogs->QueueAnswer(mrCancel);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 2) << "a refused question keeps the record";
    dialogs->QueueAnswer(mrOk);
    QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(grid->Model()->rowCount(), 1);
    // Both deletions asked, the refused one and the accepted one.
    EXPECT_EQ(dialogs->Messages().size(), 2);
}

TEST_F(GridTest, CalculatedFieldsAreComputedOnlyForTheRowsPainted)
{
    Llenar(500);
    ds.LoadFromPacket(ds.ToDataPacket());   // rows as they arrive from a provider: nothing calculated yet
    // Whatever was calculated while filling is left out; the count starts with the grid not yet
    // created.
    calculos = 0;
    Mostrar();
    grid->viewport()->repaint();
    const int primeraVez = calculos;
    EXPECT_GT(primeraVez, 0);
    // A grid 300 pixels high shows a small part of the 500 rows. The limit leaves room for
    // different row heights but would catch a pass over the whole dataset.
    EXPECT_LT(primeraVez, 60) << "only the visible rows are calculated";
    grid->viewport()->repaint();
    // Calculated values are kept with their records, so a second painting finds them ready.
    EXPECT_EQ(calculos, primeraVez) << "painting again calculates nothing new";
}

TEST_F(GridTest, RowColoursComeFromTheTextsFileAndChangeByLetter)
{
    {
        // The file has to be written before Mostrar, which is where the grid takes its colours.
        // The inner block ends the life of the ini object first.
        TIniFile ini("C:\\Zelto\\Version\\Textos.ini");
        ini.WriteString("GRILLA", "ColorFilaA", "$00FF0000");   // blue, in blue-green-red order
        ini.WriteString("GRILLA", "ColorFilaB", "clWhite");
        ini.WriteString("GRILLA", "ColorFoco", "no es un color");
    }
    Llenar(3);
    Mostrar();
    // Removed as soon as the grid has read it, so that the tests that follow start from the
    // default colours.
    QFile::remove(ZeltoPaths::Map("C:\\Zelto\\Version\\Textos.ini"));
    EXPECT_EQ(grid->ColorFilaA(), QColor(0, 0, 255));
    EXPECT_EQ(grid->ColorFilaB(), QColor(Qt::white));
    EXPECT_EQ(grid->ColorFoco(), TZeltoDBgrid::DefaultColorFoco()) << "an unreadable colour keeps the default";
    // Asks the model for the background of a row: row 0 takes colour A and row 1 colour B.
    auto fondo = [&](int row) { return grid->Model()->index(row, 0).data(Qt::BackgroundRole); };
    EXPECT_EQ(fondo(0).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(fondo(1).value<QColor>(), QColor(Qt::white));

    // The first argument switches the row colours off, and the model then gives no background at
    // all.
    grid->EstablecerColores(true, "G", Variant::Null());
    EXPECT_FALSE(fondo(0).isValid()) << "colours switched off";
    // The letter says which colour changes. After "G" with a null value both row colours are the
    // defaults again; "B" sets the second row colour and "F" the focus colour.
    grid->EstablecerColores(false, "G", Variant::Null());
    EXPECT_EQ(fondo(0).value<QColor>(), TZeltoDBgrid::DefaultColorFilaA());
    EXPECT_EQ(fondo(1).value<QColor>(), clInfoBk());
    grid->EstablecerColores(false, "B", Variant(ColorToInt(QColor(1, 2, 3))));
    EXPECT_EQ(fondo(1).value<QColor>(), QColor(1, 2, 3));
    grid->EstablecerColores(false, "F", Variant(ColorToInt(QColor(4, 5, 6))));
    EXPECT_EQ(grid->ColorFoco(), QColor(4, 5, 6));
    // The focus colour must also reach the palette, since the selected cell is painted with its
    // highlight.
    EXPECT_EQ(grid->palette().color(QPalette::Active, QPalette::Highlight), QColor(4, 5, 6));
    // The text has blue first and red last: red 1, green 2 and blue 3 give 03, 02, 01.
    EXPECT_EQ(ColorToString(grid->ColorFilaB()), "$00030201");
}

TEST_F(GridTest, NavigatorButtonsFollowTheStateAndHideOnRequest)
{
    Llenar(3);
    TZNavegador nav;
    nav.SetDataSource(&fuente);
    nav.show();
    auto on = [&](TNavigateBtn b) { return nav.Button(b)->isEnabled(); };
    ds.First();
    // On the first record there is nowhere to go back to, and while browsing there is nothing to
    // post or cancel.
    EXPECT_FALSE(on(nbFirst));
    EXPECT_FALSE(on(nbPrior));
    EXPECT_TRUE(on(nbNext));
    EXPECT_TRUE(on(nbEdit));
    EXPECT_FALSE(on(nbPost));
    EXPECT_FALSE(on(nbCancel));
    QTest::mouseClick(nav.Button(nbEdit), Qt::LeftButton);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_TRUE(on(nbPost));
    EXPECT_TRUE(on(nbCancel));
    EXPECT_FALSE(on(nbEdit));
    // Ends the edit first, so that the move to the last record starts from browsing and stores
    // nothing.
    QTest::mouseClick(nav.Button(nbCancel), Qt::LeftButton);
    QTest::mouseClick(nav.Button(nbLast), Qt::LeftButton);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(on(nbNext));
    EXPECT_TRUE(on(nbPrior));

    // The list leaves out nbRefresh, which is hidden but not destroyed: the count of child buttons
    // below stays the full one.
    nav.SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
    EXPECT_TRUE(nav.Button(nbRefresh)->isHidden());
    EXPECT_FALSE(nav.Button(nbInsert)->isHidden());
    EXPECT_EQ(nav.findChildren<TNavButton *>().size(), NavigateBtnCount);

    dialogs->QueueAnswer(mrCancel);
    QTest::mouseClick(nav.Button(nbDelete), Qt::LeftButton);
    EXPECT_EQ(ds.RecordCount(), 3);
    // With the confirmation off the deletion goes ahead without a queued answer, and the message
    // count stays at the one earlier question.
    nav.SetConfirmDelete(false);
    QTest::mouseClick(nav.Button(nbDelete), Qt::LeftButton);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(dialogs->Messages().size(), 1) << "no question once the confirmation is off";

    // A closed dataset allows no action, so no button may stay enabled.
    ds.Close();
    for (TNavButton *b : nav.Buttons())
        EXPECT_FALSE(b->isEnabled());
    // No hints were set for this navigator, so its buttons show the standard ones, taken by button
    // position.
    EXPECT_TRUE(nav.Hints().isEmpty());
    EXPECT_EQ(TZNavegador::StandardHints().size(), 12);
    EXPECT_EQ(nav.Button(nbFirst)->toolTip(), TZNavegador::StandardHints()[0]);
}

TEST_F(GridTest, AnEditRefusesATextItsFieldCannotHold)
{
    Llenar(1);
    QWidget form;
    auto *edit = new TDBEdit(&form);
    // A second control is needed to receive the focus: the bound edit hands its text to the field
    // when it loses it.
    auto *otro = new QLineEdit(&form);
    otro->move(0, 40);
    edit->SetDataSource(&fuente);
    edit->SetDataField("SEM_COTO");
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    EXPECT_EQ(edit->text(), "10");
    edit->selectAll();
    QTest::keyClicks(edit, "12x");
    EXPECT_EQ(ds.State(), dsEdit) << "typing puts the dataset in edit";
    // Leaving the edit tries to store "12x". The field refuses it, keeps 10 and the error is
    // reported once.
    otro->setFocus();
    ASSERT_EQ(errores.size(), 1);
    EXPECT_EQ(ds.FieldByName("SEM_COTO").GetAsFloat(), 10.0);
    EXPECT_EQ(edit->text(), "12x") << "what was typed stays, to be corrected";
    edit->setFocus();
    // Escape works in two steps: the first brings back the field's text while the dataset stays in
    // edit, and the second cancels the edit of the record.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "10") << "Escape takes it back";
    EXPECT_EQ(ds.State(), dsEdit);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse) << "a second Escape cancels the record's edit";
    edit->selectAll();
    QTest::keyClicks(edit, "12,5");
    // The focus has not left the edit, so Post itself has to collect the pending text before
    // storing the record.
    ds.Post();
    EXPECT_EQ(ds.FieldByName("SEM_COTO").GetAsFloat(), 12.5) << "the decimal comma is read";
}

TEST_F(GridTest, ColumnsGiveTitlesPickListsReadOnlyCellsAndTheEllipsisEvent)
{
    Llenar(2);
    // The mark that the key handler below looks for to turn typing into upper case.
    ds.FieldByName("NOM_EMPL").SetTag(1);
    Mostrar();
    // Once columns are added by hand, they alone make up the grid. The references stay in use
    // after later additions, and fecha is compared by address below, so Add must not move existing
    // columns.
    TColumn &codigo = grid->Columns().Add("COD_EMPL");
    codigo.SetReadOnly(true);
    codigo.SetColor(QColor(0xE9, 0xE9, 0xE9));
    TColumn &nombre = grid->Columns().Add("NOM_EMPL");
    nombre.SetTitleCaption("Nombre");
    nombre.SetPickList({"ANA", "LUIS"});
    TColumn &fecha = grid->Columns().Add("FEC_INGR");
    fecha.SetButtonStyle(cbsEllipsis);
    grid->Columns().Add("SEM_COTO").SetVisible(false);
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    TDBGridModel *m = grid->Model();
    // Four columns were added and SEM_COTO is hidden, so the model has three.
    ASSERT_EQ(m->columnCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Nombre");
    // A column without a caption of its own shows the field's name.
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), "FEC_INGR");
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    // The column's own colour wins over the alternating row colours.
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xE9, 0xE9, 0xE9));

    // The form's key handler sees what is typed in the cell (upper case for fields with tag 1).
    grid->OnKeyPress = [this](QObject *, QChar &key) {
        if (grid->SelectedField() && grid->SelectedField()->Tag() == 1)
            key = key.toUpper();
    };
    grid->setCurrentIndex(m->index(0, 1));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto *combo = grid->findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr) << "a pick list edits with a drop-down";
    EXPECT_EQ(combo->count(), 2);
    combo->lineEdit()->selectAll();
    // The text is not in the pick list: the list offers values but does not limit what can be
    // typed.
    QTest::keyClicks(combo->lineEdit(), "bea");
    EXPECT_EQ(combo->currentText(), "BEA");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").GetAsString(), "BEA");
    // Stores the name now, so that going to the second row below starts with no edit pending.
    ds.Post();

    int botones = 0;
    grid->OnEditButtonClick = [&](QObject *sender) {
        EXPECT_EQ(sender, grid.get());
        EXPECT_EQ(grid->SelectedColumn(), &fecha);
        ++botones;
    };
    grid->setCurrentIndex(m->index(1, 2));
    // Ctrl+Return raises the button event from the keyboard; the click on the editor's button
    // further down raises it a second time.
    QTest::keyClick(grid.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(botones, 1);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    auto *boton = grid->findChild<QToolButton *>("EllipsisButton");
    ASSERT_NE(boton, nullptr);
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(botones, 2);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

TEST_F(GridTest, ARadioGroupStoresTheValueOfTheItemChosenAndShowsTheFieldsValue)
{
    Llenar(2);
    // The fields are made from the definitions, so adding one means closing the dataset, dropping
    // the fields and building both again.
    ds.Close();
    ds.FieldDefs.Add("REG_AFIL", TFieldType::ftFixedChar, 1);
    ds.DestroyFields();
    ds.CreateFieldsFromDefs();
    ds.CreateDataSet();
    ds.AppendRecord({Variant(1), Variant("Ana"), Variant::Null(), Variant(1.0), Variant("E")});
    ds.AppendRecord({Variant(2), Variant("Luis"), Variant::Null(), Variant(1.0), Variant("X")});
    ds.First();
    TDBRadioGroup grupo;
    grupo.SetItems({"Ley 100", "Pensionado Empresa"});
    // Values pair with items by position: "E" in the first record selects item 1, while "X" in the
    // second matches none and gives -1.
    grupo.SetValues({"C", "E"});
    grupo.SetColumns(2);
    grupo.SetDataSource(&fuente);
    grupo.SetDataField("REG_AFIL");
    grupo.show();
    EXPECT_EQ(grupo.ItemIndex(), 1);
    ds.Next();
    EXPECT_EQ(grupo.ItemIndex(), -1) << "a value of no item selects none";
    const auto botones = grupo.findChildren<QRadioButton *>();
    ASSERT_EQ(botones.size(), 2);
    // The first button carries "C". Choosing it puts the dataset in edit and writes the field at
    // once, without waiting for the focus to leave.
    QTest::mouseClick(botones[0], Qt::LeftButton);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("REG_AFIL").GetAsString(), "C");
}

TEST_F(GridTest, ThePopUpMenuOpensOnTheGridAndALabelFollowsTheRecord)
{
    Llenar(2);
    Mostrar();
    QMenu menu;
    menu.addAction("Color Foco");
    grid->SetPopupMenu(&menu);
    // The first position is relative to the viewport and the second to the screen, where the menu
    // is placed.
    QContextMenuEvent event(QContextMenuEvent::Mouse, Celda(0, 0), grid->viewport()->mapToGlobal(Celda(0, 0)));
    QApplication::sendEvent(grid->viewport(), &event);
    // The menu must open without blocking, or sendEvent would not return until it was closed.
    EXPECT_TRUE(menu.isVisible());
    menu.close();

    TDBText etiqueta;
    etiqueta.SetDataSource(&fuente);
    etiqueta.SetDataField("NOM_EMPL");
    EXPECT_EQ(etiqueta.text(), "Empleado 1");
    ds.Next();
    EXPECT_EQ(etiqueta.text(), "Empleado 2");
    ds.Edit();
    ds.FieldByName("NOM_EMPL").SetAsString("Luis");
    // The label follows changes to the field while the record is still unposted.
    EXPECT_EQ(etiqueta.text(), "Luis");
}

TEST_F(GridTest, TheFormSeesKeysAndDoubleClicksFirst)
{
    Llenar(2);
    Mostrar();
    // A user who may not add rows: Down on the last row is swallowed by the form's key handler.
    grid->OnKeyDown = [this](QObject *, int &key, TShiftState) {
        if (key == VK_DOWN && ds.RecNo() == ds.RecordCount())
            key = 0;
    };
    ds.Last();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.First();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(ds.RecNo(), 2) << "other rows move as usual";

    int dobles = 0;
    grid->OnDblClick = [&](QObject *) { ++dobles; };
    // With a handler set, the double click goes to the form, so no editor opens and the dataset is
    // not put in edit.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, Celda(0, 1));
    EXPECT_EQ(dobles, 1);
    EXPECT_EQ(Editor(), nullptr) << "the form's double click replaces the cell editor";
    EXPECT_EQ(ds.State(), dsBrowse);
}

TEST_F(GridTest, ACellOpenedAndLeftUnchangedStoresNothingAndEscapeCancelsTheCellThenTheRecord)
{
    Llenar(3);
    // The edit handlers stamp the record, as the audit columns are: that alone is no change to store.
    ds.AfterEdit = [](TDataSet *d) { d->FieldByName("NOM_EMPL").SetAsString("sellado"); };
    int grabados = 0;
    // Counts the attempts to store, which shows whether leaving a row posted the record or
    // cancelled it.
    ds.BeforePost = [&](TDataSet *) { ++grabados; };
    Mostrar();
    // In this test codigo is the column of SEM_COTO, whose value in the first row is 10.
    const int codigo = grid->Model()->ViewColumnOfField(ds.FindField("SEM_COTO"));
    grid->setCurrentIndex(grid->Model()->index(0, codigo));

    // F2, Escape, Down: the record is left as it was.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    // Opening the editor already puts the record in edit, so the handler above has stamped the
    // name although the user typed nothing.
    EXPECT_EQ(ds.State(), dsEdit);
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QApplication::processEvents();
    // Leaving a row where the user changed nothing cancels the edit instead of posting it, which
    // also takes back the stamp.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grabados, 0);
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").GetAsString(), "Empleado 1");

    // F2 and Down with the editor still open and nothing typed: nothing stored either.
    grid->setCurrentIndex(grid->Model()->index(0, codigo));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    // The key goes to the open editor, which must close and let the grid move to the next row.
    QTest::keyClick(Editor(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(grabados, 0);

    // Escape in the cell being edited takes back the cell's text; a second one cancels the record's edit.
    grid->setCurrentIndex(grid->Model()->index(0, codigo));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    QTest::keyClicks(Editor(), "99");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QApplication::processEvents();
    // The first Escape drops only the "99" and the field still holds 10; the record, with its
    // stamp, stays in edit until the second Escape.
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName("SEM_COTO").GetAsFloat(), 10.0);
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("NOM_EMPL").GetAsString(), "Empleado 1");

    // A real change is stored, once, when the row is left.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    Editor()->selectAll();
    QTest::keyClicks(Editor(), "99");
    // This time the field changes from 10 to 99, so leaving the row posts the record, once for
    // both the editor's text and the stamp.
    QTest::keyClick(Editor(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(grabados, 1);
    ds.SetRecNo(1);
    EXPECT_EQ(ds.FieldByName("SEM_COTO").GetAsFloat(), 99.0);
    EXPECT_TRUE(errores.isEmpty()) << errores.join("\n").toStdString();
}

// One text typed into one field and what must come of it. Either guardado or mensaje is set: a
// stored text, or part of the message of a refusal.
struct TecleadoCase
{
    const char *campo;
    const char *tecleado;
    const char *guardado;   //!< the field's text afterwards; nullptr: refused
    const char *mensaje;    //!< part of the refusal's message
};

// Runs the same test body over a table of cases, with the dataset of the grid tests behind it.
class TecleadoTest : public GridTest, public ::testing::WithParamInterface<TecleadoCase>
{
};

TEST_P(TecleadoTest, DatesAndNumbersAreReadInTheUsersFormAndARefusalKeepsWhatWasTyped)
{
    const TecleadoCase &c = GetParam();
    FormatSettingsGuard formato;
    FormatSettings().SqlDateFormat = QStringLiteral("yyyy-MM-dd");   // the server's form changes nothing here
    Llenar(1);
    // Taken before typing, since a refused text must leave the field exactly like this.
    const QString antes = ds.FieldByName(c.campo).GetText();
    QWidget form;
    auto *edit = new TDBEdit(&form);
    auto *otro = new QLineEdit(&form);
    otro->move(0, 40);
    edit->SetDataSource(&fuente);
    edit->SetDataField(c.campo);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(c.tecleado));
    // Moving the focus away is what makes the edit convert and store the typed text.
    otro->setFocus();
    if (c.guardado) {
        EXPECT_TRUE(errores.isEmpty()) << c.tecleado << ": " << errores.join("|").toStdString();
        EXPECT_EQ(ds.FieldByName(c.campo).GetText(), QString::fromUtf8(c.guardado)) << c.tecleado;
    } else {
        ASSERT_EQ(errores.size(), 1) << c.tecleado;
        EXPECT_TRUE(errores[0].contains(QString::fromUtf8(c.mensaje))) << errores[0].toStdString();
        EXPECT_EQ(ds.FieldByName(c.campo).GetText(), antes) << c.tecleado;
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.tecleado)) << "the typed text stays";
    }
}

// Dates are read day first and shown with two digits, so 1/2/2026 becomes 01/02/2026; year first
// and the 31st of February are refused. Numbers take a comma or a point as decimal mark and read
// back with a point.
INSTANTIATE_TEST_SUITE_P(
    Tecleado, TecleadoTest,
    ::testing::Values(TecleadoCase{"FEC_INGR", "20/12/2026", "20/12/2026", nullptr},
                      TecleadoCase{"FEC_INGR", "1/2/2026", "01/02/2026", nullptr},
                      TecleadoCase{"FEC_INGR", "2026-12-20", nullptr, "(dd/mm/aaaa)"},
                      TecleadoCase{"FEC_INGR", "31/02/2026", nullptr, "'31/02/2026' no es una fecha válida (dd/mm/aaaa)"},
                      TecleadoCase{"FEC_INGR", "ayer", nullptr, "(dd/mm/aaaa)"},
                      TecleadoCase{"SEM_COTO", "120,5", "120.5", nullptr},
                      TecleadoCase{"SEM_COTO", "120.5", "120.5", nullptr},
                      TecleadoCase{"SEM_COTO", "-0,25", "-0.25", nullptr},
                      // A mark followed by three digits may be a thousands mark: no guessing.
                      TecleadoCase{"SEM_COTO", "1,234", nullptr, "escríbalo como 120.5"},
                      TecleadoCase{"SEM_COTO", "1,2,3", nullptr, "no es un valor de punto flotante válido"},
                      TecleadoCase{"SEM_COTO", "12x", nullptr, "no es un valor de punto flotante válido"}));

TEST_F(GridTest, OnALargeDatasetCalculatedColumnsAreComputedOnlyForTheRowsPaintedOrAskedFor)
{
    const int filas = 50000;
    Llenar(filas);
    // Drops what was calculated while filling, so that the count from here on comes from showing
    // the grid.
    ds.InvalidateCalcFields();
    calculos = 0;
    Mostrar();
    QAbstractItemModelTester tester(grid->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(grid->Model()->rowCount(), filas);
    // Rows that fit, plus two for those cut at the top and bottom. A viewport of 270 with rows of
    // 30 gives 11. The lower limit of 1 avoids dividing by zero.
    const int visibles = grid->viewport()->height() / std::max(1, grid->rowHeight(0)) + 2;
    const int alAbrir = calculos;
    EXPECT_GT(alAbrir, 0);
    // Four times the visible rows leaves room for more than one painting and for the model tester,
    // yet is tiny beside 50000.
    EXPECT_LE(alAbrir, 4 * visibles) << "only the rows on screen are computed";

    // Scrolling to the end computes the rows shown there, not the ones passed over.
    grid->scrollToBottom();
    QApplication::processEvents();
    EXPECT_LE(calculos - alAbrir, 4 * visibles);
    const int doble = grid->Model()->ViewColumnOfField(ds.FindField("DtfDoble"));
    // The last row has 50000 * 10 in SEM_COTO and the calculation doubles it, hence the factor 20:
    // 1000000. Asking the model for a cell computes its record if needed.
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(filas - 1, doble)).toString(),
              FormatFloat(QString(), double(filas) * 20));
    // The limit for the whole test: opening, scrolling to the end and reading one cell together.
    EXPECT_LT(calculos, 100);
}
