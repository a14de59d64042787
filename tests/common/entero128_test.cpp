// Exact 128-bit products and rounded quotients, checked against the
// compiler's own 128-bit integers where this machine has them.
#include "common/entero128.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using fiscal::CocienteRedondeado;
using fiscal::Producto;

#if defined(__SIZEOF_INT128__)
// Rounds the exact quotient half away from zero by working on magnitudes and then restoring the
// sign, then clamps it to plus or minus INT64_MAX. For example, num = -3 and den = 2 give a = 3, b
// = 2, q = 1 and r = 1; 2 * r = 2 >= 2 raises q to 2, and the differing signs make it -2.
__int128 Referencia(__int128 num, __int128 den) {
  __int128 a = num < 0 ? -num : num, b = den < 0 ? -den : den;
  __int128 q = a / b, r = a % b;
  // A doubled remainder of at least the divisor means the dropped fraction is one half or more.
  if (2 * r >= b) ++q;
  if ((num < 0) != (den < 0)) q = -q;
  const __int128 tope = INT64_MAX;
  return q > tope ? tope : q < -tope ? -tope : q;
}

TEST(Entero128, IgualQueLaAritmeticaDelCompilador) {
  // The fixed seed makes any failing draw repeat on every run.
  std::mt19937_64 azar(20261211);
  const int64_t extremos[] = {0,
                              1,
                              -1,
                              7,
                              -7,
                              10,
                              1'000'000,
                              -999'999'999'999,
                              INT64_MAX,
                              -INT64_MAX,
                              INT64_MIN + 1,
                              4'611'686'018'427'387'904};
  std::vector<int64_t> valores(std::begin(extremos), std::end(extremos));
  // Shifting right by 0 to 62 random bits mixes full-width values with small ones, so both
  // overflow and ordinary quotients come up.
  for (int i = 0; i < 200; ++i) valores.push_back(static_cast<int64_t>(azar()) >> (azar() % 63));
  for (int i = 0; i < 20000; ++i) {
    int64_t a = valores[azar() % valores.size()], b = valores[azar() % valores.size()];
    int64_t c = valores[azar() % valores.size()], d = valores[azar() % valores.size()];
    // The reference divides by c * d, so a zero factor there would divide by zero.
    if (c == 0 || d == 0) continue;
    __int128 esperado = Referencia(static_cast<__int128>(a) * b, static_cast<__int128>(c) * d);
    // Because the reference is already clamped into 64 bits, the cast loses nothing.
    ASSERT_EQ(static_cast<int64_t>(esperado), CocienteRedondeado(Producto(a, b), Producto(c, d)))
        << a << " * " << b << " / (" << c << " * " << d << ")";
  }
}
#endif

TEST(Entero128, RedondeoYCasosLimite) {
  EXPECT_EQ(2, CocienteRedondeado(Producto(3, 1), Producto(2, 1)));    // 1.5 -> 2
  EXPECT_EQ(-2, CocienteRedondeado(Producto(-3, 1), Producto(2, 1)));  // -1.5 -> -2
  EXPECT_EQ(1, CocienteRedondeado(Producto(4, 1), Producto(3, 1)));    // 1.33 -> 1
  // A zero denominator gives 0 instead of trapping.
  EXPECT_EQ(0, CocienteRedondeado(Producto(5, 1), Producto(0, 1)));
  // INT64_MAX squared is far past 64 bits, yet the product stays exact and only the quotient is
  // clamped.
  EXPECT_EQ(INT64_MAX, CocienteRedondeado(Producto(INT64_MAX, INT64_MAX), Producto(1, 1)));
  EXPECT_EQ(INT64_MAX, CocienteRedondeado(Producto(INT64_MAX, 10), Producto(10, 1)));
}

}  // namespace
