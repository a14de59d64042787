// Reading the printer's answers to the orders that ask what it holds: its
// last numbers by kind and whether a document is open. Pure functions of
// the answers; the printer's loop runs the orders.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "fiscald/configuracion.h"

namespace fiscald {

using nlohmann::json;

// What the printer said when asked what it holds.
struct Lectura {
  json crudo;      // the answer of the order that asked
  json respuesta;  // what the uncertain jobs keep of it
  json numeros;    // its last numbers by kind, as it reports them
};

// The orders that ask, by family: 201 and, for Epson, 205 after a 201 that
// went well; 200 for a library of unknown family.
// Reads `r`, the answer to the first order, and `documento`, Epson's
// answer to 205.
Lectura LeerConsulta(Familia familia, const json& r, const std::optional<json>& documento);

}  // namespace fiscald
