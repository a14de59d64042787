// Whole fiscal documents through LP_IMPRIMIR against the simulated Epson
// printer: what reached it, what it printed, and the number and totals the
// host reads afterwards.
#include <gtest/gtest.h>

#include <string>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

// Turns a decimal into whole hundredths so the totals compare as integers: 13.00 becomes 1300.
int64_t Centesimos(const LP_Decimal& d) { return lp_decimal_a_centesimos(d); }

class DocumentosEpson : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    // No error box is shown while the documents run; DomicilioRechazadoSeReemplazaEnSilencio turns
    // boxes back on to prove that its refusal never raises one.
    LP_ErrorMostrar = 0;
    // First contact: the identity query, out of the way of the documents.
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  }
};

TEST_F(DocumentosEpson, TiqueCompleto) {
  LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "x");
  SinError("216");
  LP_IMPRIMIR(218, "Gaseosa", "", "", "", "2", "1.50", "", "21", "", "", "T");
  SinError("218");
  LP_IMPRIMIR(218, "Pan", "", "", "", "1", "10", "", "21", "", "", "T");
  SinError("218");
  LP_IMPRIMIR(222, "Efectivo", "20");
  SinError("222");
  LP_IMPRIMIR(224, "Gracias por su compra");
  SinError("224");

  // One code per frame: the opening, two items, the payment, three trailer lines, the subtotal
  // inside the close, and the close itself.
  EXPECT_EQ("@BBD]]]CE", Codigos());
  EXPECT_EQ(1, LP_UltimoComprobante);
  // Two at 1.50 plus one at 10 give 13.00. At 21%, the net is 13.00 / 1.21 = 10.74 and the IVA is
  // the remaining 2.26.
  EXPECT_EQ(1300, Centesimos(LP_UltimoTotal));
  EXPECT_EQ(1074, Centesimos(LP_UltimoNeto));
  EXPECT_EQ(226, Centesimos(LP_UltimoIva));
  EXPECT_EQ(0, Centesimos(LP_UltimoImpInterno));
  EXPECT_EQ(0, Centesimos(LP_UltimoPercepcion));
  std::string rollo = sim->TextoRollo();
  // Paying 20 against 13.00 leaves change to print, and the number is the first one the simulator
  // gives out.
  for (const char* texto : {"Gaseosa", "Pan", "Efectivo", "TOTAL", "Su vuelto",
                            "Comprobante Nro. 00000001", "Gracias por su compra"}) {
    EXPECT_NE(std::string::npos, rollo.find(texto)) << texto << "\n" << rollo;
  }
}

TEST_F(DocumentosEpson, TiqueCanceladoSeImprimeComoTal) {
  LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "x");
  LP_IMPRIMIR(218, "Gaseosa", "", "", "", "1", "1.50", "", "21", "", "", "T");
  LP_IMPRIMIR(223);
  SinError("223");
  // After the item come three trailer lines and a last 'D'; no subtotal or close code reaches the
  // printer.
  EXPECT_EQ("@B]]]D", Codigos());
  EXPECT_NE(std::string::npos, sim->TextoRollo().find("COMPROBANTE CANCELADO"));
  // The printer is free for the next document.
  LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "x");
  SinError("216 tras cancelar");
}

// The same invoice runs once as "FC" and once as "TF"; an inscribed customer ("I") must give
// letter A in both.
class FacturaEpson : public DocumentosEpson, public ::testing::WithParamInterface<const char*> {};

// An invoice "A" to an inscribed customer: the price with taxes becomes
// the net price the printer takes for letter A.
TEST_P(FacturaEpson, FacturaACompleta) {
  fiscal::Param().LP_TipoComprobante = GetParam();
  LP_IMPRIMIR(216, "Cliente SA", "", "I", "CUIT", "30-71234567-8", "", "Calle 1", "", "", "", "",
              "f", "1");
  SinError("216");
  EXPECT_EQ("A", fiscal::Estado().comprobante.Letra.Valor());
  LP_IMPRIMIR(218, "Servicio", "", "", "", "1", "121", "", "21", "", "", "T");
  SinError("218");
  LP_IMPRIMIR(219, "Subtotal", "");
  SinError("219");
  // The subtotal reports the price with taxes, 121.00, before any payment.
  EXPECT_EQ(12100, Centesimos(LP_UltimoTotal));
  LP_IMPRIMIR(222, "", "121");
  SinError("222");
  LP_IMPRIMIR(224);
  SinError("224");

  // The invoice path uses lowercase codes, with a status query '*' between the subtotal and the
  // close.
  EXPECT_EQ("`bcd]]]c*e", Codigos());
  auto recibidas = sim->Recibidas();
  // The last frame is the close: its first field is F for "FC" and T for "TF", and its second is
  // the letter.
  EXPECT_EQ(GetParam() == std::string("FC") ? "F" : "T", recibidas.back().campos.at(0));
  EXPECT_EQ("A", recibidas.back().campos.at(1));
  EXPECT_EQ(1, LP_UltimoComprobante);
  EXPECT_EQ(12100, Centesimos(LP_UltimoTotal));
  // 121 / 1.21 gives a net of 100.00 and an IVA of 21.00.
  EXPECT_EQ(10000, Centesimos(LP_UltimoNeto));
  EXPECT_EQ(2100, Centesimos(LP_UltimoIva));
  std::string rollo = sim->TextoRollo();
  for (const char* texto : {"Cliente SA", "Servicio", "Neto gravado", "Comprobante Nro. 00000001"})
    EXPECT_NE(std::string::npos, rollo.find(texto)) << texto << "\n" << rollo;
}

INSTANTIATE_TEST_SUITE_P(Epson, FacturaEpson, ::testing::Values("FC", "TF"));

TEST_F(DocumentosEpson, DomicilioRechazadoSeReemplazaEnSilencio) {
  fiscal::Param().LP_TipoComprobante = "FC";
  // The simulator refuses field 14 of a frame, which holds the address here.
  sim->Fallar("reject-field 14");
  LP_ErrorMostrar = 1;
  LP_IMPRIMIR(216, "Cliente SA", "", "I", "CUIT", "30712345678", "", "Calle 1", "", "", "", "", "f",
              "1");
  SinError("216");
  auto recibidas = sim->Recibidas();
  ASSERT_GE(recibidas.size(), 2u);
  // The refused frame carried "Calle 1" in field 14 (index 13); the resend puts "CIUDAD" there and
  // the order still ends without error.
  EXPECT_EQ("Calle 1", recibidas[recibidas.size() - 2].campos.at(13));
  EXPECT_EQ("CIUDAD", recibidas.back().campos.at(13));
  EXPECT_TRUE(operador.Con("ERROR").empty());
}

}  // namespace
