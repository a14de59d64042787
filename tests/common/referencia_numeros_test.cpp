// The texts the reference of the orders calls numbers are exactly those
// this driver reads whole: a letter in one ends the order with "... no es
// un numero" before anything is sent, and a letter in any other text of the
// order does not. The print service refuses a job by this description, so
// it must hold for both drivers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/lp_fiscal.h"
#include "common/parametros.h"
#include "common/referencia_ordenes.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

#ifdef DRVFISCAL_DRIVER_epson
constexpr fiscal::LectoresTexto kEsteDriver = fiscal::LectoresTexto::kEpson;
#else
constexpr fiscal::LectoresTexto kEsteDriver = fiscal::LectoresTexto::kHasar;
#endif

// The orders with texts read as numbers: those of an open document, and
// the card coupon, which stands alone.
bool EnDocumento(int16_t codigo) { return codigo >= 217 && codigo <= 222; }

class NumerosDeLaReferencia : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
    // An invoice takes every order of a document, the Epson tax line too.
    fiscal::Param().LP_TipoComprobante = "FC";
  }
  // Runs `codigo` with "x1" in text `numero` and the others blank; returns
  // the message it ended with.
  std::string ConLetra(const fiscal::ReferenciaOrden& r, int numero) {
    if (EnDocumento(r.codigo)) {
      LP_IMPRIMIR(216, "Cliente SA", "", "I", "CUIT", "30712345678", "", "Calle 1", "", "", "", "",
                  "f", "1");
      SinError("216");
    }
    std::array<const char*, 22> a{};
    a.fill("");
    a[numero - 1] = "x1";
    LP_IMPRIMIR(r.codigo, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
                a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21]);
    const std::string mensaje = LP_Error ? LP_ErrorMensaje : "";
    if (EnDocumento(r.codigo)) LP_IMPRIMIR(223);
    return mensaje;
  }
};

TEST_F(NumerosDeLaReferencia, SonLosQueElDriverLeeEnteros) {
  for (const fiscal::ReferenciaOrden& r : fiscal::ReferenciaOrdenes()) {
    bool con_numeros = false;
    for (const fiscal::TextoReferencia& t : r.textos)
      con_numeros |= t.clase == fiscal::ClaseTexto::kNumero;
    if (!con_numeros) continue;
    for (int n = 1; n <= 22; ++n) {
      SCOPED_TRACE(std::to_string(r.codigo) + ", texto " + std::to_string(n));
      const fiscal::TextoReferencia* t = fiscal::BuscarTexto(r, n);
      const bool numero =
          t && t->clase == fiscal::ClaseTexto::kNumero &&
          (t->lectores == fiscal::LectoresTexto::kAmbos || t->lectores == kEsteDriver);
      if (numero) {
        EXPECT_NE('\0', t->nombre[0]) << "a name for the service's messages";
      }
      const std::string mensaje = ConLetra(r, n);
      const bool refusado = mensaje.size() > 20 &&
                            mensaje.compare(mensaje.size() - 20, 20, " no es un numero: x1") == 0;
      EXPECT_EQ(numero, refusado) << mensaje;
    }
  }
}

}  // namespace
