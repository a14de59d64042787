// The wrong driver for the printer: a printer of the other family names the
// driver to use at the first contact, and nothing is printed.
#include <gtest/gtest.h>

#include <string>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

class ProtocoloEquivocado : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
  }
  void Configurar(simulador::Configuracion& c) override {
    c.protocolo = prueba::ProtocoloDelDriver() == simulador::Protocolo::Epson
                      ? simulador::Protocolo::Hasar
                      : simulador::Protocolo::Epson;
  }
};

#ifdef DRVFISCAL_DRIVER_epson
constexpr const char* kMensaje = "La impresora contesta en el protocolo Hasar: use drvhasar";
#else
constexpr const char* kMensaje = "La impresora contesta en el protocolo Epson: use drvepson";
#endif

// Every call says it again (the identity stays unknown), and no order is
// run: the printer only got the first query of each call.
TEST_F(ProtocoloEquivocado, LaPrimeraRespuestaNombraElDriver) {
  for (int orden : {200, 216}) {
    SCOPED_TRACE(orden);
    const size_t antes = sim->Recibidas().size();
    LP_IMPRIMIR(static_cast<int16_t>(orden), "", "", "", "", "", "", "", "", "", "", "", "T");
    EXPECT_EQ(1, LP_Error);
    EXPECT_STREQ(kMensaje, LP_ErrorMensaje);
    EXPECT_TRUE(fiscal::Estado().SerieLeida.Blanco());
    const auto recibidas = sim->Recibidas();
    ASSERT_LT(antes, recibidas.size());
    for (size_t i = antes; i < recibidas.size(); ++i) EXPECT_EQ('*', recibidas[i].codigo);
  }
  EXPECT_TRUE(sim->TextoRollo().empty()) << sim->TextoRollo();
}

}  // namespace
