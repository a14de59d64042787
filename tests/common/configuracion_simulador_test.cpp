// The set-up orders both drivers share, against a simulated printer of the
// driver's protocol: the printer's clock set from the computer's and read
// back, and a title line kept with its print attributes.
#include <gtest/gtest.h>

#include <string>

#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

class ConfiguracionConSimulador : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  }
};

TEST_F(ConfiguracionConSimulador, RelojDeLaComputadora) {
  LP_IMPRIMIR(212);
  SinError("212");
  const fiscal::FechaHora hoy = fiscal::RelojDelSistema().Ahora();
  LP_IMPRIMIR(231);
  SinError("231");
  EXPECT_EQ(lp_fecha_serial(hoy.anio, hoy.mes, hoy.dia), LP_FechaImpresora);
  EXPECT_EQ("XY", Codigos());
}

// Highlighted and underlined: F0h + 1 + 8 before the text, F0h after it.
TEST_F(ConfiguracionConSimulador, TituloConAtributos) {
  LP_IMPRIMIR(232, "4", "Sucursal Norte", "1", "", "", "1");
  SinError("232");
  EXPECT_EQ("Sucursal Norte", sim->impresora().TituloGuardado(4).texto);
  EXPECT_EQ(1 + 8, sim->impresora().TituloGuardado(4).atributos);
  LP_IMPRIMIR(232, "4", "");
  SinError("232 borrado");
  EXPECT_EQ("", sim->impresora().TituloGuardado(4).texto);
  EXPECT_EQ("]]", Codigos());
}

}  // namespace
