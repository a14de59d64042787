// Card (228) and health-insurance (229) coupons on a scripted Epson
// printer: the fields of the coupon command, and the non-fiscal document
// printed instead when the printer refuses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/epson/guion_ordenes_epson.h"

namespace {

using prueba::Contestacion;
using prueba::TramaEnviada;
using Frames = std::vector<std::string>;
using Args = std::vector<std::string>;

const Frames kPieBorrado = {"]|11|DEL", "]|12|DEL", "]|13|DEL"};

// Every argument of a card coupon given; the client longer than 20.
const Args kTarjeta = {"Credito", "VISA",         "JUAN PEREZ DE LA CRUZ Y MAS",
                       "1503",    "12345",        "678",
                       "AUT99",   "OP1",          "1234.5",
                       "3",       "Pesos",        "T01",
                       "L05",     "0001-00000123"};

class CuponesEpson : public prueba::OrdenesEpsonGuionadas {
 protected:
  void SetUp() override {
    OrdenesEpsonGuionadas::SetUp();
    contestar = [this](const TramaEnviada& t) {
      if (t.codigo == 'O') return cupon;
      if (t.codigo == 'J') return Contestacion{0, 0x0600, {"00000077"}};
      return t.codigo == 'I' && ++lineas == linea_fallida ? Contestacion{0, 0x0601 | 0x8000, {}}
                                                          : Contestacion{};
    };
  }
  static void Tarjeta(uint8_t firma, uint8_t aclaracion, uint8_t telefono) {
    fiscal::Param().LP_TarjFirma = firma;
    fiscal::Param().LP_TarjAclaracion = aclaracion;
    fiscal::Param().LP_TarjTelefono = telefono;
  }
  static Frames Con(Frames a, const Frames& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  Contestacion cupon{0, 0x0600, {"00000042"}};
  int lineas = 0, linea_fallida = 0;  // the "I" line that fails (0: none)
};

TEST_F(CuponesEpson, TarjetaConElComandoDeCupon) {
  Tarjeta(1, 2, 0);
  Ordenar(228, kTarjeta);
  EXPECT_EQ(0, LP_Error) << Mensaje();
  // Arguments cut to 20; the expiry on the first of its month, the amount
  // in 11 digits; only a mark equal to 1 prints its line.
  EXPECT_EQ(
      Con(kPieBorrado, {"O|01|Credito|VISA|JUAN PEREZ DE LA CRU|150301|12345|678|DEL|AUT99|"
                        "OP1|00000123450|3|Pesos|T01|L05|DEL|DEL|DEL|0001-00000123|P|DEL|DEL"}),
      Enviadas());
  EXPECT_EQ(42, LP_UltimoComprobante);
}

TEST_F(CuponesEpson, TarjetaConArgumentosEnBlanco) {
  Tarjeta(0, 1, 1);
  Ordenar(228, {"", "MASTER", "", "", "", "", "", "", "", "", "", "", "", ""});
  EXPECT_EQ(Con(kPieBorrado, {"O|01|DEL|MASTER|DEL|000000|DEL|DEL|DEL|DEL|DEL|00000000000|DEL|DEL|"
                              "DEL|DEL|DEL|DEL|DEL|DEL|DEL|P|P"}),
            Enviadas());
}

// The printer does not know the coupon command: the same data as a
// non-fiscal document, none of its commands a printing one.
TEST_F(CuponesEpson, TarjetaRechazadaSeImprimeComoNoFiscal) {
  Tarjeta(2, 0, 1);
  cupon = {0, prueba::kComandoDesconocido, {}};
  Ordenar(228, {"", "VISA", "", "", "", "", "", "", "1234.5"});
  EXPECT_EQ(0, LP_Error) << Mensaje();
  const Frames esperadas = {
      "]|11|DEL",
      "]|12|DEL",
      "]|13|DEL",
      "O|01|DEL|VISA|DEL|000000|DEL|DEL|DEL|DEL|DEL|00000123450|DEL|DEL|DEL|DEL|DEL|DEL|DEL|DEL|"
      "DEL|DEL|P",
      "H",
      "I|Tarjeta:       VISA",
      "I|Vencimiento:   00/00",
      "I|Importe:             1,234.50",
      "I|.",
      "I|.",
      "I|________________________________________",
      "I|             FIRMA CLIENTE",
      "I|.",
      "I|.",
      "I|________________________________________",
      "I|                TELEFONO",
      "J|T",
  };
  EXPECT_EQ(esperadas, Enviadas());
  EXPECT_EQ(77, LP_UltimoComprobante);
}

TEST_F(CuponesEpson, RespaldoConTodosLosDatos) {
  Tarjeta(0, 1, 0);
  cupon = {0, prueba::kComandoDesconocido, {}};
  Ordenar(228, kTarjeta);
  const Frames datos = {
      "H",
      "I|Tipo:          Credito",
      "I|Tarjeta:       VISA",
      "I|Cliente:       JUAN PEREZ DE LA CRU",
      "I|Vencimiento:   03/15",
      "I|Establ. Nro.:  12345",
      "I|Cupon Nro.:    678",
      "I|Autoriz. Nro.: AUT99",
      "I|Operacion:     OP1",
      "I|Importe:             1,234.50",
      "I|Cant. Cuotas:  3",
      "I|Moneda:        Pesos",
      "I|Terminal Nro.: T01",
      "I|Lote Nro.:     L05",
      "I|Tiquet Ref.:   0001-00000123",
      "I|.",
      "I|.",
      "I|________________________________________",
      "I|               ACLARACION",
      "J|T",
  };
  const Frames enviadas = Enviadas();
  ASSERT_EQ(4 + datos.size(), enviadas.size());
  EXPECT_EQ(datos, Frames(enviadas.begin() + 4, enviadas.end()));
}

// A failed line ends the document where it is; the host keeps the number
// of the last document that was closed.
TEST_F(CuponesEpson, RespaldoSeDetieneEnLaLineaFallida) {
  LP_UltimoComprobante = 5;
  Tarjeta(1, 1, 1);
  cupon = {0, prueba::kComandoDesconocido, {}};
  linea_fallida = 2;
  Ordenar(228, {"", "VISA", "", "", "", "", "", "", "10"});
  EXPECT_EQ(1, LP_Error);
  EXPECT_EQ("I|Vencimiento:   00/00", Enviadas().back());
  EXPECT_EQ(5, LP_UltimoComprobante);
}

// A coupon the printer took but whose answer reports a fault: no second
// coupon on paper. The number is the one the answer carried (the coupon was
// printed before the paper ran out), or 0 when there is none: never the
// number of the document before.
TEST_F(CuponesEpson, CuponConFallaNoImprimeRespaldo) {
  const struct {
    const char* nombre;
    Contestacion respuesta;
    int32_t numero;
  } casos[] = {
      {"sin papel tras imprimirlo", {0x4000, 0x0600 | 0x8000, {"00000042"}}, 42},
      {"error de memoria fiscal", {0, 0x0601 | 0x8000, {}}, 0},
      {"sin respuesta", {0, 0x0600, {"00000042"}, true}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    LP_UltimoComprobante = 5;
    cupon = c.respuesta;
    Ordenar(228, kTarjeta);
    EXPECT_EQ(1, LP_Error);
    EXPECT_EQ('O', Enviadas().back()[0]);
    EXPECT_EQ(c.numero, LP_UltimoComprobante);
  }
}

TEST_F(CuponesEpson, ObraSocialSinHabilitar) {
  Ordenar(229, {"OSDE", "123", "Juan", "", "", "1"});
  EXPECT_EQ("Debe indicar en parametros que utiliza|este tipo de comprobantes.", Mensaje());
  EXPECT_EQ(kPieBorrado, Enviadas());
}

TEST_F(CuponesEpson, ObraSocialCamposYMarcas) {
  fiscal::Parametros& p = fiscal::Param();
  p.LP_OSocEmitir = 1;
  p.LP_OSocDomicilio = 1;
  p.LP_OSocDocumento = 0;
  p.LP_OSocFirma = 1;
  p.LP_OSocAclaracion = 3;
  p.LP_OSocTelefono = 1;
  Ordenar(229, {"OBRA SOCIAL DEL PERSONAL", "123456/01", "Juan", "", "Consulta", "2"});
  EXPECT_EQ(0, LP_Error) << Mensaje();
  const std::string cupon =
      "O|02|OBRA SOCIAL DEL PERS|DEL|DEL|DEL|123456/01|Juan|000000|DEL|DEL|DEL|DEL|DEL|Consulta|P|"
      "DEL|P|DEL|P";
  EXPECT_EQ(Con(kPieBorrado, {cupon, cupon}), Enviadas());
  // Blank arguments 1 to 3 go as empty fields.
  Ordenar(229, {});
  EXPECT_EQ("O|02||DEL|DEL|DEL|||000000|DEL|DEL|DEL|DEL|DEL|DEL|P|DEL|P|DEL|P", Enviadas().back());
}

TEST_F(CuponesEpson, ObraSocialCopias) {
  fiscal::Param().LP_OSocEmitir = 1;
  // Refusals neither stop the copies nor raise an error.
  cupon = {0, prueba::kComandoDesconocido, {}};
  const struct {
    const char* copias;
    size_t enviadas;
  } casos[] = {{"9", 4}, {"0", 1}, {"", 1}, {"3", 3}, {"255", 4}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.copias);
    Ordenar(229, {"OS", "1", "x", "", "", c.copias});
    EXPECT_EQ(0, LP_Error) << Mensaje();
    EXPECT_EQ(c.enviadas, CamposDe('O').size());
    EXPECT_EQ(c.enviadas, fiscal::Estado().comprobante.Copias);
  }
}

}  // namespace
