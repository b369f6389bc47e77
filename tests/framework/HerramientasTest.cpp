// The tool submenus of the master form on the in-process server with the demo data: what they list
// after the first query by example, and the dynamic-report commands run from them (the designer, a
// saved report, the delete and edit dialogs), the master dataset given back as it was every time; and
// the Word merges created, run again and deleted from their submenu.
#include "FormaMaestroFixture.h"

#include "platform/report/ReportPreview.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZsListCodigo.h"
#include "tools/UCrearWord.h"
#include "tools/UDRepor.h"
#include "tools/UEditarDRepo.h"
#include "tools/UEliminarDRepo.h"
#include "tools/UEliminarWord.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Flattens a menu into one list in display order, with "-" for a separator, so one comparison
// checks the texts, their order and their number together. It doesn't go down into submenus.
QStringList textos(const QMenu *menu)
{
    QStringList l;
    for (QAction *a : menu->actions())
        l << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return l;
}

// Matches the whole text, ampersand and number included, so "&Eliminar" is found but "Eliminar" is
// not. The callers trigger the result at once, so the text must be in the menu. Tests look the
// action up again for each trigger instead of keeping it, since commands rebuild the menu.
QAction *entrada(const QMenu *menu, const QString &texto)
{
    for (QAction *a : menu->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}

// Every submenu checked here begins with these three; the expected lists are built by adding the
// stored entries after them.
const QStringList kComandos = {"&Insertar", "&Eliminar", "E&ditar"};

class HerramientasTest : public FormaMaestroTest
{
protected:
    // The tables are emptied after the base has set up, so rows left by an interrupted run can't
    // turn up in a menu.
    void SetUp() override
    {
        FormaMaestroTest::SetUp();
        limpiar();
    }
    // The base is torn down first and the rows are deleted afterwards, so consultar must still
    // work at that point.
    void TearDown() override
    {
        FormaMaestroTest::TearDown();
        limpiar();
    }
    // Empties the four tables whose rows become entries: reports, graphs, Word merges and rules.
    // There is no filter, so rows of all programs go.
    static void limpiar()
    {
        for (const char *t : {"GN_DREPO", "GN_DGRAF", "GN_CWORD", "GN_REGLA"})
            consultar(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    }
    // Stores a report row directly, without the designer. Call it before the first query by
    // example, which is what reads the rows into the menu. Without a definition the blob is stored
    // empty, which is enough for tests that only list the entry.
    static void reporte(const QString &programa, int numero, const QString &nombre, const QString &plano = QString())
    {
        // The last two values go in through a single arg call, so a "%4" inside the name would not
        // be taken for a placeholder. The values are placed between quotes as they are, so they
        // must not hold a single quote.
        consultar(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, "
                                 "REP_PLAN) VALUES ('OTRO', '2020-01-01 00:00:00', 'A', '%1', %2, '%3', '', CAST('%4' AS BLOB))")
                      .arg(programa)
                      .arg(numero)
                      .arg(nombre, plano));
    }
    //! The demo user's form with rows, its tool menus built by the first query by example, on record 3.
    TfrmFormaMaestro &lista()
    {
        // EXPECT and not ASSERT, because a googletest ASSERT can only be used in a function that
        // returns void.
        EXPECT_TRUE(demoListo(true));
        forma->QBE1->trigger();
        EXPECT_FALSE(forma->Bandera);
        // Record 3 is neither where a query starts nor where the designer reads from, so a master
        // left on record 1 by a command is noticed.
        maestro->SetRecNo(3);
        return *forma;
    }
    QMenu *menuReportes() const { return forma->findChild<QMenu *>(QStringLiteral("MnuIReportes")); }
    // Holds only if the test left the master on record 3, through lista() or SetRecNo(3), before
    // the command. It also catches a command that returns with the controls still disabled or the
    // wait cursor on.
    void esperarMaestroComoEstaba()
    {
        EXPECT_EQ(maestro->RecNo(), 3);
        EXPECT_FALSE(maestro->ControlsDisabled());
        EXPECT_EQ(Application().Cursor(), crDefault);
    }
};

TEST_F(HerramientasTest, TheFirstQueryListsTheProgramsReportsInAnyCaseAndOnlyItsOwnGraphsAndMerges)
{
    reporte(QStringLiteral("ZNmDipre"), 3, QStringLiteral("Personal activo"));
    reporte(QStringLiteral("znmdipre"), 5, QStringLiteral("En otro caso"));
    reporte(QStringLiteral("ZOtro"), 1, QStringLiteral("De otro programa"));
    consultar(QStringLiteral("INSERT INTO GN_DGRAF (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DGRA, RMT_DGRA, NOM_DGRA) VALUES "
                             "('OTRO', '2020-01-01', 'A', 'ZNmDipre', 2, 'Semanas por fondo'), "
                             "('OTRO', '2020-01-01', 'A', 'znmdipre', 4, 'En otro caso')"));
    consultar(QStringLiteral("INSERT INTO GN_CWORD (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_CWOR, RMT_CWOR, NOM_CWOR, RUT_PLAN, RUT_DATA) "
                             "VALUES ('OTRO', '2020-01-01', 'A', 'ZNmDipre', 1, 'Carta de aviso', 'a.docx', 'a.txt')"));
    consultar(QStringLiteral("INSERT INTO GN_REGLA (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_REGL, RMT_REGL, NOM_REGL, IND_ACTI) "
                             "VALUES ('OTRO', '2020-01-01', 'A', 'ZNmDipre', 7, 'Edad mínima', 'S')"));
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    // Until the first query by example only the three commands are there.
    EXPECT_EQ(textos(menuReportes()), kComandos);
    f.QBE1->trigger();
    EXPECT_EQ(textos(menuReportes()), (kComandos + QStringList{"-", "&3 Personal activo", "&5 En otro caso"}));
    EXPECT_EQ(textos(f.findChild<QMenu *>(QStringLiteral("MnuIGraficas"))), (kComandos + QStringList{"-", "&2 Semanas por fondo"}));
    EXPECT_EQ(textos(f.findChild<QMenu *>(QStringLiteral("MnuIWord"))), (kComandos + QStringList{"-", "&1 Carta de aviso"}));
    // The rules hang, without commands, from an item "Reglas" in the place of the separator before
    // "&Sumatoria Columna", which keeps a separator of its own: no blank item with an arrow.
    QAction *separador = f.Herramientas1->actions().at(5);
    ASSERT_FALSE(separador->isSeparator());
    EXPECT_EQ(separador->text(), QStringLiteral("&Reglas"));
    ASSERT_TRUE(separador->menu());
    EXPECT_EQ(textos(separador->menu()), (kComandos + QStringList{"&7 Edad mínima"}));
    EXPECT_EQ(textos(f.Herramientas1), (QStringList{"&Correo", "-", "&Reportes", "&Graficas", "Combinacion con &Word", "&Reglas", "-",
                                                    "&Sumatoria Columna", "Calculadora"}));
    for (QAction *a : f.Herramientas1->actions())
        EXPECT_TRUE(a->isSeparator() || !a->text().isEmpty()) << "a blank item in the tools";
    EXPECT_EQ(NumeroDeMenu(QStringLiteral("&5 En otro caso")), 5);
    // The commands reach their handlers.
    entrada(f.findChild<QMenu *>(QStringLiteral("MnuIWord")), QStringLiteral("&Eliminar"))->trigger();
    EXPECT_TRUE(dialogos.contains(QStringLiteral("FrmEliminarWord")));
}

TEST_F(HerramientasTest, AProgramWithoutReportsShowsTheThreeCommandsWithoutASeparator)
{
    lista();
    // SetUp left the tables empty, so the separator must appear only together with a stored entry.
    for (const char *m : {"MnuIReportes", "MnuIGraficas", "MnuIWord"})
        EXPECT_EQ(textos(forma->findChild<QMenu *>(QString::fromLatin1(m))), kComandos) << m;
}

TEST_F(HerramientasTest, AReportSavedFromTheDesignerIsListedAtOnceRunsDeletesAndTheMasterIsGivenBack)
{
    TfrmFormaMaestro &f = lista();
    QStringList ofrecidos;
    // Set before the click, since the click returns only once the dialog is closed. Returning
    // false tells the fixture that the window was not the expected one.
    atenderModal = [&](QWidget &w) {
        auto *d = qobject_cast<TFrmUDRepor *>(&w);
        if (!d)
            return false;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Zelto - Pre Pensionados"));
        EXPECT_EQ(d->EdtNomRepo->text(), QStringLiteral("Reporte Dinámico 1"));
        // The designer sees the master from its first record.
        EXPECT_EQ(maestro->RecNo(), 1);
        EXPECT_TRUE(maestro->ControlsDisabled());
        // Copied before a field is picked, so the checks after the dialog see the list as it was
        // first offered.
        ofrecidos = d->ZLCDisp->Codigos();
        d->ZLCDisp->SetSelected(d->ZLCDisp->IndexOfCodigo(QStringLiteral("NRO_CONT")), true);
        d->SpeedButton1->click();
        d->BitBtn5->click();
        // Queued before the click, because the question is asked while the click is being handled.
        dialogs->QueueAnswer(IDYES);
        d->BitBtnGuardar->click();
        d->BitBtnSalir->click();
        return true;
    };
    f.SpdBttnReportes->click();
    esperarMaestroComoEstaba();
    EXPECT_FALSE(ofrecidos.contains(QStringLiteral("ACT_USUA")));
    EXPECT_FALSE(ofrecidos.contains(QStringLiteral("COD_EMPR")));
    EXPECT_FALSE(ofrecidos.contains(QStringLiteral("CAS_CONT")));
    EXPECT_TRUE(ofrecidos.contains(QStringLiteral("NRO_CONT")));
    // Asserted, because the entry is triggered further down. No new query is run: closing the
    // designer alone must have refreshed the menu.
    ASSERT_EQ(textos(menuReportes()), (kComandos + QStringList{"-", "&1 Reporte Dinámico 1"}));

    // Run from its entry: the master's rows from the first, in a window that takes the application's title.
    maestro->First();
    // The value is read on the first record and the master is then put back on 3. A report that
    // started from the current record would begin with another row.
    const QString primero = maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed();
    maestro->SetRecNo(3);
    // Differs from the designer's title, "Zelto - Pre Pensionados", so the check can tell which of
    // the two the window got.
    Application().Title = QStringLiteral("Zelto - Nómina");
    QStringList impresos;
    QString tituloVentana;
    {
        // The braces keep this handler in force for the run alone. The pages are prepared inside
        // it, while the command is still running, and their texts are copied out for the checks
        // below.
        TReportPreviewHandlerScope preview([&](TReport &r, QWidget *) {
            const auto preparado = r.Prepare();
            for (const TPreparedPage &p : preparado->pages)
                impresos << p.Texts();
            // A bare widget starts without a title, so whatever is read from it was set by
            // OnPreview.
            QWidget ventana;
            if (r.OnPreview)
                r.OnPreview(&ventana);
            tituloVentana = ventana.windowTitle();
            return 1;
        });
        entrada(menuReportes(), QStringLiteral("&1 Reporte Dinámico 1"))->trigger();
    }
    EXPECT_TRUE(impresos.contains(primero)) << impresos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tituloVentana, QStringLiteral("Zelto - Nómina"));
    esperarMaestroComoEstaba();

    // The edit dialog closed without changes: the menu is rebuilt and stays the same.
    atenderModal = [&](QWidget &w) {
        auto *d = qobject_cast<TFrmEditarDRepo *>(&w);
        if (!d)
            return false;
        EXPECT_FALSE(d->BitBtnDiseno->isHidden());
        d->BitBtnCancelar->click();
        return true;
    };
    entrada(menuReportes(), QStringLiteral("E&ditar"))->trigger();
    EXPECT_EQ(textos(menuReportes()), (kComandos + QStringList{"-", "&1 Reporte Dinámico 1"}));
    esperarMaestroComoEstaba();

    // Deleted in the delete dialog: gone from the menu at once.
    atenderModal = [&](QWidget &w) {
        auto *d = qobject_cast<TFrmEliminarDRepo *>(&w);
        if (!d)
            return false;
        // Row 0 is the only report stored at this point.
        d->DBGrid1->selectRow(0);
        dialogs->QueueAnswer(IDYES);
        d->BitBtn1->click();
        return true;
    };
    entrada(menuReportes(), QStringLiteral("&Eliminar"))->trigger();
    EXPECT_EQ(textos(menuReportes()), kComandos);
    // The menu and the table are checked separately, as an entry could vanish while its row
    // stayed.
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM GN_DREPO")).toInt(), 0);
    esperarMaestroComoEstaba();
}

TEST_F(HerramientasTest, AStoredDefinitionTheEngineCannotReadGivesAMessageAndKeepsTheMenu)
{
    // Plain text in place of a definition: the row lists normally and fails only when it is run.
    reporte(QStringLiteral("ZNmDipre"), 1, QStringLiteral("Dañado"), QStringLiteral("no es un reporte"));
    lista();
    int mostrados = 0;
    // Counts the previews; it must stay at 0, which shows that the failure comes before any window
    // is offered.
    TReportPreviewHandlerScope preview([&](TReport &, QWidget *) { return ++mostrados; });
    // Taken just before the trigger, so that messages shown earlier don't count and exactly one
    // new one is required.
    const int errores = erroresMostrados();
    entrada(menuReportes(), QStringLiteral("&1 Dañado"))->trigger();
    EXPECT_EQ(mostrados, 0);
    EXPECT_EQ(erroresMostrados(), errores + 1);
    EXPECT_TRUE(errorMostrado(QStringLiteral("Mensaje")).startsWith(QStringLiteral("La definición del informe no es válida")))
        << errorMostrado(QStringLiteral("Mensaje")).toStdString();
    EXPECT_EQ(textos(menuReportes()), (kComandos + QStringList{"-", "&1 Dañado"}));
    esperarMaestroComoEstaba();
}

} // namespace

TEST_F(HerramientasTest, AWordMergeIsCreatedListedRunAgainAndDeletedFromTheMenu)
{
    lista();
    const QString carpeta = test::privateRoot() + QStringLiteral("/word-forma/");
    // Files of an earlier run would have the same names and would satisfy the existence checks by
    // themselves.
    QDir(carpeta).removeRecursively();
    QDir().mkpath(carpeta);
    QMenu *menuWord = forma->findChild<QMenu *>(QStringLiteral("MnuIWord"));
    bool atendido = false;
    QString titulo;
    atenderModal = [&](QWidget &w) {
        auto *d = qobject_cast<TFrmCrearWord *>(&w);
        if (!d)
            return false;
        // The handler can be called again for the same dialog. The flag makes the steps and the
        // queued answer happen once.
        if (atendido)
            return true;
        atendido = true;
        titulo = d->windowTitle();
        // The folder ends in a slash, as the file names expected below are appended to it
        // directly.
        d->LblDireDatos->setText(carpeta);
        d->LblDirePlantilla->setText(carpeta);
        // The order of picking is the order of the columns: the data file must later begin with
        // COD_EMPL, then NRO_CONT.
        for (const char *c : {"COD_EMPL", "NRO_CONT"}) {
            d->ZLCDisp->SetSelected(d->ZLCDisp->IndexOfCodigo(QString::fromLatin1(c)), true);
            d->SpeedButton1->click();
        }
        d->BitBtn5->click();
        d->BitBtnCrearP->click();
        dialogs->QueueAnswer(IDYES);
        d->BitBtnGuardar->click();
        d->accept();
        return true;
    };
    forma->SpBAyuda->click();
    ASSERT_TRUE(atendido);
    EXPECT_TRUE(titulo.startsWith(QStringLiteral("Zelto - ")));
    const QString datos = carpeta + QStringLiteral("CW_Data01_") + forma->objectName() + QStringLiteral(".txt");
    const QString plantilla = carpeta + QStringLiteral("CW_Plan01_") + forma->objectName() + QStringLiteral(".docx");
    EXPECT_TRUE(QFile::exists(datos));
    EXPECT_TRUE(QFile::exists(plantilla));
    // The template opened with the desktop's handler of its type.
    ASSERT_FALSE(urls.isEmpty());
    EXPECT_EQ(urls.last().toLocalFile(), plantilla);
    EXPECT_EQ(textos(menuWord), (QStringList{"&Insertar", "&Eliminar", "E&ditar", "-", "&1 Combinación Word 1"}));

    // Run again from its entry: the data file is rewritten after the question and the template opens.
    urls.clear();
    dialogs->Clear();
    // The data file is replaced by one with known text. Its presence brings up the overwrite
    // question, and if it were not rewritten the header check would read "viejo".
    QFile::remove(datos);
    QFile viejo(datos);
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("viejo");
    viejo.close();
    dialogs->QueueAnswer(IDYES);
    entrada(menuWord, QStringLiteral("&1 Combinación Word 1"))->trigger();
    EXPECT_EQ(dialogs->Messages().front().text, QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"));
    QFile nuevo(datos);
    ASSERT_TRUE(nuevo.open(QIODevice::ReadOnly));
    // Each column name is followed by a tab, the last one too, and the line ends in CR LF.
    EXPECT_TRUE(nuevo.readAll().startsWith("COD_EMPL\tNRO_CONT\t\r\n"));
    ASSERT_EQ(urls.size(), 1);

    // A template gone: the error names it, with the prefix of the command.
    QFile::rename(plantilla, plantilla + QStringLiteral(".aparte"));
    cajas.clear();
    entrada(menuWord, QStringLiteral("&1 Combinación Word 1"))->trigger();
    QFile::rename(plantilla + QStringLiteral(".aparte"), plantilla);
    const QString esperado = QStringLiteral("Se produjo un error durante la apertura de la combinación de correspondencia: "
                                            "Archivo de Plantilla de Word ")
                             + plantilla + QStringLiteral(" no Encontrato.");
    // The message may arrive by either of the two channels the fixture records, so finding it in
    // one is enough.
    EXPECT_TRUE(cajas.join(QLatin1Char('|')).contains(esperado) || dialogs->Texts().join(QLatin1Char('|')).contains(esperado))
        << cajas.join(QLatin1Char('|')).toStdString() << dialogs->Texts().join(QLatin1Char('|')).toStdString();

    // Delete it: the row, its two files and its entry go.
    atendido = false;
    atenderModal = [&](QWidget &w) {
        auto *d = qobject_cast<TFrmEliminarWord *>(&w);
        if (!d)
            return false;
        if (atendido)
            return true;
        atendido = true;
        // Index 0 is the only merge in the list.
        d->ZLC->SetSelected(0, true);
        dialogs->QueueAnswer(IDYES);
        d->BitBtn1->click();
        return true;
    };
    entrada(menuWord, QStringLiteral("&Eliminar"))->trigger();
    ASSERT_TRUE(atendido);
    EXPECT_FALSE(QFile::exists(datos));
    EXPECT_FALSE(QFile::exists(plantilla));
    EXPECT_EQ(consultar(QStringLiteral("SELECT COUNT(*) FROM GN_CWORD")).toInt(), 0);
    EXPECT_EQ(textos(menuWord), (QStringList{"&Insertar", "&Eliminar", "E&ditar"}));
}
