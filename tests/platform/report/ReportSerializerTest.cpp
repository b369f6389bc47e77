// The saved form of a definition: what is written reads back the same, and bad bytes are refused whole.

#include "ReportTestSupport.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportSerializer.h"
#include "platform/report/ReportShape.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::test;

namespace {

//! One of everything the saved form knows, with values other than the defaults.
std::unique_ptr<TReportDefinition> fullDefinition()
{
    auto definition = std::make_unique<TReportDefinition>();
    definition->name = QStringLiteral("Prepensionados");
    definition->description = QStringLiteral("Listado con año y ñandú");
    // Declared as "Usuario" and looked up as "USUARIO" in the first test, so that test also needs
    // a lookup that ignores case.
    definition->DeclareVariable("General", "Usuario", "'nadie'");
    TReportPage &page = definition->AddPage();
    page.paper = TPaperSize::Letter;
    page.orientation = TPageOrientation::Landscape;
    // 12.5 and 9.25 beside whole margins: a writer or reader that rounded to integers would change
    // these two.
    page.marginLeft = 12.5;
    page.marginTop = 7;
    page.marginRight = 8;
    page.marginBottom = 9.25;
    // The height 8 is searched for as text by the bad-bytes test, which turns it into -8. With
    // another height here that replace would find nothing and the case would load without an
    // error.
    TReportBand &header = page.AddBand(TBandKind::ColumnHeader, "Header1", 8);
    // Names a band that is only added next, so reading back must cope with a reference to a later
    // band.
    header.masterBandName = "MasterData1";
    header.reprintOnNewPage = false;
    TReportBand &master = page.AddBand(TBandKind::MasterData, "MasterData1", 6);
    master.dataSetName = "Qry";
    master.stretch = true;
    // The quotes inside the expression have to be escaped in JSON and come back unescaped.
    TReportMemo &memo = AddMemo(master, "Nombre", {1, 2, 80, 5}, "[Qry.\"NOMBRE\"] [PAGE#]");
    memo.font.bold = true;
    memo.font.italic = true;
    memo.font.size = 8.5;
    memo.font.color = QColor(10, 20, 30);
    memo.horzAlign = THorzAlign::Right;
    memo.vertAlign = TVertAlign::Center;
    memo.wordWrap = false;
    memo.stretchMode = TStretchMode::MaxHeight;
    // Two sides joined as bit flags, so a form that kept a single side would lose one of them.
    memo.frame.sides = FrameLeft | FrameBottom;
    memo.frame.width = 0.5;
    memo.fill = QColor(200, 200, 200);
    memo.displayFormat.kind = TDisplayFormatKind::Number;
    memo.displayFormat.pattern = "#,##0.0";
    TReportBand &detail = page.AddBand(TBandKind::DetailData, "DetailData1", 5);
    detail.dataSetName = "Hist";
    detail.masterBandName = "MasterData1";
    detail.masterFields = QStringList{"CIA", "EMP"};
    detail.detailFields = QStringList{"CIA_H", "EMP_H"};
    // Add returns the object it took over, which is how the colour can still be set after
    // ownership has passed to the band.
    detail.Add(std::make_unique<TReportLine>("Raya", QRectF(0, 4, 100, 0), 0.4)).color = Qt::red;
    detail.Add(std::make_unique<TReportShape>("Caja", QRectF(0, 0, 10, 4)));
    TReportPicture &picture = detail.Add(std::make_unique<TReportPicture>("Foto", QRectF(100, 0, 20, 20)));
    picture.dataSetName = "Hist";
    picture.fieldName = "FOTO";
    // The length is given because the data holds a zero byte: built from the literal alone, the
    // array would end after 8 of its 11 bytes. The bytes are not valid UTF-8 either, so they
    // cannot stand in a JSON string as they are.
    picture.imageData = QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11);
    picture.sizing = TPictureSizing::Original;
    picture.center = false;
    TReportBand &group = page.AddBand(TBandKind::GroupHeader, "Group1", 5);
    group.condition = "[Qry.CIA]";
    group.masterBandName = "MasterData1";
    TReportBand &footer = page.AddBand(TBandKind::PageFooter, "PageFooter1", 5);
    footer.printOnFirstPage = false;
    // A hidden band must still be saved, with its flag.
    footer.visible = false;
    return definition;
}

TEST(ReportSerializer, EverythingSavedReadsBackTheSame)
{
    const auto original = fullDefinition();
    const QByteArray bytes = TReportSerializer::ToBytes(*original);
    const auto loaded = TReportSerializer::FromBytes(bytes);
    // Writing again gives the same bytes: nothing was lost or changed on the way.
    EXPECT_EQ(TReportSerializer::ToBytes(*loaded), bytes);

    // Equal bytes alone would not reveal a property the writer leaves out, since it would be
    // missing from both. That is why the values below are checked one by one.
    EXPECT_EQ(loaded->description, original->description);
    ASSERT_NE(loaded->FindVariable("USUARIO"), nullptr);
    // ASSERT rather than EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(loaded->pages.size(), 1u);
    const TReportPage &page = *loaded->pages.front();
    EXPECT_EQ(page.orientation, TPageOrientation::Landscape);
    EXPECT_DOUBLE_EQ(page.marginBottom, 9.25);
    // The cast gives null both when the name is missing and when the object came back as another
    // type, so the next check covers the two.
    const auto *memo = dynamic_cast<const TReportMemo *>(loaded->FindObject("Nombre"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->font.bold);
    EXPECT_TRUE(memo->font.italic);
    EXPECT_EQ(memo->frame.sides, unsigned(FrameLeft | FrameBottom));
    EXPECT_EQ(memo->text, "[Qry.\"NOMBRE\"] [PAGE#]");
    const TReportBand *detail = loaded->FindBand("DetailData1");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->kind, TBandKind::DetailData);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(detail->detailFields, (QStringList{"CIA_H", "EMP_H"}));
    const auto *picture = dynamic_cast<const TReportPicture *>(loaded->FindObject("Foto"));
    EXPECT_FALSE(TReportSerializer::ToBytes(*loaded).contains("\"file\"")) << "no file names in the saved form";
    ASSERT_NE(picture, nullptr);
    // Compared over all 11 bytes, including those after the zero.
    EXPECT_EQ(picture->imageData, QByteArray("\x89PNG\r\n\x1a\n\0\1\2", 11));
    EXPECT_EQ(picture->fieldName, "FOTO");
    EXPECT_NE(dynamic_cast<const TReportLine *>(loaded->FindObject("Raya")), nullptr);
    EXPECT_NE(dynamic_cast<const TReportShape *>(loaded->FindObject("Caja")), nullptr);
}

TEST(ReportSerializer, BadBytesAreRefusedAndTheReportKeepsItsDefinition)
{
    QJsonObject good = QJsonDocument::fromJson(TReportSerializer::ToBytes(*fullDefinition())).object();
    auto edited = [&](auto change) {
        QJsonObject copy = good;
        change(copy);
        return QJsonDocument(copy).toJson();
    };
    const QVector<QByteArray> cases{
        QByteArray(),
        QByteArray("no es json"),
        QByteArray("[1,2]"),
        edited([](QJsonObject &o) { o.remove("format"); }),
        edited([](QJsonObject &o) { o["version"] = TReportSerializer::CurrentVersion + 1; }),
        // Versions no integer can hold, and one that is not whole.
        edited([](QJsonObject &o) { o["version"] = 1e127; }),
        edited([](QJsonObject &o) { o["version"] = -1e127; }),
        edited([](QJsonObject &o) { o["version"] = 1.5; }),
        // Nested deeper than any definition is (the JSON reader stops at its own depth limit).
        QByteArray(100000, '[') + QByteArray(100000, ']'),
        QByteArray("{\"format\":\"zelto-report\",\"version\":1,\"pages\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}",
        // Larger than any definition is.
        QByteArray(TReportSerializer::ToBytes(*fullDefinition())).replace("\"name\":", QByteArray("\"x\":\"") + QByteArray(TReportSerializer::MaxBytes, 'x') + "\",\"name\":"),
        edited([](QJsonObject &o) { o["pages"] = QStringLiteral("x"); }),
        // A length of a band that no sheet could hold.
        QByteArray(TReportSerializer::ToBytes(*fullDefinition())).replace("\"height\":8", "\"height\":-8"),
        // A stored definition may not make the report read a file of the machine.
        QByteArray(TReportSerializer::ToBytes(*fullDefinition())).replace("\"type\":\"Picture\"", "\"file\":\"/etc/passwd\",\"type\":\"Picture\""),
    };
    for (const QByteArray &bytes : cases) {
        TReport report(fullDefinition());
        const QByteArray before = report.SaveToBytes();
        EXPECT_THROW(report.LoadFromBytes(bytes), EConvertError) << bytes.left(60).toStdString();
        EXPECT_EQ(report.SaveToBytes(), before);
    }
}

TEST(ReportSerializer, FilesRoundTripAndUnreadableFilesAreInOutErrors)
{
    const QString fileName = QDir(privateRoot()).filePath("informe.json");
    TReportSerializer::SaveToFile(*fullDefinition(), fileName);
    // Comparing the written bytes covers the whole definition in one check.
    EXPECT_EQ(TReportSerializer::ToBytes(*TReportSerializer::LoadFromFile(fileName)),
              TReportSerializer::ToBytes(*fullDefinition()));
    // A file that cannot be opened is an EInOutError, while content that cannot be understood is
    // an EConvertError as in the test above. Callers can tell the two apart.
    EXPECT_THROW(TReportSerializer::LoadFromFile(QDir(privateRoot()).filePath("no-existe.json")), EInOutError);
    EXPECT_THROW(TReportSerializer::SaveToFile(*fullDefinition(), QDir(privateRoot()).filePath("no/existe/x.json")),
                 EInOutError);
}

} // namespace
