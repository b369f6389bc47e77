// The module as the menu application reaches it: libZNmDipre.so mapped by TModuloZelto (the loader of
// `zelto`), every call through the exported functions, the launch values from a real menu session on a
// demo database.
#include "platform/io/Registry.h"
#include "platform/io/ZeltoPaths.h"
#include "suite/db/DemoFixture.h"
#include "suite/host/ContenedorModulo.h"
#include "suite/host/ModuloZelto.h"
#include "suite/host/SesionMenu.h"
#include "suite/siblings/BstrText.h"
#include "suite/siblings/ZOpParams.h"
#include "support/TestEnv.h"
#include "tests/module/RaizDemoModulo.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// The demo users are seeded with this password and valores() logs in with it, so both sides have
// to take it from here.
const QString kClave = QStringLiteral("clave-de-prueba");

using test::baseDatos;
using test::kGuidAlterno;
using test::kGuidDcom;
using test::raiz;

//! Closes every modal window the module opens (its error display, a message box) and keeps what it
//! said, so that a start-up that stops on an error cannot hang the test and is seen.
class CerradorModales
{
public:
    CerradorModales()
    {
        // A modal window runs its own event loop inside the module's call, and a timer still fires
        // there. That is how the window gets closed while the test itself is blocked in Lanzar or
        // another export.
        m_reloj.setInterval(20);
        QObject::connect(&m_reloj, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            QStringList partes;
            if (auto *caja = qobject_cast<QMessageBox *>(modal))
                partes << caja->text();
            else
                for (const QLabel *l : modal->findChildren<QLabel *>())
                    if (!l->text().isEmpty())
                        partes << l->text();
            // The text is kept before the window is closed, because its labels may be gone
            // afterwards. A window without any text still leaves an empty entry, so isEmpty() on
            // the list means that no modal window was seen.
            Textos << partes.join(QLatin1Char(' '));
            if (auto *dialogo = qobject_cast<QDialog *>(modal))
                dialogo->reject();
            else
                modal->close();
        });
        m_reloj.start();
    }

    // What the modal windows said, in the order they were closed. The tests use the count as well
    // as the words, so a test that starts the module several times clears the list or allows for
    // the earlier entries.
    QStringList Textos;

private:
    QTimer m_reloj;
};

// Each test maps the library in SetUp and unmaps it in TearDown, while the root and the demo
// database are prepared once and shared. A test that needs a second start-up closes and reopens
// modulo itself, since a load call on a loaded module only returns the existing window.
class ModuleHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        test::PrepararRaizDemo(kClave);
    }

    // Opening only maps the library; the module's objects come with a load call, which each test
    // makes for itself.
    void SetUp() override { modulo.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZNmDipre"))); }
    void TearDown() override
    {
        // Whatever a test left loaded goes before the library is unmapped (a second unload is harmless).
        if (modulo.Abierto())
            x().ZOpUnLoadDll();
        // The check above is needed because a test may have closed the module already, as the
        // table of bad launch values does; there are then no exports to call.
        modulo.Cerrar();
    }

    // Asked of modulo at every use and not stored, so that the functions are those of the current
    // mapping after a test has closed and reopened the library.
    const TModuloZelto::TExportaciones &x() const { return modulo.Exportaciones(); }

    // Reads one of the module's named values through its own export. A negative result means the
    // name is unknown: the test is marked as failed and the marker text returned cannot match an
    // expected value. A known name without a value gives an empty text instead. The text is read
    // up to its terminating zero, so the export has to write one within the 512 units.
    QString estado(const char16_t *nombre) const
    {
        char16_t buffer[512];
        const int n = x().ZNmDipreEstado(nombre, buffer, 512);
        EXPECT_GE(n, 0) << QString::fromUtf16(nombre).toStdString();
        return n < 0 ? QStringLiteral("<desconocido>") : QString::fromUtf16(buffer);
    }

    //! The launch values a logged-in menu session hands over for ZNmDipre on company 1.
    static TValoresLanzamiento valores(const QString &condiciones = QString())
    {
        // The session object ends with this function, before the module is launched. The session
        // value it leaves in the result must therefore still be accepted by the start-up later on.
        TSesionMenu sesion(baseDatos());
        sesion.Ingresar(QStringLiteral("demo"), kClave);
        return sesion.Lanzamiento(QStringLiteral("ZNmDipre"), 1, condiciones);
    }

    TModuloZelto modulo;
    // As a member it is running before SetUp and until after TearDown, so a window opened while
    // the module is unloaded is closed too.
    CerradorModales modales;
};

// The five objects of a load in the order of their creation, written as the module lists them
// under "Objetos". A change in that order has to be made here and in the text expected from
// "Ciclo".
const QString kOrden = QStringLiteral("DtmGnLibre,DtmNmDipre,FrmNmDipre,Captura,FrmMenuReporte");

TEST_F(ModuleHost, EveryExportIsThereAndTheServerTextsNeedNoLoad)
{
    ASSERT_NE(x().ZNmDipreEstado, nullptr);
    EXPECT_EQ(estado(u"Cargado"), QStringLiteral("N"));

    // These exports hand out a pointer that the test only reads and does not free, unlike the BSTR
    // family below, where the caller owns the string.
    const char16_t *texto = nullptr;
    x().getServerPublicTW(&texto);
    ASSERT_NE(texto, nullptr);
    EXPECT_EQ(QString::fromUtf16(texto), QStringLiteral("3b9d07c4e2a16f58"));
    x().getServerNameNetW(&texto);
    EXPECT_EQ(QString::fromUtf16(texto), QStringLiteral("ZNmDipreBD.ZNmDipre"));
    x().getServerGuidNetW(&texto);
    EXPECT_EQ(QString::fromUtf16(texto), kGuidAlterno);

    // The BSTR family: a variable that already holds a string gets it released and a new one.
    BSTR valor = QStringToBstr(QStringLiteral("anterior"));
    x().getServerGuidNet(&valor);
    EXPECT_EQ(BstrToQString(valor), kGuidAlterno);
    x().getServerNameNet(&valor);
    EXPECT_EQ(BstrToQString(valor), QStringLiteral("ZNmDipreBD.ZNmDipre"));
    x().getServerPublicT(&valor);
    EXPECT_EQ(BstrToQString(valor), QStringLiteral("3b9d07c4e2a16f58"));
    // One release is enough: each call above freed the string it replaced, so only the last one is
    // left.
    SysFreeString(valor);
    EXPECT_EQ(modulo.ServidorToken(), QStringLiteral("3b9d07c4e2a16f58"));

    EXPECT_EQ(estado(u"ServidorDCOM.GUID"), kGuidDcom);
    EXPECT_EQ(estado(u"ServidorDCOM.ProgID"), QStringLiteral("ZNmDipre.ZNmDipreDmr"));
    // Called directly and not through estado(), which would count the unknown name as a failure.
    EXPECT_EQ(x().ZNmDipreEstado(u"NoExiste", nullptr, 0), -1);

    // Resizes and the unload call before any load do nothing.
    x().CambiarTamano(600, 800);
    x().CambiarAltura(600);
    x().CambiarTamanoW(u"600", u"800");
    x().ZOpUnLoadDll();
    // Both names are known before a load, since estado() also checks for a result of zero or more;
    // they just have no value yet.
    EXPECT_EQ(estado(u"AltoMaximo"), QString());
    EXPECT_EQ(estado(u"Objetos"), QString());
}

TEST_F(ModuleHost, LoadCreatesTheObjectsInOrderAndUnloadReleasesThemInReverse)
{
    TValoresLanzamiento v = valores();
    const std::uint32_t handle = modulo.Lanzar(v);
    ASSERT_NE(handle, 0u);
    // The number returned by the load call is the handle of the module form, and the host finds
    // the widget by it.
    QWidget *ventana = TContenedorModulo::BuscarVentana(handle);
    ASSERT_NE(ventana, nullptr);
    EXPECT_EQ(ventana->objectName(), QStringLiteral("FrmNmDipre"));
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(estado(u"Cargado"), QStringLiteral("S"));
    EXPECT_EQ(estado(u"Objetos"), kOrden);
    // The menu's values let the module form's start-up log in and open its data.
    EXPECT_TRUE(modales.Textos.isEmpty()) << modales.Textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(estado(u"Arranque"), QStringLiteral("Listo"));

    x().ZOpUnLoadDll();
    EXPECT_EQ(estado(u"Objetos"), QString());
    // The log of the whole cycle, "+" for a creation and "-" for a release. The last object
    // created goes first, so a form is released before the data modules that were there when it
    // was created.
    EXPECT_EQ(estado(u"Ciclo"), QStringLiteral("+DtmGnLibre,+DtmNmDipre,+FrmNmDipre,+Captura,+FrmMenuReporte,"
                                              "-FrmMenuReporte,-Captura,-FrmNmDipre,-DtmNmDipre,-DtmGnLibre"));
    EXPECT_EQ(TContenedorModulo::BuscarVentana(handle), nullptr);

    // A second unload finds nothing to release.
    x().ZOpUnLoadDll();
    EXPECT_EQ(estado(u"Cargado"), QStringLiteral("N"));
    // The log still ends with the last release of the first unload, so the second one added no
    // entry.
    EXPECT_TRUE(estado(u"Ciclo").endsWith(QStringLiteral("-DtmGnLibre")));
    v.Limpiar();
}

TEST_F(ModuleHost, LaunchValuesLandWhereTheModuleKeepsThem)
{
    TValoresLanzamiento v = valores(QStringLiteral(R"(  "and cod_empl = 5" "AND NRO_CONT = 2")"));
    modulo.Lanzar(v);
    EXPECT_EQ(estado(u"Protocolo"), QStringLiteral("LOCAL"));
    EXPECT_EQ(estado(u"Sesion"), v.Sesion);
    EXPECT_FALSE(v.Sesion.isEmpty());
    EXPECT_EQ(estado(u"Servidor"), baseDatos());
    // The session was opened as "demo"; the launch values carry the user name in capitals.
    EXPECT_EQ(estado(u"Usuario"), QStringLiteral("DEMO"));
    // The module tells only whether a password arrived, "S" or "N", and not the password itself.
    EXPECT_EQ(estado(u"ClaveRecibida"), QStringLiteral("S"));
    EXPECT_EQ(estado(u"Permisos"), v.Permisos);
    // The permissions open with the company number and the letter of the user type: "1D" is
    // company 1 and type D. The rows of bad values further down break one of these parts each.
    EXPECT_TRUE(v.Permisos.startsWith(QStringLiteral("1D")));
    // Of the two quoted groups only the first is kept, without its quotes and the blanks before
    // it, and its letters stay in lower case.
    EXPECT_EQ(estado(u"Condiciones"), QStringLiteral("and cod_empl = 5"));
    // The menu's version and date travel as one text parted by a semicolon, and the module has to
    // cut it at the same place.
    const QStringList info = v.InfoMenu.split(QLatin1Char(';'));
    ASSERT_EQ(info.size(), 2);
    EXPECT_EQ(estado(u"VersionMenu"), info.at(0));
    EXPECT_EQ(estado(u"FechaMenu"), info.at(1));
    // The constants are those of the settings after the load call as before it.
    EXPECT_EQ(estado(u"ServidorAlterno.GUID"), kGuidAlterno);
    EXPECT_EQ(estado(u"TokenPublico"), QStringLiteral("3b9d07c4e2a16f58"));
    v.Limpiar();
}

TEST_F(ModuleHost, BlankConditionsStayAndAMissingDatePartIsEmpty)
{
    TValoresLanzamiento v = valores(QStringLiteral("   "));
    // Without a semicolon the whole text is the version and the date stays empty.
    v.InfoMenu = QStringLiteral("Zelto 1.0");
    modulo.Lanzar(v);
    EXPECT_EQ(estado(u"Condiciones"), QStringLiteral("   "));
    EXPECT_EQ(estado(u"VersionMenu"), QStringLiteral("Zelto 1.0"));
    EXPECT_EQ(estado(u"FechaMenu"), QString());
    v.Limpiar();
}

TEST_F(ModuleHost, TheBstrLoadCallCopiesItsTexts)
{
    // A text that begins with the letters AND but has no quotes is neither cut nor read as a
    // condition; it arrives as it is.
    TValoresLanzamiento v = valores(QStringLiteral("ANDRADE"));
    // The order is that of the parameters of ZOpLoadDll, because the strings are passed by
    // position below.
    const QStringList textos = {v.Protocolo, v.Sesion, v.Servidor, v.Usuario, v.Clave, v.Permisos, v.Condiciones, v.InfoMenu};
    std::vector<BSTR> b;
    for (const QString &t : textos)
        b.push_back(QStringToBstr(t));
    const std::uint32_t handle = x().ZOpLoadDll(0, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    // The caller keeps and frees its own strings; the module holds copies.
    for (BSTR s : b)
        SysFreeString(s);
    EXPECT_NE(handle, 0u);
    // Read after the caller's strings were freed, so a module that had kept the pointers would be
    // reading released memory here.
    EXPECT_EQ(estado(u"Usuario"), QStringLiteral("DEMO"));
    EXPECT_EQ(estado(u"Sesion"), v.Sesion);
    EXPECT_EQ(estado(u"Condiciones"), QStringLiteral("ANDRADE"));
    EXPECT_EQ(estado(u"Objetos"), kOrden);
    x().ZOpUnLoadDll();
    EXPECT_EQ(estado(u"Objetos"), QString());
    v.Limpiar();
}

TEST_F(ModuleHost, ResizesActOnTheModuleForm)
{
    TValoresLanzamiento v = valores();
    modulo.Lanzar(v);
    // The height comes first. The form's limits are 18 less in height and 2 less in width: 600
    // gives 582 and 800 gives 798.
    x().CambiarTamano(600, 800);
    EXPECT_EQ(estado(u"AltoMaximo"), QStringLiteral("582"));
    EXPECT_EQ(estado(u"AnchoMaximo"), QStringLiteral("798"));
    // Only the height changes, 500 - 18 = 482; the width limit of the call before stays.
    x().CambiarAltura(500);
    EXPECT_EQ(estado(u"AltoMaximo"), QStringLiteral("482"));
    EXPECT_EQ(estado(u"AnchoMaximo"), QStringLiteral("798"));
    // The same calculation from texts: 700 - 18 = 682 and 900 - 2 = 898.
    x().CambiarTamanoW(u"700", u"900");
    EXPECT_EQ(estado(u"AltoMaximo"), QStringLiteral("682"));
    EXPECT_EQ(estado(u"AnchoMaximo"), QStringLiteral("898"));
    // A text that is not an integer: a conversion error, and the size stays.
    x().CambiarTamanoW(u"7x0", u"900");
    x().CambiarTamanoW(u"700", nullptr);
    EXPECT_EQ(estado(u"AltoMaximo"), QStringLiteral("682"));
    EXPECT_EQ(estado(u"AnchoMaximo"), QStringLiteral("898"));
    EXPECT_FALSE(estado(u"UltimoError").isEmpty());
    v.Limpiar();
}

TEST_F(ModuleHost, ASecondLoadChangesNothingAndPFormCreateAddsTheBaseForm)
{
    TValoresLanzamiento v = valores();
    const std::uint32_t primero = modulo.Lanzar(v);
    // The other user name shows whether the second call is taken in: the handle is the first one
    // and the user stays DEMO.
    const std::uint32_t segundo = x().ZOpLoadDllW(0, u"LOCAL", u"", u"", u"OTRO", u"", u"", u"", u"");
    EXPECT_EQ(segundo, primero);
    EXPECT_EQ(estado(u"Usuario"), QStringLiteral("DEMO"));
    EXPECT_EQ(estado(u"Objetos"), kOrden);

    x().PFormCreate(4242);
    EXPECT_EQ(estado(u"HandleAplicacion"), QStringLiteral("4242"));
    // The base form is appended to the list of the load, which leaves the order of the five others
    // as it was.
    EXPECT_EQ(estado(u"Objetos"), kOrden + QStringLiteral(",frmFormaMaestro"));
    x().ZOpUnLoadDll();
    EXPECT_EQ(estado(u"Objetos"), QString());
    // The base form is released after the five loaded objects although it was created after them,
    // so it stands outside their reverse order.
    EXPECT_TRUE(estado(u"Ciclo").endsWith(QStringLiteral("-DtmGnLibre,-frmFormaMaestro")));
    v.Limpiar();
}

TEST_F(ModuleHost, ASessionTheServerDidNotIssueNeedsAHandOffWhichIsTakenOnce)
{
    TValoresLanzamiento v = valores();
    v.Sesion = QStringLiteral("no-emitida-por-el-servidor");
    // Empties the hand-off first, so that nothing left there can let the unknown session through.
    EntregarParametros(QString());
    modulo.Lanzar(v);
    EXPECT_EQ(estado(u"Arranque"), QStringLiteral("Detenido"));
    ASSERT_EQ(modales.Textos.size(), 1);
    EXPECT_TRUE(modales.Textos.at(0).contains(QStringLiteral(
        "No ha ejecutado el programa a través del Menú ZELTO HCM o el tiempo de sesión ha sido superado.")))
        << modales.Textos.at(0).toStdString();
    // The module stays loaded even when its start-up stopped, so it has to be closed and opened
    // again before the same values can be tried a second time.
    modulo.Cerrar();

    // With the menu's hand-off the same launch goes on, and the hand-off is gone afterwards.
    EntregarParametros(QStringLiteral("ZNmDipre;DEMO;prueba"));
    modulo.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZNmDipre")));
    modulo.Lanzar(v);
    EXPECT_EQ(estado(u"Arranque"), QStringLiteral("Listo"));
    // The one entry is the message of the first launch; this launch showed nothing new.
    EXPECT_EQ(modales.Textos.size(), 1);
    // A null BSTR means that the hand-off was already taken. SysFreeString accepts null, so the
    // release below needs no check.
    BSTR resto = GetParams();
    EXPECT_EQ(resto, nullptr);
    SysFreeString(resto);
    modulo.Cerrar();

    // The per-user registry value does as well, and is emptied once read.
    {
        // The inner block ends this registry object before the module is opened and reads the
        // value.
        TRegistry registro;
        ASSERT_TRUE(registro.OpenKey(QStringLiteral("ZxCkuJknuUjy"), true));
        registro.WriteString(QStringLiteral("CusVerK"), QStringLiteral("ZNmDipre;DEMO;registro"));
    }
    modulo.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZNmDipre")));
    modulo.Lanzar(v);
    EXPECT_EQ(estado(u"Arranque"), QStringLiteral("Listo"));
    EXPECT_EQ(modales.Textos.size(), 1);
    TRegistry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("ZxCkuJknuUjy"), false));
    EXPECT_EQ(registro.ReadString(QStringLiteral("CusVerK")), QString());
    v.Limpiar();
}

TEST_F(ModuleHost, BadLaunchValuesStopTheStartUpWithAMessageAndTheHostKeepsItsWindow)
{
    // Each row changes one field of values that are otherwise good, so the outcome can only come
    // from that field.
    struct Caso
    {
        const char *nombre;
        std::function<void(TValoresLanzamiento &)> cambiar;
        const char *arranque;
        const char *mensaje;   // part of what the user is shown; empty: nothing is shown
    };
    const Caso casos[] = {
        {"company part not numeric", [](TValoresLanzamiento &v) { v.Permisos = QStringLiteral("XXDSSSSSSSSS"); }, "Detenido", "XX"},
        {"no user type letter", [](TValoresLanzamiento &v) { v.Permisos = QStringLiteral("1SSSSSSSSS"); }, "Detenido",
         "Tipo de Usuario Invalido"},
        {"wrong password", [](TValoresLanzamiento &v) { v.Clave = QStringLiteral("otra"); }, "Detenido", "Error al iniciar sesión: "},
        {"network protocol without a network server", [](TValoresLanzamiento &v) { v.Protocolo = QStringLiteral("DCOM"); }, "Detenido",
         "servidor de aplicaciones"},
        {"unterminated quote in the conditions", [](TValoresLanzamiento &v) { v.Condiciones = QStringLiteral("\"AND COD_EMPL = 5"); },
         "Listo", ""},
        {"blank conditions", [](TValoresLanzamiento &v) { v.Condiciones = QStringLiteral("   "); }, "Listo", ""},
    };
    const TValoresLanzamiento buenos = valores();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        modales.Textos.clear();
        // A fresh copy for every row, so that one row's change does not reach the next.
        TValoresLanzamiento v = buenos;
        c.cambiar(v);
        modulo.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZNmDipre")));
        // The handle is valid in every row: a stopped start-up is reported in "Arranque" and by a
        // message, not by a failed load.
        EXPECT_NE(modulo.Lanzar(v), 0u);
        EXPECT_EQ(estado(u"Arranque"), QString::fromUtf8(c.arranque));
        const QString mostrado = modales.Textos.join(QLatin1Char('\n'));
        // The two cases are kept apart because every text contains the empty text; contains()
        // alone would pass even if a message had been shown.
        if (*c.mensaje)
            EXPECT_TRUE(mostrado.contains(QString::fromUtf8(c.mensaje))) << mostrado.toStdString();
        else
            EXPECT_TRUE(mostrado.isEmpty()) << mostrado.toStdString();
        // No message may repeat the good password, which every row but "wrong password" passes to
        // the module.
        EXPECT_FALSE(mostrado.contains(buenos.Clave));
        modulo.Cerrar();
        v.Limpiar();
    }
}

TEST_F(ModuleHost, NullTextsLoadAsEmptyValues)
{
    const std::uint32_t handle = x().ZOpLoadDllW(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The host gets its window whatever the start-up says; without a user the start-up stops, and says so.
    EXPECT_NE(handle, 0u);
    // All five objects exist although the start-up stops, so the unload has the same work as after
    // a good launch.
    EXPECT_EQ(estado(u"Objetos"), kOrden);
    EXPECT_NE(estado(u"Arranque"), QStringLiteral("Listo"));
    ASSERT_FALSE(modales.Textos.isEmpty());
    // Shown by the suite's error display, not by a stand-in for it.
    EXPECT_FALSE(modales.Textos.join(QLatin1Char(' ')).contains(QStringLiteral("ZOpError")))
        << modales.Textos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(estado(u"Usuario"), QString());
    // A null password counts as none received.
    EXPECT_EQ(estado(u"ClaveRecibida"), QStringLiteral("N"));
    EXPECT_EQ(estado(u"FechaMenu"), QString());
    x().ZOpUnLoadDll();
}

} // namespace
