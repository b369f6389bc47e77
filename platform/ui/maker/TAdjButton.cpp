/*
 * Both setters end in actualizar, which recomputes the enabled state, so server and user may be
 * assigned in either order; a click passes through Click to OnClick, and does nothing while that
 * is unassigned.
 */
#include "platform/ui/maker/TAdjButton.h"

#include "platform/ui/Guarded.h"

namespace zelto {

TAdjButton::TAdjButton(QWidget *parent) : QToolButton(parent)
{
    setToolTip(QStringLiteral("Adjuntos"));
    connect(this, &QToolButton::clicked, this, guarded([this] { Click(); }, this));
    actualizar();
}

void TAdjButton::SetRemoteServer(IRemoteServer *server)
{
    m_server = server;
    actualizar();
}

void TAdjButton::SetCodUsua(const QString &user)
{
    m_usuario = user.trimmed();
    actualizar();
}

void TAdjButton::actualizar() { setEnabled(m_server && !m_usuario.isEmpty()); }

void TAdjButton::Click()
{
    if (OnClick)
        OnClick(this);
}

} // namespace zelto
