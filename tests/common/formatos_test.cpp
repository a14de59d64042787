// Numbers, amounts, dates and times in the shapes printers and operators read.
#include "common/formatos.h"

#include <gtest/gtest.h>

#include "common/lp_fiscal.h"
#include "tests/soporte/entorno_prueba.h"

namespace {

using fiscal::Decimal;
using fiscal::LeerDecimal;

TEST(Formatos, LeerDecimal) {
  struct Caso {
    const char* texto;
    int64_t millonesimos;
  };
  const Caso casos[] = {
      {"1.5", 1'500'000},
      {"  -12.5", -12'500'000},
      {"abc", 0},
      {"", 0},
      {"7x", 7'000'000},
      {"0.0000005", 1},
      {"0.00000049", 0},
      {"+3.", 3'000'000},
      {"1,5", 1'000'000},
      {"99999999999999999999.5", (INT64_MAX / 100 / Decimal::kUno) * Decimal::kUno + 500'000},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(c.millonesimos, LeerDecimal(c.texto).millonesimos) << c.texto;
}

// Order arguments read whole: a number with its blanks, sign, decimal mark
// and exponent is its value; anything else is no number, never a part of
// it. Two decimals, whole part up to 1000.
TEST(Formatos, LeerNumeroEntero) {
  using L = fiscal::LecturaNumero;
  struct Caso {
    const char* texto;
    L::Clase clase;
    int64_t centesimos;
  };
  const Caso casos[] = {
      {"", L::kNumero, 0},
      {"   ", L::kNumero, 0},
      {"1.5", L::kNumero, 150},
      {" \t-12.5  ", L::kNumero, -1250},
      {"+3.", L::kNumero, 300},
      {".25", L::kNumero, 25},
      {"007", L::kNumero, 700},
      {"1.005", L::kNumero, 101},  // half away from zero
      {"-1.005", L::kNumero, -101},
      {"0.004999", L::kNumero, 0},
      {"1e1", L::kNumero, 1000},
      {"2.5E+1", L::kNumero, 2500},
      {"125e-2", L::kNumero, 125},
      {"1e-99999999999", L::kNumero, 0},
      {"0.000000000000000000000000123e25", L::kNumero, 123},
      // A lone comma is the decimal mark.
      {"1,5", L::kNumero, 150},
      {"-0,25", L::kNumero, -25},
      {"1,5e1", L::kNumero, 1500},
      {"1,234", L::kNumero, 123},
      {"1000", L::kNumero, 100000},
      {"1000.004", L::kNumero, 100000},
      {"1000.99", L::kNumero, 100099},
      {"1001", L::kFueraDeRango, 0},
      {"1e30", L::kFueraDeRango, 0},
      {"-1e30", L::kFueraDeRango, 0},
      {"1e99999999999", L::kFueraDeRango, 0},
      {"123456789012345678901", L::kFueraDeRango, 0},
      {"abc", L::kNoNumero, 0},
      {"2abc", L::kNoNumero, 0},
      {"1.5x", L::kNoNumero, 0},
      {"1 5", L::kNoNumero, 0},
      {"1..5", L::kNoNumero, 0},
      {"1.2.3", L::kNoNumero, 0},
      {"1,234.50", L::kNoNumero, 0},  // a comma beside a point is no mark
      {"1.234,50", L::kNoNumero, 0},
      {"1,2,3", L::kNoNumero, 0},
      {"-", L::kNoNumero, 0},
      {".", L::kNoNumero, 0},
      {"+-1", L::kNoNumero, 0},
      {"e5", L::kNoNumero, 0},
      {"1e", L::kNoNumero, 0},
      {"1e+", L::kNoNumero, 0},
      {"1e1.5", L::kNoNumero, 0},
      {"0x10", L::kNoNumero, 0},
      {"inf", L::kNoNumero, 0},
      {"$10", L::kNoNumero, 0},
  };
  for (const Caso& c : casos) {
    const L l = fiscal::LeerNumero(c.texto, 2, 1000);
    EXPECT_EQ(c.clase, l.clase) << c.texto;
    EXPECT_EQ(c.centesimos, l.valor) << c.texto;
  }
  // Nineteen digits, the widest that 64 bits hold.
  EXPECT_EQ(9'000'000'000'000'000'000, fiscal::LeerNumero("900000000", 10, 900'000'000).valor);
  EXPECT_EQ(L::kFueraDeRango, fiscal::LeerNumero("900000001", 10, 900'000'000).clase);
  EXPECT_EQ(L::kFueraDeRango, fiscal::LeerNumero("1000000000", 10, INT64_MAX).clase);
  EXPECT_EQ(L::kFueraDeRango, fiscal::LeerNumero("922337203.6854775808", 10, INT64_MAX).clase);
}

// The first argument that is no number, or does not fit, is the one named.
class CamposNumericos : public prueba::EntornoPrueba {};

TEST_F(CamposNumericos, NombraElArgumento) {
  fiscal::CamposNumericos cifras;
  EXPECT_EQ(Decimal{}, cifras.Numero(" 2abc ", "Cantidad"));
  EXPECT_EQ(Decimal{}, cifras.Numero("1e30", "Precio"));
  EXPECT_FALSE(cifras.Caben());
  EXPECT_STREQ("Cantidad no es un numero: 2abc", LP_ErrorMensaje);

  fiscal::CamposNumericos otras;
  EXPECT_EQ(Decimal{1'500'000}, otras.Numero("1,5", "Cantidad"));
  EXPECT_EQ(Decimal{}, otras.Numero("1e30", "Precio"));
  EXPECT_FALSE(otras.Caben());
  EXPECT_STREQ("Precio fuera de rango: 1e30", LP_ErrorMensaje);
}

// A decimal-point text too wide drops decimals only while they are zeros;
// the point goes with the last of them.
TEST(Formatos, DecimalesQueCaben) {
  struct Caso {
    const char* texto;
    int ancho;
    const char* sale;
  };
  const Caso casos[] = {
      {"0002.0000000000", 15, "0002.0000000000"},    // fits: untouched
      {"100000.0000000000", 15, "100000.00000000"},  // two zeros go
      {"10000.0000000001", 15, "10000.0000000001"},  // the 1 counts: too long
      {"-100000000.00", 10, "-100000000"},           // no decimal left: no point
      {"123456789.05", 10, "123456789.05"},          // the 5 counts
      {"1000000000.00", 10, "1000000000"},           // ten digits fill it all
      {"12345678901", 5, "12345678901"},             // no point: nothing to drop
  };
  for (const Caso& c : casos)
    EXPECT_EQ(c.sale, fiscal::DecimalesQueCaben(c.texto, c.ancho)) << c.texto;
}

TEST(Formatos, FormasDeNumero) {
  EXPECT_EQ("0057", fiscal::EnteroFijo(57, 4));
  EXPECT_EQ("123456", fiscal::EnteroFijo(123456, 4));  // never cut: the printer refuses it
  EXPECT_EQ("00001500", fiscal::DecimalesImplicitos(LeerDecimal("1.5"), 8, 3));
  EXPECT_EQ("0000101", fiscal::DecimalesImplicitos(LeerDecimal("1.005"), 7, 2));
  EXPECT_EQ("21.00", fiscal::DecimalConPunto(LeerDecimal("21"), 5, 2));
  EXPECT_EQ("0000012.50", fiscal::DecimalConPunto(LeerDecimal("12.5"), 10, 2, true));
  EXPECT_EQ("-000012.50", fiscal::DecimalConPunto(LeerDecimal("-12.5"), 10, 2, true));
  EXPECT_EQ("000012.50", fiscal::DecimalConPunto(LeerDecimal("-12.5"), 9, 2));
  EXPECT_EQ("0001", fiscal::DecimalConPunto(LeerDecimal("0.6"), 4, 0));
  EXPECT_EQ("      1,234.50", fiscal::ImporteVisible(LeerDecimal("1234.5")));
  EXPECT_EQ(" -1,234,567.00", fiscal::ImporteVisible(LeerDecimal("-1234567")));
  EXPECT_EQ("          0.00", fiscal::ImporteVisible(Decimal{}));
}

TEST(Formatos, FechasYHoras) {
  fiscal::FechaHora f{2026, 12, 1, 9, 5, 7};
  EXPECT_EQ("261201", fiscal::FechaImpresora(f));
  EXPECT_EQ("090507", fiscal::HoraImpresora(f));
  EXPECT_EQ("01/12/26", fiscal::FechaVisible(lp_fecha_serial(2026, 12, 1)));
  EXPECT_EQ("09:05:07", fiscal::HoraVisible(lp_hora_serial(9, 5, 7, 0)));
  EXPECT_EQ("        ", fiscal::FechaVisible(0));
  EXPECT_EQ("        ", fiscal::HoraVisible(0));
}

}  // namespace
