/*
 * Arithmetic on Cifra values held in ten-billionths. Each operation scales to a step of 10^(10 -
 * decimales), makes one division rounded half away from zero through the 128-bit helpers, and
 * scales back. The text forms are built on Redondear.
 */
#include "common/cifra.h"

#include <algorithm>
#include <string>

#include "common/entero128.h"

namespace fiscal {

namespace {

constexpr int64_t Potencia(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// (a x b) / (c x d) rounded half away from zero, exactly.
int64_t DividirRedondeando(int64_t a, int64_t b, int64_t c, int64_t d) {
  return CocienteRedondeado(Producto(a, b), Producto(c, d));
}

int Acotar(int decimales) { return std::clamp(decimales, 0, Cifra::kDecimales); }

std::string Ceros(std::string s, size_t ancho) {
  if (s.size() < ancho) s.insert(0, ancho - s.size(), '0');
  return s;
}

}  // namespace

Cifra Redondear(Cifra c, int decimales) {
  // With 2 decimals the step is 10^8: 1.005 (10,050,000,000) is 100.5 steps, rounded to 101,
  // giving 1.01.
  int64_t paso = Potencia(Cifra::kDecimales - Acotar(decimales));
  return {DividirRedondeando(c.v, 1, paso, 1) * paso};
}

Cifra Dividir(Cifra num, Cifra den, int decimales) {
  int64_t paso = Potencia(Cifra::kDecimales - Acotar(decimales));
  // num.v x 10^10 / (den.v x step) counts steps of the result: 1 / 3 with 2 decimals is 33.3
  // steps, rounded to 33, giving 0.33.
  return {DividirRedondeando(num.v, Cifra::kUno, den.v, paso) * paso};
}

Cifra Multiplicar(Cifra a, Cifra b, int decimales) {
  int64_t paso = Potencia(Cifra::kDecimales - Acotar(decimales));
  return {DividirRedondeando(a.v, b.v, Cifra::kUno, paso) * paso};
}

std::string CifraConPunto(Cifra c, int ancho, int decimales) {
  decimales = Acotar(decimales);
  int64_t r = Redondear(c, decimales).v / Potencia(Cifra::kDecimales - decimales);
  bool negativo = r < 0;
  uint64_t a = negativo ? 0 - static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  uint64_t p = static_cast<uint64_t>(Potencia(decimales));
  std::string s = std::to_string(a / p);
  if (decimales > 0) s += "." + Ceros(std::to_string(a % p), static_cast<size_t>(decimales));
  // The width counts the sign: -1.5 with width 6 and 2 decimals is padded to "01.50" and becomes
  // "-01.50".
  s = Ceros(s, static_cast<size_t>(std::max(0, ancho - (negativo ? 1 : 0))));
  return negativo ? "-" + s : s;
}

std::string CifraPlana(Cifra c, int decimales) {
  std::string s = CifraConPunto(c, 0, decimales);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace fiscal
