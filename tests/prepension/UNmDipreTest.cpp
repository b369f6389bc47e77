// The pre-pensioner screen on the data module of the in-process server: the calendar of the detail
// grid, the history following the master row after a post or a cancel, the lookup while browsing, the
// report buttons, and the texts the screen builds for the server.

#include "NmDipreFixture.h"

#include "dialogs/DLLUFORM.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/data/DataSource.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "prepension/UNmDipre.h"
#include "support/TextosRecortados.h"

#include <QCloseEvent>
#include <QScrollArea>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace zelto;
using namespace zelto::test;

namespace {

//! The report dialog that counts how often the report run asked for it (and runs no report).
struct ReporteContado : ContextoPrueba
{
    int mostrado = 0;
    bool MostrarDialogo() override
    {
        ++mostrado;
        return false;
    }
};

class FormaNmDipreTest : public NmDipreFixture
{
protected:
    void SetUp() override
    {
        NmDipreFixture::SetUp();
        m_dialogos = new ScriptedDialogs;
        m_servicio = std::make_unique<ScopedDialogService>(std::unique_ptr<IDialogService>(m_dialogos));
        m_forma = std::make_unique<TFrmNmDipre>(m_dtm.get());
        // The form binds the data module to its own connection and to itself; here the rules work on
        // the fixture's logged-in connection and plain context.
        m_dtm->SetConexion(m_contado.get());
        m_dtm->SetContexto(&m_ctx);
    }
    void TearDown() override
    {
        m_forma.reset();
        m_servicio.reset();
        NmDipreFixture::TearDown();
    }

    TField &H(const char *nombre) { return m_dtm->QryNmDdipr->FieldByName(QString::fromUtf8(nombre)); }

    ScriptedDialogs *m_dialogos = nullptr;
    std::unique_ptr<ScopedDialogService> m_servicio;
    std::unique_ptr<TFrmNmDipre> m_forma;
};

TEST_F(FormaNmDipreTest, EveryTextOfTheRecordViewFits)
{
    // The record view measured as a window of its own (showing the whole form would start a session),
    // at the width the form gives it.
    QScrollArea *vista = m_forma->ScBFrm;
    QWidget *contenido = vista->takeWidget();
    ASSERT_NE(contenido, nullptr);
    contenido->setParent(nullptr);
    contenido->resize(std::max(contenido->sizeHint().width(), 600), contenido->sizeHint().height());
    const QStringList recortados = TextosRecortados(*contenido);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
    contenido->hide();
    vista->setWidget(contenido);
}

TEST_F(FormaNmDipreTest, TheRecordViewShowsSinceWhenTheJobFoundHimInsideTheHorizon)
{
    Empleado(30, QStringLiteral("ROJAS"), QStringLiteral("EVA"), QStringLiteral("I30"), QDate(1965, 3, 1));
    Contrato(30, QStringLiteral("C30"), QDate(1990, 1, 1));
    Maestro(30, QStringLiteral("C30"));
    Empleado(31, QStringLiteral("DIAZ"), QStringLiteral("JUAN"), QStringLiteral("I31"), QDate(1966, 3, 1));
    Contrato(31, QStringLiteral("C31"), QDate(1991, 1, 1));
    Maestro(31, QStringLiteral("C31"));
    // 30 is inside since 30 June 2025; 31 was told and has left the horizon since.
    const QString aviso = QStringLiteral("INSERT INTO NM_AVISO (COD_EMPR, COD_EMPL, NRO_CONT, IND_HORI, FEC_HORI, IND_CUMP, FEC_CORT, "
                                         "FEC_AVIS, TIP_AVIS, TXT_AVIS, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, ?, ?, 'N', "
                                         "'2025-07-01 00:00:00', '2025-07-01 06:30:00', ?, 'Aviso', 'AVISOS', '2025-07-01 06:30:00', 'A')");
    Ejecutar(aviso, {30, QStringLiteral("C30"), QStringLiteral("S"), QStringLiteral("2025-06-30 00:00:00"), QStringLiteral("E")});
    Ejecutar(aviso, {31, QStringLiteral("C31"), QStringLiteral("N"), QVariant(), QStringLiteral("S")});
    AbrirMaestro();
    // What the form's start-up does first: its data source on the register.
    m_forma->dtsFrm->SetDataSet(m_dtm->QryNmDipre);
    ASSERT_EQ(m_forma->DBEdtDtfHorizonteDesde->objectName(), QStringLiteral("DBEdtDtfHorizonteDesde"));
    EXPECT_TRUE(m_forma->DBEdtDtfHorizonteDesde->isReadOnly());
    IrA(30, QStringLiteral("C30"));
    EXPECT_EQ(m_forma->DBEdtDtfHorizonteDesde->text(), QStringLiteral("30/06/2025"));
    IrA(31, QStringLiteral("C31"));
    EXPECT_EQ(m_forma->DBEdtDtfHorizonteDesde->text(), QString());
}

TEST_F(FormaNmDipreTest, TheCalendarOpensOnlyOnTheConsultationDate)
{
    Empleado(10, QStringLiteral("ROJAS"), QStringLiteral("LUZ"), QStringLiteral("I10"), QDate(1960, 5, 10));
    Contrato(10, QStringLiteral("C10"), QDate(2019, 1, 1));
    Maestro(10, QStringLiteral("C10"), QStringLiteral("C"), 5);
    AbrirMaestro();
    IrA(10, QStringLiteral("C10"));
    ASSERT_TRUE(m_dtm->QryNmDdipr->Active());
    m_dtm->QryNmDdipr->Insert();
    m_dialogos->QueueDate(QDate(2019, 12, 31));

    for (const char *otra : {"RMT_EMPL", "SEM_COZE", "SEM_COTO"}) {
        m_forma->DBGDetalle->SetSelectedField(&H(otra));
        m_forma->DBGDetalleEditButtonClick();
        EXPECT_EQ(m_dialogos->DatesAsked(), 0) << otra;
    }
    EXPECT_TRUE(H("FEC_CONS").IsNull());

    m_forma->DBGDetalle->SetSelectedField(&H("FEC_CONS"));
    m_forma->DBGDetalleEditButtonClick();
    EXPECT_EQ(m_dialogos->DatesAsked(), 1);
    EXPECT_EQ(ToQDate(H("FEC_CONS").AsDateTime), QDate(2019, 12, 31));
    EXPECT_DOUBLE_EQ(H("SEM_COZE").AsFloat, 51.4);
    EXPECT_DOUBLE_EQ(H("DtfTotalSemanas").AsFloat, 56.4);
    // Written as the program writes numbers: thousands marks and two decimals, as its addends.
    EXPECT_EQ(H("DtfTotalSemanas").DisplayText(), QStringLiteral("56.40"));
    m_dtm->QryNmDdipr->Post();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE COD_EMPL = 10 AND RMT_EMPL = 1")).toInt(), 1);
}

TEST_F(FormaNmDipreTest, TheHistoryFollowsTheMasterRowAfterPostAndCancel)
{
    Empleado(20, QStringLiteral("PEREZ"), QStringLiteral("ANA"), QStringLiteral("I20"), QDate(1962, 1, 1));
    Contrato(20, QStringLiteral("C20"), QDate(2010, 1, 1));
    Maestro(20, QStringLiteral("C20"));
    Historia(20, QStringLiteral("C20"), 1, QDate(2019, 6, 1));
    Empleado(21, QStringLiteral("GOMEZ"), QStringLiteral("LUIS"), QStringLiteral("I21"), QDate(1961, 1, 1));
    Contrato(21, QStringLiteral("C21"), QDate(2012, 1, 1));
    AbrirMaestro();
    IrA(20, QStringLiteral("C20"));
    ASSERT_EQ(m_dtm->QryNmDdipr->RecordCount(), 1);

    // While browsing, the lookup does nothing: not even its query is set.
    m_forma->ZPFCOD_EMPLClick();
    EXPECT_TRUE(m_forma->ZPFCOD_EMPL->SQL().isEmpty());

    // A new row shows no history; cancelling it returns to the row's own history.
    m_dtm->QryNmDipre->Insert();
    EXPECT_FALSE(m_dtm->QryNmDdipr->Active());
    m_dtm->QryNmDipre->Cancel();
    ASSERT_TRUE(m_dtm->QryNmDdipr->Active());
    EXPECT_EQ(m_dtm->QryNmDdipr->RecordCount(), 1);

    // A new row once stored has its (empty) history open, ready for its first consultation.
    m_dtm->QryNmDipre->Insert();
    m_dtm->QryNmDipre->FieldByName(QStringLiteral("COD_EMPL")).AsFloat = 21;
    EXPECT_EQ(m_dtm->QryNmDipre->FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed(), QStringLiteral("C21"));
    m_dtm->QryNmDipre->Post();
    ASSERT_TRUE(m_dtm->QryNmDdipr->Active());
    EXPECT_EQ(m_dtm->QryNmDdipr->RecordCount(), 0);
    m_dtm->QryNmDdipr->Insert();
    EXPECT_DOUBLE_EQ(H("COD_EMPL").AsFloat, 21);
    EXPECT_EQ(H("RMT_EMPL").AsInteger, 1);

    // Storing a change of the master row keeps the consultation being typed.
    H("FEC_CONS").AsDateTime = EncodeDate(2019, 6, 1);
    m_dtm->QryNmDipre->Edit();
    m_dtm->QryNmDipre->FieldByName(QStringLiteral("SEM_COTO")).AsFloat = 12;
    m_dtm->QryNmDipre->Post();
    ASSERT_EQ(m_dtm->QryNmDdipr->State(), dsInsert);
    EXPECT_EQ(ToQDate(H("FEC_CONS").AsDateTime), QDate(2019, 6, 1));
    m_dtm->QryNmDdipr->Post();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE COD_EMPL = 21")).toInt(), 1);
}

TEST_F(FormaNmDipreTest, AHistoryRowOpenedAndLeftUnchangedIsNotStoredNorStamped)
{
    Empleado(30, QStringLiteral("DIAZ"), QStringLiteral("EVA"), QStringLiteral("I30"), QDate(1962, 1, 1));
    Contrato(30, QStringLiteral("C30"), QDate(2010, 1, 1));
    Maestro(30, QStringLiteral("C30"));
    Historia(30, QStringLiteral("C30"), 1, QDate(2019, 6, 1));
    Historia(30, QStringLiteral("C30"), 2, QDate(2020, 6, 1));
    AbrirMaestro();
    IrA(30, QStringLiteral("C30"));
    ASSERT_EQ(m_dtm->QryNmDdipr->RecordCount(), 2);
    const auto auditoria = [this] {
        return Escalar(QStringLiteral("SELECT ACT_USUA || '|' || ACT_HORA || '|' || ACT_ESTA FROM NM_DDIPR "
                                      "WHERE COD_EMPL = 30 AND RMT_EMPL = 1")).toString();
    };
    const QString antes = auditoria();

    // The grid alone on the screen: showing the whole form would start its session.
    TDBGrid *grilla = m_forma->DBGDetalle;
    QWidget *padre = grilla->parentWidget();
    grilla->setParent(nullptr);
    const auto devolver = qScopeGuard([&] { grilla->setParent(padre); });
    grilla->resize(600, 200);
    grilla->show();
    QApplication::setActiveWindow(grilla);
    grilla->setFocus();
    m_dtm->QryNmDdipr->First();
    grilla->SetSelectedField(&H("FEC_CONS"));
    EXPECT_EQ(grilla->Model()->index(0, grilla->currentIndex().column()).data().toString(), QStringLiteral("01/06/2019"))
        << "dates read dd/MM/yyyy";
    QTest::keyClick(grilla, Qt::Key_F2);
    ASSERT_EQ(m_dtm->QryNmDdipr->State(), dsEdit);
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    QTest::keyClick(grilla, Qt::Key_Down);
    EXPECT_EQ(m_dtm->QryNmDdipr->State(), dsBrowse);
    EXPECT_EQ(m_dtm->QryNmDdipr->RecNo(), 2);
    EXPECT_EQ(auditoria(), antes) << "nobody changed the row: not stored, not stamped";
    EXPECT_TRUE(m_dialogos->Texts().isEmpty()) << m_dialogos->Texts().join("|").toStdString();
}

TEST_F(FormaNmDipreTest, TheHistoryHeadingsKeepTheirLabelsOnANewRecord)
{
    Empleado(31, QStringLiteral("RUIZ"), QStringLiteral("JUAN"), QStringLiteral("I31"), QDate(1962, 1, 1));
    Contrato(31, QStringLiteral("C31"), QDate(2010, 1, 1));
    Maestro(31, QStringLiteral("C31"));
    AbrirMaestro();
    const QStringList etiquetas = {"Consecutivo", "Fecha Consulta", "Semanas Cotizadas", "Semanas Cotizadas Otras Empresas",
                                   "Total Semanas Cotizadas"};
    auto encabezados = [this] {
        QStringList t;
        const QAbstractItemModel *m = m_forma->DBGDetalle->Model();
        for (int c = 0; c < m->columnCount(); ++c)
            t << m->headerData(c, Qt::Horizontal).toString();
        return t;
    };
    EXPECT_EQ(encabezados(), etiquetas);
    m_dtm->QryNmDipre->Insert();
    ASSERT_FALSE(m_dtm->QryNmDdipr->Active());
    EXPECT_EQ(encabezados(), etiquetas) << "a closed history keeps its labels";
    m_dtm->QryNmDipre->Cancel();
    EXPECT_EQ(encabezados(), etiquetas);
}

TEST_F(FormaNmDipreTest, BothReportButtonsRunTheReports)
{
    ReporteContado reporte;
    m_dtm->SetReporteContexto(&reporte);
    m_forma->spbReporte->click();
    m_forma->spbPreview->click();
    EXPECT_EQ(reporte.mostrado, 2);
    // No "not there yet" message of the master form's placeholder.
    EXPECT_TRUE(m_dialogos->Messages().isEmpty()) << m_dialogos->Texts().join(" | ").toStdString();
    m_dtm->SetReporteContexto(&m_ctx);
}

TEST(FormaNmDipreTextos, TheLookupQueryQuotesTheCompany)
{
    const QStringList lineas = TFrmNmDipre::ConsultaEmpleados(QStringLiteral("2"));
    ASSERT_EQ(lineas.size(), 5);
    EXPECT_EQ(lineas.at(0), QStringLiteral(" select c.cod_empl, c.nro_cont, b.nom_empl, b.ape_empl, b.cod_inte "));
    EXPECT_EQ(lineas.at(4), QStringLiteral("  and  c.cod_empr = '2'"));
    EXPECT_EQ(TFrmNmDipre::ConsultaEmpleados(QStringLiteral("2' OR '1'='1")).at(4),
              QStringLiteral("  and  c.cod_empr = '2'' OR ''1''=''1'"));
}

TEST(FormaNmDipreTextos, TheInformationCallTextsAndEntries)
{
    EXPECT_EQ(TFrmNmDipre::ProgramasInformacion(), QStringLiteral("\"ZBiEmple\",\"ZNmContr\""));
    EXPECT_EQ(TFrmNmDipre::CredencialesInformacion(QStringLiteral("DEMO"), QStringLiteral("clave"), QStringLiteral("1"),
                                                   QStringLiteral("D")),
              QStringLiteral("DEMO clave 1D"));
    // Launched with a hand-off only there is no password: the blanks stay where the server reads them.
    EXPECT_EQ(TFrmNmDipre::CredencialesInformacion(QStringLiteral("DEMO"), QString(), QStringLiteral("1"), QStringLiteral("D")),
              QStringLiteral("DEMO  1D"));

    struct Caso
    {
        Variant resultado;
        QStringList entradas;
    };
    const QList<Caso> casos = {
        {Variant(QVector<Variant>{Variant(QStringLiteral("ZBiEmple=libZBiEmple.so,ZNmContr=libZNmContr.so"))}),
         {QStringLiteral("ZBiEmple=libZBiEmple.so"), QStringLiteral("ZNmContr=libZNmContr.so")}},
        {Variant(QVector<Variant>{Variant(QStringLiteral("ZBiEmple=libZBiEmple.so"))}), {QStringLiteral("ZBiEmple=libZBiEmple.so")}},
        {Variant(QVector<Variant>{Variant(QString())}), {}},   // no program the user may open
        {Variant(QVector<Variant>{}), {}},
        {Variant(), {}},
    };
    for (const Caso &c : casos) {
        const Variant v = TFrmNmDipre::EntradasInformacion(c.resultado);
        ASSERT_TRUE(v.IsArray());
        QStringList leidas;
        for (const Variant &e : v.Items())
            leidas << e.DisplayText();
        EXPECT_EQ(leidas, c.entradas) << c.resultado.DisplayText().toStdString();
    }
}

TEST_F(FormaNmDipreTest, TheProjectionColumnsShowFromTheHeadingsMenu)
{
    TColumn *fecha = m_forma->DBGFrm->Columns().Find(QStringLiteral("DtfFecCumple"));
    ASSERT_NE(fecha, nullptr);
    EXPECT_FALSE(fecha->Visible());
    // The headings' menu opens with an item per optional column; ticking one shows its column.
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            items << a->text();
        if (auto *mostrar = menu->findChild<QAction *>(QStringLiteral("MnuMostrarDtfFecCumple")))
            mostrar->trigger();
        menu->close();
    });
    m_forma->MenuColumnasOpcionales(QPoint(5, 5));
    EXPECT_EQ(items, (QStringList{QStringLiteral("Mostrar \"Fecha Cumplimiento\""), QStringLiteral("Mostrar \"Años Faltantes\""),
                                  QStringLiteral("Mostrar \"Motivo sin Fecha\"")}));
    EXPECT_TRUE(fecha->Visible());
    EXPECT_FALSE(m_forma->DBGFrm->Columns().Find(QStringLiteral("DtfAnosFalta"))->Visible());

    // The same items under "Edición", right below "Tabla", ticked as the columns show.
    const QList<QAction *> edicion = m_forma->MnuEdicion->actions();
    const qsizetype tabla = edicion.indexOf(m_forma->Tabla1);
    ASSERT_GE(tabla, 0);
    ASSERT_LT(tabla + 1, edicion.size());
    EXPECT_EQ(edicion.at(tabla + 1)->menu(), m_forma->MnuColumnas);
    emit m_forma->MnuColumnas->aboutToShow();
    QStringList marcados;
    for (QAction *a : m_forma->MnuColumnas->actions())
        marcados << a->text() + (a->isChecked() ? "+" : "-");
    EXPECT_EQ(marcados, (QStringList{QStringLiteral("Mostrar \"Fecha Cumplimiento\"+"), QStringLiteral("Mostrar \"Años Faltantes\"-"),
                                     QStringLiteral("Mostrar \"Motivo sin Fecha\"-")}));
    m_forma->MnuColumnas->findChild<QAction *>(QStringLiteral("MnuMostrarDtfAnosFalta"))->trigger();
    EXPECT_TRUE(m_forma->DBGFrm->Columns().Find(QStringLiteral("DtfAnosFalta"))->Visible());
}

} // namespace

TEST_F(FormaNmDipreTest, ClosingWithATypedChangeAsksToSaveDiscardOrStay)
{
    Empleado(40, QStringLiteral("LARA"), QStringLiteral("RAUL"), QStringLiteral("I40"), QDate(1961, 3, 3));
    Contrato(40, QStringLiteral("C40"), QDate(2011, 1, 1));
    Maestro(40, QStringLiteral("C40"), QStringLiteral("C"), 747.8);
    // The record view shows the master rows, as the start-up binds it.
    m_forma->dtsFrm->SetDataSet(m_dtm->QryNmDipre);
    AbrirMaestro();
    IrA(40, QStringLiteral("C40"));
    const auto semanas = [&] {
        return Escalar(QStringLiteral("SELECT SEM_COTO FROM NM_DIPRE WHERE COD_EMPL = 40")).toDouble();
    };
    // The clerk types in the record view and closes without leaving the box.
    const auto teclear = [&](const QString &texto) {
        m_forma->DBEdtSEM_COTO->selectAll();
        QTest::keyClicks(m_forma->DBEdtSEM_COTO, texto);
        ASSERT_EQ(m_dtm->QryNmDipre->State(), dsEdit);
    };
    const auto cerrar = [&] {
        QCloseEvent evento;
        QApplication::sendEvent(m_forma.get(), &evento);
        return evento.isAccepted();
    };

    struct
    {
        int respuesta;
        bool cierra;
        double guardado;
        TDataSetState estado;
    } casos[] = {
        {IDCANCEL, false, 747.8, dsEdit},   // stays: the typed value still in the box, nothing stored
        {IDNO, true, 747.8, dsBrowse},      // discards
        {IDYES, true, 333, dsBrowse},       // saves
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.respuesta);
        m_dialogos->Clear();
        if (m_dtm->QryNmDipre->State() != dsBrowse)
            m_dtm->QryNmDipre->Cancel();
        teclear(QStringLiteral("333"));
        m_dialogos->QueueAnswer(c.respuesta);
        EXPECT_EQ(cerrar(), c.cierra);
        ASSERT_EQ(m_dialogos->Messages().size(), 1);
        EXPECT_EQ(m_dialogos->Last().text, TfrmFormaMaestro::PreguntaCambiosPendientes());
        EXPECT_EQ(m_dialogos->Last().buttons, mbYes | mbNo | mbCancel);
        EXPECT_DOUBLE_EQ(semanas(), c.guardado);
        EXPECT_EQ(m_dtm->QryNmDipre->State(), c.estado);
        if (c.estado == dsEdit) {
            EXPECT_EQ(m_forma->DBEdtSEM_COTO->text(), QStringLiteral("333"));
        }
    }

    // Nothing pending: no question. A record opened for editing with nothing typed is not a change.
    m_dialogos->Clear();
    EXPECT_TRUE(cerrar());
    m_dtm->QryNmDipre->Edit();
    EXPECT_TRUE(cerrar());
    EXPECT_TRUE(m_dialogos->Messages().isEmpty());
    EXPECT_EQ(m_dtm->QryNmDipre->State(), dsBrowse);

    // A change of the history counts as well; taken away by the host, the clerk cannot stay.
    ASSERT_TRUE(m_dtm->QryNmDdipr->Active());
    m_dtm->QryNmDdipr->Insert();
    m_dtm->QryNmDdipr->FieldByName(QStringLiteral("FEC_CONS")).AsDateTime = EncodeDate(2019, 6, 1);
    m_dialogos->QueueAnswer(IDYES);
    EXPECT_TRUE(m_forma->ConfirmarCierre(false));
    ASSERT_EQ(m_dialogos->Messages().size(), 1);
    EXPECT_EQ(m_dialogos->Last().buttons, mbYes | mbNo);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE COD_EMPL = 40")).toInt(), 1);
}

TEST_F(FormaNmDipreTest, TheRecordsWithHistoryAreNamedForAGroupDeleteTheDatabaseRefuses)
{
    for (double cod : {50.0, 51.0, 52.0}) {
        const QString n = QString::number(cod);
        Empleado(cod, QStringLiteral("APELLIDO") + n, QStringLiteral("NOMBRE"), QStringLiteral("I") + n, QDate(1961, 3, 3));
        Contrato(cod, QStringLiteral("C") + n, QDate(2011, 1, 1));
        Maestro(cod, QStringLiteral("C") + n);
    }
    Historia(51, QStringLiteral("C51"), 1, QDate(2019, 6, 1));
    Historia(52, QStringLiteral("C52"), 1, QDate(2019, 6, 1));
    Historia(52, QStringLiteral("C52"), 2, QDate(2020, 6, 1));
    m_forma->gStCodEmpr = QStringLiteral("1");
    AbrirMaestro();
    IrA(50, QStringLiteral("C50"));
    EXPECT_EQ(m_forma->RegistrosConHistoria(),
              (QStringList{QStringLiteral("Identificación 51, contrato C51"), QStringLiteral("Identificación 52, contrato C52")}));
    // The clerk stays on the record he was on.
    EXPECT_DOUBLE_EQ(m_dtm->QryNmDipre->FieldByName(QStringLiteral("COD_EMPL")).AsFloat, 50);
}
