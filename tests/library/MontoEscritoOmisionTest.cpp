// Amounts in words before any currency words were loaded and without a texts file: the defaults.

#include "library/MontoEscrito.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

TEST(MontoEscritoSinTextos, UsaLasPalabrasPorOmision)
{
    EXPECT_EQ(MontoALetras(21), "VEINTIUN PESOS  MCTE *****");
    EXPECT_EQ(MontoALetras(0.25), "PESOS CON VEINTICINCO CENTAVOS  MCTE *****");
    EXPECT_EQ(MontoALetras(0), "CERO PESOS MCTE");
}

} // namespace
} // namespace zelto
