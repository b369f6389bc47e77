#pragma once
// The suite's data grid: a TDBGrid painted with two alternating row colours and a focus colour, read
// from section "GRILLA" of the texts file when it is created.

#include "platform/core/Variant.h"
#include "platform/ui/TDBGrid.h"

namespace zelto {

class TZeltoDBgrid : public TDBGrid
{
    Q_OBJECT

public:
    explicit TZeltoDBgrid(QWidget *parent = nullptr);

    static QColor DefaultColorFilaA() { return QColor(0xFB, 0xFB, 0xFB); }
    static QColor DefaultColorFilaB();
    static QColor DefaultColorFoco() { return QColor(0x00, 0x80, 0xFF); }

    QColor ColorFilaA() const { return m_filaA; }
    QColor ColorFilaB() const { return m_filaB; }
    QColor ColorFoco() const { return m_foco; }
    void SetColorFilaA(const QColor &c) { m_filaA = c; aplicar(); }
    void SetColorFilaB(const QColor &c) { m_filaB = c; aplicar(); }
    void SetColorFoco(const QColor &c) { m_foco = c; aplicar(); }
    bool ColoresActivos() const { return m_activos; }

    //! Letter "G": `desactivar` true switches the row colours off, false restores the defaults.
    //! Letters "F", "A", "B": `valor` (a colour as an integer) becomes the focus colour, row colour A or B.
    void EstablecerColores(bool desactivar, const QString &letra, const Variant &valor);

    //! Reads the colours from section "GRILLA" of the texts file (missing keys keep their colour).
    void LeerConfiguracion();

private:
    void aplicar();

    QColor m_filaA = DefaultColorFilaA();
    QColor m_filaB;
    QColor m_foco = DefaultColorFoco();
    bool m_activos = true;
};

} // namespace zelto
