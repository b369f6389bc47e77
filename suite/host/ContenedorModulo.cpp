/*
 * Embeds one program window at a time in the menu and passes the area's size on to the program.
 * Incrustar looks the handle up among this process's widgets and otherwise wraps it as a foreign
 * window; m_ajena remembers which, because Soltar deletes a wrapper but leaves a module's own
 * widget to the module. AvisarTamano reports the size after embedding and after each resize.
 */
#include "suite/host/ContenedorModulo.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWindow>

namespace zelto {

TContenedorModulo::TContenedorModulo(QWidget *parent) : QWidget(parent), m_disposicion(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ContenedorModulo"));
    m_disposicion->setContentsMargins(0, 0, 0, 0);
    m_disposicion->setSpacing(0);
}

QWidget *TContenedorModulo::BuscarVentana(std::uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // internalWinId reads the id without creating a native window, which winId would do for
        // every widget visited. The cast compares the low 32 bits, all that the handle carries.
        if (w->internalWinId() && static_cast<std::uint32_t>(w->internalWinId()) == handle)
            return w;
    }
    return nullptr;
}

bool TContenedorModulo::Incrustar(std::uint32_t handle)
{
    // Any earlier window is let go first, so a false answer below leaves the area empty.
    Soltar();
    if (QWidget *w = BuscarVentana(handle)) {
        // As a child it needs no window of its own: dropping it keeps the platform out of the
        // reparenting (the offscreen and Wayland platforms cannot reparent native windows).
        w->setAttribute(Qt::WA_NativeWindow, false);
        w->setParent(this, Qt::Widget);
        m_disposicion->addWidget(w);
        w->show();
        m_ventana = w;
        m_ajena = false;
    } else {
        QWindow *ajena = handle ? QWindow::fromWinId(static_cast<WId>(handle)) : nullptr;
        if (!ajena)
            return false;
        QWidget *c = QWidget::createWindowContainer(ajena, this);
        m_disposicion->addWidget(c);
        m_ventana = c;
        m_ajena = true;
    }
    // Gives the new window its first size without waiting for a resize.
    AvisarTamano();
    return true;
}

void TContenedorModulo::Soltar()
{
    // m_ventana is a QPointer: it is also null once the module has destroyed its widget, and then
    // nothing is left to detach.
    if (!m_ventana)
        return;
    m_disposicion->removeWidget(m_ventana);
    if (m_ajena) {
        delete m_ventana.data();
    }
    m_ventana = nullptr;
    m_ajena = false;
}

void TContenedorModulo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    AvisarTamano();
}

void TContenedorModulo::AvisarTamano()
{
    // The order is height, then width, the reverse of Qt's usual one.
    if (m_ventana && AlCambiarTamano)
        AlCambiarTamano(height(), width());
}

} // namespace zelto
