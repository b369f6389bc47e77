// Every window and dialog of the program, as a clerk first gets it: it fits a 1366×768 screen with its
// title bar and a desktop panel, every label, button and group title shows its whole text, every
// heading and cell of its lists shows its whole text, and no label shows a raw "&". The windows that
// need a session (the program's own form, and the error display, graphs, report manager and details
// windows it or the menu opens) are opened as a clerk opens them: the menu logged in on a demo
// database, the program opened in it, its commands clicked.
#include "dialogs/DLLUFORM.h"
#include "dialogs/UINFOP50.h"
#include "framework/FrmGnUpdate.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/designer/ReportVariableDialog.h"
#include "platform/report/designer/TReportDesigner.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/maker/TFrmGnAcerc.h"
#include "platform/ui/maker/TZQbeDialog.h"
#include "platform/ui/maker/TDlgNexoflags.h"
#include "prepension/UMenuReporte.h"
#include "suite/host/DlgIngreso.h"
#include "suite/host/FrmMenuZelto.h"
#include "suite/host/SesionMenu.h"
#include "suite/siblings/ZOpCorreo/DlgAjustesCorreo.h"
#include "suite/siblings/ZOpCorreo/FrmCorreo.h"
#include "suite/siblings/grafica/AgregadoGrafica.h"
#include "suite/siblings/grafica/FrmGrafica.h"
#include "tools/UCrearWord.h"
#include "tools/UDRepor.h"
#include "tools/UEditarDRepo.h"
#include "tools/UEditarWord.h"
#include "tools/UEliminarDRepo.h"
#include "tools/UEliminarWord.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/report/ReportSerializer.h"
#include "suite/db/DemoFixture.h"
#include "suite/host/ContenedorModulo.h"
#include "tools/ReporteDinamico.h"
#include "support/TextosRecortados.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zelto;

namespace {

constexpr int kAnchoPantalla = 1366;
constexpr int kAltoPantalla = 768;
constexpr int kMarcoLateral = 16;       // the window's frame, both sides
constexpr int kTituloYPanel = 30 + 40;  // the title bar and a desktop panel

//! The window as it is on screen: its size and its least size against the screen, and its texts.
void medir(QWidget &w)
{
    QCoreApplication::processEvents();
    EXPECT_LE(w.width() + kMarcoLateral, kAnchoPantalla) << w.width() << "x" << w.height();
    EXPECT_LE(w.height() + kTituloYPanel, kAltoPantalla) << w.width() << "x" << w.height();
    EXPECT_LE(w.minimumSizeHint().width() + kMarcoLateral, kAnchoPantalla);
    EXPECT_LE(w.minimumSizeHint().height() + kTituloYPanel, kAltoPantalla);
    QStringList recortados = test::TextosRecortados(w);
    recortados << test::VistasRecortadas(w);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
}

struct Ventana
{
    const char *nombre;
    std::function<std::unique_ptr<QWidget>()> crear;
};

TEST(Ventanas, EveryWindowFitsTheScreenAndShowsItsTextsWhole)
{
    ScopedDialogService servicio(std::make_unique<ScriptedDialogs>());
    grafica::FuenteMemoria fuente({{QStringLiteral("REG_AFIL"), grafica::TipoColumna::Texto, QStringLiteral("Régimen Afiliación")},
                                   {QStringLiteral("SEM_COTO"), grafica::TipoColumna::Numero,
                                    QStringLiteral("Semanas Cotizadas Otras Empresas")}});
    TReport informe;
    TSesionMenu sesion{QString(), QString()};
    const QList<Ventana> ventanas = {
        {"TCaptura", [] { return std::make_unique<TCaptura>(); }},
        {"TFrmInfoP50", [] { return std::make_unique<TFrmInfoP50>(); }},
        {"TFrmGnUpdate", [] { return std::make_unique<TFrmGnUpdate>(); }},
        {"TFrmGnAcerc", [] { return std::make_unique<TFrmGnAcerc>(); }},
        {"TFrmMenuReporte", [] { return std::make_unique<TFrmMenuReporte>(); }},
        {"TFrmCrearWord", [] { return std::make_unique<TFrmCrearWord>(nullptr, nullptr); }},
        {"TFrmEditarWord", [] { return std::make_unique<TFrmEditarWord>(nullptr, nullptr); }},
        {"TFrmEliminarWord", [] { return std::make_unique<TFrmEliminarWord>(nullptr, nullptr); }},
        {"TFrmUDRepor", [] { return std::make_unique<TFrmUDRepor>(); }},
        {"TFrmEditarDRepo", [] { return std::make_unique<TFrmEditarDRepo>(); }},
        {"TFrmEliminarDRepo", [] { return std::make_unique<TFrmEliminarDRepo>(); }},
        {"TReportPreview", [] { return std::make_unique<TReportPreview>(std::make_unique<TPreparedReport>()); }},
        {"TReportDesigner", [&informe] { return std::make_unique<TReportDesigner>(informe); }},
        {"TReportVariableDialog", [] { return std::make_unique<TReportVariableDialog>(QStringList{QStringLiteral(" Reporte")}); }},
        {"TZQbeDialog", [] {
             QbeCriterio c;
             c.campo = QStringLiteral("SEM_COTO");
             c.etiqueta = QStringLiteral("Semanas Cotizadas Otras Empresas");
             c.tipo = TFieldType::ftCurrency;
             return std::make_unique<TZQbeDialog>(nullptr, QList<QbeCriterio>{c}, QStringLiteral("yyyy-MM-dd"), QString(), false, QString());
         }},
        {"TFrmCorreo", [] { return std::make_unique<TFrmCorreo>(); }},
        {"TDlgAjustesCorreo", [] { return std::make_unique<TDlgAjustesCorreo>(); }},
        {"FrmGrafica", [&fuente] { return std::make_unique<grafica::FrmGrafica>(fuente); }},
        {"TDlgNexoflags", [] { return std::make_unique<TDlgNexoflags>(nullptr, nullptr, QStringList{QStringLiteral("gStTitulo")}); }},
        {"TDlgIngreso", [&sesion] { return std::make_unique<TDlgIngreso>(sesion); }},
        {"TFrmMenuZelto", [&sesion] {
             auto menu = std::make_unique<TFrmMenuZelto>(sesion);
             menu->MostrarMensaje = [](const QString &) {};
             return menu;
         }},
    };
    for (const Ventana &v : ventanas) {
        SCOPED_TRACE(v.nombre);
        std::unique_ptr<QWidget> w = v.crear();
        ASSERT_NE(w, nullptr);
        w->show();
        medir(*w);
        w->hide();
    }
}

// ---- The windows of a session ----------------------------------------------------------------------

const QString kClave = QStringLiteral("clave-de-prueba");

QString baseDemo() { return ZeltoPaths::Root() + QStringLiteral("/Datos/zelto.db"); }

//! The demo database with a saved graph and a dynamic report of the program, so that the graphs and
//! report lists have a row to show.
void prepararBase()
{
    QDir().mkpath(ZeltoPaths::Root() + QStringLiteral("/Datos"));
    db::CreateDemoFile(baseDemo(), db::FixtureOptions(kClave));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ventanas"));
        db.setDatabaseName(baseDemo());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO GN_DGRAF (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DGRA, RMT_DGRA, NOM_DGRA) "
                                          "VALUES ('DEMO', '2024-01-01 00:00:00', 'A', 'ZNmDipre', 1, "
                                          "'Semanas cotizadas por régimen de afiliación')")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, "
                                             "RUT_DREP, REP_PLAN) VALUES ('DEMO', '2024-01-01 00:00:00', 'A', 'ZNmDipre', 1, "
                                             "'Pre-pensionados por fondo de pensiones', ?, ?)")));
        q.addBindValue(kRutaPlantillaDinamica);
        q.addBindValue(TReportSerializer::ToBytes(
            *FormaQuickDesigner(*CrearPlantillaInicial(), {{QStringLiteral("Identificación"), QStringLiteral("COD_EMPL")}})));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("ventanas"));
}

//! Runs `abrir`, which opens a modal window; measures that window while it is up (after `antes`, for
//! what must be pressed first) and closes it (with `cerrar`, else as a cancel). Answers the window's
//! name, empty when none opened.
QString medirModal(const std::function<void()> &abrir, const std::function<void(QWidget &)> &antes = {},
                   const std::function<void(QWidget &)> &cerrar = {})
{
    QString visto;
    QTimer reloj;
    reloj.setInterval(5);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !visto.isEmpty() || !w->isVisible())
            return;
        visto = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        SCOPED_TRACE(visto.toStdString());
        if (antes)
            antes(*w);
        medir(*w);
        if (cerrar)
            cerrar(*w);
        else if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    reloj.start();
    abrir();
    return visto;
}

TEST(Ventanas, TheWindowsOfASessionFitTheScreenAndShowTheirTextsWhole)
{
    ASSERT_NO_FATAL_FAILURE(prepararBase());
    TSesionMenu sesion(baseDemo());
    sesion.Ingresar(QStringLiteral("DEMO"), kClave);
    TFrmMenuZelto menu(sesion);
    menu.MostrarMensaje = [](const QString &t) { ADD_FAILURE() << t.toStdString(); };
    menu.show();
    ASSERT_TRUE(menu.SeleccionarEmpresa(1));

    // The menu's technical details.
    EXPECT_EQ(medirModal([&] { menu.findChild<QPushButton *>(QStringLiteral("BtnDetalles"))->click(); }),
              QStringLiteral("DlgDetallesMenu"));

    // The program's form inside the menu, in its grid view and in its record view, at the size the menu
    // opens with and over the whole screen.
    ASSERT_TRUE(menu.AbrirPrograma(QStringLiteral("ZNmDipre")));
    QPointer<QWidget> forma = menu.Contenedor()->Ventana();
    ASSERT_NE(forma, nullptr);
    auto *vista = forma->findChild<QToolButton *>(QStringLiteral("SpeedButton1"));
    ASSERT_NE(vista, nullptr);
    for (const QSize tamano : {menu.size(), QSize(kAnchoPantalla - kMarcoLateral, kAltoPantalla - kTituloYPanel)}) {
        SCOPED_TRACE(QStringLiteral("FrmNmDipre %1x%2").arg(tamano.width()).arg(tamano.height()).toStdString());
        menu.resize(tamano);
        medir(menu);
        vista->click();
        SCOPED_TRACE("vista de registro");
        medir(menu);
        vista->click();
    }
    EXPECT_EQ(medirModal([&] { menu.findChild<QPushButton *>(QStringLiteral("BtnDetallesPrograma"))->click(); }),
              QStringLiteral("DlgDetallesMenu"));

    // The error display, as an export with no rows brings it up, with its details open.
    EXPECT_EQ(medirModal([&] { forma->findChild<QToolButton *>(QStringLiteral("SpExportaExcel"))->click(); },
                         [](QWidget &w) {
                             if (auto *detalles = w.findChild<QPushButton *>(QStringLiteral("BtnDetalles")))
                                 detalles->click();
                         }),
              QStringLiteral("DlgZOpError"));

    // The query by example over the program's fields; accepted as it comes, it brings every row.
    EXPECT_EQ(medirModal([&] { forma->findChild<QToolButton *>(QStringLiteral("DBQbe1"))->click(); }, {},
                         [](QWidget &w) { w.findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click(); }),
              QStringLiteral("DlgQbe"));
    // On those rows: the lookup of a new record, the export's field chooser, the report dialog and the
    // windows of the tools.
    const QList<QToolButton *> navegador = forma->findChild<QWidget *>(QStringLiteral("ZNvgdrFrm"))
                                               ->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(navegador.size(), 9);   // first, prior, next, last, insert, delete, edit, post, cancel
    navegador[4]->click();   // insert
    EXPECT_EQ(medirModal([&] { forma->findChild<QToolButton *>(QStringLiteral("ZPFCOD_EMPL"))->click(); }),
              QStringLiteral("Captura"));
    navegador[8]->click();   // cancel
    const QList<std::pair<const char *, const char *>> comandos = {
        {"SpExportaExcel", "FrmExcelex"}, {"spAccessExport", "FrmExcelex"}, {"spbReporte", "FrmMenuReporte"},
        {"SpdBttnReportes", "FrmUDRepor"}, {"SpdBttnGraph", "FrmGrafica"}, {"SpBAyuda", "FrmCrearWord"},
        {"SpdBttnCorreo", "TFrmCorreo"}};
    for (const auto &[boton, ventana] : comandos) {
        SCOPED_TRACE(boton);
        auto *b = forma->findChild<QToolButton *>(QString::fromLatin1(boton));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(medirModal([b] { b->click(); }), QString::fromLatin1(ventana));
    }

    // The graphs library's list of the program's graphs, and the report manager.
    const auto accion = [&](QMenu *menuHerramienta, const QString &texto) -> QAction * {
        for (QAction *a : menuHerramienta ? menuHerramienta->actions() : QList<QAction *>())
            if (a->text() == texto)
                return a;
        return nullptr;
    };
    QAction *editarGraficas = accion(forma->findChild<QMenu *>(QStringLiteral("MnuIGraficas")), QStringLiteral("E&ditar"));
    ASSERT_NE(editarGraficas, nullptr);
    EXPECT_EQ(medirModal([&] { editarGraficas->trigger(); }), QStringLiteral("DlgEditarGraficas"));
    auto *reportes = forma->findChild<QAction *>(QStringLiteral("GenerarReportes1"));
    ASSERT_NE(reportes, nullptr);
    EXPECT_EQ(medirModal([&] { reportes->trigger(); }), QStringLiteral("TFrmManRepo"));

    menu.CerrarPrograma();
}

} // namespace
