// Numbers as hosts in this country write them, through LP_IMPRIMIR to the
// simulated printer of each driver: a decimal comma is the decimal mark,
// 10,000 units is a sale, and a text that is not wholly a number reaches
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

class NumerosSimulador : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  }
  static void Item(const char* descripcion, const char* cantidad, const char* precio) {
    LP_IMPRIMIR(218, descripcion, "", "", "", cantidad, precio, "", "21", "", "", "T");
  }
};

TEST_F(NumerosSimulador, ComaDecimalVentaMayoristaYTextosQueNoSonNumeros) {
  LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "T");
  SinError("216");
  Item("Clavos", "1,5", "10");
  SinError("218 con coma");
  Item("Tornillos", "10000", "0,5");
  SinError("218 de 10000");
  const std::string enviados = Codigos();

  Item("Tuercas", "2abc", "10");
  EXPECT_STREQ("Cantidad no es un numero: 2abc", LP_ErrorMensaje);
  LP_IMPRIMIR(222, "Efectivo", "1e30");
  EXPECT_STREQ("Importe fuera de rango: 1e30", LP_ErrorMensaje);
  EXPECT_EQ(enviados, Codigos());  // neither reached the printer

  LP_IMPRIMIR(219, "", "1");
  SinError("219");
  EXPECT_EQ(501500, lp_decimal_a_centesimos(LP_UltimoTotal));  // 1.5 x 10 + 10000 x 0.5
}

}  // namespace
