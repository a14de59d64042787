// A number in an order argument, read whole: the reader behind the drivers'
// "<nombre> no es un numero: <argumento>", on its own so that a host (the
// print service) can check a text exactly as the drivers will read it.
#pragma once

#include <cstdint>
#include <string_view>

namespace fiscal {

// An order argument read whole. The text, blanks and tabs around it
// aside, is a sign, digits with at most one decimal mark, and an exponent
// ("1e1" is 10); the mark is a point, or a comma when it is the text's only
// comma and there is no point ("1,5" is 1.5, as hosts in this country
// write it). A blank text is 0.
struct LecturaNumero {
  enum Clase { kNumero, kNoNumero, kFueraDeRango } clase = kNumero;
  // In units of the last of the decimal places asked for, rounded half away
  // from zero; 0 unless `clase` is kNumero.
  int64_t valor = 0;
};
// `decimales` places (at most 18); a value whose whole part passes
// `tope_entero` is kFueraDeRango.
LecturaNumero LeerNumero(std::string_view texto, int decimales, int64_t tope_entero);

}  // namespace fiscal
