// The general library data module: its one instance and the components it owns.

#include "library/GnLibre.h"

namespace zelto {

TDtmGnLibre::TDtmGnLibre(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("DtmGnLibre")); }

TDtmGnLibre::~TDtmGnLibre() = default;

} // namespace zelto
