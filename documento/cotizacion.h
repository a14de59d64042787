// What a printer adds up for a document, line by line, before anything is
// printed: the mapping feeds it each item, adjustment and perception as it
// becomes an order, with the values that order carries, and the driver's
// own conversions (common/precio_item.h) give the price the printer gets.
// The printer sums its lines exactly and rounds each printed amount to the
// cent, half away from zero; Hasar reports its net, VAT and internal tax
// rate by rate, each rounded.
#pragma once

#include <cstdint>
#include <map>

#include "common/cifra.h"
#include "documento/documento.h"

namespace documento {

class Cotizador {
 public:
  // `decimales_precio`: those of the item's price field, which rounds the
  // price the driver converts.
  Cotizador(Familia familia, bool letra_a, int decimales_precio, bool formularios)
      : familia_(familia),
        letra_a_(letra_a),
        decimales_precio_(decimales_precio),
        formularios_(formularios) {}

  // An item line: quantity and price without sign (`negativa`: a return),
  // the VAT rate in percent, the internal tax per unit, and `base` 'T'
  // (price with taxes) or 'B' (net).
  void Item(fiscal::Cifra cantidad, fiscal::Cifra precio, fiscal::Cifra tasa, fiscal::Cifra interno,
            bool negativa, char base);
  // A discount (negative) or surcharge, spread over the rates in
  // proportion to what each sold. False when what is sold so far is not
  // more than zero: the printer takes no adjustment then.
  bool Ajuste(int64_t centesimos);
  void Percepcion(int64_t centesimos);

  // The totals as printed, in hundredths; false when an amount passes what
  // the printer adds up.
  bool Totales(Cotizacion& c);

 private:
  struct PorTasa {
    int64_t neto = 0, iva = 0, interno = 0;  // hundred-millionths
  };
  // What the lines sum so far; marks the overflow.
  int64_t Vendido();
  void Sumar(int64_t tasa_x100, const PorTasa& parte);

  Familia familia_;
  bool letra_a_;
  int decimales_precio_;
  bool formularios_;
  std::map<int64_t, PorTasa> tasas_;  // by rate in hundredths of a percent
  int64_t percepciones_ = 0;
  bool desborde_ = false;
};

}  // namespace documento
