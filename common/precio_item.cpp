/*
 * Converts item prices for the two printer families: PrecioItemEpson moves an Epson unit price
 * between its net and taxed forms and folds in the internal tax, and CalcularInternoHasar gives
 * Hasar's internal-tax coefficient K with the price and tax to send. Proporcion scales through
 * Producto and CocienteRedondeado, then clamps the result to kTopePrecio.
 */
#include "common/precio_item.h"

#include <algorithm>

#include "common/entero128.h"

namespace fiscal {

namespace {

// v x num / den (den > 0), rounded half away from zero.
Decimal Proporcion(Decimal v, int64_t num, int64_t den) {
  int64_t q = CocienteRedondeado(Producto(v.millonesimos, num), Producto(den, 1));
  return {std::clamp(q, -kTopePrecio, kTopePrecio)};
}

// a + b for non-negative values.
Decimal Sumado(Decimal a, Decimal b) {
  return {std::min(kTopePrecio, a.millonesimos + std::min(kTopePrecio, b.millonesimos))};
}

}  // namespace

Decimal PrecioItemEpson(Decimal precio, int64_t tasa_x100, bool letra_a, char base,
                        Decimal interno) {
  // Example: 121.000000 with tasa_x100 2100 on letter A becomes 121 x 10000 / 12100 = 100.000000.
  if (letra_a && base == 'T') precio = Proporcion(precio, 10000, 10000 + tasa_x100);
  if (!letra_a && base == 'B') precio = Proporcion(precio, 10000 + tasa_x100, 10000);
  if (interno > Decimal{} && !letra_a) precio = Sumado(precio, interno);
  return precio;
}

ImpuestoInterno CalcularInternoHasar(Cifra p, Cifra t, Cifra tasa, bool base_neta, bool letra_a) {
  constexpr int d = kDecimalesCoeficiente;
  const Cifra uno{Cifra::kUno};
  const Cifra uno_mas_tasa{uno.v + Dividir(tasa, Cifra{100 * Cifra::kUno}, d).v};
  ImpuestoInterno r{{}, p, t};
  if (base_neta) {
    r.k = Dividir(t, p, d);
    if (!letra_a) r.interno = Dividir(t, uno_mas_tasa, d);
  } else {
    r.k = Dividir(Multiplicar(uno_mas_tasa, t, Cifra::kDecimales), p, d);
    r.precio = Cifra{p.v + t.v};
  }
  // K = 1 / (1 + ratio). With p 100 and t 25 on a net base, the ratio is 0.25 and K is 0.8.
  r.k = Dividir(uno, Cifra{uno.v + r.k.v}, d);
  return r;
}

}  // namespace fiscal
