/*
 * Unsigned 128-bit magnitudes with a separate sign flag, used to take the product of two 64-bit
 * values and a rounded quotient of two such products. Producto builds the product from four 32-bit
 * partial products. CocienteRedondeado divides bit by bit, rounds half away from zero and clamps
 * the result to ±INT64_MAX.
 */
#include "common/entero128.h"

namespace fiscal {

namespace {

uint64_t Magnitud(int64_t v) {
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing: its magnitude comes out as
  // 2^63.
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

bool Menor(const Ancho128& a, const Ancho128& b) {
  return a.alto != b.alto ? a.alto < b.alto : a.bajo < b.bajo;
}

void Restar(Ancho128& a, const Ancho128& b) {
  uint64_t bajo = a.bajo - b.bajo;
  // A wrapped low word (result above a.bajo) borrows 1 from the high word: for example, 0 minus 1
  // gives all ones and a borrow.
  a.alto = a.alto - b.alto - (bajo > a.bajo ? 1 : 0);
  a.bajo = bajo;
}

void DesplazarIzquierda(Ancho128& a) {
  a.alto = (a.alto << 1) | (a.bajo >> 63);
  a.bajo <<= 1;
}

}  // namespace

Ancho128 Producto(int64_t a, int64_t b) {
  const uint64_t x = Magnitud(a), y = Magnitud(b);
  const uint64_t x0 = x & 0xFFFFFFFF, x1 = x >> 32, y0 = y & 0xFFFFFFFF, y1 = y >> 32;
  const uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
  // Each term is below 2^32, so the sum of the middle column cannot overflow 64 bits; the part
  // above 32 bits is carried into alto.
  const uint64_t medio = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  Ancho128 r;
  r.bajo = (medio << 32) | (p00 & 0xFFFFFFFF);
  r.alto = p11 + (p01 >> 32) + (p10 >> 32) + (medio >> 32);
  // A zero product is never marked negative.
  r.negativo = (a < 0) != (b < 0) && (r.alto | r.bajo) != 0;
  return r;
}

int64_t CocienteRedondeado(const Ancho128& num, const Ancho128& den) {
  // Division by zero gives 0.
  if ((den.alto | den.bajo) == 0) return 0;
  // Binary long division of the magnitudes.
  Ancho128 cociente, resto;
  for (int bit = 127; bit >= 0; --bit) {
    DesplazarIzquierda(resto);
    resto.bajo |= (bit >= 64 ? num.alto >> (bit - 64) : num.bajo >> bit) & 1;
    DesplazarIzquierda(cociente);
    if (!Menor(resto, den)) {
      Restar(resto, den);
      cociente.bajo |= 1;
    }
  }
  // Half away from zero: up when twice the remainder reaches the divisor.
  Ancho128 doble = resto;
  // The top bit is tested before doubling because the shift would lose it. For 7/2, the quotient
  // is 3 with remainder 1; 2×1 reaches 2, so the result is 4.
  bool desborda = (doble.alto >> 63) != 0;
  DesplazarIzquierda(doble);
  if (desborda || !Menor(doble, den)) {
    if (++cociente.bajo == 0) ++cociente.alto;
  }
  const bool negativo = num.negativo != den.negativo;
  constexpr uint64_t kMaximo = static_cast<uint64_t>(INT64_MAX);
  // A quotient above INT64_MAX is clamped to ±INT64_MAX.
  if (cociente.alto != 0 || cociente.bajo > kMaximo) return negativo ? -INT64_MAX : INT64_MAX;
  const int64_t q = static_cast<int64_t>(cociente.bajo);
  return negativo ? -q : q;
}

}  // namespace fiscal
