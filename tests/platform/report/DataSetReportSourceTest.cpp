// Reports over our datasets: the report walks the dataset's own cursor (calculated fields and scroll
// events run as on screen), and leaves the dataset as it found it.

#include "ReportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/data/DataSet.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

//! Employees with a calculated full name, and their consultations; moving through the employees shows
//! only the current employee's consultations (the way the module's forms follow their master).
struct Fixture
{
    TDataSet employees;
    TDataSet history;
    int calcRuns = 0;

    // The handlers set here capture this, so a Fixture must stay where it was built and not be
    // copied or moved.
    Fixture()
    {
        employees.SetName("QryEmpleados");
        employees.AddField("COD_EMPL", TFieldType::ftInteger);
        employees.AddField("NOMBRE", TFieldType::ftString, 40);
        employees.AddCalculatedField("DtfNombre", TFieldType::ftString, 60);
        // The rows below supply two values for three fields; the third, DtfNombre, is filled by
        // this handler from NOMBRE.
        employees.OnCalcFields = [this](TDataSet *ds) {
            ++calcRuns;
            ds->FieldByName("DtfNombre").SetValue(Variant(QStringLiteral("Sr(a). ") + ds->FieldByName("NOMBRE").AsString));
        };
        employees.Open();
        employees.AppendRecord({Variant(1), Variant(QStringLiteral("Ana"))});
        employees.AppendRecord({Variant(2), Variant(QStringLiteral("Luis"))});
        employees.AppendRecord({Variant(3), Variant(QStringLiteral("Marta"))});

        history.SetName("QryHistorico");
        history.AddField("COD_EMPL", TFieldType::ftInteger);
        history.AddField("CONSEC", TFieldType::ftInteger);
        history.Open();
        history.AppendRecord({Variant(1), Variant(10)});
        history.AppendRecord({Variant(1), Variant(11)});
        history.AppendRecord({Variant(3), Variant(30)});
        // Hooked up only once both datasets have their rows, so appending employees does not
        // filter a history that has no fields yet.
        employees.AfterScroll = [this](TDataSet *ds) {
            history.SetFilter(QStringLiteral("COD_EMPL = %1").arg(ds->FieldByName("COD_EMPL").AsInteger));
            history.SetFiltered(true);
        };
        // Moving after the handler is in place gives the history its first filter. On Luis it
        // becomes COD_EMPL = 2, which matches none of the codes 1, 1 and 3, so his history is
        // empty.
        employees.First();
        employees.Next();  // the user stands on Luis
    }

    // The names given to SetDataSource must equal the dataSetName of the bands and the prefix in
    // the memo expressions. The sources receive the addresses of the fixture's datasets, so a test
    // declares the Fixture before the TReport to make the datasets outlive it.
    void define(TReport &report)
    {
        TReportPage &page = report.Definition().AddPage();
        TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
        master.dataSetName = "QryEmpleados";
        AddMemo(master, "Nombre", {0, 0, 60, 5}, "[QryEmpleados.\"DtfNombre\"]");
        TReportBand &detail = page.AddBand(TBandKind::DetailData, "DetailData1", 5);
        detail.dataSetName = "QryHistorico";
        // The link to the master band carries no field pairs; which history rows appear is decided
        // by the filter that AfterScroll sets as the report moves through the employees.
        detail.masterBandName = "MasterData1";
        AddMemo(detail, "Consec", {10, 0, 30, 5}, "[QryHistorico.CONSEC]");
        report.SetDataSource("QryEmpleados", std::make_unique<TDataSetReportSource>(&employees));
        report.SetDataSource("QryHistorico", std::make_unique<TDataSetReportSource>(&history));
    }
};

TEST(DataSetReportSource, ReadsCalculatedFieldsAndDetailsThatFollowTheMaster)
{
    Fixture f;
    TReport report;
    f.define(report);
    const auto prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 1);
    // Code 1 has rows 10 and 11, code 2 has none and code 3 has row 30, so Luis is followed
    // directly by Marta.
    EXPECT_EQ(prepared->pages[0].Texts(), (QStringList{"Sr(a). Ana", "10", "11", "Sr(a). Luis", "Sr(a). Marta", "30"}));

    // Back on Luis, with his (empty) history, and the controls speak again.
    EXPECT_EQ(f.employees.FieldByName("NOMBRE").AsString, QStringLiteral("Luis"));
    EXPECT_TRUE(f.history.IsEmpty());
    EXPECT_FALSE(f.employees.ControlsDisabled());
    EXPECT_FALSE(f.history.ControlsDisabled());
}

TEST(DataSetReportSource, AFailingCallbackStillGivesBackCursorAndControls)
{
    Fixture f;
    TReport report;
    f.define(report);
    // The first detail band belongs to Ana, so the exception strikes while the cursor is on the
    // first employee. Finding Luis afterwards therefore shows that the cursor was moved back, not
    // that it never moved.
    report.OnBeforePrintBand = [](TReportBandPrintState &state) {
        if (state.band.name == "DetailData1")
            throw EDatabaseError("El servidor no responde");
    };
    EXPECT_THROW(report.Prepare(), EDatabaseError);
    EXPECT_EQ(f.employees.FieldByName("NOMBRE").AsString, QStringLiteral("Luis"));
    EXPECT_FALSE(f.employees.ControlsDisabled());
    EXPECT_FALSE(f.history.ControlsDisabled());
}

TEST(DataSetReportSource, ClosedDataSetsHaveNoRowsAndUnknownFieldsAreNamed)
{
    Fixture f;
    // AfterScroll still sets filters on the closed history while the report walks the employees,
    // and that must not raise an error.
    f.history.Close();
    TReport report;
    f.define(report);
    EXPECT_EQ(report.Prepare()->pages[0].Texts(), (QStringList{"Sr(a). Ana", "Sr(a). Luis", "Sr(a). Marta"}));

    // Used here without a report, the source needs First() to stand on a record before a value is
    // read. Field names match without regard to case.
    TDataSetReportSource source(&f.employees);
    source.First();
    EXPECT_EQ(source.value("cod_empl"), Variant(1));
    EXPECT_TRUE(source.fieldNames().contains("DtfNombre"));
    try {
        source.value("NO_EXISTE");
        ADD_FAILURE() << "an unknown field was read";
    } catch (const EDatabaseError &error) {
        EXPECT_TRUE(error.Message().contains("NO_EXISTE")) << error.Message().toStdString();
    }
}

TEST(DataSetReportSource, ARecordBeingEditedIsPostedBeforeTheReportReadsIt)
{
    Fixture f;
    // The fixture stands on Luis, so his is the record left in edit. The report prints the
    // calculated name, so finding Luisa there also shows that OnCalcFields ran with the new value.
    f.employees.Edit();
    f.employees.FieldByName("NOMBRE").SetValue(Variant(QStringLiteral("Luisa")));
    TReport report;
    f.define(report);
    EXPECT_TRUE(report.Prepare()->pages[0].Texts().contains("Sr(a). Luisa"));
    EXPECT_EQ(f.employees.State(), dsBrowse);
    EXPECT_EQ(f.employees.FieldByName("NOMBRE").AsString, QStringLiteral("Luisa"));
}

} // namespace

// ---- Rows handed over from another thread ------------------------------------------------------------

#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/QueuedReportSource.h"

#include <thread>

namespace {

QVector<QVector<Variant>> bloque(int desde, int filas)
{
    QVector<QVector<Variant>> b;
    for (int i = desde; i < desde + filas; ++i)
        b.append({Variant(i), Variant(QStringLiteral("F%1").arg(i))});
    return b;
}

} // namespace

TEST(ReportRowQueue, TheReportReadsEveryBlockInOrderFromAnotherThreadSkippingEmptyOnes)
{
    const TMemoryReportDataSource campos({"COD", "NOMBRE"});
    TReportRowQueue cola(campos, 2);
    const auto fuente = cola.Source();
    EXPECT_EQ(fuente->fieldNames(), (QStringList{"COD", "NOMBRE"}));
    std::thread productor([&] {
        // Empty blocks are skipped; 1,000 rows in blocks of 0 to 9.
        int fila = 0;
        for (int n = 0; fila < 1000; n = (n + 1) % 10) {
            const int filas = std::min(n, 1000 - fila);
            if (!cola.Push(bloque(fila, filas)))
                return;
            fila += filas;
        }
        cola.Finish();
    });
    std::vector<int> leidos;
    fuente->First();
    for (; !fuente->Eof(); fuente->Next()) {
        leidos.push_back(fuente->value("cod").ToInt());
        EXPECT_EQ(fuente->value("NOMBRE").ToString(), QStringLiteral("F%1").arg(leidos.back()));
    }
    productor.join();
    ASSERT_EQ(leidos.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(leidos[i], i);
    EXPECT_THROW(fuente->value("OTRO"), EDatabaseError);
    EXPECT_THROW(fuente->First(), EDatabaseError);   // forward only, once
}

TEST(ReportRowQueue, AnErrorReachesTheReportAfterTheRowsBeforeItAndAStoppedReportStopsTheProducer)
{
    const TMemoryReportDataSource campos({"COD", "NOMBRE"});
    {
        TReportRowQueue cola(campos, 1);
        std::thread productor([&] {
            cola.Push(bloque(0, 3));
            cola.Fail(std::make_exception_ptr(EDatabaseError(QStringLiteral("La base de datos no responde"))));
        });
        const auto fuente = cola.Source();
        int filas = 0;
        try {
            for (fuente->First(); !fuente->Eof(); fuente->Next())
                ++filas;
            ADD_FAILURE() << "the error did not reach the report";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), "La base de datos no responde");
        }
        productor.join();
        EXPECT_EQ(filas, 3);
    }
    {
        // The report gives up after its first row: the producer, waiting on a full queue, is let go.
        TReportRowQueue cola(campos, 1);
        bool soltado = false;
        std::thread productor([&] {
            for (int i = 0; i < 100; ++i)
                if (!cola.Push(bloque(i * 5, 5))) {
                    soltado = true;
                    return;
                }
        });
        const auto fuente = cola.Source();
        fuente->First();
        EXPECT_EQ(fuente->value("COD").ToInt(), 0);
        cola.Close();
        productor.join();
        EXPECT_TRUE(soltado);
    }
}
