// The item line's numbers read from the order's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/cifra.h"
#include "common/formatos.h"

namespace fiscal {

// An order argument read whole to ten decimals, as CamposNumericos::Numero
// reads it; a whole part beyond 900,000,000 (far beyond any field) is out
// of range.
Cifra LeerCifra(CamposNumericos& cifras, std::string_view argumento, std::string_view nombre);

}  // namespace fiscal
