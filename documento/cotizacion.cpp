#include "documento/cotizacion.h"

#include <cstdlib>
#include <utility>

#include "common/decimal.h"
#include "common/entero128.h"
#include "common/precio_item.h"

namespace documento {

namespace {

using fiscal::Cifra;
using fiscal::CocienteRedondeado;
using fiscal::Producto;

// Amounts are summed in hundred-millionths of a peso: exact for every line
// an Epson printer takes, and past any rounding that could move a cent of
// Hasar's; 10^18 of them, ten thousand million pesos, is beyond what either
// printer sums.
constexpr int64_t kPorPeso = 100'000'000;
constexpr int64_t kTope = 1'000'000'000'000'000'000;
// Ten-billionths in one hundred-millionth, hundred-millionths in a cent.
constexpr int64_t kCifraPorUnidad = Cifra::kUno / kPorPeso;
constexpr int64_t kPorCentesimo = kPorPeso / 100;

// a x b, both in ten-billionths, in hundred-millionths.
int64_t Por(Cifra a, Cifra b) {
  return CocienteRedondeado(Producto(a.v, b.v), Producto(Cifra::kUno, kCifraPorUnidad));
}

// v x num / den, rounded half away from zero.
int64_t Proporcion(int64_t v, int64_t num, int64_t den) {
  return CocienteRedondeado(Producto(v, num), Producto(den, 1));
}

constexpr int64_t Potencia(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

int64_t Centesimos(int64_t v) { return Proporcion(v, 1, kPorCentesimo); }

// A rate in percent x 100 ("percent x 100" as the drivers send it).
int64_t TasaX100(Cifra tasa) { return fiscal::Redondear(tasa, 2).v / (Cifra::kUno / 100); }

fiscal::Decimal ADecimal(Cifra c) {
  return {fiscal::Redondear(c, fiscal::Decimal::kDecimales).v /
          (Cifra::kUno / fiscal::Decimal::kUno)};
}

}  // namespace

void Cotizador::Item(Cifra cantidad, Cifra precio, Cifra tasa, Cifra interno, bool negativa,
                     char base) {
  const int64_t tasa_x100 = TasaX100(tasa);
  // The price and the internal tax per unit the printer gets, and whether
  // it takes the price as net.
  Cifra enviado = precio, interno_unitario = interno;
  bool neto = false;
  if (familia_ == Familia::Epson) {
    const fiscal::Decimal p =
        fiscal::PrecioItemEpson(ADecimal(precio), tasa_x100, letra_a_, base, ADecimal(interno));
    enviado =
        Cifra{p.Redondeado(decimales_precio_) * Potencia(Cifra::kDecimales - decimales_precio_)};
    neto = letra_a_;
  } else {
    neto = base == 'B';
    const bool con_interno = interno.v > 0 && precio.v > 0;
    fiscal::ImpuestoInterno ii{{}, precio, interno};
    if (con_interno) ii = fiscal::CalcularInternoHasar(precio, interno, tasa, neto, letra_a_);
    enviado = fiscal::Redondear(ii.precio, decimales_precio_);
    // The tax travels as an amount on forms, else as the coefficient K of
    // the price that is not internal tax, which the printer takes back out.
    interno_unitario = Cifra{};
    if (con_interno && formularios_) {
      interno_unitario = fiscal::Redondear(ii.interno, fiscal::kDecimalesCoeficiente);
    } else if (con_interno) {
      const Cifra k = fiscal::Redondear(ii.k, fiscal::kDecimalesCoeficiente);
      if (k.v > 0 && k.v < Cifra::kUno)
        interno_unitario = fiscal::Dividir(
            fiscal::Multiplicar(enviado, Cifra{Cifra::kUno - k.v}, Cifra::kDecimales),
            Cifra{Cifra::kUno + tasa_x100 * (Cifra::kUno / 10000)}, Cifra::kDecimales);
    }
  }
  PorTasa linea;
  linea.interno = Por(cantidad, interno_unitario);
  if (neto) {
    linea.neto = Por(cantidad, enviado);
    linea.iva = Proporcion(linea.neto, tasa_x100, 10000);
  } else {
    const int64_t bruto = Por(cantidad, enviado);
    linea.neto = Proporcion(bruto - linea.interno, 10000, 10000 + tasa_x100);
    linea.iva = bruto - linea.interno - linea.neto;
  }
  const int64_t signo = negativa ? -1 : 1;
  Sumar(tasa_x100, {signo * linea.neto, signo * linea.iva, signo * linea.interno});
}

void Cotizador::Sumar(int64_t tasa_x100, const PorTasa& parte) {
  if (desborde_) return;
  PorTasa& t = tasas_[tasa_x100];
  // Each part and each sum stays within kTope, so no sum overflows.
  for (auto [suma, sumando] : {std::pair{&t.neto, parte.neto}, std::pair{&t.iva, parte.iva},
                               std::pair{&t.interno, parte.interno}}) {
    if (std::llabs(sumando) > kTope) {
      desborde_ = true;
      return;
    }
    *suma += sumando;
    if (std::llabs(*suma) > kTope) desborde_ = true;
  }
  if (!desborde_) Vendido();
}

int64_t Cotizador::Vendido() {
  int64_t v = 0;
  for (const auto& [tasa, t] : tasas_) {
    for (int64_t parte : {t.neto, t.iva, t.interno}) {
      v += parte;
      if (std::llabs(v) > kTope) {
        desborde_ = true;
        return 0;
      }
    }
  }
  return v;
}

bool Cotizador::Ajuste(int64_t centesimos) {
  const int64_t vendido = Vendido();
  if (desborde_) return true;
  if (vendido <= 0) return false;
  const int64_t importe = centesimos * kPorCentesimo;
  // The rates are read before any of them changes.
  const std::map<int64_t, PorTasa> antes = tasas_;
  for (const auto& [tasa, t] : antes) {
    const int64_t parte =
        CocienteRedondeado(Producto(importe, t.neto + t.iva + t.interno), Producto(vendido, 1));
    const int64_t neto = Proporcion(parte, 10000, 10000 + tasa);
    Sumar(tasa, {neto, parte - neto, 0});
  }
  return true;
}

void Cotizador::Percepcion(int64_t centesimos) { percepciones_ += centesimos; }

bool Cotizador::Totales(Cotizacion& c) {
  const int64_t vendido = Vendido();
  if (desborde_ || std::llabs(percepciones_) > kTope / kPorCentesimo) return false;
  c.percepcion = percepciones_;
  c.total = Centesimos(vendido) + percepciones_;
  c.neto = c.iva = c.imp_interno = 0;
  if (familia_ == Familia::Hasar) {
    for (const auto& [tasa, t] : tasas_) {
      c.neto += Centesimos(t.neto);
      c.iva += Centesimos(t.iva);
      c.imp_interno += Centesimos(t.interno);
    }
  } else {
    int64_t neto = 0, iva = 0, interno = 0;
    for (const auto& [tasa, t] : tasas_) neto += t.neto, iva += t.iva, interno += t.interno;
    c.neto = Centesimos(neto);
    c.iva = Centesimos(iva);
    c.imp_interno = Centesimos(interno);
  }
  c.total_de_la_impresora = familia_ == Familia::Epson;
  c.subtotal = c.total;
  if (familia_ == Familia::Hasar) {
    int64_t neto = 0, iva = 0, interno = 0;
    for (const auto& [tasa, t] : tasas_) neto += t.neto, iva += t.iva, interno += t.interno;
    c.subtotal = Centesimos(neto) + Centesimos(iva) + Centesimos(interno);
  }
  return true;
}

}  // namespace documento
