// Filters of the master form: the text rules of saved queries, the saved-query menu and its handler,
// and the audit-date filter, on the in-process server with the demo users.
#include "FormaMaestroFixture.h"

#include "framework/FormaMaestroFiltros.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/ui/maker/TZeltoDBgrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

// The columns and types that the text-rule tests hand to CondicionConsultaGuardada. The type
// decides how a bare value is written: for the float SEM_COTO, -12.5 stays as it is, while for the
// fixed-char REG_AFIL, P becomes 'P'. A name left out of this list, such as NO_EXISTE, counts as a
// column the form does not have.
const TCamposMaestro kCampos{
    {"ACT_HORA", TFieldType::ftDateTime}, {"COD_EMPR", TFieldType::ftSmallint}, {"COD_EMPL", TFieldType::ftFloat},
    {"COD_INTE", TFieldType::ftString},   {"REG_AFIL", TFieldType::ftFixedChar}, {"SEM_COTO", TFieldType::ftFloat},
    {"FEC_CONS", TFieldType::ftDate},
};

// Results are compared character by character, so blanks matter: a value after EXPR is taken over
// with the blank that followed the word, while an operator or a BETWEEN is joined to the column. A
// value that is still a date mask, such as yyyy/mm/dd, means the user left the field unfilled and
// gives no condition.
TEST(FiltrosTextoTest, EachSavedLineBecomesItsCondition)
{
    // clave is the key as the file has it, with the alias prefix if there is one; alias is passed
    // separately so the column can be found in kCampos without it.
    struct Caso { const char *clave, *valor, *alias, *condicion; };
    for (const Caso &c : {
             Caso{"SEM_COTO", ">500", "", "SEM_COTO>500"},
             Caso{"FEC_CONS", "yyyy/mm/dd", "", ""},
             Caso{"FEC_CONS", "dd/mm/yy", "", ""},
             Caso{"REG_AFIL", "P%", "", "REG_AFIL like 'P%'"},
             Caso{"REG_AFIL", "P", "", "REG_AFIL='P'"},
             // The alias stays on a pattern and leaves the plain comparison of a text.
             Caso{"A.REG_AFIL", "P%", "A", "A.REG_AFIL like 'P%'"},
             Caso{"A.REG_AFIL", "P", "A", "REG_AFIL='P'"},
             Caso{"FEC_CONS", "BETWEEN '2019/01/01' AND '2019/12/31'", "", "FEC_CONS BETWEEN '2019/01/01' AND '2019/12/31'"},
             Caso{"ACT_HORA", "2019-03-04", "", "ACT_HORA='2019-03-04'"},
             Caso{"COD_EMPL", "EXPR COD_EMPL IN (1,2)", "", " COD_EMPL IN (1,2)"},
             Caso{"COD_INTE", "EXPR A.COD_INTE IS NULL", "A", " A.COD_INTE IS NULL"},
             Caso{"SEM_COTO", "BETWEEN 100 AND 200", "", "SEM_COTO BETWEEN 100 AND 200"},
             Caso{"SEM_COTO", "-12.5", "", "SEM_COTO=-12.5"},
             // The dialog writes text values with their inner quotes already doubled.
             Caso{"COD_INTE", "O''BRIEN", "", "COD_INTE='O''BRIEN'"},
             Caso{"ACT_HORA", ">='2019-01-02'", "", "ACT_HORA>='2019-01-02'"},
         }) {
        EXPECT_EQ(CondicionConsultaGuardada(c.clave, QString::fromUtf8(c.valor), c.alias, kCampos), QString::fromUtf8(c.condicion))
            << c.clave << " " << c.valor;
    }
}

// Refusal means an EConvertError, not an empty condition: an empty result would drop the line
// silently and the query would bring more rows than were asked for.
TEST(FiltrosTextoTest, LinesThatWouldChangeTheQueryAreRefused)
{
    struct Caso { const char *clave, *valor; };
    for (const Caso &c : {
             Caso{"COD_INTE", "X' OR '1'='1"},                      // a lone quote ends the string
             Caso{"SEM_COTO", "1 OR 1=1"},                           // a number that is not one
             Caso{"SEM_COTO", ">0 OR 1=1"},                          // widens past the company condition
             Caso{"COD_EMPL", "EXPR 1=1; DELETE FROM NM_DIPRE"},
             Caso{"COD_EMPL", "EXPR COD_EMPL IN (SELECT COD_EMPL FROM GN_USUAR)"},
             Caso{"COD_EMPL", "EXPR (COD_EMPL = 1"},                 // unbalanced
             Caso{"SEM_COTO", "BETWEEN 1 AND 2 -- resto"},
             Caso{"SEM_COTO", ">1 /* x */"},
             Caso{"FEC_CONS", "BETWEEN '2019/01/01' AND '2019/12/31"},
             Caso{"ACT_HORA", "2019-01-01' OR '1'='1"},
             Caso{"COD_EMPL=1 OR COD_EMPL", "1"},                    // the key is no column
             Caso{"NO_EXISTE", "1"},                                 // no such field
         }) {
        EXPECT_THROW(CondicionConsultaGuardada(c.clave, QString::fromUtf8(c.valor), QString(), kCampos), EConvertError)
            << c.clave << " " << c.valor;
    }
    // EXPECT_THROW cannot look at the exception, so the call is repeated to check its text. The
    // NO_EXISTE row above already proves that this input throws.
    try {
        CondicionConsultaGuardada(QStringLiteral("NO_EXISTE"), QStringLiteral("1"), QString(), kCampos);
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("la columna \"NO_EXISTE\" no existe en esta forma."));
    }
}

TEST(FiltrosTextoTest, WhereOrderAndTheCutOfTheBaseText)
{
    EXPECT_EQ(ClausulaWhereConsulta({}, QString(), 7), QStringLiteral("WHERE COD_EMPR = 7"));
    // The company condition comes first and is joined with an upper-case AND; the saved conditions
    // are joined to one another with a lower-case one. The alias goes on the company column only,
    // since the conditions arrive finished.
    EXPECT_EQ(ClausulaWhereConsulta({"X=1", "Y=2"}, QStringLiteral("A"), 1), QStringLiteral("WHERE A.COD_EMPR = 1 AND X=1 and Y=2"));

    EXPECT_EQ(ClausulaOrdenConsulta({}), QString());
    // A column without a direction keeps the blank that would come before it.
    EXPECT_EQ(ClausulaOrdenConsulta({"COD_EMPL"}), QStringLiteral("ORDER BY COD_EMPL "));
    // The run of blanks between column and direction shrinks to one, and the columns are joined by
    // a comma without a blank.
    EXPECT_EQ(ClausulaOrdenConsulta({"COD_EMPL   DESC", "SEM_COTO   ASC"}), QStringLiteral("ORDER BY COD_EMPL DESC,SEM_COTO ASC"));
    // The part after the column is checked as a direction, and in the next case the column itself
    // is checked, because both end up in the query text.
    EXPECT_THROW(ClausulaOrdenConsulta({"COD_EMPL   ; DELETE"}), EConvertError);
    EXPECT_THROW(ClausulaOrdenConsulta({"1;DROP     ASC"}), EConvertError);

    // cabeza is the part of the base text that is kept, and where is what the clause must look
    // like after the call.
    struct Caso { const char *base, *alias; int empresa; const char *cabeza, *where; };
    const char *w = "WHERE COD_EMPR = 7 AND X=1";
    for (const Caso &c : {
             Caso{"SELECT * FROM NM_DIPRE", "", 7, "SELECT * FROM NM_DIPRE", w},
             // "=7" with a blank before the equals sign only still starts with the company condition.
             Caso{"SELECT * FROM NM_DIPRE WHERE COD_EMPR =7 AND 1=0", "", 7, "SELECT * FROM NM_DIPRE ", w},
             Caso{"SELECT A.* FROM NM_DIPRE A where A.COD_EMPR = 7 AND 1=0", "A", 7, "SELECT A.* FROM NM_DIPRE A ", w},
             // The base's own condition stays; the new ones take the place of its company condition.
             Caso{"SELECT * FROM NM_DIPRE WHERE ACT_ESTA = 'A' AND COD_EMPR = 7 AND 1=0", "", 7,
                  "SELECT * FROM NM_DIPRE WHERE ACT_ESTA = 'A' AND ", " COD_EMPR = 7 AND X=1"},
         }) {
        // A fresh copy for each row, because CortarTextoBase may rewrite the clause it receives.
        // In the last row the head already ends in "WHERE ACT_ESTA = 'A' AND ", so the clause
        // loses its own WHERE and begins with a blank.
        QString where = QString::fromLatin1(w);
        // This call must come before the next check, which reads the clause as the call left it.
        EXPECT_EQ(CortarTextoBase(c.base, c.alias, c.empresa, where), QString::fromLatin1(c.cabeza)) << c.base;
        EXPECT_EQ(where, QString::fromLatin1(c.where)) << c.base;
    }
}

// The handler takes the key by reference: an accepted key comes back unchanged and a refused one
// comes back as the null character.
TEST(FiltrosTextoTest, DateEditsTakeDigitsTheSeparatorAndControlKeysOnly)
{
    FormatSettingsGuard formato;
    // Fixes the separator so that the result does not depend on the regional settings: '/' must
    // pass and '-' must be refused.
    FormatSettings().DateSeparator = QLatin1Char('/');
    for (const char16_t k : {u'0', u'9', u'/', u'\b', u'\t', u'\r', u'\a'}) {
        QChar key(k);
        TfrmFormaMaestro::EdtFecFiltKeyPress(key);
        EXPECT_EQ(key, QChar(k)) << int(k);
    }
    for (const char16_t k : {u'a', u'-', u' ', u'.', u'\''}) {
        QChar key(k);
        TfrmFormaMaestro::EdtFecFiltKeyPress(key);
        EXPECT_TRUE(key.isNull()) << int(k);
    }
}

// Fixture for the tests that need the running form. It empties the saved-query folder before each
// test, writes query files there and reads back the menu the form builds from them. A test calls
// listo() first, because the form finds the folder through the object name set there.
class FiltrosTest : public FormaMaestroTest
{
protected:
    void SetUp() override
    {
        FormaMaestroTest::SetUp();
        QDir(carpeta()).removeRecursively();
    }

    // The last part is a "T" followed by the object name that listo() gives the form; the two must
    // change together or the menu finds no files.
    static QString carpeta() { return ZeltoPaths::Root() + QStringLiteral("/Consultas/TFrmNmDipre"); }

    // Writes a file, replacing one of the same name. The QFile closes when the function returns,
    // so the text is on disk before the form reads it. A failed ASSERT leaves this helper only,
    // not the calling test.
    static void guardar(const QString &nombre, const QString &contenido)
    {
        // Creates the missing parent folders too and does no harm when the folder exists.
        QDir().mkpath(carpeta());
        QFile f(carpeta() + QLatin1Char('/') + nombre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido.toUtf8());
    }

    //! The demo user on company 1 with the form named as the module form.
    bool listo()
    {
        if (!demoListo())
            return false;
        // Has to be done before the menu is first built.
        forma->setObjectName(QStringLiteral("FrmNmDipre"));
        return true;
    }

    QStringList menu() const
    {
        QStringList items;
        for (QAction *a : forma->PpFiltro->actions())
            items << a->text();
        return items;
    }

    // Returns nullptr when the menu has no such text. Building the menu again may replace its
    // actions, so ask for the item after the last rebuild.
    QAction *item(const QString &nombre) const
    {
        for (QAction *a : forma->PpFiltro->actions())
            if (a->text() == nombre)
                return a;
        return nullptr;
    }

    // Counts straight from the table, independently of the form's query. The condition is added as
    // it is, so it must begin with " AND"; an empty one counts all rows of company 1.
    static int contar(const QString &condicion)
    {
        return consultar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1") + condicion).toInt();
    }
};

TEST_F(FiltrosTest, TheMenuListsTheSavedQueriesOfTheFormsFolder)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    forma->TBtnFiltroClick();
    EXPECT_TRUE(menu().isEmpty());   // no folder yet: no item and no message
    guardar(QStringLiteral("Sin E.zqb"), QStringLiteral("[SQL]\n"));
    guardar(QStringLiteral("Afiliados C.zqb"), QStringLiteral("[SQL]\n"));
    guardar(QStringLiteral("notas.txt"), QStringLiteral("x"));
    forma->TBtnFiltroClick();
    // The files were written in the opposite order, so this also checks the sorting. The extension
    // is dropped and notas.txt is left out.
    EXPECT_EQ(menu(), (QStringList{"Afiliados C", "Sin E"}));
    // Each press rebuilds the menu from the folder.
    QFile::remove(carpeta() + QStringLiteral("/Sin E.zqb"));
    forma->TBtnFiltroClick();
    EXPECT_EQ(menu(), QStringList{"Afiliados C"});
    EXPECT_TRUE(cajas.isEmpty());
}

TEST_F(FiltrosTest, PickingASavedQueryRebuildsTheMasterQueryFromTheBaseText)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    // Kept to show at the end of the first pick that the base text was read and not overwritten.
    const QString base = gStSqlBase;
    // A line is split at its first equals sign: "SEM_COTO=>100" is the column SEM_COTO with the
    // value ">100". The ACT_HORA line holds only a mask and must leave no trace in the query.
    guardar(QStringLiteral("Regimen C.zqb"),
            QStringLiteral("[SQL]\nA.REG_AFIL=C\nSEM_COTO=>100\nACT_HORA=yyyy/mm/dd\n[ORDER]\n1=SEM_COTO   DESC\n"));
    forma->TBtnFiltroClick();
    ASSERT_EQ(menu(), QStringList{"Regimen C"});
    emit forma->PpFiltro->aboutToShow();   // the popup gives the items their handler
    item(QStringLiteral("Regimen C"))->trigger();
    // The company column carries the alias, while REG_AFIL loses the one it had in the file
    // because it is a plain text comparison.
    EXPECT_EQ(maestro->CommandText(), QStringLiteral("SELECT A.* FROM NM_DIPRE A  WHERE A.COD_EMPR = 1 AND REG_AFIL='C' and "
                                                     "SEM_COTO>100 ORDER BY SEM_COTO DESC"));
    ASSERT_TRUE(maestro->Active());
    const int esperados = contar(QStringLiteral(" AND REG_AFIL = 'C' AND SEM_COTO > 100"));
    // At least two rows are needed, or the order check below would compare nothing.
    ASSERT_GT(esperados, 1);
    EXPECT_EQ(maestro->RecordCount(), esperados);
    maestro->First();
    double anterior = maestro->FieldByName(QStringLiteral("SEM_COTO")).GetAsFloat();
    // Starts at the second row, as the first one gave the starting value. Equal neighbours are
    // allowed, so the check is "not greater than" rather than "less than".
    for (maestro->Next(); !maestro->Eof(); maestro->Next()) {
        const double v = maestro->FieldByName(QStringLiteral("SEM_COTO")).GetAsFloat();
        EXPECT_LE(v, anterior);
        anterior = v;
    }
    EXPECT_EQ(gStSqlBase, base);

    // A second query replaces the first instead of adding to it; a file gone since the menu was built
    // reads as empty: the company's rows.
    guardar(QStringLiteral("Todos.zqb"), QStringLiteral("[SQL]\nA.REG_AFIL=E\n"));
    // The menu is built while the file still exists; removing it first would leave no item to
    // pick.
    forma->TBtnFiltroClick();
    QFile::remove(carpeta() + QStringLiteral("/Todos.zqb"));
    forma->MyPopupHandler(item(QStringLiteral("Todos")));
    // With neither conditions nor order, only the company condition is left, followed by the blank
    // that would precede ORDER BY.
    EXPECT_EQ(maestro->CommandText(), QStringLiteral("SELECT A.* FROM NM_DIPRE A  WHERE A.COD_EMPR = 1 "));
    EXPECT_EQ(maestro->RecordCount(), contar(QString()));
}

// A saved query is applied whole or not at all. In Mala the first line is valid and the second is
// not, so the unchanged command text shows that the good line was not applied on its own.
TEST_F(FiltrosTest, AFileThatCannotBeUsedSaysWhyAndLeavesTheQueryAsItWas)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    traerRegistros();
    const QString antes = maestro->CommandText();
    const int filas = maestro->RecordCount();
    ASSERT_GT(filas, 0);
    guardar(QStringLiteral("Mala.zqb"), QStringLiteral("[SQL]\nREG_AFIL=C\nCOD_INTE=X' OR '1'='1\n"));
    guardar(QStringLiteral("Otra.zqb"), QStringLiteral("[SQL]\nNO_EXISTE=1\n"));
    forma->TBtnFiltroClick();
    struct Caso { const char *nombre, *mensaje; };
    // Each message is the reason given by CondicionConsultaGuardada with the name of the saved
    // query put in front.
    for (const Caso &c : {Caso{"Mala", "La consulta guardada \"Mala\" no se puede aplicar: la condición de la columna \"COD_INTE\" no es válida."},
                          Caso{"Otra", "La consulta guardada \"Otra\" no se puede aplicar: la columna \"NO_EXISTE\" no existe en esta forma."}}) {
        try {
            // Called directly, the handler lets the exception out to the test; through the menu,
            // further down, it ends in the error display instead.
            forma->MyPopupHandler(item(QString::fromUtf8(c.nombre)));
            ADD_FAILURE() << c.nombre;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensaje));
        }
        // The data set must still be open with the same text and rows, so the lines have to be
        // checked before the running query is touched.
        EXPECT_TRUE(maestro->Active()) << c.nombre;
        EXPECT_EQ(maestro->CommandText(), antes) << c.nombre;
        EXPECT_EQ(maestro->RecordCount(), filas) << c.nombre;
    }
    // Picked from the menu, the message reaches the form's error display.
    const int mostrados = erroresMostrados();
    emit forma->PpFiltro->aboutToShow();
    item(QStringLiteral("Mala"))->trigger();
    EXPECT_EQ(erroresMostrados(), mostrados + 1);
    EXPECT_TRUE(errorMostrado(QStringLiteral("Mensaje")).startsWith(QStringLiteral("La consulta guardada \"Mala\" no se puede aplicar")));
    EXPECT_EQ(maestro->CommandText(), antes);
}

TEST_F(FiltrosTest, TheAuditDateFilterSelectsWholeDaysWithTheAliasAndBoundValues)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    // Every demo row was stamped on the same morning.
    const QDate dia = QDate::fromString(consultar(QStringLiteral("SELECT MIN(ACT_HORA) FROM NM_DIPRE")).toString().left(10), Qt::ISODate);
    ASSERT_TRUE(dia.isValid());
    forma->SpFiltroFechaClick();
    ASSERT_TRUE(forma->PnlFecFilt->isVisible());
    EXPECT_EQ(forma->EdtFecIfil->parentWidget(), forma->PnlFecFilt);
    EXPECT_EQ(forma->EdtFecIfil->text(), DateToStr(Date()));
    // Ten characters hold a full date: two digits, two digits, four digits and two separators.
    EXPECT_EQ(forma->EdtFecFfil->maxLength(), 10);

    // Writes the day in the program's current date format, which is the one the edits are read
    // with.
    const auto fecha = [](const QDate &d) { return DateToStr(EncodeDate(d.year(), d.month(), d.day())); };
    forma->EdtFecIfil->setText(fecha(dia));
    forma->EdtFecFfil->setText(fecha(dia));
    forma->SpFecFiltr->click();
    // The end is exclusive. With the same day in both edits the upper value has to be the start of
    // the following day: for 4 March the range runs from the 4th at 00:00 up to, but not
    // including, the 5th at 00:00. Comparing with "<=" against the typed date would lose every row
    // stamped after midnight.
    EXPECT_EQ(maestro->CommandText(), QStringLiteral("SELECT A.* FROM NM_DIPRE A  WHERE A.COD_EMPR = :P_COD_EMPR AND "
                                                     "A.ACT_HORA >= :PDT_ACT_HORA_INIC AND A.ACT_HORA < :PDT_ACT_HORA_FINA "
                                                     "ORDER BY A.ACT_HORA"));
    ASSERT_TRUE(maestro->Active());
    EXPECT_EQ(maestro->RecordCount(), contar(QString()));
    EXPECT_EQ(maestro->ParamByName(QStringLiteral("P_COD_EMPR")).GetAsInteger(), 1);
    // The panel closes once the filter is applied, so it is opened again before the next dates are
    // typed.
    EXPECT_FALSE(forma->PnlFecFilt->isVisible());

    // The day before selects nothing.
    forma->SpFiltroFechaClick();
    forma->EdtFecIfil->setText(fecha(dia.addDays(-1)));
    forma->EdtFecFfil->setText(fecha(dia.addDays(-1)));
    forma->SpFecFiltrClick();
    EXPECT_TRUE(maestro->Active());
    // An open data set with no rows is a valid result and not an error.
    EXPECT_EQ(maestro->RecordCount(), 0);
}

TEST_F(FiltrosTest, BadAuditDatesAreRefusedAndLeaveTheQuery)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    traerRegistros();
    const QString antes = maestro->CommandText();
    forma->SpFiltroFechaClick();
    // Two valid dates one day apart, so that the third case fails on their order and not on their
    // format.
    const QString hoy = DateToStr(Date()), manana = DateToStr(Date() + 1);
    // foco is the edit that should receive the focus, or null when neither date is wrong by
    // itself.
    struct Caso { QString inicio, fin, mensaje; QLineEdit *foco; };
    // 31/31/2020 is no date whether the day or the month comes first, and an empty edit is refused
    // just like a malformed one.
    for (const Caso &c : {Caso{"31/31/2020", hoy, "Formato de Fecha no válido", forma->EdtFecIfil},
                          Caso{hoy, "", "Formato de Fecha no válido", forma->EdtFecFfil},
                          Caso{manana, hoy, "Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final", nullptr}}) {
        forma->EdtFecIfil->setText(c.inicio);
        forma->EdtFecFfil->setText(c.fin);
        try {
            forma->SpFecFiltrClick();
            ADD_FAILURE() << c.inicio.toStdString();
        } catch (const Exception &e) {
            // Caught through the base class, so the message is what tells the cases apart.
            EXPECT_EQ(e.Message(), c.mensaje);
        }
        if (c.foco) {
            // A window that is not active cannot hold the keyboard focus, so in that case the
            // check passes without looking at the edit.
            EXPECT_TRUE(c.foco->hasFocus() || QApplication::focusWidget() == c.foco || !forma->isActiveWindow());
        }
        EXPECT_EQ(maestro->CommandText(), antes);
        EXPECT_TRUE(maestro->Active());
        // The panel stays open after a refusal, which lets the user correct the dates and the next
        // case type into the same edits.
        EXPECT_TRUE(forma->PnlFecFilt->isVisible());
    }
    // Leaving an edit with a text that is no date.
    forma->EdtFecIfil->setText(QStringLiteral("2020"));
    try {
        // This check looks at one edit alone as it is left. Its message has a capital V in
        // "Válido", unlike the one raised when the filter is applied.
        forma->EdtFecFiltExit(forma->EdtFecIfil);
        ADD_FAILURE();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Formato de Fecha no Válido"));
    }
    forma->EdtFecIfil->setText(hoy);
    EXPECT_NO_THROW(forma->EdtFecFiltExit(forma->EdtFecIfil));
}

TEST_F(FiltrosTest, AQueryByExampleBringsTheGridToTheFront)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    forma->SpeedButton1Click();   // the form view in front
    ASSERT_TRUE(forma->ScBFrm->isVisible());
    // Only the Tab bit of the focus policy is of interest. It is read before the query by example,
    // which is expected to flip it along with the change of view.
    const bool tabStop = forma->DBGFrm->focusPolicy() & Qt::TabFocus;
    forma->QBE1->trigger();       // the dialog is accepted at once
    EXPECT_FALSE(forma->ScBFrm->isVisible());
    EXPECT_NE(bool(forma->DBGFrm->focusPolicy() & Qt::TabFocus), tabStop);
    EXPECT_FALSE(forma->Bandera);
}

TEST_F(FiltrosTest, TheDateEditsFilterTypedKeysAndCheckTheDateOnLeaving)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    forma->SpFiltroFechaClick();
    QLineEdit *inicio = forma->EdtFecIfil;
    inicio->clear();
    const QString sep(FormatSettings().DateSeparator);
    // Goes through real key events, so it also covers the link between the edit and the key
    // filter. The x and the blank are dropped and the other characters stay in order.
    QTest::keyClicks(inicio, QStringLiteral("20x20") + sep + QStringLiteral("0 1"));
    EXPECT_EQ(inicio->text(), QStringLiteral("2020") + sep + QStringLiteral("01"));

    // Leaving with a text that is no date: the message through the error display, the focus back.
    QApplication::setActiveWindow(forma.get());
    inicio->setFocus();
    const int mostrados = erroresMostrados();
    // The edit still holds the unfinished "2020", separator, "01" typed above, so leaving it must
    // raise the error.
    forma->EdtFecFfil->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(erroresMostrados(), mostrados + 1);
    EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")), QStringLiteral("Formato de Fecha no Válido"));
    // Lets pending events run first, so that a focus change posted to the event queue has taken
    // place before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(forma->focusWidget(), inicio) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
}

TEST_F(FiltrosTest, TheDropDownListsTheSavedQueriesBeforeTheFunnelWasEverClicked)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    guardar(QStringLiteral("Afiliados C.zqb"), QStringLiteral("[SQL]\n"));
    ASSERT_TRUE(menu().isEmpty());
    // popup() returns at once and emits aboutToShow on the way, and that signal is what fills the
    // list here, since TBtnFiltroClick is not called.
    forma->PpFiltro->popup(QPoint(0, 0));
    EXPECT_EQ(menu(), QStringList{"Afiliados C"});
    // An open popup would go on taking the mouse and keyboard input.
    forma->PpFiltro->hide();
}

TEST_F(FiltrosTest, TheDateEditsTakeTheirShortcutsAndAFullBoxTakesANewDate)
{
    ASSERT_TRUE(listo()) << forma->MotivoArranque().toStdString();
    forma->SpFiltroFechaClick();
    QApplication::setActiveWindow(forma.get());
    QLineEdit *inicio = forma->EdtFecIfil;
    const QString sep(FormatSettings().DateSeparator);
    const QString lleno = QStringLiteral("01") + sep + QStringLiteral("02") + sep + QStringLiteral("2025");
    inicio->setText(lleno);
    // Puts the cursor in the middle with nothing selected, so the selection checked below can come
    // only from the shortcut.
    inicio->setCursorPosition(3);
    // Ctrl+A arrives as a control character, so a key filter that let through only digits and the
    // separator would swallow it.
    QTest::keyClick(inicio, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(inicio->selectedText(), lleno) << "Ctrl+A selects the box";
    // A full box entered anew: what is typed replaces the date instead of being refused.
    forma->EdtFecFfil->setFocus();
    inicio->setText(lleno);
    inicio->setCursorPosition(lleno.size());
    // QLineEdit selects its text by itself when entered with Tab but not with the mouse, so this
    // reason tests the form's own selection.
    inicio->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    QTest::keyClicks(inicio, QStringLiteral("15"));
    // The box already holds its ten characters. Without a selection both digits would be refused
    // and the old date would remain, so "15" alone shows that the whole text was replaced.
    EXPECT_EQ(inicio->text(), QStringLiteral("15"));
}

} // namespace
