// Every number an Epson order sends is checked against its field: a value
// at the edge goes out, one past it ends the order with its argument named
// and nothing reaches the printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/epson/guion_ordenes_epson.h"
#include "tests/soporte/casos_cifras.h"

namespace {

using Args = std::vector<std::string>;

// An item line without extra lines nor price conversion (blank basis).
Args Item(std::string cantidad, std::string precio, std::string unidades = "",
          std::string iva = "21", std::string adicional = "", std::string interno = "") {
  // The order's arguments are positional: quantity goes in the fifth slot, price in the sixth and
  // unidades in the seventh, so the cases that probe unidades are named Argumento7.
  return {"Item", "", "", "", cantidad, precio, unidades, iva, adicional, interno, " "};
}

using prueba::CasoCifra;

// Each field is probed at its largest accepted value and one step past it. An accepted case leaves
// the error empty and gives the digits that must appear in a sent frame: quantity 99999.999 goes
// out as 99999999 (three decimals, point dropped), and price 9999999.99 goes out as 999999999.
// PrecioExcedidoAlSumarElIva is refused even though its price is under the edge, because with
// basis B at 21% the price becomes 8264462.81 × 1.21 = 10000000.0001.
const CasoCifra kCasos[] = {
    {"CantidadAlBorde", 218, Item("99999.999", "1"), "", "99999999"},
    {"CantidadExcedida", 218, Item("100000", "1"), "Cantidad fuera de rango: 100000"},
    {"CantidadDeVeinteCifras", 218, Item("123456789012345678901", "1"),
     "Cantidad fuera de rango: 123456789012345678901"},
    {"PrecioAlBorde", 218, Item("1", "9999999.99"), "", "999999999"},
    {"PrecioExcedido", 218, Item("1", "-10000000"), "Precio fuera de rango: -10000000"},
    {"PrecioExcedidoAlSumarElIva",
     218,
     {"Item", "", "", "", "1", "8264462.81", "", "21", "", "", "B"},
     "Precio fuera de rango: 8264462.81",
     "",
     "FC"},
    {"Argumento7AlBorde", 218, Item("1", "1", "99999"), "", "99999"},
    {"Argumento7Excedido", 218, Item("1", "1", "100000"), "Argumento 7 fuera de rango: 100000"},
    {"TasaIvaAlBorde", 218, Item("1", "1", "", "99.99"), "", "9999"},
    {"TasaIvaExcedida", 218, Item("1", "1", "", "100"), "Tasa IVA fuera de rango: 100"},
    {"TasaAdicionalAlBorde", 218, Item("1", "1", "", "21", "99.99"), "", "9999", "FC"},
    {"TasaAdicionalExcedida", 218, Item("1", "1", "", "21", "100"),
     "Tasa adicional fuera de rango: 100", "", "FC"},
    {"ImpuestoInternoAlBorde", 218, Item("1", "1", "", "21", "", "999999999"), "",
     "99999999900000000", "TQ", "F", "A"},
    {"ImpuestoInternoExcedido", 218, Item("1", "1", "", "21", "", "1000000000"),
     "Impuesto interno fuera de rango: 1000000000", "", "TQ", "F", "A"},
    {"DescuentoAlBorde", 221, {"", "-9999999.99"}, "", "999999999"},
    {"DescuentoExcedido", 221, {"", "-10000000"}, "Importe fuera de rango: -10000000"},
    {"PagoAlBorde", 222, {"", "9999999.99"}, "", "999999999"},
    {"PagoExcedido", 222, {"", "10000000"}, "Importe fuera de rango: 10000000"},
    {"ImpuestoAlBorde", 220, {"", "Perc", "99999999.99"}, "", "9999999999", "FC"},
    {"ImpuestoExcedido",
     220,
     {"", "Perc", "100000000"},
     "Importe fuera de rango: 100000000",
     "",
     "FC"},
    {"CuponAlBorde", 228, {"", "", "", "", "", "", "", "", "999999999.99"}, "", "99999999999"},
    {"CuponExcedido",
     228,
     {"", "", "", "", "", "", "", "", "1000000000"},
     "Importe fuera de rango: 1000000000"},
    {"CopiasObraSocialAlBorde", 229, {"OS", "", "", "", "", "255"}, "", "02"},
    {"CopiasObraSocialExcedidas", 229, {"OS", "", "", "", "", "256"}, "Copias fuera de rango: 256"},
    {"CopiasObraSocialNegativas", 229, {"OS", "", "", "", "", "-1"}, "Copias fuera de rango: -1"},
    {"CopiasDelComprobanteAlBorde", 216, prueba::AperturaConCopias("255"), "", "G"},
    {"CopiasDelComprobanteExcedidas", 216, prueba::AperturaConCopias("256"),
     "Copias fuera de rango: 256"},
    {"CierresAlBorde", 209, {"9999", "9999", "T"}, "", "9999"},
    {"CierreInicialExcedido", 209, {"10000", "1", "T"}, "Cierre inicial fuera de rango: 10000"},
    {"CierreFinalExcedido", 209, {"1", "10000", "T"}, "Cierre final fuera de rango: 10000"},
    {"LineasAlBorde", 211, {"9999"}, "", "9999"},
    {"LineasExcedidas", 211, {"10000"}, "Lineas fuera de rango: 10000"},
    {"LineaDeTituloAlBorde", 232, {"9999", "Texto"}, "", "9999"},
    {"LineaDeTituloExcedida", 232, {"10000", "Texto"}, "Linea fuera de rango: 10000"},
};

// Numbers read whole: a decimal comma alone is the decimal mark, an
// exponent counts, and a text that is not wholly a number ends the order
// with the argument named; the item sends nothing, not even the letter query.
const CasoCifra kLecturas[] = {
    {"CantidadConComa", 218, Item("1,5", "1"), "", "00001500"},
    {"CantidadConExponente", 218, Item("1e1", "1"), "", "00010000"},
    {"CantidadConLetras", 218, Item("2abc", "1"), "Cantidad no es un numero: 2abc"},
    {"CantidadConComaYPunto", 218, Item("1,234.5", "1"), "Cantidad no es un numero: 1,234.5"},
    {"CantidadConLetrasSinLetraConocida", 218, Item("2abc", "1"), "Cantidad no es un numero: 2abc",
     "", "TF", "F", ""},
    {"PrecioConLetras", 218, Item("1", "10x"), "Precio no es un numero: 10x"},
    {"TasaIvaConLetras", 218, Item("1", "1", "", "21%"), "Tasa IVA no es un numero: 21%"},
    {"TasaAdicionalConLetras", 218, Item("1", "1", "", "21", "abc"),
     "Tasa adicional no es un numero: abc", "", "FC"},
    {"ImpuestoInternoConLetras", 218, Item("1", "1", "", "21", "", "1O"),
     "Impuesto interno no es un numero: 1O"},
    {"PagoConComa", 222, {"", "10,50"}, "", "000001050"},
    {"PagoEnorme", 222, {"", "1e30"}, "Importe fuera de rango: 1e30"},
    {"PagoConLetras", 222, {"", "abc"}, "Importe no es un numero: abc"},
    {"DescuentoConLetras", 221, {"", "-5 pesos"}, "Importe no es un numero: -5 pesos"},
    {"ImpuestoConLetras", 220, {"", "Perc", "1.5.0"}, "Importe no es un numero: 1.5.0", "", "FC"},
    {"CuponConLetras",
     228,
     {"", "", "", "", "", "", "", "", "12abc"},
     "Importe no es un numero: 12abc"},
};

// Joins the scripted Epson fixture with a case parameter, so kCasos and kLecturas both run the
// same body.
class CifrasEpson : public prueba::OrdenesEpsonGuionadas,
                    public ::testing::WithParamInterface<CasoCifra> {};

TEST_P(CifrasEpson, CabeOSeRechazaSinEnviar) {
  const CasoCifra& c = GetParam();
  Modo(c.modo);
  EnCurso(c.tipo, c.letra);
  // Enables health-insurance coupons so that order 229 gets as far as checking the copies. Without
  // this, the order stops with the message asking to enable that document type.
  fiscal::Param().LP_OSocEmitir = 1;
  Ordenar(c.orden, c.args);
  // An empty error text marks a case that must be accepted. Any other text is the exact message
  // the refusal must produce.
  if (*c.error != '\0') {
    EXPECT_EQ(c.error, Mensaje());
    // A refused number stops the order before any frame is written, so the sent list must be
    // empty, not merely free of the bad field.
    EXPECT_EQ(std::vector<std::string>{}, Enviadas());
    return;
  }
  // On acceptance the error code stays 0, and the expected digits must turn up in some frame; the
  // frames are printed if they do not.
  EXPECT_EQ(0, LP_Error) << Mensaje();
  EXPECT_TRUE(prueba::CampoEnviado(Tramas(), c.campo)) << ::testing::PrintToString(Enviadas());
}

// Both tables share one body. The Epson and Lectura prefixes keep them apart, and each case name
// becomes a test name, so names must be unique within a table.
INSTANTIATE_TEST_SUITE_P(Epson, CifrasEpson, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nombre); });
// In these cases, 1e1 is read as 10 and sent as 00010000, and 1,5 is read as 1.5.
// CantidadConLetras and its SinLetraConocida twin differ only in their trailing members and must
// end the same way.
INSTANTIATE_TEST_SUITE_P(Lectura, CifrasEpson, ::testing::ValuesIn(kLecturas),
                         [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace
