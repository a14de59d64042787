// What the card (228) and health-insurance (229) coupon orders of both
// drivers share: the arguments as the coupons use them, and the card
// coupon as the lines of a non-fiscal document (how a Hasar printer always
// prints it, and an Epson printer when it refuses its coupon command).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/driver.h"
#include "common/formatos.h"

namespace fiscal {

// Arguments 1 to 14 of the card coupon order; 4 is the expiry (yymm) and
// 9 the amount.
constexpr int kArgumentosCupon = 14;
constexpr int kArgumentoImporte = 9;

// The reply to a health-insurance coupon that the parameters do not allow.
inline constexpr std::string_view kSinObraSocial =
    "Debe indicar en parametros que utiliza|este tipo de comprobantes.";

// Argument n as a coupon uses it: its first 20 characters, trailing
// blanks removed.
std::string_view ValorCupon(const Argumentos& a, int n);

// The expiry as a date on the first of the month: the first 4 characters
// of argument 4 and "01"; "000000" when it is blank.
std::string VencimientoCupon(const Argumentos& a);

// The amount: argument 9 (its first 20 characters) read whole; a text
// that is not a number, or too large, is noted in `cifras`.
Decimal ImporteCupon(const Argumentos& a, CamposNumericos& cifras);

// The copies of a health-insurance coupon: argument 6 as a whole number,
// at most 4; 0 stays 0. A count beyond 8 bits is out of range in `cifras`.
uint8_t CopiasCupon(const Argumentos& a, CamposNumericos& cifras);

// The lines of the card coupon as a non-fiscal document, in order: each
// argument the host gave under its label (the expiry always, as mm/yy;
// the amount as `importe`, read with ImporteCupon),
// then the signature, clarification and telephone blocks the parameters
// LP_TarjFirma, LP_TarjAclaracion and LP_TarjTelefono ask for.
std::vector<std::string> LineasCuponTarjeta(const Argumentos& a, Decimal importe);

}  // namespace fiscal
