// Coupons through LP_IMPRIMIR against the simulated Hasar
// printer: the card coupon as a non-fiscal document, the health-insurance
// coupon with its header lines and copies.
#include <gtest/gtest.h>

#include <string>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

// Runs orders against the simulated printer. SetUp makes the first contact, and
// ASSERT_NO_FATAL_FAILURE stops SetUp if that contact fails.
class OrdenesSimuladorHasar : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  }
};

TEST_F(OrdenesSimuladorHasar, CuponDeTarjetaComoNoFiscal) {
  fiscal::Param().LP_TarjFirma = 1;
  fiscal::Param().LP_TarjTelefono = 1;
  LP_IMPRIMIR(228, "Debito", "MAESTRO", "", "", "", "", "AUT7", "", "99.90");
  SinError("228");
  EXPECT_EQ("]]]H" + std::string(5 + 8, 'I') + "J", Codigos());
  for (const char* texto : {"DOCUMENTO NO FISCAL", "Tipo:          Debito", "Vencimiento:   00/00",
                            "Importe:                99.90", "FIRMA CLIENTE", "TELEFONO"})
    EXPECT_EQ(1u, sim->VecesEnRollo(texto)) << texto << "\n" << sim->TextoRollo();
}

TEST_F(OrdenesSimuladorHasar, CuponDeObraSocialConEncabezadoYCopias) {
  fiscal::Param().LP_OSocEmitir = 1;
  LP_IMPRIMIR(229, "OSDE 210", "Afiliado 123456/01", "", "Juan Perez", "Consulta", "2");
  SinError("229");
  EXPECT_EQ("]]]]]]]]h", Codigos());
  EXPECT_EQ(2, fiscal::Estado().comprobante.Copias);
  EXPECT_EQ(2u, sim->VecesEnRollo("CUPON DE OBRA SOCIAL")) << sim->TextoRollo();
  EXPECT_EQ(2u, sim->VecesEnRollo("Afiliado 123456/01"));
  EXPECT_EQ("", sim->impresora().TituloGuardado(8).texto);
}

}  // namespace
