/*
 * Reads one order argument as a Cifra through CamposNumericos, bounding its whole part at
 * 900,000,000.
 */
#include "hasar/cifras_hasar.h"

namespace fiscal {

Cifra LeerCifra(CamposNumericos& cifras, std::string_view argumento, std::string_view nombre) {
  constexpr int64_t kTope = 900'000'000;
  return {cifras.Numero(argumento, Cifra::kDecimales, kTope, nombre)};
}

}  // namespace fiscal
