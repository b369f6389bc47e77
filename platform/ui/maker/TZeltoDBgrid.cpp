/*
 * Keeps the grid's two row colours and its focus colour and pushes them into the model and the
 * palette. The colours come from the defaults, the texts file, the setters or EstablecerColores,
 * and each of these ends in aplicar, the one place that paints them.
 */
#include "platform/ui/maker/TZeltoDBgrid.h"

#include "platform/io/IniFile.h"
#include "platform/ui/Colors.h"

#include <QFile>

namespace zelto {

QColor TZeltoDBgrid::DefaultColorFilaB() { return clInfoBk(); }

TZeltoDBgrid::TZeltoDBgrid(QWidget *parent) : TDBGrid(parent), m_filaB(DefaultColorFilaB())
{
    // A grid is built also where no texts file exists (tests, a fresh install): the defaults stand.
    try {
        LeerConfiguracion();
    } catch (const Exception &) {
    }
    // Needed although LeerConfiguracion ends with the same call: an exception there skips it.
    aplicar();
}

void TZeltoDBgrid::LeerConfiguracion()
{
    TIniFile ini(QStringLiteral("C:\\Zelto\\Version\\Textos.ini"));
    const struct
    {
        const char *clave;
        QColor *color;
    } claves[] = {{"ColorFilaA", &m_filaA}, {"ColorFilaB", &m_filaB}, {"ColorFoco", &m_foco}};
    for (const auto &k : claves) {
        const QColor c = StringToColor(ini.ReadString(QStringLiteral("GRILLA"), QString::fromLatin1(k.clave), QString()));
        // A text that gives no valid colour leaves the member as it was.
        if (c.isValid())
            *k.color = c;
    }
    aplicar();
}

void TZeltoDBgrid::EstablecerColores(bool desactivar, const QString &letra, const Variant &valor)
{
    const QString l = letra.trimmed().toUpper();
    if (l == "G") {
        // Switching off keeps the stored colours. Switching on puts back the built-in defaults,
        // not the colours read from the texts file.
        m_activos = !desactivar;
        if (!desactivar) {
            m_filaA = DefaultColorFilaA();
            m_filaB = DefaultColorFilaB();
            m_foco = DefaultColorFoco();
        }
    } else if (l == "F" || l == "A" || l == "B") {
        if (valor.IsClear())
            return;
        const QColor c = IntToColor(valor.ToInt());
        (l == "F" ? m_foco : l == "A" ? m_filaA : m_filaB) = c;
    }
    aplicar();
}

void TZeltoDBgrid::aplicar()
{
    Model()->SetRowColors(m_activos, m_filaA, m_filaB);
    QPalette p = palette();
    // A newly built palette carries the application's colours, which gives the highlight back when
    // the grid's own colours are off.
    const QPalette standard;
    p.setColor(QPalette::Active, QPalette::Highlight, m_activos ? m_foco : standard.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::Highlight, m_activos ? m_foco : standard.color(QPalette::Inactive, QPalette::Highlight));
    setPalette(p);
    viewport()->update();
}

} // namespace zelto
