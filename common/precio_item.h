// An item's unit price as the Epson driver sends it. The printer adds up
// what it is sent, so whoever tells a document's total before printing it
// (the document mapping) converts the price with this same code.
#pragma once

#include <cstdint>

#include "common/cifra.h"
#include "common/decimal.h"

namespace fiscal {

// Converted prices stay below this many millionths, so that rounding them
// later cannot overflow; the printer refuses such a price anyway.
constexpr int64_t kTopePrecio = INT64_MAX / 4;

// The unit price of an Epson item line, before its field rounds it. The
// printer takes letter A's prices net of the rates and every other
// letter's with them: `base` 'T' (the price includes the taxes) is made
// net on letter A, 'B' (net) is taxed elsewhere, each with the rate
// `tasa_x100` (percent x 100, both rates added), rounded half away from
// zero to millionths. Off letter A the fixed internal tax per unit goes
// inside the price. Price, rate and tax are non-negative.
Decimal PrecioItemEpson(Decimal precio, int64_t tasa_x100, bool letra_a, char base,
                        Decimal interno);

// Hasar keeps the internal-tax coefficient to this many decimals.
constexpr int kDecimalesCoeficiente = 8;

// A Hasar item's prices after its internal tax: the coefficient K of the
// price that is not internal tax, and the price and tax to send.
struct ImpuestoInterno {
  Cifra k, precio, interno;
};

// For unit price `p` > 0 and internal tax per unit `t` > 0, both without
// sign, the VAT rate in percent, whether the price is net (`base_neta`)
// and whether the document is letter A.
ImpuestoInterno CalcularInternoHasar(Cifra p, Cifra t, Cifra tasa, bool base_neta, bool letra_a);

}  // namespace fiscal
