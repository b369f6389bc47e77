// The three report layouts on laid-out pages (titles, headings, bold rows, totals, page numbers) and
// written to PDF (read back with pdftotext).

#include "platform/report/ReportTestSupport.h"

#include "platform/core/DateTime.h"
#include "platform/core/Formatting.h"
#include "platform/data/DataSet.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportSerializer.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

namespace F = FuentesReporteNmDipre;

//! The texts of an object with the lines of each joined by blanks (headings wrap inside their cells).
QStringList Cells(const TPreparedPage &page, const QString &objectName)
{
    // Works on the returned copy of the texts, so the page keeps its line breaks. A heading laid
    // out as "SEM COT." over "OTRAS EMP" would come back as one string, and the comparison does
    // not depend on where the cell wraps.
    QStringList texts = ObjectTexts(page, objectName);
    for (QString &text : texts)
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texts;
}
using FT = TFieldType;

// Handed to the layouts as the caption and expected back in MemFabricante, so both sides of that
// check come from this one constant.
const QString kCaption = QStringLiteral("Zelto HCM de prueba");

// A plain 40 by 20 picture encoded to PNG in memory. It fills the bmp_repo blob, which lets the
// header check ask for a decoded logo without an image file on disk.
QByteArray logoPng()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives a set its name and fields and opens it, in that order, before a row is appended. The name
// matters later: preparar binds the set to the report under it. String fields get size 60 and the
// other types 0.
void campos(TDataSet &ds, const QString &name, const QVector<std::pair<const char *, FT>> &fields)
{
    ds.SetName(name);
    for (const auto &[field, type] : fields)
        ds.AddField(QString::fromLatin1(field), type, type == FT::ftString ? 60 : 0);
    ds.Open();
}

//! The data sets the layouts read, filled in memory; the history follows the master row as on screen.
struct Datos
{
    TDataSet empresa, maestro, historico, filas;

    // Builds the four sets empty. Rows are appended by position, so the field order here must
    // match the order of values in empleado and fila; a field added in one place has to be added
    // in the other.
    Datos()
    {
        campos(empresa, F::Empresa, {{"nom_empr", FT::ftString}, {"nit_empr", FT::ftFloat}, {"bmp_repo", FT::ftBlob}});
        empresa.AppendRecord({Variant(QStringLiteral("COMPAÑÍA DEMOSTRACIÓN S.A.")), Variant(900123456.0), Variant(logoPng())});

        campos(maestro, F::Maestro,
               {{"COD_EMPL", FT::ftFloat}, {"NRO_CONT", FT::ftString}, {"DtfApellidos", FT::ftString},
                {"DtfNombrePen", FT::ftString}, {"DtfNmbCargo", FT::ftString}, {"DtfFec_Ingr", FT::ftDateTime},
                {"DtfEdad", FT::ftSmallint}, {"DtfNmbFondoAFP", FT::ftString}, {"DtfREF_AFIL", FT::ftString},
                {"SEM_COTO", FT::ftCurrency}});
        campos(historico, F::Historico,
               {{"COD_EMPL", FT::ftFloat}, {"RMT_EMPL", FT::ftInteger}, {"FEC_CONS", FT::ftDateTime},
                {"SEM_COZE", FT::ftCurrency}, {"SEM_COTO", FT::ftCurrency}, {"DtfTotalSemanas", FT::ftFloat}});
        campos(filas, F::Reporte,
               {{"COD_EMPL", FT::ftFloat}, {"NRO_CONT", FT::ftString}, {"DtfApellidos", FT::ftString},
                {"DtfNombrePen", FT::ftString}, {"DtfNmbCargo", FT::ftString}, {"DtfFec_ingr", FT::ftDateTime},
                {"DtfREF_AFIL", FT::ftString}, {"DtfNmbFondoAFP", FT::ftString}, {"DtfTOT_SEMA", FT::ftFloat},
                {"DtfEdad", FT::ftSmallint}, {"DtfCUMPLE", FT::ftString}});
        // Stands in for the master-detail link of the screen: when the master moves, the history
        // is filtered to that employee's code. On 102 the filter reads "COD_EMPL = 102", and an
        // employee without consultations leaves no visible history rows. The handler captures this
        // object, so it works on the sets of the instance that built it.
        maestro.AfterScroll = [this](TDataSet *ds) {
            historico.SetFilter(QStringLiteral("COD_EMPL = %1").arg(ds->FieldByName("COD_EMPL").AsFloat()));
            historico.SetFiltered(true);
        };
    }

    // Adds a master row and its history rows, numbered from 1. The number is also the month of the
    // consultation date, so consultas must not exceed 12.
    void empleado(double cod, const QString &apellidos, int consultas)
    {
        // The blanks after the surname and the name are deliberate data: the standard layout is
        // expected to print "GÓMEZ ANA", with the padding gone and one blank between the two.
        maestro.AppendRecord({Variant(cod), Variant(QStringLiteral("C-%1").arg(cod)), Variant(apellidos + "   "),
                              Variant(QStringLiteral("ANA  ")), Variant(QStringLiteral("Auxiliar")),
                              Variant::FromDate(EncodeDate(2001, 2, 3)), Variant(58), Variant(QStringLiteral("Fondo Uno")),
                              Variant(QStringLiteral("Ley 100")), Variant(Currency::FromInt(100))});
        // Currency is scaled by 10,000, so 12345000 is 1,234.5 weeks. With the 100 of other
        // employers that makes the 1,334.5 of the total, which is stored here as a plain value
        // because these sets calculate nothing.
        for (int i = 1; i <= consultas; ++i)
            historico.AppendRecord({Variant(cod), Variant(i), Variant::FromDate(EncodeDate(2024, i, 15)),
                                    Variant(Currency::FromScaled(12345000)), Variant(Currency::FromInt(100)),
                                    Variant(1334.5)});
    }

    // Adds a row to the set behind the two requirement reports. The decision arrives as text in
    // cumple and is not derived from the weeks, so a test can pair them as it likes.
    void fila(double cod, const QString &apellidos, double semanas, const QString &cumple)
    {
        filas.AppendRecord({Variant(cod), Variant(QStringLiteral("C-%1").arg(cod)), Variant(apellidos),
                            Variant(QStringLiteral("LUZ")), Variant(QStringLiteral("Operaria de planta")),
                            Variant::FromDate(EncodeDate(1990, 5, 6)), Variant(QStringLiteral("Ley 100")),
                            Variant(QStringLiteral("Fondo Dos")), Variant(semanas), Variant(57), Variant(cumple)});
    }

    // Runs one layout from start to end: build it, bind the data, rewind the master, lay out the
    // pages. The report itself ends with this method, and the tests go on reading the prepared
    // pages it returns.
    std::unique_ptr<TPreparedReport> preparar(TTipoReporteNmDipre tipo)
    {
        TReport report;
        PrepararReporteNmDipre(report, tipo, kCaption, QStringLiteral("DEMO"), EncodeDate(2025, 12, 31));
        // The four sets are bound whatever the layout, each under its own name, so callers need
        // not know which ones a layout reads. The sources point at this object's sets.
        for (TDataSet *ds : {&empresa, &maestro, &historico, &filas})
            report.SetDataSource(ds->Name(), std::make_unique<TDataSetReportSource>(ds));
        // Filling the master leaves it on a late row. Going back to the first one starts the run
        // at the top and lets the scroll handler set the history filter from there.
        maestro.First();
        return report.Prepare();
    }
};

//! The page header and footer every layout prints.
void expectHeaderAndFooter(const TPreparedPage &page, int number, const QString &titulo1, const QString &titulo2)
{
    EXPECT_EQ(ObjectTexts(page, "MemEmpresa"), QStringList{"COMPAÑÍA DEMOSTRACIÓN S.A."});
    EXPECT_EQ(ObjectTexts(page, "MemTitulo1"), QStringList{titulo1});
    EXPECT_EQ(ObjectTexts(page, "MemTitulo2"), QStringList{titulo2});
    EXPECT_EQ(ObjectTexts(page, "MemNitEtiqueta"), QStringList{"NIT:"});
    // The tax number is held as a float, yet must print as bare digits, without thousands
    // separators or decimals.
    EXPECT_EQ(ObjectTexts(page, "MemNit"), QStringList{"900123456"});
    EXPECT_EQ(ObjectTexts(page, "MemPagina"), QStringList{QString::number(number)});
    // This is the day of printing, not the 31/12/2025 cut-off that preparar passes.
    EXPECT_EQ(ObjectTexts(page, "MemFecha"), QStringList{FormatDateTime("dd/mm/yyyy", Date())});
    EXPECT_EQ(ObjectTexts(page, "MemUsuario"), QStringList{"DEMO"});
    EXPECT_EQ(ObjectTexts(page, "MemPrograma"), QStringList{"ZNmDipre"});
    EXPECT_EQ(ObjectTexts(page, "MemFormato"), QStringList{"DD/MM/YYYY"});
    EXPECT_EQ(ObjectTexts(page, "MemFabricante"), QStringList{kCaption});
    // A label absent from the page gives a null item, which fails the expectation before the font
    // is read.
    for (const char *label : {"MemProgramaEtiqueta", "MemUsuarioEtiqueta", "MemFormatoEtiqueta"})
        EXPECT_TRUE(page.ItemsOf(label).value(0) && page.ItemsOf(label).first()->font.italic) << label;
    // An item named ImgLogo is not enough; its image must be non-null, which shows that the PNG
    // bytes of the blob were decoded.
    bool logo = false;
    for (const TPreparedItem &item : page.items)
        logo = logo || (item.objectName == "ImgLogo" && !item.image.isNull());
    EXPECT_TRUE(logo);
}

// Uses two, zero and one consultations so that the row without history sits between two that have
// it, where a heading or line printed for the wrong employee would show.
TEST(ReporteDiseno, StandardListsEachMasterRowWithItsHistoryAndCountsTheRows)
{
    Datos d;
    d.empleado(101, "GÓMEZ", 2);
    d.empleado(102, "PÉREZ", 0);
    d.empleado(103, "RUIZ", 1);
    const auto prepared = d.preparar(TTipoReporteNmDipre::Estandar);
    ASSERT_EQ(prepared->PageCount(), 1);
    const TPreparedPage &page = prepared->pages[0];
    // Letter paper upright, in millimetres; the requirement table further down has 279.4 as its
    // width, the same paper on its side.
    EXPECT_NEAR(page.size.width(), 215.9, 0.01);
    EXPECT_NEAR(page.size.height(), 279.4, 0.01);
    expectHeaderAndFooter(page, 1, "NÓMINA - PRE PENSIONADOS", "Definición Pre-Pensionados");
    // preparar passes a cut-off date for this layout too, but the standard report must not print
    // it.
    EXPECT_TRUE(page.ItemsOf("MemFechaCorte").isEmpty());

    // One heading line per master row, its values below it.
    EXPECT_EQ(Cells(page, "TitMaestro1"), QStringList(3, "IDENTIFICACIÓN"));
    EXPECT_EQ(Cells(page, "TitMaestro9"), QStringList(3, "SEM COT. OTRAS EMP"));
    EXPECT_EQ(Cells(page, "ValMaestro1"), (QStringList{"101", "102", "103"}));
    EXPECT_EQ(Cells(page, "ValMaestro3"), (QStringList{"GÓMEZ ANA", "PÉREZ ANA", "RUIZ ANA"}));
    EXPECT_EQ(Cells(page, "ValMaestro5").value(0), "03/02/2001");
    EXPECT_EQ(Cells(page, "ValMaestro9").value(0), "100.00");

    // History lines under their master row; the row without history prints none, nor their heading.
    EXPECT_EQ(Cells(page, "TitHistorico1"), QStringList(2, "CONSECUTIVO"));
    EXPECT_EQ(Cells(page, "TitHistorico4").value(0), "SEMANAS COTIZADAS OTRAS EMPRESAS");
    // The first two numbers belong to 101 and the last to 103, whose numbering starts again at 1.
    EXPECT_EQ(Cells(page, "ValHistorico1"), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(Cells(page, "ValHistorico2").value(0), "15/01/2024");
    EXPECT_EQ(Cells(page, "ValHistorico3").value(0), "1,234.50");
    const QStringList texts = page.Texts();
    // Finds the first text equal to the whole string, so positions in this list stand for printing
    // order.
    const auto at = [&](const QString &text) { return texts.indexOf(text); };
    EXPECT_LT(at("GÓMEZ ANA"), texts.indexOf("CONSECUTIVO"));
    // Between PÉREZ (no history) and RUIZ no history heading prints.
    EXPECT_GT(texts.mid(at("PÉREZ ANA")).indexOf("CONSECUTIVO"), texts.mid(at("PÉREZ ANA")).indexOf("RUIZ ANA"));

    EXPECT_EQ(ObjectTexts(page, "MemTotalRegistros"), QStringList{"TOTAL REGISTROS : 3"});
}

TEST(ReporteDiseno, PrepensionTableRepeatsItsHeadingOnEveryPageAndPrintsTheQualifiedInBold)
{
    Datos d;
    // Rows 3, 6 and so on up to 69 qualify, 23 of the 70. The others stay a tenth of a week short,
    // at 1,299.9.
    for (int i = 1; i <= 70; ++i)
        d.fila(1000 + i, QStringLiteral("APELLIDO %1").arg(i), i % 3 == 0 ? 1300.0 : 1299.9, i % 3 == 0 ? "SI" : "NO");
    const auto prepared = d.preparar(TTipoReporteNmDipre::Prepension);
    ASSERT_GE(prepared->PageCount(), 2);
    // Summed over the pages, to show that no row is lost or printed twice at a page break.
    int rows = 0;
    for (int p = 0; p < prepared->PageCount(); ++p) {
        const TPreparedPage &page = prepared->pages[p];
        EXPECT_NEAR(page.size.width(), 279.4, 0.01);
        expectHeaderAndFooter(page, p + 1, "NÓMINA - PRE - PENSIONADOS", "Definición Pre - Pensionados");
        EXPECT_EQ(ObjectTexts(page, "MemFechaCorte"), QStringList{"Fecha Corte  :  31/12/2025"});
        EXPECT_EQ(Cells(page, "Tit1"), QStringList{"IDENTIFICACIÓN"});
        EXPECT_EQ(Cells(page, "Tit10"), QStringList{"CUMPLE REQUISITOS"});
        // Val10 appears once per printed line, so its items both count the rows and carry the
        // decision of each.
        const QVector<const TPreparedItem *> cumple = page.ItemsOf("Val10");
        rows += int(cumple.size());
        for (const TPreparedItem *item : cumple) {
            const bool si = item->text == "SI";
            // Every cell of the line shares the bold of its decision.
            for (const TPreparedItem &other : page.items) {
                // Cells belong to the same line when they share the band and the top edge; the
                // small tolerance absorbs floating-point rounding.
                if (other.bandName == "MasterData1" && std::abs(other.rect.top() - item->rect.top()) < 1e-6) {
                    EXPECT_EQ(other.font.bold, si) << other.objectName.toStdString() << " " << other.text.toStdString();
                }
            }
        }
        EXPECT_EQ(ObjectTexts(page, "MemTotalRegistros"),
                  p + 1 == prepared->PageCount() ? QStringList{"TOTAL REGISTROS : 70"} : QStringList());
    }
    EXPECT_EQ(rows, 70);
    const TPreparedPage &first = prepared->pages[0];
    EXPECT_EQ(Cells(first, "Val8").mid(0, 3), (QStringList{"1,299.90", "1,299.90", "1,300.00"}));
    EXPECT_EQ(Cells(first, "Val3").value(0), "APELLIDO 1 LUZ");
}

TEST(ReporteDiseno, CellsOfALineGrowToTheTallestAndKeepTheirFrames)
{
    Datos d;
    // This surname is exactly 60 characters long, the size campos gives to string fields, so it
    // fills the field and still has to wrap in the cell.
    d.fila(1, QStringLiteral("APELLIDO MUY LARGO QUE NO CABE EN UNA SOLA LÍNEA DE LA CELDA"), 10, "NO");
    const auto prepared = d.preparar(TTipoReporteNmDipre::Prepension);
    const TPreparedPage &page = prepared->pages[0];
    const TPreparedItem *nombre = page.ItemsOf("Val3").value(0);
    const TPreparedItem *cumple = page.ItemsOf("Val10").value(0);
    ASSERT_TRUE(nombre && cumple);
    // Confirms that the name really wrapped; without that, the equal heights below would prove
    // nothing about growth.
    EXPECT_GT(nombre->lines.size(), 1);
    EXPECT_GT(nombre->rect.height(), 5.0);
    EXPECT_DOUBLE_EQ(cumple->rect.height(), nombre->rect.height());
    EXPECT_EQ(cumple->frame.sides, unsigned(FrameAll));
}

TEST(ReporteDiseno, SharedPensionHasItsOwnTitleAndAnEmptyRunCountsNothing)
{
    Datos d;
    // No rows are added, yet one page with header, footer and a total of zero is expected.
    const auto prepared = d.preparar(TTipoReporteNmDipre::PenCompartido);
    ASSERT_EQ(prepared->PageCount(), 1);
    expectHeaderAndFooter(prepared->pages[0], 1, "NÓMINA - PRE - PENSIONADOS",
                          "Definición: Pensionados Compartidos Con Requisitos Pensión de Vejez Ley 100");
    EXPECT_EQ(ObjectTexts(prepared->pages[0], "MemTotalRegistros"), QStringList{"TOTAL REGISTROS : 0"});
}

TEST(ReporteDiseno, LayoutsSurviveTheirSavedFormAndLayOutTheSame)
{
    Datos d;
    d.empleado(101, "GÓMEZ", 2);
    d.fila(101, "GÓMEZ", 1300, "SI");
    for (auto tipo : {TTipoReporteNmDipre::Estandar, TTipoReporteNmDipre::Prepension, TTipoReporteNmDipre::PenCompartido}) {
        // Saving, loading and saving again must give identical bytes, so a property lost on either
        // side shows up as a difference.
        const QByteArray bytes = TReportSerializer::ToBytes(*DisenoReporteNmDipre(tipo, kCaption));
        EXPECT_EQ(TReportSerializer::ToBytes(*TReportSerializer::FromBytes(bytes)), bytes) << int(tipo);

        // A report run from the stored bytes prints what the built one prints.
        TReport stored;
        PrepararReporteNmDipre(stored, tipo, kCaption, QStringLiteral("DEMO"), EncodeDate(2025, 12, 31));
        // Loaded after the preparation, so the layout that runs is the one from the bytes while
        // the report has already been given its user and cut-off date.
        stored.LoadFromBytes(bytes);
        for (TDataSet *ds : {&d.empresa, &d.maestro, &d.historico, &d.filas})
            stored.SetDataSource(ds->Name(), std::make_unique<TDataSetReportSource>(ds));
        d.maestro.First();
        const auto fromBytes = stored.Prepare();
        const auto built = d.preparar(tipo);
        ASSERT_EQ(fromBytes->PageCount(), built->PageCount());
        QStringList a = fromBytes->pages[0].Texts(), b = built->pages[0].Texts();
        // The two reports are laid out at different moments, so the printing time is dropped from
        // both lists before they are compared.
        a.removeAll(ObjectTexts(fromBytes->pages[0], "MemHora").value(0));
        b.removeAll(ObjectTexts(built->pages[0], "MemHora").value(0));
        EXPECT_EQ(a, b) << int(tipo);
    }
}

TEST(ReporteDiseno, EachLayoutWritesAPdfWithItsWords)
{
    Datos d;
    // Both kinds of row are needed: the standard layout lists the master with its history, the
    // other two list filas. One of each gives a total of 1 in all three.
    d.empleado(101, "GÓMEZ", 1);
    d.fila(101, "GÓMEZ", 1300, "SI");
    struct Caso
    {
        TTipoReporteNmDipre tipo;
        QStringList palabras;
    };
    // The phrases are written with single blanks because the extracted text is simplified first:
    // "Fecha Corte  :  31/12/2025" on the page becomes "Fecha Corte : 31/12/2025" here.
    const QVector<Caso> casos{
        {TTipoReporteNmDipre::Estandar,
         {"NÓMINA - PRE PENSIONADOS", "Definición Pre-Pensionados", "IDENTIFICACIÓN", "CONSECUTIVO", "GÓMEZ ANA",
          "TOTAL REGISTROS : 1", "ZNmDipre", "DD/MM/YYYY"}},
        {TTipoReporteNmDipre::Prepension,
         {"NÓMINA - PRE - PENSIONADOS", "Definición Pre - Pensionados", "Fecha Corte : 31/12/2025", "GÓMEZ LUZ",
          "1,300.00", "SI", "TOTAL REGISTROS : 1"}},
        {TTipoReporteNmDipre::PenCompartido,
         {"Pensionados Compartidos Con Requisitos Pensión de Vejez Ley 100", "CUMPLE", "TOTAL REGISTROS : 1"}},
    };
    for (const Caso &caso : casos) {
        // The layout's number is part of the file name, so the three PDFs do not overwrite one
        // another.
        const QString fileName = QDir(privateRoot()).filePath(QStringLiteral("reporte%1.pdf").arg(int(caso.tipo)));
        TReportExport::ToPdf(*d.preparar(caso.tipo), fileName);
        // pdftotext keeps words in order; runs of blanks between cells vary with the layout.
        const QString text = PdfText(fileName).simplified();
        for (const QString &palabra : caso.palabras)
            EXPECT_TRUE(text.contains(palabra)) << int(caso.tipo) << ": " << palabra.toStdString() << "\n" << text.toStdString();
    }
}

} // namespace
