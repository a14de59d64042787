// Reading the printer's answers to the orders that ask what it holds: its
// last numbers by kind and whether a document is open. Pure functions of
// the answers; the printer's loop runs the orders.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "fiscald/configuracion.h"

namespace fiscald {

using nlohmann::json;

// Keys of Lectura::numeros besides the fields of 201: Hasar's counts of
// the day's documents (205), which move with kinds that keep no last
// number of their own (receipts, quotes, non-fiscal documents).
inline constexpr std::string_view kDiaFiscales = "dia.fiscales";
inline constexpr std::string_view kDiaNoFiscales = "dia.no_fiscales";
inline constexpr std::string_view kDiaCancelados = "dia.cancelados";
inline bool EsContadorDelDia(std::string_view clave) { return clave.starts_with("dia."); }

// What the printer said when asked what it holds.
struct Lectura {
  json crudo;      // the answer of the order that asked
  json respuesta;  // what the uncertain jobs keep of it
  json numeros;    // its last numbers by kind, as it reports them
};

// The orders that ask, by family: 201 and then 205 after a 201 that went
// well; 200 for a library of unknown family. Reads `r`, the answer to the
// first order, and `segunda`, the answer to 205: Epson's document in
// progress, Hasar's counts of the day.
Lectura LeerConsulta(Familia familia, const json& r, const std::optional<json>& segunda);

}  // namespace fiscald
