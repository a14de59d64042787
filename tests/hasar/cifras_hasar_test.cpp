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

// Builds the argument list for order 218: quantity at index 4, price at 5 and IVA rate at 7, with
// the rest empty. The IVA rate defaults to 21.
Lista Item(std::string cantidad, std::string precio, std::string iva = "21") {
  return {"Item", "", "", "", cantidad, precio, "", iva};
}

using prueba::CasoCifra;

// Each row gives the name, the order and the arguments. An empty expected error means success, and
// the field that must then appear in a sent frame follows. Where a row continues, a mode and then
// document details follow. Accepted values keep each field's width, with decimals shrinking for
// larger values. A quantity takes 15 characters ("9999.9999999999", "100000.00000000"), a remito
// quantity 7 ("999.999", "1000.00", "1000000") and a price 10 ("10000000.0", "100000000").
// "10000000.01" would have to lose a nonzero digit, so it is rejected.
const CasoCifra kCasos[] = {
    {"CantidadAlBorde", 218, Item("9999.9999999999", "1"), "", "9999.9999999999"},
    // A value with more whole digits than the form leaves goes with fewer
    // decimals while only zeros are dropped.
    {"CantidadDeDiezMil", 218, Item("-10000", "1"), "", "10000.000000000"},
    {"CantidadDeCienMil", 218, Item("100000", "1"), "", "100000.00000000"},
    {"CantidadQuePierdeUnaCifra", 218, Item("10000.0000000001", "1"),
     "Cantidad fuera de rango: 10000.0000000001"},
    {"CantidadExcedida", 218, Item("1e13", "1"), "Cantidad fuera de rango: 1e13"},
    {"CantidadDeVeinteCifras", 218, Item("123456789012345678901", "1"),
     "Cantidad fuera de rango: 123456789012345678901"},
    {"CantidadDeRemitoAlBorde", 218, Item("999.999", "1"), "", "999.999", "TF", "R"},
    {"CantidadDeRemitoDeMil", 218, Item("1000", "1"), "", "1000.00", "TF", "R"},
    {"CantidadDeRemitoDeUnMillon", 218, Item("1000000", "1"), "", "1000000", "TF", "R"},
    {"CantidadDeRemitoConDecimal", 218, Item("100000.5", "1"), "Cantidad fuera de rango: 100000.5",
     "", "TF", "R"},
    {"CantidadDeRemitoExcedida", 218, Item("10000000", "1"), "Cantidad fuera de rango: 10000000",
     "", "TF", "R"},
    {"PrecioAlBorde", 218, Item("1", "9999999.99"), "", "9999999.99"},
    {"PrecioDeDiezMillones", 218, Item("1", "10000000"), "", "10000000.0"},
    {"PrecioConCentavos", 218, Item("1", "10000000.01"), "Precio fuera de rango: 10000000.01"},
    {"PrecioDeCienMillones", 218, Item("1", "100000000"), "", "100000000"},
    {"PrecioExcedido", 218, Item("1", "10000000000"), "Precio fuera de rango: 10000000000"},
    {"PrecioDeFormularioAlBorde", 218, Item("1", "9999999.9999"), "", "9999999.9999", "FC", "F"},
    {"PrecioDeFormularioDeDiezMillones", 218, Item("1", "10000000"), "", "10000000.000", "FC", "F"},
    {"PrecioDeFormularioExcedido", 218, Item("1", "10000000.0001"),
     "Precio fuera de rango: 10000000.0001", "", "FC", "F"},
    {"TasaIvaAlBorde", 218, Item("1", "1", "99.99"), "", "99.99"},
    {"TasaIvaExcedida", 218, Item("1", "1", "100"), "Tasa IVA fuera de rango: 100"},
    {"PercepcionTasaAlBorde", 220, {"99.99", "IIBB", "1"}, "", "99.99"},
    {"PercepcionTasaExcedida", 220, {"100", "IIBB", "1"}, "Tasa fuera de rango: 100"},
    {"PercepcionImporteAlBorde", 220, {"1", "IIBB", "-999999.99"}, "", "-999999.99"},
    {"PercepcionImporteDeUnMillon", 220, {"1", "IIBB", "-1000000"}, "", "-1000000.0"},
    {"PercepcionImporteExcedido",
     220,
     {"1", "IIBB", "-10000000000"},
     "Importe fuera de rango: -10000000000"},
    {"DescuentoAlBorde", 221, {"", "-9999999.99"}, "", "9999999.99"},
    {"DescuentoDeDiezMillones", 221, {"", "-10000000"}, "", "10000000.0"},
    {"DescuentoConCentavos", 221, {"", "-10000000.25"}, "Importe fuera de rango: -10000000.25"},
    {"DescuentoExcedido", 221, {"", "-10000000000"}, "Importe fuera de rango: -10000000000"},
    {"PagoAlBorde", 222, {"", "999999999.99"}, "", "999999999.99"},
    {"AnulacionDePagoAlBorde", 222, {"", "-99999999.99"}, "", "-99999999.99"},
    {"PagoDeMilMillones", 222, {"", "1000000000"}, "", "1000000000.0"},
    {"PagoExcedido", 222, {"", "1000000000000"}, "Importe fuera de rango: 1000000000000"},
    {"AnulacionDePagoDeCienMillones", 222, {"", "-100000000"}, "", "-100000000.0"},
    {"AnulacionDePagoExcedida",
     222,
     {"", "-100000000000"},
     "Importe fuera de rango: -100000000000"},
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

// Numbers read whole: a decimal comma alone is the decimal mark, an
// exponent counts, and a text that is not wholly a number ends the order
// with the argument named.
const CasoCifra kLecturas[] = {
    {"CantidadConComa", 218, Item("1,5", "1"), "", "0001.5000000000"},
    {"CantidadConExponente", 218, Item("1e1", "1"), "", "0010.0000000000"},
    {"CantidadConLetras", 218, Item("2abc", "1"), "Cantidad no es un numero: 2abc"},
    {"CantidadConComaYPunto", 218, Item("1,234.5", "1"), "Cantidad no es un numero: 1,234.5"},
    {"CantidadDeRemitoConLetras", 218, Item("2abc", "1"), "Cantidad no es un numero: 2abc", "",
     "TF", "R"},
    {"PrecioConLetras", 218, Item("1", "10x"), "Precio no es un numero: 10x"},
    {"TasaIvaConLetras", 218, Item("1", "1", "21%"), "Tasa IVA no es un numero: 21%"},
    {"ImpuestoInternoConLetras",
     218,
     {"Item", "", "", "", "1", "1", "", "21", "", "1O"},
     "Impuesto interno no es un numero: 1O"},
    {"PagoConComa", 222, {"", "10,50"}, "", "000000010.50"},
    {"PagoEnorme", 222, {"", "1e30"}, "Importe fuera de rango: 1e30"},
    {"PagoConLetras", 222, {"", "abc"}, "Importe no es un numero: abc"},
    {"DescuentoConLetras", 221, {"", "-5 pesos"}, "Importe no es un numero: -5 pesos"},
    {"PercepcionTasaConLetras", 220, {"x5", "IIBB", "1"}, "Tasa no es un numero: x5"},
    {"PercepcionImporteConLetras", 220, {"1", "IIBB", "1.5.0"}, "Importe no es un numero: 1.5.0"},
    {"CuponConLetras",
     228,
     {"", "", "", "", "", "", "", "", "12abc"},
     "Importe no es un numero: 12abc"},
};

// Runs both tables through one test body. The printer fixture is reused with a CasoCifra per
// instance.
class CifrasHasar : public prueba::OrdenesHasar, public ::testing::WithParamInterface<CasoCifra> {};

TEST_P(CifrasHasar, CabeOSeRechazaSinEnviar) {
  const CasoCifra& c = GetParam();
  // The mode, document kind and letter come from the row. Rows that do not set them get the
  // struct's defaults.
  fiscal::Param().LP_TipoComprobante = c.modo;
  // Enables order 229. Without it, 229 ends with the parameters error before it ever reaches the
  // copies check.
  fiscal::Param().LP_OSocEmitir = 1;
  fiscal::Estado().comprobante.TipoDocumento = c.tipo;
  fiscal::Estado().comprobante.Letra = c.letra;
  Orden(c.orden, c.args);
  // c.error is never null, and an empty text marks a row that must succeed.
  if (*c.error != '\0') {
    EXPECT_EQ(c.error, Error());
    // A rejected value leaves no frames at all, not even the trailer. The check therefore happens
    // before anything is written.
    EXPECT_EQ(Lista{}, Enviadas());
    return;
  }
  EXPECT_EQ("", Error());
  // Searches every sent frame for the expected field. On failure it prints the sent list to show
  // what went out instead.
  EXPECT_TRUE(prueba::CampoEnviado(Tramas(), c.campo)) << ::testing::PrintToString(Enviadas());
}

// Each row's nombre becomes the test name, so names must be unique within a suite and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Hasar, CifrasHasar, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nombre); });
// A comma alone is read as the decimal mark: "1,5" goes out as "0001.5000000000", and "10,50" as
// "000000010.50". "1e30" parses but exceeds the field, so it fails on range, not on reading.
INSTANTIATE_TEST_SUITE_P(Lectura, CifrasHasar, ::testing::ValuesIn(kLecturas),
                         [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
