// Every number a Hasar order sends is checked against its field: a value
// at the edge goes out, one past it ends the order with its argument named
// and nothing reaches the printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hasar/ordenes_hasar_fixture.h"
#include "tests/soporte/casos_cifras.h"

namespace {

using Lista = std::vector<std::string>;

Lista Item(std::string cantidad, std::string precio, std::string iva = "21") {
  return {"Item", "", "", "", cantidad, precio, "", iva};
}

using prueba::CasoCifra;

const CasoCifra kCasos[] = {
    {"CantidadAlBorde", 218, Item("9999.9999999999", "1"), "", "9999.9999999999"},
    {"CantidadExcedida", 218, Item("-10000", "1"), "Cantidad fuera de rango: -10000"},
    {"CantidadDeVeinteCifras", 218, Item("123456789012345678901", "1"),
     "Cantidad fuera de rango: 123456789012345678901"},
    {"CantidadDeRemitoAlBorde", 218, Item("999.999", "1"), "", "999.999", "TF", "R"},
    {"CantidadDeRemitoExcedida", 218, Item("1000", "1"), "Cantidad fuera de rango: 1000", "", "TF",
     "R"},
    {"PrecioAlBorde", 218, Item("1", "9999999.99"), "", "9999999.99"},
    {"PrecioExcedido", 218, Item("1", "10000000"), "Precio fuera de rango: 10000000"},
    {"PrecioDeFormularioAlBorde", 218, Item("1", "9999999.9999"), "", "9999999.9999", "FC", "F"},
    {"PrecioDeFormularioExcedido", 218, Item("1", "10000000"), "Precio fuera de rango: 10000000",
     "", "FC", "F"},
    {"TasaIvaAlBorde", 218, Item("1", "1", "99.99"), "", "99.99"},
    {"TasaIvaExcedida", 218, Item("1", "1", "100"), "Tasa IVA fuera de rango: 100"},
    {"PercepcionTasaAlBorde", 220, {"99.99", "IIBB", "1"}, "", "99.99"},
    {"PercepcionTasaExcedida", 220, {"100", "IIBB", "1"}, "Tasa fuera de rango: 100"},
    {"PercepcionImporteAlBorde", 220, {"1", "IIBB", "-999999.99"}, "", "-999999.99"},
    {"PercepcionImporteExcedido",
     220,
     {"1", "IIBB", "-1000000"},
     "Importe fuera de rango: -1000000"},
    {"DescuentoAlBorde", 221, {"", "-9999999.99"}, "", "9999999.99"},
    {"DescuentoExcedido", 221, {"", "-10000000"}, "Importe fuera de rango: -10000000"},
    {"PagoAlBorde", 222, {"", "999999999.99"}, "", "999999999.99"},
    {"AnulacionDePagoAlBorde", 222, {"", "-99999999.99"}, "", "-99999999.99"},
    {"PagoExcedido", 222, {"", "1000000000"}, "Importe fuera de rango: 1000000000"},
    {"AnulacionDePagoExcedida", 222, {"", "-100000000"}, "Importe fuera de rango: -100000000"},
    {"CopiasDelComprobanteAlBorde", 216, prueba::AperturaConCopias("255"), "", "T", "TQ"},
    {"CopiasDelComprobanteExcedidas", 216, prueba::AperturaConCopias("256"),
     "Copias fuera de rango: 256", "", "TQ"},
    {"CopiasObraSocialAlBorde", 229, {"OS", "", "", "", "", "255"}, "", "4"},
    {"CopiasObraSocialExcedidas", 229, {"OS", "", "", "", "", "256"}, "Copias fuera de rango: 256"},
    {"CierresAlBorde", 209, {"9999", "9999", "T"}, "", "9999"},
    {"CierreInicialExcedido", 209, {"10000", "1", "T"}, "Cierre inicial fuera de rango: 10000"},
    {"CierreFinalExcedido", 209, {"1", "10000", "T"}, "Cierre final fuera de rango: 10000"},
    {"LineasAlBorde", 211, {"99"}, "", "99"},
    {"LineasExcedidas", 211, {"100"}, "Lineas fuera de rango: 100"},
    {"LineaDeTituloAlBorde", 232, {"99", "Texto"}, "", "99"},
    {"LineaDeTituloExcedida", 232, {"100", "Texto"}, "Linea fuera de rango: 100"},
};

class CifrasHasar : public prueba::OrdenesHasar, public ::testing::WithParamInterface<CasoCifra> {};

TEST_P(CifrasHasar, CabeOSeRechazaSinEnviar) {
  const CasoCifra& c = GetParam();
  fiscal::Param().LP_TipoComprobante = c.modo;
  fiscal::Param().LP_OSocEmitir = 1;
  fiscal::Estado().comprobante.TipoDocumento = c.tipo;
  fiscal::Estado().comprobante.Letra = c.letra;
  Orden(c.orden, c.args);
  if (*c.error != '\0') {
    EXPECT_EQ(c.error, Error());
    EXPECT_EQ(Lista{}, Enviadas());
    return;
  }
  EXPECT_EQ("", Error());
  EXPECT_TRUE(prueba::CampoEnviado(Tramas(), c.campo)) << ::testing::PrintToString(Enviadas());
}

INSTANTIATE_TEST_SUITE_P(Hasar, CifrasHasar, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
