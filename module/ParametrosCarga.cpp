#include "module/ParametrosCarga.h"

namespace zelto {

void ParametrosCarga::Clear()
{
    // Overwritten in place, so the text does not linger in freed memory.
    Clave.fill(QChar(u'\0'));
    *this = ParametrosCarga();
}

void SepararInfoMenu(const QString &infoMenu, QString &versionMenu, QString &fechaMenu)
{
    const qsizetype separator = infoMenu.indexOf(QLatin1Char(';'));
    versionMenu = separator < 0 ? infoMenu : infoMenu.left(separator);
    fechaMenu = separator < 0 ? QString() : infoMenu.mid(separator + 1);
}

} // namespace zelto
