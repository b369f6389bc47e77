/*
 * Loads the error display library by its Windows name and calls its exported functions through
 * pointers. The display is modal and blocks the caller, so a timer started beforehand finds the
 * open dialog, copies what it shows into a Caja and closes it. The tests then compare that copy,
 * and the values the library still reports about the last error, with what was passed in.
 */
#include "platform/io/DynLib.h"
#include "suite/siblings/ZOpError.h"
#include "support/TextosRecortados.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

using MostrarFn = void (*)(uint32_t, const char16_t *, const char *, const ZOpErrorExcepcion *, int32_t);
using EstadoFn = int32_t (*)(const char16_t *, char16_t *, int32_t);

// What was seen of one display, copied out because the dialog is closed before the checks run.
struct Caja
{
    QString titulo, texto, detalle, icono;
    // Stays false when no display was found, so tests check it before trusting the other fields.
    bool vista = false;
    bool detalleOculto = false; //!< the details were hidden until "Detalles" was pressed
    QStringList recortados;     //!< texts of the display that did not fit
};

//! Reads the display while it is up, presses "Detalles", and closes it with "Aceptar".
bool leerYCerrar(Caja &c)
{
    auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    // Not up yet, or another dialog is active: the repeating timer simply tries again at its next
    // tick.
    if (!d || d->objectName() != QLatin1String("DlgZOpError"))
        return false;
    auto *mensaje = d->findChild<QLabel *>(QStringLiteral("LblMensaje"));
    auto *icono = d->findChild<QLabel *>(QStringLiteral("LblIcono"));
    auto *detalle = d->findChild<QPlainTextEdit *>(QStringLiteral("MemDetalles"));
    auto *verDetalles = d->findChild<QPushButton *>(QStringLiteral("BtnDetalles"));
    auto *aceptar = d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"));
    if (!mensaje || !icono || !detalle || !verDetalles || !aceptar)
        return false;
    // Measured before the details are opened, so it judges the window as the user first gets it.
    c.recortados = zelto::test::TextosRecortados(*d);
    c.titulo = d->windowTitle();
    c.texto = mensaje->text();
    c.icono = icono->property("icono").toString();
    // Has to be read before the click below, which changes the state it records.
    c.detalleOculto = detalle->isHidden() && verDetalles->text() == QLatin1String("&Detalles");
    verDetalles->click();
    // Stays empty if the click did not bring the details into view, which makes the checks on
    // their content fail.
    c.detalle = detalle->isVisible() ? detalle->toPlainText() : QString();
    c.vista = true;
    aceptar->click();
    return true;
}

class ZOpErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib.Load()) << lib.ErrorString().toStdString();
        mostrar = lib.Function<MostrarFn>("PGnMostrarError");
        estado = lib.Function<EstadoFn>("ZOpErrorEstado");
        ASSERT_NE(mostrar, nullptr);
        ASSERT_NE(estado, nullptr);
    }
    // A negative result means the library does not know the name; the marker text keeps that apart
    // from a known name with an empty value.
    QString valor(const QString &nombre)
    {
        char16_t buf[512];
        const int n = estado(reinterpret_cast<const char16_t *>(nombre.utf16()), buf, 512);
        return n < 0 ? QStringLiteral("<desconocido>") : QString::fromUtf16(buf);
    }
    // Returns once the display has been closed. The timer must run before the call, since its
    // ticks are delivered by the dialog's own event loop while mostrar is blocked.
    Caja mostrarYCerrar(const QString &titulo, const char *tipo, const QString &mensaje, const QString &clase)
    {
        static Caja vista;
        QTimer t;
        t.setInterval(5);
        QObject::connect(&t, &QTimer::timeout, [&] { leerYCerrar(vista); });
        t.start();
        // The static keeps the previous call's contents, so it is cleared to stop an old display
        // from passing as a new one.
        vista = Caja();
        // Holds bare pointers into mensaje and clase, which both outlive the blocking call.
        const ZOpErrorExcepcion e{reinterpret_cast<const char16_t *>(mensaje.utf16()), reinterpret_cast<const char16_t *>(clase.utf16())};
        mostrar(0, reinterpret_cast<const char16_t *>(titulo.utf16()), tipo, &e, 0);
        return vista;
    }

    DynLib lib{"ZOpError.dll"};
    MostrarFn mostrar = nullptr;
    EstadoFn estado = nullptr;
};

TEST_F(ZOpErrorTest, ShowsTitleKindMessageAndClassAndReturnsWhenClosed)
{
    // The count is compared with its earlier value, because other tests in the same process may
    // already have raised it.
    const int antes = valor(QStringLiteral("Mostrados")).toInt();
    const Caja c = mostrarYCerrar(QStringLiteral("Pre Pensionados"), "C", QStringLiteral("'abc' no es un valor entero válido"),
                                  QStringLiteral("EConvertError"));
    ASSERT_TRUE(c.vista);
    EXPECT_EQ(c.titulo, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(c.texto, QStringLiteral("'abc' no es un valor entero válido"));
    EXPECT_TRUE(c.detalleOculto);
    EXPECT_EQ(c.icono, QStringLiteral("advertencia"));
    EXPECT_TRUE(c.detalle.contains(QStringLiteral("Tipo de error: C - Error de conversión de datos")));
    EXPECT_TRUE(c.detalle.contains(QStringLiteral("Clase: EConvertError")));
    // These values are asked for after the display has closed, so the library keeps the last
    // error.
    EXPECT_EQ(valor(QStringLiteral("Tipo")), QStringLiteral("C"));
    EXPECT_EQ(valor(QStringLiteral("Clase")), QStringLiteral("EConvertError"));
    EXPECT_EQ(valor(QStringLiteral("Titulo")), QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(valor(QStringLiteral("Mostrados")).toInt(), antes + 1);
}

TEST_F(ZOpErrorTest, KindsAreNamedAndAnEmptyTitleFallsBackToTheSuite)
{
    struct Caso { const char *tipo; const char *nombre; };
    for (const Caso &caso : {Caso{"R", "Recursos del sistema agotados"}, Caso{"D", "Error de base de datos"},
                             Caso{"X", "Error del programa"}, Caso{"G", "Error general"}}) {
        // A null QString still gives a pointer to an empty text, so this exercises an empty title
        // and not a null one.
        const Caja c = mostrarYCerrar(QString(), caso.tipo, QStringLiteral("falla"), QStringLiteral("Exception"));
        ASSERT_TRUE(c.vista) << caso.tipo;
        EXPECT_EQ(c.titulo, QStringLiteral("Zelto"));
        EXPECT_TRUE(c.detalle.contains(QString::fromUtf8(caso.nombre))) << caso.tipo << " " << c.detalle.toStdString();
    }
}

TEST_F(ZOpErrorTest, ARuleMessageReadsAsItselfUnderAWarningAndFaultsUnderTheErrorSign)
{
    struct Caso { const char *tipo; const char *clase; const char *icono; };
    // The letter alone does not decide the icon: X with Exception gives the warning, while X with
    // EListError gives the error sign.
    for (const Caso &caso : {Caso{"X", "Exception", "advertencia"}, Caso{"C", "EConvertError", "advertencia"},
                             Caso{"D", "EDatabaseError", "error"}, Caso{"X", "EListError", "error"},
                             Caso{"R", "EOutOfResources", "error"}}) {
        const Caja c = mostrarYCerrar(QStringLiteral("Pre Pensionados"), caso.tipo, QStringLiteral("Ingrese Fecha Corte"),
                                      QString::fromLatin1(caso.clase));
        ASSERT_TRUE(c.vista) << caso.clase;
        // The clerk reads the message and nothing of kinds or classes until asking for the details.
        EXPECT_EQ(c.texto, QStringLiteral("Ingrese Fecha Corte"));
        EXPECT_FALSE(c.texto.contains(QStringLiteral("Tipo de error")));
        EXPECT_TRUE(c.detalleOculto) << caso.clase;
        EXPECT_EQ(c.icono, QString::fromLatin1(caso.icono)) << caso.clase;
        EXPECT_TRUE(c.detalle.contains(QStringLiteral("Clase: ") + QString::fromLatin1(caso.clase))) << c.detalle.toStdString();
        EXPECT_TRUE(c.recortados.isEmpty()) << c.recortados.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ZOpErrorTest, NoErrorObjectAndUnknownDiagnosticNames)
{
    // Calls mostrar directly because mostrarYCerrar passes an exception object each time, and here
    // it must be null.
    static Caja vista;
    QTimer t;
    t.setInterval(5);
    QObject::connect(&t, &QTimer::timeout, [&] { leerYCerrar(vista); });
    t.start();
    mostrar(0, u"Pre Pensionados", "G", nullptr, 0);
    EXPECT_TRUE(vista.vista);
    // Without a message of its own, the display falls back to the name of the kind, here G.
    EXPECT_EQ(vista.texto, QStringLiteral("Error general"));
    // Empty rather than the unknown marker: the name is known but has no value, unlike the next
    // one.
    EXPECT_EQ(valor(QStringLiteral("Mensaje")), QString());
    EXPECT_EQ(valor(QStringLiteral("Otro")), QStringLiteral("<desconocido>"));
}

} // namespace
