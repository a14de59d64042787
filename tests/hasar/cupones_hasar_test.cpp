// Card (228) and health-insurance (229) coupons on the scripted Hasar
// printer: the card coupon as a non-fiscal document line by line, the
// health insurer's header lines and the copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/estado.h"
#include "tests/hasar/ordenes_hasar_fixture.h"

namespace {

using namespace prueba;
using Lista = std::vector<std::string>;

// The three trailer-line frames that every coupon order sends before its own frames.
const Lista kPieBorrado = {"5D|11|DEL", "5D|12|DEL", "5D|13|DEL"};

// Takes a by value and appends b to it, leaving the constant lists unchanged.
Lista Con(Lista a, const Lista& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CuponesHasar : public OrdenesHasar {
 protected:
  // Each nonzero value adds its block to the card coupon. A block is two "." lines, an underline
  // and a label: FIRMA CLIENTE, ACLARACION or TELEFONO.
  static void Tarjeta(uint8_t firma, uint8_t aclaracion, uint8_t telefono) {
    fiscal::Param().LP_TarjFirma = firma;
    fiscal::Param().LP_TarjAclaracion = aclaracion;
    fiscal::Param().LP_TarjTelefono = telefono;
  }
};

// Opened with 48h, one 49h line per datum, closed with 4Ah. Labels take 15 columns. The client
// name is cut to 20 characters ("JUAN PEREZ DE LA CRU"). "1503" becomes the expiry "03/15". The
// amount 1234.5 is formatted "1,234.50" and right-aligned to end at column 29. The coupon is
// non-fiscal, so LP_UltimoComprobante keeps 5.
TEST_F(CuponesHasar, TarjetaConTodosLosDatos) {
  Tarjeta(0, 1, 0);
  LP_UltimoComprobante = 5;
  Orden(228, {"Credito", "VISA", "JUAN PEREZ DE LA CRUZ Y MAS", "1503", "12345", "678", "AUT99",
              "OP1", "1234.5", "3", "Pesos", "T01", "L05", "0001-00000123"});
  EXPECT_EQ("", Error());
  EXPECT_EQ(Con(kPieBorrado,
                {
                    "48",
                    "49|Tipo:          Credito|1",
                    "49|Tarjeta:       VISA|1",
                    "49|Cliente:       JUAN PEREZ DE LA CRU|1",
                    "49|Vencimiento:   03/15|1",
                    "49|Establ. Nro.:  12345|1",
                    "49|Cupon Nro.:    678|1",
                    "49|Autoriz. Nro.: AUT99|1",
                    "49|Operacion:     OP1|1",
                    "49|Importe:             1,234.50|1",
                    "49|Cant. Cuotas:  3|1",
                    "49|Moneda:        Pesos|1",
                    "49|Terminal Nro.: T01|1",
                    "49|Lote Nro.:     L05|1",
                    "49|Tiquet Ref.:   0001-00000123|1",
                    "49|.|1",
                    "49|.|1",
                    "49|________________________________________|1",
                    "49|               ACLARACION|1",
                    "4A",
                }),
            Enviadas());
  EXPECT_EQ(5, LP_UltimoComprobante);
}

// Only arguments 2 and 9: three data lines (the expiry always), then the
// blocks the parameters ask for, in their order.
TEST_F(CuponesHasar, TarjetaConPocosDatosYSusBloques) {
  // With only the card and the amount given, the expiry still prints as "00/00". The signature and
  // phone blocks follow in that order, and a phone flag of 3 still adds a single block.
  Tarjeta(1, 0, 3);
  Orden(228, {"", "VISA", "", "", "", "", "", "", "1234.5"});
  EXPECT_EQ("", Error());
  EXPECT_EQ(Con(kPieBorrado,
                {"48", "49|Tarjeta:       VISA|1", "49|Vencimiento:   00/00|1",
                 "49|Importe:             1,234.50|1", "49|.|1", "49|.|1",
                 "49|________________________________________|1", "49|             FIRMA CLIENTE|1",
                 "49|.|1", "49|.|1", "49|________________________________________|1",
                 "49|                TELEFONO|1", "4A"}),
            Enviadas());
}

// The reactions answer the frames after the trailer. A failed frame is the last one sent, and 4Ah
// is never reached.
TEST_F(CuponesHasar, TarjetaSeDetieneEnLaPrimeraFalla) {
  Tarjeta(1, 1, 1);
  const struct {
    const char* nombre;
    Lista reacciones;  // "ok" or "falla", one per frame after the trailer lines
    Lista ultimas;
  } casos[] = {
      {"no abre", {"falla"}, {"48"}},
      {"falla la segunda linea",
       {"ok", "ok", "falla"},
       {"48", "49|Tarjeta:       VISA|1", "49|Vencimiento:   00/00|1"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Olvidar();
    for (int i = 0; i < 3; ++i) reacciones.push_back(Contestar());
    for (const std::string& r : c.reacciones)
      reacciones.push_back(r == "ok" ? Contestar() : Contestar(0, 0x0001));
    Orden(228, {"", "VISA"});
    EXPECT_NE("", Error());
    EXPECT_EQ(Con(kPieBorrado, c.ultimas), Enviadas());
    // Discards any reaction a case did not use, so none can answer the next case's frames.
    reacciones.clear();
  }
}

// Without LP_OSocEmitir the order fails with the parameters message, but only after the trailer
// frames have gone out.
TEST_F(CuponesHasar, ObraSocialSinHabilitar) {
  Orden(229, {"OSDE", "", "", "", "", "2"});
  EXPECT_EQ("Debe indicar en parametros que utiliza|este tipo de comprobantes.", Error());
  EXPECT_EQ(kPieBorrado, Enviadas());
}

TEST_F(CuponesHasar, ObraSocialEnElEncabezadoConSusCopias) {
  fiscal::Param().LP_OSocEmitir = 1;
  const struct {
    const char* copias;
    const char* campo;
    uint8_t guardadas;
  } casos[] = {{"9", "4", 4}, {"0", "1", 0}, {"", "1", 0}, {"255", "4", 4}, {"2", "2", 2}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.copias);
    Olvidar();
    Orden(229, {"OSDE 210", "Afiliado 123456/01", "", "Juan Perez", "Consulta", c.copias});
    EXPECT_EQ("", Error());
    EXPECT_EQ(
        Con(kPieBorrado, {"5D|06|OSDE 210", "5D|07|Afiliado 123456/01", "5D|08|DEL",
                          "5D|09|Juan Perez", "5D|10|Consulta", std::string("68|") + c.campo}),
        Enviadas());
    EXPECT_EQ(c.guardadas, fiscal::Estado().comprobante.Copias);
  }
}

// A printer that refuses the coupon gives no error; a refused header line
// is one, and the coupon is still sent.
TEST_F(CuponesHasar, ObraSocialRechazos) {
  fiscal::Param().LP_OSocEmitir = 1;
  // A refused 'h' alone leaves the order without an error.
  por_codigo['h'] = Rechazar();
  Orden(229, {"OSDE"});
  EXPECT_EQ("", Error());
  por_codigo['h'] = Contestar();
  for (int i = 0; i < 3; ++i) reacciones.push_back(Contestar());
  // Refuses the fourth frame, the first header line. The remaining header lines and the coupon are
  // still sent: 3 trailer lines + 5 header lines + 68h = 9 frames.
  reacciones.push_back(Rechazar());
  Olvidar();
  Orden(229, {"OSDE"});
  EXPECT_EQ("68|1", Enviadas().back());
  EXPECT_EQ(9u, Enviadas().size());
}

}  // namespace
