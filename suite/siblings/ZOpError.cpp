/*
 * Records the last error handed over and shows it in a modal dialog, or writes it to the standard
 * error output when there is no QApplication. PGnMostrarError fills the shared record, counts the
 * error and only then displays it. ZOpErrorEstado reads the same record, so the values stay
 * available after the dialog is closed. The kind letter and the class name decide the sign and the
 * wording of the details.
 */
#include "suite/siblings/ZOpError.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

// Holds one error: a new one overwrites the four texts, while mostrados keeps counting.
struct Ultimo
{
    QString titulo, tipo, clase, mensaje;
    int mostrados = 0;
};

Ultimo &ultimo()
{
    static Ultimo u;
    return u;
}

// A null pointer reads as empty text; otherwise the text must end in a null character, since no
// length is passed.
QString texto(const char16_t *t) { return t ? QString::fromUtf16(t) : QString(); }

//! What each kind letter means to the user.
QString nombreTipo(const QString &tipo)
{
    if (tipo == QLatin1String("R"))
        return QStringLiteral("Recursos del sistema agotados");
    if (tipo == QLatin1String("D"))
        return QStringLiteral("Error de base de datos");
    if (tipo == QLatin1String("C"))
        return QStringLiteral("Error de conversión de datos");
    if (tipo == QLatin1String("G"))
        return QStringLiteral("Error general");
    // Reached by "X" and by any letter not listed above, and also by an empty kind.
    return QStringLiteral("Error del programa");
}

/* A rule that refused what the user asked ("Ingrese Fecha Corte") is raised as a plain Exception and a
 * value that is no number or date as a conversion error: both are the user's to correct and get the
 * warning sign. Database errors, exhausted resources and anything else are faults: the error sign. */
QStyle::StandardPixmap iconoDe(const QString &tipo, const QString &clase)
{
    // "X" with class "Exception" or with no class gives the warning, "X" with "EInOutError" the
    // error sign; "C" gives the warning whatever its class.
    if (tipo == QLatin1String("C") || (tipo == QLatin1String("X") && (clase.isEmpty() || clase == QLatin1String("Exception"))))
        return QStyle::SP_MessageBoxWarning;
    return QStyle::SP_MessageBoxCritical;
}

QString detalles(const Ultimo &u)
{
    QString t = QStringLiteral("Tipo de error: %1 - %2").arg(u.tipo, nombreTipo(u.tipo));
    if (!u.clase.isEmpty())
        t += QStringLiteral("\nClase: %1").arg(u.clase);
    if (!u.titulo.trimmed().isEmpty())
        t += QStringLiteral("\nPrograma: %1").arg(u.titulo);
    if (!u.mensaje.isEmpty())
        t += QStringLiteral("\nMensaje: %1").arg(u.mensaje);
    return t;
}

/* The user reads the message, under the sign its kind deserves; what support needs (kind, class)
 * waits behind "Detalles". */
void mostrarDialogo(const Ultimo &u, const QString &caption, QWidget *padre)
{
    QDialog dialogo(padre);
    dialogo.setObjectName(QStringLiteral("DlgZOpError"));
    dialogo.setWindowTitle(caption);
    dialogo.setModal(true);

    auto *icono = new QLabel(&dialogo);
    icono->setObjectName(QStringLiteral("LblIcono"));
    const QStyle::StandardPixmap cual = iconoDe(u.tipo, u.clase);
    const int lado = dialogo.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialogo);
    icono->setPixmap(dialogo.style()->standardIcon(cual, nullptr, &dialogo).pixmap(lado, lado));
    // Names the chosen sign as a property, readable without comparing pixmaps.
    icono->setProperty("icono", cual == QStyle::SP_MessageBoxWarning ? QStringLiteral("advertencia") : QStringLiteral("error"));
    icono->setAlignment(Qt::AlignTop);

    // An empty message falls back to the text of the kind, so the user still reads something
    // beside the sign.
    auto *mensaje = new QLabel(u.mensaje.isEmpty() ? nombreTipo(u.tipo) : u.mensaje, &dialogo);
    mensaje->setObjectName(QStringLiteral("LblMensaje"));
    mensaje->setWordWrap(true);
    mensaje->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mensaje->setMinimumWidth(320);

    auto *detalle = new QPlainTextEdit(detalles(u), &dialogo);
    detalle->setObjectName(QStringLiteral("MemDetalles"));
    detalle->setReadOnly(true);
    detalle->setVisible(false);
    detalle->setMinimumHeight(90);

    auto *botones = new QDialogButtonBox(&dialogo);
    QPushButton *aceptar = botones->addButton(QStringLiteral("&Aceptar"), QDialogButtonBox::AcceptRole);
    aceptar->setObjectName(QStringLiteral("BtnAceptar"));
    aceptar->setDefault(true);
    QPushButton *verDetalles = botones->addButton(QStringLiteral("&Detalles"), QDialogButtonBox::ActionRole);
    verDetalles->setObjectName(QStringLiteral("BtnDetalles"));
    verDetalles->setCheckable(true);
    // An auto-default button becomes the default one while it has the focus. With that off, Enter
    // keeps going to "Aceptar".
    verDetalles->setAutoDefault(false);
    QObject::connect(aceptar, &QPushButton::clicked, &dialogo, &QDialog::accept);
    // toggled passes the new checked state, so one handler both shows and hides the details;
    // adjustSize then fits the dialog to what is visible.
    QObject::connect(verDetalles, &QPushButton::toggled, &dialogo, [&dialogo, detalle](bool ver) {
        detalle->setVisible(ver);
        dialogo.adjustSize();
    });

    auto *fila = new QHBoxLayout;
    fila->addWidget(icono, 0, Qt::AlignTop);
    fila->addWidget(mensaje, 1);
    auto *capa = new QVBoxLayout(&dialogo);
    capa->addLayout(fila);
    capa->addWidget(detalle);
    capa->addWidget(botones);
    capa->setSizeConstraint(QLayout::SetMinimumSize);
    aceptar->setFocus();
    // Blocks until the user closes the dialog. The dialog lives on the stack, and its child
    // widgets are deleted with it on return.
    dialogo.exec();
}

} // namespace

extern "C" {

void PGnMostrarError(uint32_t Ventana, const char16_t *Titulo, const char *Tipo, const ZOpErrorExcepcion *Excepcion,
                     int32_t Reservado)
{
    (void)Reservado;
    Ultimo &u = ultimo();
    u.titulo = texto(Titulo);
    // Only the first character counts: "DB" is taken as "D", and a null pointer as "G".
    u.tipo = Tipo ? QString::fromLatin1(Tipo).left(1) : QStringLiteral("G");
    u.clase = Excepcion ? texto(Excepcion->Clase) : QString();
    u.mensaje = Excepcion ? texto(Excepcion->Mensaje) : QString();
    ++u.mostrados;

    const QString caption = u.titulo.trimmed().isEmpty() ? QStringLiteral("Zelto") : u.titulo;
    // Without a screen there is nobody to show it to: the error goes to the standard error output.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(caption), qPrintable(u.mensaje), qPrintable(detalles(u)));
        return;
    }
    QWidget *padre = Ventana ? QWidget::find(static_cast<WId>(Ventana)) : nullptr;
    // The id may belong to an inner control, so its top-level window becomes the parent; an id
    // that is not found leaves the dialog without one.
    mostrarDialogo(u, caption, padre ? padre->window() : nullptr);
}

int32_t ZOpErrorEstado(const char16_t *Nombre, char16_t *Destino, int32_t Capacidad)
{
    const QString nombre = texto(Nombre);
    const Ultimo &u = ultimo();
    QString valor;
    if (nombre == QLatin1String("Titulo"))
        valor = u.titulo;
    else if (nombre == QLatin1String("Tipo"))
        valor = u.tipo;
    else if (nombre == QLatin1String("Clase"))
        valor = u.clase;
    else if (nombre == QLatin1String("Mensaje"))
        valor = u.mensaje;
    else if (nombre == QLatin1String("Mostrados"))
        valor = QString::number(u.mostrados);
    else
        return -1;
    if (Destino && Capacidad > 0) {
        // One place is kept for the closing null: "Error" with a capacity of 4 copies "Err" and
        // still answers 5. A caller can ask first with a null Destino and then supply room for the
        // answer plus one.
        const int n = std::min<int>(static_cast<int>(valor.size()), Capacidad - 1);
        std::copy_n(reinterpret_cast<const char16_t *>(valor.utf16()), n, Destino);
        Destino[n] = u'\0';
    }
    return static_cast<int32_t>(valor.size());
}

} // extern "C"
