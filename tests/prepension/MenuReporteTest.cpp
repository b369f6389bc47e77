// The report options dialog: its items, the cut-off controls, and the cut-off date it accepts or refuses.

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/maker/TZsFecha.h"
#include "prepension/UMenuReporte.h"
#include "support/TextosRecortados.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// The tick box's state is the answer, and the label, edit and picker are expected to share it, so
// a half-shown group fails here whatever the caller expects. isHidden() reads the explicit hide
// flag and so works before the dialog is shown, when isVisible() would be false for all four.
bool cutOffShown(const TFrmMenuReporte &f)
{
    const bool shown = !f.ChkActualizar->isHidden();
    EXPECT_EQ(!f.Label1->isHidden(), shown);
    EXPECT_EQ(!f.EdtFecha->isHidden(), shown);
    EXPECT_EQ(!f.ZsFecha->isHidden(), shown);
    return shown;
}

TEST(MenuReporte, OffersTheReportsAndShowsTheCutOffOnlyForItemsOneAndTwo)
{
    TFrmMenuReporte f;
    EXPECT_EQ(f.windowTitle(), "Menu Informes");
    // The designed size is the least it has: the texts decide the rest.
    EXPECT_GE(f.width(), 273);
    EXPECT_GE(f.height(), 298);
    EXPECT_EQ(f.Label4->text(), "Informes");
    EXPECT_EQ(f.ChkActualizar->text(), "Actualizar Históricos");
    EXPECT_EQ(f.Label1->text(), "Fecha Corte");
    const QList<QRadioButton *> items = f.RdGrpOpcMenu->findChildren<QRadioButton *>();
    QStringList texts;
    for (const QRadioButton *item : items)
        texts.append(item->text());
    EXPECT_EQ(texts, (QStringList{"Informe  Estandar", "Informe  Pre - Pensionados", "Informe  Pre - Pensionados Compartidos",
                                  "Proyección de Cumplimiento", "Últimos Avisos"}));
    EXPECT_EQ(f.ItemIndex(), 0);
    EXPECT_FALSE(cutOffShown(f));

    for (int item : {1, 2, 0, 2}) {
        QTest::mouseClick(items[item], Qt::LeftButton, {}, QPoint(6, items[item]->height() / 2));
        EXPECT_EQ(f.ItemIndex(), item);
        EXPECT_EQ(cutOffShown(f), item != 0) << item;
    }
    // From the keyboard as well.
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    items[2]->setFocus();
    QTest::keyClick(items[2], Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(f.ItemIndex(), 0);
    EXPECT_FALSE(cutOffShown(f));
}

TEST(MenuReporte, EveryTextFitsWhicheverReportIsChosen)
{
    TFrmMenuReporte f;
    const QList<QRadioButton *> items = f.RdGrpOpcMenu->findChildren<QRadioButton *>();
    for (int item : {0, 1, 2, 3, 4}) {
        items[item]->click();
        const QStringList recortados = test::TextosRecortados(f);
        EXPECT_TRUE(recortados.isEmpty()) << item << ": " << recortados.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(MenuReporte, TheLastNoticesNeedNoCutOff)
{
    TFrmMenuReporte f;
    f.ChkActualizar->setChecked(true);
    f.SetItemIndex(4);
    EXPECT_FALSE(cutOffShown(f));
    EXPECT_TRUE(f.ChkActualizar->isHidden());
    EXPECT_TRUE(f.EdtHorizonte->isHidden());
    EXPECT_FALSE(f.ChkActualizarMarcado());
    f.EdtFecha->clear();
    f.BitBtnOkClick(f.BitBtnOk);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.OpcionReporte(), 4);
}

TEST(MenuReporte, TheProjectionTakesItsCutOffAndAHorizonOfYears)
{
    TFrmMenuReporte f;
    EXPECT_TRUE(f.EdtHorizonte->isHidden());
    // Ticked before the switch to item 3, so that the false expected from ChkActualizarMarcado()
    // below is checked against a box that had been ticked.
    f.ChkActualizar->setChecked(true);
    f.SetItemIndex(3);
    // Its cut-off date and horizon, and no recording of consultations.
    EXPECT_FALSE(f.EdtFecha->isHidden());
    EXPECT_FALSE(f.EdtHorizonte->isHidden());
    EXPECT_EQ(f.LblHorizonte->text(), QStringLiteral("Horizonte (años)"));
    EXPECT_TRUE(f.ChkActualizar->isHidden());
    EXPECT_FALSE(f.ChkActualizarMarcado());
    EXPECT_EQ(f.EdtHorizonte->text(), QStringLiteral("3"));
    // A valid date goes in first, so the EConvertError expected in the loop can only be about the
    // horizon.
    f.EdtFecha->setText(QStringLiteral("31/12/2026"));
    f.ZsFecha->SetText(QStringLiteral("31/12/2026"));
    // 0 and 11 are numbers out of range, x is no number and the last text is empty. Each must
    // leave the result at 0 and the horizon at 3. The handler is called directly so that
    // EXPECT_THROW receives the exception, whereas the tests that click the button read the
    // refusal from the scripted dialogs.
    for (const char *malo : {"0", "11", "x", ""}) {
        f.EdtHorizonte->setText(QString::fromLatin1(malo));
        EXPECT_THROW(f.BitBtnOkClick(f.BitBtnOk), EConvertError) << malo;
        EXPECT_EQ(f.result(), 0) << malo;
        EXPECT_EQ(f.HorizonteAnos(), 3) << malo;
    }
    f.EdtHorizonte->setText(QStringLiteral("5"));
    f.BitBtnOkClick(f.BitBtnOk);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.OpcionReporte(), 3);
    EXPECT_EQ(f.HorizonteAnos(), 5);
    EXPECT_EQ(f.gDtFecha(), EncodeDate(2026, 12, 31));
    f.SetItemIndex(1);
    EXPECT_TRUE(f.EdtHorizonte->isHidden());
    EXPECT_FALSE(f.ChkActualizar->isHidden());
}

TEST(MenuReporte, ShowingPutsTodayInTheEditAndThePickerAndAPickedDateGoesIntoTheEdit)
{
    ScriptedDialogScope dialogs;
    TFrmMenuReporte f;
    f.show();
    const QString today = DateToStr(Date());
    EXPECT_EQ(f.EdtFecha->text(), today);
    EXPECT_EQ(f.ZsFecha->Text(), today);

    // One date is queued for two clicks: the first click uses it up, and the second finds none,
    // which plays the cancelled calendar.
    dialogs->QueueDate(QDate(2025, 12, 31));
    f.ZsFecha->Click();
    EXPECT_EQ(f.EdtFecha->text(), DateToStr(EncodeDate(2025, 12, 31)));
    // The calendar cancelled on a picker that holds no date: the edit keeps its text.
    f.ZsFecha->Clear();
    f.ZsFecha->Click();
    EXPECT_EQ(f.EdtFecha->text(), DateToStr(EncodeDate(2025, 12, 31)));
}

// A null and an empty typed text differ: null leaves today's date as shown, while an empty one
// deletes it and types nothing. The message picks the branch the test takes, and the name only
// labels failures.
struct OkCase
{
    const char *name;
    bool ticked;
    const char *typed;       //!< typed into the edit (nullptr: left as shown)
    const char *message;     //!< nullptr: accepted
};

class MenuReporteOk : public ::testing::TestWithParam<OkCase>
{
};

TEST_P(MenuReporteOk, AcceptsOrRefusesTheCutOffDate)
{
    const OkCase &c = GetParam();
    ScriptedDialogScope dialogs;
    TFrmMenuReporte f;
    // Item 1 is chosen before showing because the date edit is hidden under item 0 and could not
    // be typed into.
    f.SetItemIndex(1);
    f.show();
    f.ChkActualizar->setChecked(c.ticked);
    if (c.typed) {
        // Only the edit is changed, by real key events, and the picker is not set to match. An
        // accepted typed date therefore has to come from the edit.
        f.EdtFecha->selectAll();
        QTest::keyClick(f.EdtFecha, Qt::Key_Delete);
        QTest::keyClicks(f.EdtFecha, QString::fromUtf8(c.typed));
    }
    QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
    if (!c.message) {
        EXPECT_TRUE(dialogs->Texts().isEmpty()) << c.name << ": " << dialogs->Texts().join("|").toStdString();
        EXPECT_EQ(f.result(), QDialog::Accepted) << c.name;
        EXPECT_FALSE(f.isVisible());
        // The accepted date is formatted back and compared as text, so an accepted case must spell
        // its date just as DateToStr does, such as 15/06/2024.
        const QString expected = c.typed ? QString::fromUtf8(c.typed) : DateToStr(Date());
        EXPECT_EQ(DateToStr(f.gDtFecha()), expected) << c.name;
    } else {
        ASSERT_EQ(dialogs->Texts().size(), 1) << c.name;
        EXPECT_EQ(dialogs->Texts().first(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(f.isVisible()) << c.name;
        EXPECT_NE(f.result(), QDialog::Accepted) << c.name;
        // The dialog is new in each case, so 0.0 means that the refused text never reached the
        // stored date.
        EXPECT_EQ(f.gDtFecha(), 0.0) << c.name;
    }
}

// The tick changes the wording for a bad date: 31/02/2025 with the tick gets the general format
// message, while ayer without it gets one that quotes the text.
INSTANTIATE_TEST_SUITE_P(
    Reporte, MenuReporteOk,
    ::testing::Values(OkCase{"today, ticked", true, nullptr, nullptr},
                      // What the user types is the date the report runs at, not the one first shown.
                      OkCase{"typed date, not ticked", false, "31/12/2025", nullptr},
                      OkCase{"typed date, ticked", true, "15/06/2024", nullptr},
                      OkCase{"ticked, empty", true, "", "Ingrese Fecha Corte"},
                      OkCase{"ticked, not a date", true, "31/02/2025", "El formato de la fecha no es válido"},
                      OkCase{"not ticked, not a date", false, "ayer", "'ayer' no es una fecha válida (dd/mm/aaaa)"},
                      // No date now and none before: no report as of day 0 of the calendar.
                      OkCase{"not ticked, empty, no date before", false, "", "Ingrese Fecha Corte"}));

TEST(MenuReporte, AnEmptyEditKeepsTheDateAcceptedBeforeAndCancelRunsNothing)
{
    ScriptedDialogScope dialogs;
    TFrmMenuReporte f;
    f.SetItemIndex(2);
    f.show();
    f.EdtFecha->setText("31/12/2025");
    f.ZsFecha->SetText("31/12/2025");
    f.BitBtnOkClick(f.BitBtnOk);
    ASSERT_EQ(f.result(), QDialog::Accepted);
    f.show();
    // Cleared after show(), which puts today in the edit. With the box unticked and 31/12/2025
    // accepted before, the empty edit is accepted and that date stays; with no earlier date the
    // same input is refused.
    f.EdtFecha->clear();
    QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(DateToStr(f.gDtFecha()), "31/12/2025");
    EXPECT_TRUE(dialogs->Texts().isEmpty());

    f.show();
    QTest::mouseClick(f.BitBtnCancelar, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.isVisible());
}

} // namespace

namespace {

TEST(MenuReporte, EveryOpeningStartsFromTodayAndARefusalKeepsTheDialogOpenInFront)
{
    ScriptedDialogScope dialogs;
    TFrmMenuReporte f;
    f.SetItemIndex(1);
    // Left showing with an old text (as after a refusal the user walked away from).
    f.show();
    f.EdtFecha->setText("01/01/2020");
    f.ZsFecha->SetText("01/01/2020");
    QStringList vistos;
    bool abiertoTrasRechazo = false;
    // MostrarDialogo() blocks in its own event loop, so the user's steps are queued beforehand and
    // run inside it. They must end with Cancel, or the loop would never return.
    QTimer::singleShot(0, &f, [&] {
        vistos << f.EdtFecha->text() << f.ZsFecha->Text();
        f.ChkActualizar->setChecked(true);
        f.EdtFecha->clear();
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
        // Being the active modal widget again means that the message has closed and the dialog
        // itself still holds the input.
        abiertoTrasRechazo = f.isVisible() && QApplication::activeModalWidget() == &f;
        vistos << f.EdtFecha->text();
        // Year first is not the dd/mm/yyyy order the dialog reads, so this gets the format message
        // although the day exists.
        f.EdtFecha->setText("2026-12-31");
        f.ZsFecha->SetText("2026-12-31");
        QTest::mouseClick(f.BitBtnOk, Qt::LeftButton);
        abiertoTrasRechazo = abiertoTrasRechazo && f.isVisible();
        vistos << f.EdtFecha->text();
        QTest::mouseClick(f.BitBtnCancelar, Qt::LeftButton);
    });
    EXPECT_FALSE(f.MostrarDialogo());
    const QString hoy = DateToStr(Date());
    // The first two entries show today in place of 01/01/2020 although the dialog was already
    // visible; the last two show that a refusal leaves the edit's text alone.
    EXPECT_EQ(vistos, (QStringList{hoy, hoy, "", "2026-12-31"}));
    EXPECT_TRUE(abiertoTrasRechazo);
    EXPECT_EQ(dialogs->Texts(), (QStringList{"Ingrese Fecha Corte", "El formato de la fecha no es válido"}));
}

} // namespace
