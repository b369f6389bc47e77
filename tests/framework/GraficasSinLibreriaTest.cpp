// Without the graphs library beside the program (this test is built in a folder of its own, with the
// other sibling libraries copied beside it): every graph command gives the load message, every time.
#include "FormaMaestroFixture.h"

namespace {

TEST_F(FormaMaestroTest, EveryGraphCommandSaysTheLibraryIsMissingEveryTime)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const std::vector<std::function<void()>> comandos = {
        [&] { f.SpdBttnGraphClick(); },
        [&] { f.Eliminar2Click(); },
        [&] { f.EditarGraficaDinamicaClick(); },
        [&] { f.ClickGraficaDinamica(QStringLiteral("&1 Personas por régimen")); },
    };
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (size_t i = 0; i < comandos.size(); ++i) {
            try {
                comandos[i]();
                ADD_FAILURE() << "command " << i << " did not fail";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("No se ha sido posible cargar la librería Gráficos: ZOprGrafica.dll.")) << i;
            }
            EXPECT_EQ(f.LibreriaGraficasCargada(), nullptr);
        }
    // Through the toolbar the message reaches the error display.
    const int antes = erroresMostrados();
    f.SpdBttnGraph->click();
    EXPECT_EQ(erroresMostrados(), antes + 1);
    EXPECT_EQ(errorMostrado(QStringLiteral("Mensaje")), QStringLiteral("No se ha sido posible cargar la librería Gráficos: ZOprGrafica.dll."));
}

} // namespace
