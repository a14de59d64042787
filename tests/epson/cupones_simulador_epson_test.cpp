// Coupons and set-up orders through LP_IMPRIMIR against the simulated Epson
// printer: what it took, what it printed, and what it keeps.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

class OrdenesSimuladorEpson : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
    LP_ResultadoMostrar = 0;
    fiscal::Param().LP_TarjFirma = 1;
    // First contact: the identity query, out of the way of the orders.
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  }
  bool EnRollo(const std::string& texto) const { return sim->VecesEnRollo(texto) > 0; }
  void Tique() {
    LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "x");
    LP_IMPRIMIR(218, "Pan", "", "", "", "1", "1234.50", "", "21", "", "", "T");
    LP_IMPRIMIR(222, "Tarjeta", "1234.50");
    LP_IMPRIMIR(224);
    SinError("tique");
  }
  void CuponDeTarjeta() {
    LP_IMPRIMIR(228, "Credito", "VISA", "JUAN PEREZ", "2803", "12345", "678", "AUT99", "OP1",
                "1234.50", "3", "Pesos", "T01", "L05", "0001-00000001");
  }
};

TEST_F(OrdenesSimuladorEpson, CuponDeTarjetaTrasSuTique) {
  Tique();
  CuponDeTarjeta();
  SinError("228");
  EXPECT_EQ("@BD]]]CE]]]O", Codigos());
  EXPECT_EQ(1, LP_UltimoComprobante);  // the coupon's own number
  for (const char* texto : {"CUPON DE TARJETA", "Tarjeta: VISA", "Vencimiento: 03/28",
                            "Autorizacion: AUT99", "1234.50", "Firma: "})
    EXPECT_TRUE(EnRollo(texto)) << texto << "\n" << sim->TextoRollo();
}

class RespaldoSimuladorEpson : public OrdenesSimuladorEpson {
 protected:
  void Configurar(simulador::Configuracion& c) override { c.modelo.desconocidos = {'O'}; }
};

// A model without the coupon command: the same data on a non-fiscal
// document, closed with its number.
TEST_F(RespaldoSimuladorEpson, CuponDeTarjetaComoNoFiscal) {
  CuponDeTarjeta();
  SinError("228");
  EXPECT_EQ("]]]OH" + std::string(18, 'I') + "J", Codigos());
  EXPECT_EQ(1, LP_UltimoComprobante);
  for (const char* texto : {"DOCUMENTO NO FISCAL", "Tarjeta:       VISA", "Vencimiento:   03/28",
                            "Importe:             1,234.50", "FIRMA CLIENTE"})
    EXPECT_TRUE(EnRollo(texto)) << texto << "\n" << sim->TextoRollo();
}

TEST_F(OrdenesSimuladorEpson, CuponDeObraSocialConCopias) {
  fiscal::Param().LP_OSocEmitir = 1;
  fiscal::Param().LP_OSocFirma = 1;
  LP_IMPRIMIR(229, "OSDE 210", "123456/01", "Juan Perez", "", "Consulta", "2");
  SinError("229");
  EXPECT_EQ("]]]OO", Codigos());
  EXPECT_EQ(2u, sim->VecesEnRollo("CUPON DE OBRA SOCIAL")) << sim->TextoRollo();
  EXPECT_TRUE(EnRollo("Afiliado: 123456/01"));
  EXPECT_TRUE(EnRollo("Firma: "));
}

// A header line with print attributes goes on the next document, as text.
TEST_F(OrdenesSimuladorEpson, TituloConAtributosEnElDocumentoSiguiente) {
  LP_IMPRIMIR(232, "5", "Casa Central", "", "1");
  SinError("232");
  Tique();
  EXPECT_EQ(1u, sim->VecesEnRollo("\nCasa Central\n")) << sim->TextoRollo();
}

TEST_F(OrdenesSimuladorEpson, ZonasDeAmbosFormularios) {
  LP_IMPRIMIR(232, "3", "Linea que ocupa una zona");
  ASSERT_EQ("Linea que ocupa una zona", sim->impresora().TituloGuardado(3).texto);
  const struct {
    int16_t orden;
    std::pair<int, int> tamano;
    simulador::ZonaImpresion zona_095, zona_010;
  } casos[] = {
      {233, {95, 72}, {60, 22, 82, 47}, {46, 2, 50, 2}},
      {234, {136, 72}, {83, 23, 117, 51}, {65, 3, 66, 3}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.orden);
    operador.respuestas.push_back(fiscal::Respuesta::Si);
    LP_IMPRIMIR(c.orden);
    SinError("zonas");
    EXPECT_EQ(c.tamano, sim->impresora().TamanoFormulario());
    const std::map<int, simulador::ZonaImpresion> zonas = sim->impresora().Zonas();
    EXPECT_EQ(40u, zonas.size());
    EXPECT_EQ(c.zona_095, zonas.at(95));
    EXPECT_EQ(c.zona_010, zonas.at(10));
  }
  // The title lines the zones replace are erased.
  EXPECT_EQ("", sim->impresora().TituloGuardado(3).texto);
}

}  // namespace
