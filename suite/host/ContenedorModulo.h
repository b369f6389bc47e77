#pragma once
// The menu's area for a program's window. The module lives in this process, so its window is found by
// the handle the load call returned and taken in as a child widget: that works on every Qt platform
// (X11, Wayland, offscreen). A handle that names no widget of this process (a module built with another
// toolkit) is wrapped as a foreign window instead. Every resize of the area goes to the module.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>

class QVBoxLayout;

namespace zelto {

class TContenedorModulo : public QWidget
{
    Q_OBJECT
public:
    explicit TContenedorModulo(QWidget *parent = nullptr);

    //! The widget of this process whose window has the 32-bit handle (only the low 32 bits of a
    //! platform id travel through the load call), or null.
    static QWidget *BuscarVentana(std::uint32_t handle);

    //! Takes the module's window in. Answers false when the handle is 0 or names no window.
    bool Incrustar(std::uint32_t handle);
    //! The embedded window (null when none, or once the module released it).
    QWidget *Ventana() const { return m_ventana; }
    //! Lets the window go without deleting it: the module releases its own windows.
    void Soltar();

    //! Called with (alto, ancho) at every resize while a window is in.
    std::function<void(int alto, int ancho)> AlCambiarTamano;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void AvisarTamano();

    QVBoxLayout *m_disposicion;
    QPointer<QWidget> m_ventana;
    bool m_ajena = false;   // m_ventana is our container of a foreign window
};

} // namespace zelto
