/*
 * Hands the parent to TDBNavigator and adds no set-up of its own.
 */
#include "platform/ui/maker/TZNavegador.h"

namespace zelto {

TZNavegador::TZNavegador(QWidget *parent) : TDBNavigator(parent) {}

} // namespace zelto
