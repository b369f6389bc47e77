#include "suite/siblings/ZOpError.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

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
    return QStringLiteral("Error del programa");
}

} // namespace

extern "C" {

void PGnMostrarError(uint32_t Ventana, const char16_t *Titulo, const char *Tipo, const ZOpErrorExcepcion *Excepcion,
                     int32_t Reservado)
{
    (void)Reservado;
    Ultimo &u = ultimo();
    u.titulo = texto(Titulo);
    u.tipo = Tipo ? QString::fromLatin1(Tipo).left(1) : QStringLiteral("G");
    u.clase = Excepcion ? texto(Excepcion->Clase) : QString();
    u.mensaje = Excepcion ? texto(Excepcion->Mensaje) : QString();
    ++u.mostrados;

    const QString caption = u.titulo.trimmed().isEmpty() ? QStringLiteral("Zelto") : u.titulo;
    const QString detalle = QStringLiteral("Tipo de error: %1 - %2").arg(u.tipo, nombreTipo(u.tipo))
        + (u.clase.isEmpty() ? QString() : QStringLiteral("\nClase: %1").arg(u.clase));
    // Without a screen there is nobody to show it to: the error goes to the standard error output.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(caption), qPrintable(u.mensaje), qPrintable(detalle));
        return;
    }
    QWidget *padre = Ventana ? QWidget::find(static_cast<WId>(Ventana)) : nullptr;
    QMessageBox caja(QMessageBox::Critical, caption, u.mensaje.isEmpty() ? nombreTipo(u.tipo) : u.mensaje,
                     QMessageBox::Ok, padre ? padre->window() : nullptr);
    caja.setObjectName(QStringLiteral("DlgZOpError"));
    caja.setInformativeText(detalle);
    caja.exec();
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
        const int n = std::min<int>(static_cast<int>(valor.size()), Capacidad - 1);
        std::copy_n(reinterpret_cast<const char16_t *>(valor.utf16()), n, Destino);
        Destino[n] = u'\0';
    }
    return static_cast<int32_t>(valor.size());
}

} // extern "C"
