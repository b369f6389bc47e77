// The report designer driven as a user drives it: drags from the data tree, clicks, keys and handles on
// the page, the properties and the expression editor; undo back to the very bytes; files; leaving.

#include "ReportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportSerializer.h"
#include "platform/report/ReportShape.h"
#include "platform/report/designer/ReportDataTreeModel.h"
#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/report/designer/ReportDesignItems.h"
#include "platform/report/designer/ReportDesignScene.h"
#include "platform/report/designer/ReportDesignView.h"
#include "platform/report/designer/ReportExpressionEditor.h"
#include "platform/report/designer/ReportPropertyModel.h"
#include "platform/report/designer/TReportDesigner.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TApplication.h"
#include "tests/support/TestEnv.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTableView>
#include <QLineEdit>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

// Handling the first round of events can post more, such as deferred updates; the second round
// gives those a turn before a test looks at the result.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

//! Employees of two departments, the salaries to total per department.
std::unique_ptr<TMemoryReportDataSource> employees()
{
    // The rows are already in department order, which the grouping test relies on: Ventas comes to
    // 100 + 250 = 350 and Compras to 70.5.
    return Rows({"NOMBRE", "DEPTO", "SUELDO"}, {{Variant(QStringLiteral("Ana")), Variant(QStringLiteral("Ventas")), Variant(100.0)},
                                                {Variant(QStringLiteral("Luis")), Variant(QStringLiteral("Ventas")), Variant(250.0)},
                                                {Variant(QStringLiteral("Eva")), Variant(QStringLiteral("Compras")), Variant(70.5)}});
}

//! The report as the dynamic reports hand it over: two variable groups, a user function, one data set.
void prepare(TReport &report)
{
    report.SetDataSource("Qry", employees());
    // The leading space is part of the group's name. Lookups in the tree compare names exactly, so
    // the tests must write it too.
    for (const char *name : {"gStCodUsua", "gStDateFormat", "gStNomProg"})
        report.Definition().DeclareVariable(" Globales", name);
    for (const char *name : {"gSmCodEmpr", "gStTitulo", "gStDefinicion"})
        report.Definition().DeclareVariable(" Reporte", name);
    // The function puts CIEN before its argument whatever the amount, so 100 becomes CIEN 100. The
    // texts after the callable are the declaration, the tree group and the description, which the
    // data tree test reads back.
    report.RegisterFunction({"ValorEscrito", [](const QVector<Variant> &a) { return Variant(QStringLiteral("CIEN ") + a.value(0).DisplayText()); },
                             "Function ValorEscrito(pExValor:Extended):string;", "Funciones Zelto",
                             "Convierte un valor numérico a Letras"});
    // Only gStCodUsua is answered; for other names the value is left as it came in.
    report.OnGetValue = [](const QString &name, Variant &value) {
        if (name == "gStCodUsua")
            value = Variant(QStringLiteral("DEMO"));
    };
}

// The designer works directly on report, so changes show in report.Definition() at once. Members
// are destroyed in reverse order, which takes the designer away before the report it refers to.
struct Designer : ::testing::Test
{
    ScriptedDialogScope dialogs;
    // Messages of exceptions that reach the application's handler, oldest first. Tests read it
    // both to show that nothing went wrong and to check the wording of an expected refusal.
    QStringList errors;
    TReport report;
    QByteArray given;  //!< the definition as the caller handed it over
    std::unique_ptr<TReportDesigner> designer;

    // The order matters: the handler goes in first so that errors during setup are caught, and the
    // bytes are taken before a designer exists, so given holds the caller's definition untouched
    // by it.
    void SetUp() override
    {
        Application().OnException = [this](QObject *, const Exception &e) { errors << e.Message(); };
        prepare(report);
        given = bytes();
        open();
    }
    // The handler captures this fixture and the application object lives on after it, so it must
    // be cleared before the fixture goes.
    void TearDown() override { Application().OnException = nullptr; }

    // The old designer is destroyed before the new one is built, so two never work on the same
    // report. A fixed size and a zoom of 1 keep positions repeatable. References obtained earlier
    // from doc(), scene() or view() are dangling after this call.
    void open()
    {
        designer.reset();
        designer = std::make_unique<TReportDesigner>(report);
        designer->resize(1200, 800);
        designer->show();
        designer->View().SetZoom(1.0);
        settle();
    }

    TReportDesignDocument &doc() const { return designer->Document(); }
    TReportDesignScene &scene() const { return designer->Scene(); }
    TReportDesignView &view() const { return designer->View(); }
    QWidget *viewport() const { return view().viewport(); }
    QByteArray bytes() const { return TReportSerializer::ToBytes(report.Definition()); }

    // Scrolls the point into view first, since an event aimed outside the viewport would miss its
    // target. Scrolling shifts the mapping, so viewport points computed before this call may no
    // longer be right; ask for them afterwards.
    QPoint at(const QPointF &scenePos) const
    {
        view().ensureVisible(QRectF(scenePos, QSizeF(1, 1)), 20, 20);
        return view().ViewportPoint(scenePos);
    }

    // An unknown action name fails the test, but the ASSERT leaves only this helper. QAction
    // ignores a trigger while it is disabled, so an action needing a selection must have it before
    // this call.
    void trigger(const char *action)
    {
        QAction *found = designer->Action(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
        settle();
    }

    //! The data tree's entry by path of names ("Datos", "Qry", "NOMBRE").
    QModelIndex entry(const QStringList &path) const
    {
        // The search starts at the invalid index, which is the model's root, and goes down one
        // level per name. A name not found gives an invalid index, which tests use to show that an
        // entry is absent.
        QModelIndex index;
        for (const QString &name : path) {
            const QAbstractItemModel &model = designer->DataTree();
            QModelIndex next;
            for (int row = 0; row < model.rowCount(index); ++row)
                if (model.index(row, 0, index).data().toString() == name)
                    next = model.index(row, 0, index);
            if (!next.isValid())
                return {};
            index = next;
        }
        return index;
    }

    //! Drags a data tree entry onto a point of the page, the way a drop reaches the view.
    void dragOnto(const QStringList &path, const QPointF &scenePos)
    {
        const QModelIndex index = entry(path);
        ASSERT_TRUE(index.isValid()) << path.join('/').toStdString();
        // The mime data belongs to this function and must outlive all three events, which hold
        // only a pointer to it.
        std::unique_ptr<QMimeData> mime(designer->DataTree().mimeData({index}));
        ASSERT_TRUE(mime);
        const QPoint point = at(scenePos);
        // Qt delivers an enter and a move before a drop, and the same sequence is sent here. The
        // events go to the viewport, where a scroll area receives its drops.
        QDragEnterEvent enter(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        ASSERT_TRUE(move.isAccepted()) << "the band takes the drop";
        QDropEvent drop(QPointF(point), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &drop);
        settle();
    }

    //! A mouse drag on the page from one point to another (both in mm).
    void drag(const QPointF &from, const QPointF &to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPoint start = at(from);
        // Mapped after at() has scrolled, so both ends refer to the same scroll position. The end
        // itself is not scrolled to and must be visible from there.
        const QPoint end = view().ViewportPoint(to);
        QTest::mousePress(viewport(), Qt::LeftButton, modifiers, start);
        // The way is covered in quarters: for 100 pixels the moves land at 25, 50, 75 and 100. The
        // events are built by hand because they must report the left button as held, which
        // QTest::mouseMove has no parameter for.
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = start + (end - start) * step / 4;
            QMouseEvent move(QEvent::MouseMove, p, viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, modifiers);
            QApplication::sendEvent(viewport(), &move);
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, modifiers, end);
        settle();
    }

    void click(const QPointF &scenePos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, at(scenePos));
        settle();
    }

    // The cast is unchecked, so the name must belong to an existing memo, not to a line or
    // picture. Ask again after each step instead of keeping the reference, since deleting or
    // undoing can remove the object.
    TReportMemo &memo(const QString &name) const
    {
        TReportObject *object = report.Definition().FindObject(name);
        EXPECT_NE(object, nullptr) << name.toStdString();
        return *static_cast<TReportMemo *>(object);
    }

    //! The designer opened on a band with two cells, for the tests that edit what is already there.
    void twoCells()
    {
        // The designer is closed first because the band is added straight to the definition,
        // outside the undo stack. The reopened designer takes it as its starting point with
        // nothing to undo. The tests count on these numbers: Memo1 spans 10 to 40 mm across and 2
        // to 7 down, Memo2 60 to 80 and 8 to 14.
        designer.reset();
        TReportBand &band = report.Definition().pages.front()->AddBand(TBandKind::MasterData, "MasterData1", 20);
        band.dataSetName = "Qry";
        AddMemo(band, "Memo1", {10, 2, 30, 5}, "[Qry.\"NOMBRE\"]");
        AddMemo(band, "Memo2", {60, 8, 20, 6}, "[Qry.\"SUELDO\"]");
        open();
    }
};

// ---- The data tree ----------------------------------------------------------------------------------

TEST_F(Designer, DataTreeOffersDataSetsVariablesByGroupSystemValuesAndFunctions)
{
    // The tester watches the model's signals and aborts on an inconsistency, so it is attached
    // before Reload to cover the rebuilding of the tree.
    QAbstractItemModelTester tester(&designer->DataTree(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    designer->DataTree().Reload();

    EXPECT_EQ(entry({"Datos", "Qry", "SUELDO"}).data(TReportDataTreeModel::InsertTextRole).toString(), "[Qry.\"SUELDO\"]");
    EXPECT_TRUE(entry({"Variables", " Globales", "gStDateFormat"}).isValid());
    EXPECT_TRUE(entry({"Variables", " Reporte", "gStTitulo"}).isValid());
    // gStTitulo was declared under the other group, so this shows that variables are not listed in
    // every group.
    EXPECT_FALSE(entry({"Variables", " Globales", "gStTitulo"}).isValid());
    for (const char *value : {"PAGE#", "DATE", "TIME"})
        EXPECT_TRUE(entry({"Valores del sistema", value}).isValid()) << value;

    const QModelIndex valor = entry({"Funciones", "Funciones Zelto", "ValorEscrito"});
    ASSERT_TRUE(valor.isValid());
    // Declaration and description sit in other columns of the same row, while entry() gives the
    // first column, hence the step sideways.
    EXPECT_EQ(valor.siblingAtColumn(TReportDataTreeModel::ColDeclaration).data().toString(),
              "Function ValorEscrito(pExValor:Extended):string;");
    EXPECT_EQ(valor.siblingAtColumn(TReportDataTreeModel::ColDescription).data().toString(),
              QString::fromUtf8("Convierte un valor numérico a Letras"));
    for (const char *name : {"SUM", "COUNT", "AVG", "MIN", "MAX"})
        EXPECT_TRUE(entry({"Funciones", "Agregados", name}).isValid()) << name;
    EXPECT_TRUE(entry({"Funciones", QString::fromUtf8("Lógicas"), "IIF"}).isValid());
    // A field can be dragged because it becomes a cell; the data set above it only groups fields.
    EXPECT_FALSE(designer->DataTree().flags(entry({"Datos", "Qry"})).testFlag(Qt::ItemIsDragEnabled));
}

// ---- From an empty page to a printed report ------------------------------------------------------------

TEST_F(Designer, ReportDesignedFromAnEmptyPagePreviewsAsDesigned)
{
    ASSERT_TRUE(report.Definition().pages.front()->bands.empty());
    const QByteArray original = bytes();

    // No band is selected yet and Qry is the only data set, and the new band comes out bound to
    // it.
    trigger("ActBandaMasterData");
    ASSERT_EQ(doc().SelectedBand(), "MasterData1");
    EXPECT_EQ(report.Definition().FindBand("MasterData1")->dataSetName, "Qry");
    trigger("ActBandaHeader");  // the column header of the selected data band
    EXPECT_EQ(report.Definition().FindBand("Header1")->masterBandName, "MasterData1");

    // Fields dragged into the data band become cells bound to them, with their headings above.
    const QRectF data = scene().BandRect("MasterData1");
    // The extra 0.2 mm puts the drop just inside the band's corner and also tries the grid: a drop
    // at 60.2 must give a cell at exactly 60.
    dragOnto({"Datos", "Qry", "NOMBRE"}, data.topLeft() + QPointF(0.2, 0.2));
    dragOnto({"Datos", "Qry", "SUELDO"}, data.topLeft() + QPointF(60.2, 0.2));
    const TReportBand &master = *report.Definition().FindBand("MasterData1");
    ASSERT_EQ(master.objects.size(), 2u);
    EXPECT_EQ(static_cast<TReportMemo &>(*master.objects[0]).text, "[Qry.\"NOMBRE\"]");
    EXPECT_DOUBLE_EQ(master.objects[1]->left, 60.0);
    EXPECT_EQ(report.Definition().FindBand("Header1")->objects.size(), 2u);
    EXPECT_EQ(doc().SelectedObjects(), QStringList{"Memo2"});
    // These three act on the current selection, the salary cell just dropped. That is why salaries
    // print as 100.00 further down, while the total, which gets no format, prints as 350.
    EXPECT_TRUE(designer->Properties().SetValue("ClaseFormato", QString::fromUtf8("Número")));
    EXPECT_TRUE(designer->Properties().SetValue("PatronFormato", "#,##0.00"));
    EXPECT_TRUE(designer->Properties().SetValue("AlineacionHorizontal", "Derecha"));

    // A group per department with its total in the footer.
    doc().SelectBand("MasterData1");
    trigger("ActBandaGroupHeader");
    settle();
    ASSERT_EQ(doc().SelectedBand(), "GroupHeader1");
    // A band's condition is an expression as it stands, whereas a memo's text wraps its
    // expressions in square brackets; so there are none here, but there are in the total below.
    designer->ExpressionEditor().Editor()->setPlainText("Qry.\"DEPTO\"");
    EXPECT_EQ(designer->ExpressionEditor().Status(), QString::fromUtf8("Expresión correcta"));
    designer->ExpressionEditor().Apply();
    settle();
    EXPECT_EQ(report.Definition().FindBand("GroupHeader1")->condition, "Qry.\"DEPTO\"");
    dragOnto({"Datos", "Qry", "DEPTO"}, scene().BandRect("GroupHeader1").topLeft() + QPointF(0.2, 0.2));
    // The drop leaves the new cell selected, so the band is picked again: the footer is attached
    // to the selected group header.
    doc().SelectBand("GroupHeader1");
    trigger("ActBandaGroupFooter");
    ASSERT_EQ(report.Definition().FindBand("GroupFooter1")->masterBandName, "GroupHeader1");

    // A text cell placed with the toolbox and typed in the expression editor.
    trigger("ActInsertarTexto");
    // The tool is chosen first and the click says where the cell goes. The point lies 40.2 mm
    // across and is drawn to 40 by the grid.
    click(scene().BandRect("GroupFooter1").topLeft() + QPointF(40.2, 1.2));
    ASSERT_EQ(doc().SelectedObjects().size(), 1);
    const QString total = doc().SelectedObjects().first();
    designer->ExpressionEditor().Editor()->setPlainText("Total [SUM(Qry.\"SUELDO\")]");
    designer->ExpressionEditor().Apply();
    settle();
    EXPECT_EQ(memo(total).text, "Total [SUM(Qry.\"SUELDO\")]");
    EXPECT_DOUBLE_EQ(memo(total).left, 40.0);

    // The group header was added after the data band, yet it must be listed before it; the list
    // follows printing order, not the order of creation.
    QStringList order;
    for (const auto &band : report.Definition().pages.front()->bands)
        order << band->name;
    EXPECT_EQ(order, (QStringList{"Header1", "GroupHeader1", "MasterData1", "GroupFooter1"})) << "listed as they print";
    std::unique_ptr<TPreparedReport> shown;
    {
        // For the length of this block the handler replaces the preview window, so the action
        // returns at once and the prepared report can be inspected. It must exist before the
        // action is triggered.
        TReportPreviewHandlerScope preview([&](TReport &r, QWidget *) {
            shown = r.Prepare();
            return 0;
        });
        trigger("ActVistaPrevia");
    }
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->PageCount(), 1);
    // Column headings come once, then each department with its rows and total: 100 + 250 = 350 for
    // Ventas and 70.5 for Compras. A group closes when DEPTO changes from one row to the next.
    EXPECT_EQ(shown->pages[0].Texts(), (QStringList{"NOMBRE", "SUELDO", "Ventas", "Ana", "100.00", "Luis", "250.00",
                                                    "Total 350", "Compras", "Eva", "70.50", "Total 70.5"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // And on paper: the PDF the preview writes.
    const QString pdf = QDir(privateRoot()).filePath("disenado.pdf");
    TReportExport::ToPdf(*shown, pdf);
    const QString printed = PdfText(pdf);
    // The gap between the two columns can come out of the PDF as any run of blanks, so the pattern
    // does not fix its width.
    EXPECT_TRUE(printed.contains(QRegularExpression("Luis\\s+250.00"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Total 350")) << printed.toStdString();

    EXPECT_NE(bytes(), original);
    trigger("ActGuardar");
    EXPECT_TRUE(designer->Saved());
    EXPECT_NE(report.Definition().FindBand("GroupFooter1"), nullptr) << "the caller keeps the edited definition";
}

// ---- Keys, handles and the mouse ---------------------------------------------------------------------

TEST_F(Designer, ArrowKeysMoveAndShiftResizesCtrlByATenth)
{
    twoCells();
    click(scene().ObjectRect("Memo1").center());
    ASSERT_EQ(doc().SelectedObjects(), QStringList{"Memo1"});
    // A plain arrow moves by 1 mm, Ctrl makes it 0.1, and Shift changes the size instead. From
    // left 10, top 2, width 30 and height 5 this gives 12, 2.1, 31 and 4.
    view().setFocus();
    QTest::keyClick(&view(), Qt::Key_Right);
    QTest::keyClick(&view(), Qt::Key_Right);
    QTest::keyClick(&view(), Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(&view(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view(), Qt::Key_Up, Qt::ShiftModifier);
    settle();
    EXPECT_DOUBLE_EQ(memo("Memo1").left, 12.0);
    // A tenth has no exact binary form, so this one is compared with a tolerance, unlike the whole
    // millimetres around it.
    EXPECT_NEAR(memo("Memo1").top, 2.1, 1e-9);
    EXPECT_DOUBLE_EQ(memo("Memo1").width, 31.0);
    EXPECT_DOUBLE_EQ(memo("Memo1").height, 4.0);
    EXPECT_EQ(doc().UndoStack().count(), 2) << "a run of moves is one step, a run of resizes another";
    QTest::keyClick(&view(), Qt::Key_Left);
    QTest::keyClick(&view(), Qt::Key_Left);
    QTest::keyClick(&view(), Qt::Key_Left);  // beyond the band's left edge: it stops there
    // The three presses above leave Memo1 at 9 mm. Twenty more would reach -11, so ending at 0
    // shows that the position is held at the band's edge.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&view(), Qt::Key_Left);
    EXPECT_DOUBLE_EQ(memo("Memo1").left, 0.0);

    // The usual keys: Delete on the page, Ctrl+Z and Ctrl+Y anywhere in the window.
    designer->activateWindow();
    // Qt fires action shortcuts only in the active window, so Ctrl+Z and Ctrl+Y would do nothing
    // before this. Giving the page the focus then sends Delete to the page and not to an editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    view().setFocus();
    QTest::keyClick(&view(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(report.Definition().FindObject("Memo1"), nullptr);
    QTest::keyClick(&view(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_NE(report.Definition().FindObject("Memo1"), nullptr);
    QTest::keyClick(&view(), Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(report.Definition().FindObject("Memo1"), nullptr);
}

TEST_F(Designer, HandlesResizeAndTheMouseMovesBetweenBandsOnTheGrid)
{
    twoCells();
    // This change goes through the document, so the open designer learns of it; no reopening is
    // needed as in twoCells().
    doc().Change("otra banda", [](TReportDefinition &definition) {
        definition.pages.front()->AddBand(TBandKind::ReportSummary, "Summary1", 15);
    });
    settle();
    click(scene().ObjectRect("Memo1").center());
    const QRectF box = scene().ObjectRect("Memo1");
    // Pulling the lower right corner takes the right edge from 40 to 49.8 and the lower edge from
    // 7 to 10.1. The grid makes them 50 and 10, so the cell is 40 wide and 8 high.
    drag(box.bottomRight(), box.bottomRight() + QPointF(9.8, 3.1));
    EXPECT_DOUBLE_EQ(memo("Memo1").width, 40.0);
    EXPECT_DOUBLE_EQ(memo("Memo1").height, 8.0);
    EXPECT_DOUBLE_EQ(memo("Memo1").left, 10.0) << "a handle leaves the corner across from it";

    const QRectF right = scene().ObjectRect("Memo1");
    // The press lands 4.3 mm above the lower edge of a cell 8 mm high, well inside it, so the cell
    // is moved and not resized. Its left edge goes to 15.2 and the grid brings it to 15.
    drag(QPointF(right.center().x(), right.bottom() - 0.3 - 4), QPointF(right.center().x() + 5.2, right.bottom() - 0.3 - 4));
    EXPECT_DOUBLE_EQ(memo("Memo1").left, 15.0);

    // Into the next band: the object now belongs to it, placed from its top.
    const QRectF summary = scene().BandRect("Summary1");
    const QRectF now = scene().ObjectRect("Memo1");
    // The mouse holds the cell by its centre, so the target is half the cell's height below the
    // wanted top edge. Scene positions run on through the bands, while an object's top counts from
    // its own band, hence 3 afterwards.
    drag(now.center(), QPointF(now.center().x(), summary.top() + 3 + now.height() / 2));
    EXPECT_EQ(doc().BandOf("Memo1")->name, "Summary1");
    EXPECT_DOUBLE_EQ(memo("Memo1").top, 3.0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Designer, WithoutTheGridElementsStillSnapToTheEdgesOfOthers)
{
    twoCells();
    // The action is a toggle and the grid starts switched on, so one trigger turns it off.
    trigger("ActRejilla");
    ASSERT_FALSE(scene().SnapToGrid());
    click(scene().ObjectRect("Memo1").center());
    const QRectF box = scene().ObjectRect("Memo1");
    // The left edge would land at 59.6, close enough to Memo2's 60 to be pulled there. Vertically
    // the cell would cover 5.3 to 10.3, away from Memo2's edges at 8 and 14, so nothing pulls it.
    drag(box.center(), box.center() + QPointF(49.6, 3.3));
    EXPECT_DOUBLE_EQ(memo("Memo1").left, 60.0) << "on Memo2's left edge";
    // The tolerance allows for the mouse moving in whole pixels. The check after it excludes 5.0,
    // where the grid would have put the cell.
    EXPECT_NEAR(memo("Memo1").top, 5.3, 0.2) << "nothing near: where the mouse left it";
    EXPECT_NE(memo("Memo1").top, 5.0);
}

TEST_F(Designer, BandsAreAddedUnderTheirMasterReorderedAndRemovedAndPagesAdded)
{
    twoCells();
    doc().SelectBand("MasterData1");
    trigger("ActBandaDetailData");
    EXPECT_EQ(report.Definition().FindBand("DetailData1")->masterBandName, "MasterData1");
    // Only two bands exist, so looking at the first and the last is enough to see the swap and its
    // return.
    trigger("ActSubirBanda");
    EXPECT_EQ(report.Definition().pages.front()->bands.front()->name, "DetailData1");
    trigger("ActBajarBanda");
    EXPECT_EQ(report.Definition().pages.front()->bands.back()->name, "DetailData1");
    doc().SelectBand("MasterData1");
    settle();
    // Bands refer to each other by name, so a rename has to be carried into every masterBandName
    // that used the old one, or the detail would lose its master.
    EXPECT_TRUE(designer->Properties().SetValue("NombreBanda", "Empleados"));
    EXPECT_EQ(report.Definition().FindBand("DetailData1")->masterBandName, "Empleados") << "its detail follows the name";
    doc().SelectBand("DetailData1");
    trigger("ActEliminarBanda");
    EXPECT_EQ(report.Definition().pages.front()->bands.size(), 1u);

    trigger("ActAgregarPagina");
    ASSERT_EQ(report.Definition().pages.size(), 2u);
    // The index counts from 0, so 1 is the page just added, which has also become the current one.
    EXPECT_EQ(doc().PageIndex(), 1);
    EXPECT_TRUE(report.Definition().pages.back()->bands.empty());
    // BandRect gives a null rectangle for a band that is not on the page shown; the check after
    // the removal uses the same rule the other way round.
    EXPECT_TRUE(scene().BandRect("Empleados").isNull()) << "the second page is shown";
    trigger("ActEliminarPagina");
    EXPECT_EQ(report.Definition().pages.size(), 1u);
    EXPECT_FALSE(scene().BandRect("Empleados").isNull());
}

TEST_F(Designer, ToolboxPlacesLinesRectanglesAndPicturesFromAFileOrAField)
{
    twoCells();
    const QRectF band = scene().BandRect("MasterData1");
    trigger("ActInsertarLinea");
    click(band.topLeft() + QPointF(100.2, 15.1));
    trigger("ActInsertarRectangulo");
    click(band.topLeft() + QPointF(120.2, 1.1));
    trigger("ActInsertarImagen");
    click(band.topLeft() + QPointF(150.2, 1.1));
    const TReportBand &master = *report.Definition().FindBand("MasterData1");
    ASSERT_EQ(master.objects.size(), 5u);
    EXPECT_EQ(master.objects[2]->Kind(), TReportObjectKind::Line);
    // The click at 100.2 and 15.1 is drawn to 100 and 15 by the grid. A new line is 40 mm wide and
    // has no height.
    EXPECT_EQ(master.objects[2]->Rect(), QRectF(100, 15, 40, 0));
    EXPECT_EQ(master.objects[3]->Kind(), TReportObjectKind::Shape);
    EXPECT_EQ(master.objects[4]->Kind(), TReportObjectKind::Picture);
    EXPECT_EQ(doc().SelectedObjects(), QStringList{"Imagen1"});

    const QString png = QDir(privateRoot()).filePath("logo.png");
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    // The queued name answers the file dialog, which is shown while the action runs, so it has to
    // be queued before the trigger. The action loads into the selected picture, the last one
    // placed.
    dialogs->QueueFileName(png);
    trigger("ActCargarImagen");
    const auto &picture = static_cast<const TReportPicture &>(*report.Definition().FindObject("Imagen1"));
    EXPECT_EQ(QImage::fromData(picture.imageData).size(), QSize(8, 4)) << "kept in the definition";
    EXPECT_TRUE(picture.fileName.isEmpty());
    dialogs->QueueFileName(QDir(privateRoot()).filePath("roto.zrp"));
    // Opening for writing creates an empty file, and no image can be read from it.
    QFile(QDir(privateRoot()).filePath("roto.zrp")).open(QIODevice::WriteOnly);
    trigger("ActCargarImagen");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("no es una imagen")) << errors[0].toStdString();

    settle();
    // The data set must be one the report knows, so NoExiste is refused and Qry stays. The field
    // is not checked that way: FOTO is accepted although Qry has only NOMBRE, DEPTO and SUELDO.
    EXPECT_TRUE(designer->Properties().SetValue("ConjuntoImagen", "Qry"));
    EXPECT_TRUE(designer->Properties().SetValue("CampoImagen", "FOTO"));
    EXPECT_FALSE(designer->Properties().SetValue("ConjuntoImagen", "NoExiste"));
    EXPECT_EQ(static_cast<const TReportPicture &>(*report.Definition().FindObject("Imagen1")).dataSetName, "Qry");
}

TEST_F(Designer, BandHeightFollowsItsLowerEdgeButNotAboveItsLowestElement)
{
    twoCells();
    const QRectF band = scene().BandRect("MasterData1");
    // The lower edge goes from 20 to 25.2 mm and the grid makes it 25.
    drag(QPointF(band.center().x(), band.bottom()), QPointF(band.center().x(), band.bottom() + 5.2));
    EXPECT_DOUBLE_EQ(report.Definition().FindBand("MasterData1")->height, 25.0);
    // Read again because the edge has moved; the second drag must start on the new one to take
    // hold of it.
    const QRectF taller = scene().BandRect("MasterData1");
    drag(QPointF(taller.center().x(), taller.bottom()), QPointF(taller.center().x(), taller.top() + 3));
    EXPECT_DOUBLE_EQ(report.Definition().FindBand("MasterData1")->height, 14.0) << "Memo2 ends at 8 + 6 mm";
}

TEST_F(Designer, ShiftClickAndRubberBandSelectThenAlignSizeCopyAndOrder)
{
    twoCells();
    // The order of the clicks matters: the first object picked is the model for the others. So
    // Memo1 takes the left edge, width and lower edge of Memo2, and with its own height of 5 its
    // top becomes 14 - 5 = 9.
    click(scene().ObjectRect("Memo2").center());
    click(scene().ObjectRect("Memo1").center(), Qt::ShiftModifier);
    EXPECT_EQ(doc().SelectedObjects(), (QStringList{"Memo2", "Memo1"})) << "in the order they were picked";
    trigger("ActAlinearIzquierda");
    trigger("ActMismoAncho");
    trigger("ActAlinearAbajo");
    EXPECT_DOUBLE_EQ(memo("Memo1").left, 60.0);
    EXPECT_DOUBLE_EQ(memo("Memo1").width, 20.0);
    EXPECT_DOUBLE_EQ(memo("Memo1").top, 9.0) << "its bottom on Memo2's (14 mm)";
    trigger("ActMismoAlto");
    EXPECT_DOUBLE_EQ(memo("Memo1").height, 6.0);

    // A click on an empty corner of the sheet clears the selection, so the rubber band starts from
    // nothing.
    click(scene().SheetRect().topLeft() + QPointF(2, 2));
    EXPECT_TRUE(doc().SelectedObjects().isEmpty());
    const QRectF band = scene().BandRect("MasterData1");
    // By now both cells start at 60 mm across, so the press at 40 meets bare band. That begins a
    // selection frame and not a move.
    drag(band.topLeft() + QPointF(40, 0.5), band.bottomRight() - QPointF(1, 0.5));
    EXPECT_EQ(doc().SelectedObjects().size(), 2) << "the rubber band caught both";

    trigger("ActCopiar");
    trigger("ActPegar");
    // Pasted copies get the next free names, lie 2 mm further along so they do not hide the
    // originals, and become the selection, which the next actions use.
    EXPECT_EQ(doc().SelectedObjects(), (QStringList{"Memo3", "Memo4"}));
    EXPECT_DOUBLE_EQ(memo("Memo3").left, memo("Memo2").left + 2.0);
    trigger("ActAlFondo");
    const auto &objects = report.Definition().FindBand("MasterData1")->objects;
    EXPECT_EQ(objects.front()->name, "Memo3");
    // The count can be followed from here: cutting the two selected copies leaves 2 objects,
    // pasting them into the chosen band gives 4, and deleting the freshly selected copies leaves 2
    // again.
    trigger("ActCortar");
    EXPECT_EQ(objects.size(), 2u);
    doc().SelectBand("MasterData1");
    trigger("ActPegar");
    EXPECT_EQ(objects.size(), 4u);
    trigger("ActEliminar");
    EXPECT_EQ(objects.size(), 2u);
}

TEST_F(Designer, ZoomByCtrlWheelFitWidthAndActualSize)
{
    const double start = view().Zoom();
    // An angle of 120 is one notch of an ordinary wheel. The Ctrl modifier is what makes it a
    // zoom.
    QWheelEvent wheel(QPointF(100, 100), view().viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &wheel);
    EXPECT_GT(view().Zoom(), start);
    trigger("ActZoom100");
    EXPECT_DOUBLE_EQ(view().Zoom(), 1.0);
    trigger("ActZoomAncho");
    // Measures the sheet in screen pixels. It must fit into the viewport, yet fill more than nine
    // tenths of it, or a sheet that is merely small would pass.
    const int sheet = view().ViewportPoint(scene().SheetRect().topRight()).x() - view().ViewportPoint(scene().SheetRect().topLeft()).x();
    EXPECT_LE(sheet, viewport()->width());
    EXPECT_GT(sheet, viewport()->width() * 9 / 10);
}

// ---- Properties and expressions --------------------------------------------------------------------

TEST_F(Designer, PropertiesEditEverySelectedObjectAsOneStepAndRefuseBadValues)
{
    twoCells();
    QAbstractItemModelTester tester(&designer->Properties(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    doc().SelectObjects({"Memo1", "Memo2"});
    settle();
    TReportPropertyModel &properties = designer->Properties();
    // RowOf gives -1 for a property that the current selection does not offer.
    EXPECT_EQ(properties.RowOf("Nombre"), -1) << "two objects cannot share a name";
    const QModelIndex bold = properties.index(properties.RowOf("Negrita"), TReportPropertyModel::ColValue);
    // Yes-or-no properties are edited as check boxes, so the value goes in through the check state
    // role.
    EXPECT_TRUE(properties.setData(bold, Qt::Checked, Qt::CheckStateRole));
    settle();
    EXPECT_TRUE(memo("Memo1").font.bold && memo("Memo2").font.bold);
    // Two objects changed but the undo stack grew by one, so a single undo takes back the whole
    // edit.
    EXPECT_EQ(doc().UndoStack().count(), 1);
    EXPECT_TRUE(properties.SetValue("Relleno", "#e9e9e9"));
    EXPECT_TRUE(properties.SetValue("MarcoInferior", true));
    // The sides are bits in one number; comparing the whole value also shows that no other side
    // was switched on.
    EXPECT_EQ(memo("Memo2").frame.sides, unsigned(FrameBottom));
    settle();
    EXPECT_EQ(properties.index(properties.RowOf("Relleno"), 1).data().toString(), "#e9e9e9");

    // A refused value makes SetValue return false, reports one error through the application's
    // handler and leaves the object as it was. Three refusals therefore give three entries in
    // errors.
    EXPECT_FALSE(properties.SetValue("Ancho", "ancho"));
    EXPECT_FALSE(properties.SetValue("Relleno", "no es color"));
    EXPECT_FALSE(properties.SetValue("AlineacionHorizontal", "Diagonal"));
    EXPECT_EQ(errors.size(), 3);
    EXPECT_DOUBLE_EQ(memo("Memo1").width, 30.0);

    doc().SelectBand("MasterData1");
    settle();
    // A condition that does not parse is refused outright, while a memo keeps a broken text, as
    // the expression editor test shows.
    EXPECT_FALSE(properties.SetValue("Condicion", "IIF(1,"));
    EXPECT_FALSE(properties.SetValue("AlturaBanda", "-3"));
    // The value is accepted but raised to 14, where Memo2 ends, so true does not mean that the
    // height is exactly the one asked for.
    EXPECT_TRUE(properties.SetValue("AlturaBanda", "5"));
    EXPECT_DOUBLE_EQ(report.Definition().FindBand("MasterData1")->height, 14.0) << "not above its lowest element";
    // With nothing selected the properties are those of the page.
    doc().SelectObjects({});
    settle();
    EXPECT_TRUE(properties.SetValue("Orientacion", "Horizontal"));
    EXPECT_TRUE(properties.SetValue("Papel", "Carta"));
    // Turned sideways, Carta is 279.4 mm wide. A left margin of 270 would leave 9.4 even before
    // the right margin is taken off, so it is refused and the margin stays at 10.
    EXPECT_FALSE(properties.SetValue("MargenIzquierdo", "270")) << "no room would be left between the margins";
    EXPECT_DOUBLE_EQ(report.Definition().pages.front()->marginLeft, 10.0);
    EXPECT_EQ(report.Definition().pages.front()->SizeMm(), QSizeF(279.4, 215.9));
}

TEST_F(Designer, PropertyTableEditsThroughItsListsAndSpinBoxes)
{
    twoCells();
    doc().SelectObjects({"Memo1"});
    settle();
    TReportPropertyModel &properties = designer->Properties();
    QTableView &table = designer->PropertiesView();
    const QModelIndex align = properties.index(properties.RowOf("AlineacionHorizontal"), TReportPropertyModel::ColValue);
    table.setCurrentIndex(align);
    // edit() opens the cell's editor as a child widget of the table, which is how findChild
    // reaches it. Return commits the value and closes the editor.
    table.edit(align);
    auto *combo = table.findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Izquierda");
    combo->setCurrentText("Centro");
    QTest::keyClick(combo, Qt::Key_Return);
    settle();
    EXPECT_EQ(memo("Memo1").horzAlign, THorzAlign::Center);

    const QModelIndex width = properties.index(properties.RowOf("Ancho"), TReportPropertyModel::ColValue);
    // Lengths are shown with two decimals, as text, while the definition holds the number.
    EXPECT_EQ(width.data().toString(), "30.00");
    table.setCurrentIndex(width);
    table.edit(width);
    auto *spin = table.findChild<QDoubleSpinBox *>();
    ASSERT_NE(spin, nullptr);
    spin->setValue(45.5);
    QTest::keyClick(spin, Qt::Key_Return);
    settle();
    EXPECT_DOUBLE_EQ(memo("Memo1").width, 45.5);
    EXPECT_EQ(doc().UndoStack().count(), 2);

    // An editor still open when the user saves to a file: its value goes with it.
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    const QModelIndex height = properties.index(properties.RowOf("Alto"), TReportPropertyModel::ColValue);
    table.setCurrentIndex(height);
    table.edit(height);
    auto *open = table.findChild<QDoubleSpinBox *>();
    ASSERT_NE(open, nullptr);
    open->setFocus();
    open->setValue(7.5);
    const QString file = QDir(privateRoot()).filePath("abierto.zrp");
    designer->SaveToFile(file);
    // The value is read back from the file and not from the open report, so it must have been
    // committed before the file was written.
    EXPECT_DOUBLE_EQ(TReportSerializer::LoadFromFile(file)->FindObject("Memo1")->height, 7.5);
}

TEST_F(Designer, ExpressionThatDoesNotParseShowsWhereAndTheReportStillSaves)
{
    twoCells();
    doc().SelectObjects({"Memo1"});
    settle();
    TReportExpressionEditor &editor = designer->ExpressionEditor();
    EXPECT_EQ(editor.Editor()->toPlainText(), "[Qry.\"NOMBRE\"]");
    // The parenthesis after SUM is never closed, so the bracketed part cannot be parsed.
    editor.Editor()->setPlainText("Total [SUM(Qry.\"SUELDO\"]");
    EXPECT_FALSE(editor.TextIsValid());
    EXPECT_TRUE(editor.Status().contains(QString::fromUtf8("posición"))) << editor.Status().toStdString();
    // Apply stores the text even though it is invalid, so nothing typed is lost; the error shows
    // in the status and as a tool tip on the cell.
    editor.Apply();
    settle();
    EXPECT_EQ(memo("Memo1").text, "Total [SUM(Qry.\"SUELDO\"]");
    EXPECT_FALSE(scene().ElementItem("Memo1")->toolTip().isEmpty()) << "the cell is marked on the page";
    // Leaving the editor keeps what was typed.
    doc().SelectObjects({"Memo2"});
    settle();
    designer->activateWindow();
    // Focus changes are delivered only in an active window, and it is the editor's loss of focus
    // that stores the text.
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
    editor.Editor()->setFocus();
    editor.Editor()->setPlainText("[Qry.\"SUELDO\"] pesos");
    view().setFocus();
    settle();
    EXPECT_EQ(memo("Memo2").text, "[Qry.\"SUELDO\"] pesos");
    editor.Editor()->setPlainText("[Qry.\"SUELDO\"] dólares");  // saved without leaving the editor
    const QString file = QDir(privateRoot()).filePath("malo.zrp");
    designer->SaveToFile(file);
    // A report with a broken expression can be written and read again, since the text is stored as
    // it stands.
    EXPECT_EQ(TReportSerializer::LoadFromFile(file)->FindObject("Memo1")->name, "Memo1");
    trigger("ActGuardar");
    EXPECT_TRUE(designer->Saved());
    EXPECT_EQ(memo("Memo2").text, QString::fromUtf8("[Qry.\"SUELDO\"] dólares"));
}

// ---- Undo, files and round trips ---------------------------------------------------------------------

TEST_F(Designer, UndoAndRedoStepBackToByteIdenticalSavedForms)
{
    twoCells();
    // states[n] is the saved form after n undoable steps, so the loops below can compare by index.
    // Bytes are compared because they cover the whole definition at once.
    QList<QByteArray> states{bytes()};
    click(scene().ObjectRect("Memo1").center());
    QTest::keyClick(&view(), Qt::Key_Right);
    states << bytes();
    EXPECT_TRUE(designer->Properties().SetValue("Cursiva", true));
    states << bytes();
    dragOnto({"Variables", " Reporte", "gStTitulo"}, scene().BandRect("MasterData1").topLeft() + QPointF(100.2, 10.2));
    states << bytes();
    trigger("ActBandaReportSummary");
    states << bytes();
    doc().SelectObjects({"Memo2"});
    trigger("ActEliminar");
    states << bytes();
    // Five edits make six states. Selecting an object adds no step, so neither the click nor
    // SelectObjects may show up in this count.
    ASSERT_EQ(doc().UndoStack().count(), states.size() - 1);

    QAction *undo = designer->Action("ActDeshacer");
    // The report stands at the last state, index 5, so the first undo must land on index 4 and the
    // last on 0.
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
        undo->trigger();
        settle();
        EXPECT_EQ(bytes(), states[i]) << "after undoing to step " << i;
    }
    // Modified is judged by position in the history: undoing everything makes the document
    // unmodified again, and redoing makes it modified.
    EXPECT_FALSE(doc().IsModified());
    for (int i = 1; i < states.size(); ++i) {
        designer->Action("ActRehacer")->trigger();
        EXPECT_EQ(bytes(), states[i]) << "after redoing step " << i;
    }
    EXPECT_TRUE(doc().IsModified());
}

//! A definition that uses every element and every property the saved form holds.
std::unique_ptr<TReportDefinition> everything()
{
    auto definition = std::make_unique<TReportDefinition>();
    definition->name = "Todo";
    definition->description = "Cada propiedad";
    definition->DeclareVariable(" Reporte", "gStTitulo", "Listado");
    TReportPage &page = definition->AddPage();
    // The custom size only has meaning together with this paper kind.
    page.paper = TPaperSize::Custom;
    page.customWidth = 200;
    page.customHeight = 250;
    page.orientation = TPageOrientation::Landscape;
    page.marginLeft = 12.5;
    page.marginBottom = 7.25;
    TReportBand &title = page.AddBand(TBandKind::ReportTitle, "Title1", 20);
    title.stretch = true;
    // The values that follow are deliberately uneven, so that a property dropped or rounded on the
    // way to the file shows up in the comparison of bytes.
    TReportMemo &cell = AddMemo(title, "Memo1", {1.5, 2.25, 50, 6}, "<b>[gStTitulo]</b>");
    cell.font = {"DejaVu Serif", 12.5, true, true, true, QColor("#123456")};
    cell.horzAlign = THorzAlign::Justify;
    cell.vertAlign = TVertAlign::Bottom;
    cell.wordWrap = false;
    cell.allowExpressions = true;
    cell.richText = true;
    cell.displayFormat = {TDisplayFormatKind::DateTime, "dd/mm/yyyy"};
    cell.gapX = 1;
    cell.gapY = 0.75;
    cell.stretchMode = TStretchMode::MaxHeight;
    cell.frame = {FrameLeft | FrameBottom, 0.4, QColor("#ff0000")};
    cell.fill = QColor("#e9e9e9");
    cell.visible = false;
    TReportLine &line = title.Add(std::make_unique<TReportLine>("Linea1", QRectF(0, 19, 100, 0), 0.5));
    line.color = Qt::blue;
    title.Add(std::make_unique<TReportShape>("Rectangulo1", QRectF(60, 1, 20, 10)));
    TReportPicture &picture = title.Add(std::make_unique<TReportPicture>("Imagen1", QRectF(90, 1, 10, 10)));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The buffer writes the PNG straight into the picture's own imageData, so nothing has to be
    // copied afterwards.
    QBuffer buffer(&picture.imageData);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    picture.sizing = TPictureSizing::Original;
    picture.center = false;
    TReportPicture &logo = title.Add(std::make_unique<TReportPicture>("Imagen2", QRectF(110, 1, 10, 10)));
    // This picture takes its image from a field, while Imagen1 carries its own bytes, so both ways
    // are covered.
    logo.dataSetName = "Qry";
    logo.fieldName = "FOTO";
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
    master.dataSetName = "Qry";
    TReportBand &group = page.AddBand(TBandKind::GroupHeader, "GroupHeader1", 6);
    // Bands are tied together by name alone, so the text must match the data band above exactly.
    group.masterBandName = "MasterData1";
    group.condition = "Qry.\"DEPTO\"";
    group.reprintOnNewPage = false;
    TReportBand &detail = page.AddBand(TBandKind::DetailData, "DetailData1", 5);
    detail.masterBandName = "MasterData1";
    detail.masterFields = {"DEPTO"};
    detail.detailFields = {"COD_DEPTO"};
    TReportBand &header = page.AddBand(TBandKind::PageHeader, "PageHeader1", 8);
    header.printOnFirstPage = false;
    header.printOnLastPage = false;
    header.visible = false;
    // Kinds not used above get a plain band each, named after the kind with a 1 behind it.
    for (TBandKind kind : {TBandKind::ColumnHeader, TBandKind::GroupFooter, TBandKind::ColumnFooter,
                           TBandKind::ReportSummary, TBandKind::PageFooter})
        page.AddBand(kind, BandKindName(kind) + "1", 4);
    // A second page without bands. The reopening test removes the first page and builds on this
    // one.
    definition->AddPage().name = "Segunda";
    return definition;
}

TEST_F(Designer, OpeningAndSavingFilesRoundTripsEveryElementAndProperty)
{
    const QString first = QDir(privateRoot()).filePath("todo.zrp");
    TReportSerializer::SaveToFile(*everything(), first);
    // Read back as raw bytes, these are the reference for the second file at the end.
    const QByteArray written = [&] {
        QFile f(first);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    dialogs->QueueFileName(first);
    trigger("ActAbrirArchivo");
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(report.Definition().pages.size(), 2u);
    // gStCodUsua is not in the file, so it can only have come from the definition the caller
    // handed over. Expressions may still use it after a file is opened.
    EXPECT_NE(report.Definition().FindVariable("gStCodUsua"), nullptr) << "the caller's variables stay offered";
    EXPECT_NE(report.Definition().FindVariable("gStTitulo"), nullptr);

    const QString second = QDir(privateRoot()).filePath("otra vez.zrp");
    dialogs->QueueFileName(second);
    trigger("ActGuardarArchivo");
    const std::unique_ptr<TReportDefinition> again = TReportSerializer::LoadFromFile(second);
    // The file's own variable first, the caller's after it: everything else exactly as written.
    again->variables.resize(1);
    // The file declares a single variable, so cutting the list to one removes what the caller's
    // definition added, and the rest can be compared byte for byte.
    EXPECT_EQ(TReportSerializer::ToBytes(*again), written);

    trigger("ActDeshacer");
    EXPECT_TRUE(report.Definition().pages.front()->bands.empty()) << "opening a file is one undoable step";
}

TEST_F(Designer, UnreadableDefinitionGetsAMessageAndOpensNothing)
{
    twoCells();
    const QByteArray before = bytes();
    const QString bad = QDir(privateRoot()).filePath("roto.zrp");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Valid JSON with a proper heading but a band kind that does not exist, so the refusal has to
    // come from reading the content and not from the parser.
    f.write("{\"format\":\"zelto-report\",\"version\":1,\"pages\":[{\"bands\":[{\"kind\":\"Nada\"}]}]}");
    // Closing writes out what is still buffered, so the designer reads the complete text.
    f.close();
    dialogs->QueueFileName(bad);
    trigger("ActAbrirArchivo");
    dialogs->QueueFileName(QDir(privateRoot()).filePath("no existe.zrp"));
    trigger("ActAbrirArchivo");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8("La definición del informe no es válida"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains("no existe.zrp"));
    EXPECT_EQ(bytes(), before);
    // The cells of twoCells() were added without undo steps, so 0 means that neither failed
    // opening left one behind.
    EXPECT_EQ(doc().UndoStack().count(), 0);

    // A clipboard holding anything but copied objects pastes nothing either.
    doc().SelectBand("MasterData1");
    // Called directly and not through an action, so the exception arrives here and is not passed
    // to the application's handler.
    EXPECT_THROW(doc().Paste("texto cualquiera", "MasterData1"), EConvertError);
    EXPECT_EQ(bytes(), before);
}

TEST_F(Designer, SavedDesignReopensAndLaysOutTheSamePages)
{
    dialogs->QueueFileName(QString());  // nothing asked
    const QString file = QDir(privateRoot()).filePath("listado.zrp");
    TReportSerializer::SaveToFile(*everything(), file);
    designer->OpenFile(file);
    doc().Change("celdas", [](TReportDefinition &definition) {
        // Removing the first page leaves the plain one called Segunda, which front() then refers
        // to, so the cells below are the whole content to compare.
        definition.pages.erase(definition.pages.begin());
        TReportPage &page = *definition.pages.front();
        TReportBand &band = page.AddBand(TBandKind::MasterData, "Datos", 6);
        band.dataSetName = "Qry";
        AddMemo(band, "Nombre", {0, 0, 40, 6}, "[Qry.\"NOMBRE\"] [ValorEscrito(Qry.\"SUELDO\")]");
        AddMemo(page.AddBand(TBandKind::PageFooter, "Pie", 6), "Usuario", {0, 0, 60, 6}, "Usuario: [gStCodUsua] [PAGE#]");
    });
    // Saved before the first layout, so both reports are laid out from the same definition.
    designer->SaveToFile(file);
    const auto first = report.Prepare();

    // The file holds only the definition. Data, functions and value handlers belong to the
    // TReport, so the new one must be prepared as the first was or its expressions would have
    // nothing to resolve against.
    TReport reopened;
    prepare(reopened);
    reopened.SetDefinition(TReportSerializer::LoadFromFile(file));
    const auto second = reopened.Prepare();
    ASSERT_EQ(first->PageCount(), second->PageCount());
    for (int p = 0; p < first->PageCount(); ++p) {
        // The texts cover the evaluated expressions and the rectangles the layout. The item counts
        // are asserted first so that the index is valid in both pages.
        EXPECT_EQ(first->pages[p].Texts(), second->pages[p].Texts());
        ASSERT_EQ(first->pages[p].items.size(), second->pages[p].items.size());
        for (qsizetype i = 0; i < first->pages[p].items.size(); ++i)
            EXPECT_EQ(first->pages[p].items[i].rect, second->pages[p].items[i].rect);
    }
    // ValorEscrito turns 100 into CIEN 100, and in the footer DEMO comes from OnGetValue and 1
    // from the page number.
    EXPECT_TRUE(first->pages[0].Texts().contains("Ana CIEN 100"));
    EXPECT_TRUE(first->pages[0].Texts().contains("Usuario: DEMO 1"));
}

TEST_F(Designer, VariablesAreDeclaredInTheirGroupAndTheTreeFollowsUndo)
{
    // The action does not return until its dialog is closed, so what the user does is queued
    // beforehand and runs inside the dialog's own event loop. An ASSERT in here ends only this
    // function, not the test.
    QTimer::singleShot(0, [this] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QComboBox *>("CmbGrupo")->setCurrentText(" Reporte");
        // Starts with a digit and contains a space. The dialog must stay open so that the name can
        // be corrected.
        dialog->findChild<QLineEdit *>("EdtNombre")->setText("1 malo");
        dialog->accept();  // refused: the name cannot be written in an expression
        EXPECT_TRUE(dialog->isVisible());
        dialog->findChild<QLineEdit *>("EdtNombre")->setText("gStNuevo");
        dialog->findChild<QLineEdit *>("EdtValor")->setText("sin valor");
        dialog->accept();
    });
    trigger("ActAgregarVariable");
    // The single message is the one for the refused name; the accepted one adds none.
    EXPECT_EQ(dialogs->Messages().size(), 1);
    const TReportVariable *declared = report.Definition().FindVariable("gStNuevo");
    ASSERT_NE(declared, nullptr);
    EXPECT_EQ(declared->category, " Reporte");
    EXPECT_EQ(declared->value, "sin valor");
    EXPECT_TRUE(entry({"Variables", " Reporte", "gStNuevo"}).isValid());
    // The group differs from that of gStNuevo, so a name has to be unique across groups and not
    // just inside its own.
    EXPECT_THROW(designer->DeclareVariable({" Globales", "GSTNUEVO", ""}), EConvertError) << "names match without case";

    trigger("ActDeshacer");
    EXPECT_FALSE(entry({"Variables", " Reporte", "gStNuevo"}).isValid());
    // The action removes whichever variable is current in the tree, so the entry is chosen there
    // first.
    designer->DataTreeView().setCurrentIndex(entry({"Variables", " Globales", "gStNomProg"}));
    trigger("ActEliminarVariable");
    EXPECT_EQ(report.Definition().FindVariable("gStNomProg"), nullptr);
    EXPECT_FALSE(entry({"Variables", " Globales", "gStNomProg"}).isValid());
    const QByteArray before = bytes();
    designer->DataTreeView().setCurrentIndex(entry({"Datos", "Qry", "NOMBRE"}));
    trigger("ActEliminarVariable");
    EXPECT_EQ(bytes(), before) << "a field is no variable to remove";
}

// ---- Leaving -------------------------------------------------------------------------------------------

TEST_F(Designer, LeavingWithChangesAsksAndNoPutsTheOriginalBack)
{
    const QByteArray original = given;
    trigger("ActBandaPageHeader");
    // The question is asked while reject() runs, so the answer has to be waiting before the call.
    dialogs->QueueAnswer(IDCANCEL);
    designer->reject();
    EXPECT_TRUE(designer->isVisible()) << "cancel stays in the designer";
    EXPECT_EQ(dialogs->Last().text, QString::fromUtf8("El diseño del reporte tiene cambios. ¿Desea guardarlos?"));
    dialogs->QueueAnswer(IDNO);
    designer->reject();
    EXPECT_FALSE(designer->isVisible());
    EXPECT_FALSE(designer->Saved());
    // Compared with the bytes taken in SetUp, so the caller gets back exactly what was handed
    // over, without the added band.
    EXPECT_EQ(bytes(), original);

    open();
    trigger("ActBandaPageHeader");
    dialogs->QueueAnswer(IDYES);
    trigger("ActSalir");
    EXPECT_TRUE(designer->Saved());
    EXPECT_NE(report.Definition().FindBand("PageHeader1"), nullptr);

    // Drops the questions recorded so far, so the check below speaks only of this last leaving.
    // The designer is new and its definition was just saved, so it starts unmodified.
    dialogs->Clear();
    open();
    designer->reject();
    EXPECT_TRUE(dialogs->Messages().isEmpty()) << "nothing changed: nothing to ask";
}

TEST(ReportDesignerEntry, DisenarIsModalAndTellsWhetherTheUserSaved)
{
    ScriptedDialogScope dialogs;
    TReport report;
    prepare(report);
    // Saving comes first: that pass leaves one band. The second adds another and answers no, which
    // must bring the count back to 1, so the same check fits both passes.
    for (const bool save : {true, false}) {
        // Disenar blocks until the designer closes, so this runs from the modal event loop and
        // finds the designer as the active modal widget. Both branches must close it, or the call
        // below would not return.
        QTimer::singleShot(0, [save, &dialogs] {
            auto *designer = qobject_cast<TReportDesigner *>(QApplication::activeModalWidget());
            ASSERT_NE(designer, nullptr);
            designer->AddBand(TBandKind::ReportTitle);
            if (save)
                designer->SaveToCaller();
            else {
                dialogs->QueueAnswer(IDNO);
                designer->reject();
            }
        });
        EXPECT_EQ(TReportDesigner::Disenar(nullptr, report), save);
        EXPECT_EQ(report.Definition().pages.front()->bands.size(), 1u) << "saved once, then left unchanged";
    }
}

} // namespace

TEST(DesignerSize, OpensWithinA1366By768Screen)
{
    TReport r;
    prepare(r);
    TReportDesigner d(r);
    // The window with its title bar (about 30 pixels) and a desktop panel (about 40) on the screen.
    EXPECT_LE(d.width() + 16, 1366);
    EXPECT_LE(d.height() + 30 + 40, 768);
    EXPECT_LE(d.minimumSizeHint().width(), 1366);
    EXPECT_LE(d.minimumSizeHint().height() + 70, 768);
}

TEST_F(Designer, ThePropertyNamesShowTheirWholeTextsAtTheOpeningSize)
{
    designer.reset();
    designer = std::make_unique<TReportDesigner>(report);
    designer->show();
    settle();
    trigger("ActBandaMasterData");
    trigger("ActInsertarTexto");
    click(scene().BandRect("MasterData1").topLeft() + QPointF(10.2, 1.2));
    ASSERT_EQ(doc().SelectedObjects().size(), 1);
    settle();
    // The names column: every property name whole (values may scroll).
    auto *tabla = designer->findChild<QTableView *>(QStringLiteral("TablaPropiedades"));
    ASSERT_NE(tabla, nullptr);
    for (int f = 0; f < tabla->model()->rowCount(); ++f) {
        const QString nombre = tabla->model()->index(f, 0).data().toString();
        EXPECT_LE(tabla->fontMetrics().horizontalAdvance(nombre), tabla->columnWidth(0)) << nombre.toStdString();
    }
    EXPECT_GT(tabla->columnWidth(1), 60) << "the values keep room too";
}

TEST_F(Designer, AFieldDraggedFromADataSetPrintsItsDisplayLabelAndKeepsItsNumberFormat)
{
    TDataSet cargos;
    cargos.SetName("QryCargos");
    cargos.AddField("DtfNmbCargo", TFieldType::ftString, 40).SetDisplayLabel(QStringLiteral("Cargo"));
    TField &sueldo = cargos.AddField("VAL_SUEL", TFieldType::ftFloat);
    sueldo.SetDisplayLabel(QStringLiteral("Sueldo"));
    sueldo.SetCurrency(true);
    cargos.AddField("SEM_COTO", TFieldType::ftFloat).SetDisplayFormat(QStringLiteral("#,###.00"));
    cargos.Open();
    report.SetDataSource("Cargos", std::make_unique<TDataSetReportSource>(&cargos));
    open();
    trigger("ActBandaMasterData");
    trigger("ActBandaHeader");
    const QRectF data = scene().BandRect("MasterData1");
    struct
    {
        const char *campo;
        const char *titulo;
        TReportDisplayFormat formato;
    } casos[] = {
        {"DtfNmbCargo", "Cargo", {}},
        {"VAL_SUEL", "Sueldo", {TDisplayFormatKind::Number, "#,##0.00"}},
        {"SEM_COTO", "SEM_COTO", {TDisplayFormatKind::Number, "#,###.00"}},
    };
    double x = 0.2;
    for (const auto &c : casos) {
        dragOnto({"Datos", "Cargos", c.campo}, data.topLeft() + QPointF(x, 0.2));
        x += 40;
    }
    const TReportBand &master = *report.Definition().FindBand("MasterData1");
    const TReportBand &header = *report.Definition().FindBand("Header1");
    ASSERT_EQ(master.objects.size(), 3u);
    ASSERT_EQ(header.objects.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(casos[i].campo);
        EXPECT_EQ(static_cast<TReportMemo &>(*header.objects[i]).text, QString::fromUtf8(casos[i].titulo));
        EXPECT_EQ(static_cast<TReportMemo &>(*master.objects[i]).displayFormat, casos[i].formato);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
