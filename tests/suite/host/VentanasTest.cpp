// Every window and dialog of the program, as a clerk first gets it: it fits a 1366×768 screen with its
// title bar and a desktop panel (the module form, which starts a session when shown, is measured by its
// own tests), every label, button and group title shows its whole text, every
// heading and cell of its lists shows its whole text, and no label shows a raw "&".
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
#include "support/TextosRecortados.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zelto;

namespace {

constexpr int kAnchoPantalla = 1366;
constexpr int kAltoPantalla = 768;
constexpr int kMarcoLateral = 16;       // the window's frame, both sides
constexpr int kTituloYPanel = 30 + 40;  // the title bar and a desktop panel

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
        QCoreApplication::processEvents();
        EXPECT_LE(w->width() + kMarcoLateral, kAnchoPantalla) << w->width() << "x" << w->height();
        EXPECT_LE(w->height() + kTituloYPanel, kAltoPantalla) << w->width() << "x" << w->height();
        EXPECT_LE(w->minimumSizeHint().width() + kMarcoLateral, kAnchoPantalla);
        EXPECT_LE(w->minimumSizeHint().height() + kTituloYPanel, kAltoPantalla);
        QStringList recortados = test::TextosRecortados(*w);
        recortados << test::VistasRecortadas(*w);
        EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
        w->hide();
    }
}

} // namespace
