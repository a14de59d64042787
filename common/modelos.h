// Each driver's defaults of the line lengths and issue flags, by document
// type and printer model. The drivers apply them when they load their
// parameters; the tools that build documents for a printer read the same
// rows, so that both agree on what a parameter file leaves unsaid.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace fiscal {

// One row of a driver's table of defaults by document type and model.
struct FilaModelo {
  std::string_view tipo;    // document type; blank: any other type
  std::string_view modelo;  // printer model; blank: any model
  uint8_t longitudes[6];    // ObsFac, LinFac, PagFac, LinNoF, LinPag, LinCot
  uint8_t emite[5];         // FAC, CRE, RTO, PAG, COT
};

inline constexpr FilaModelo kModelosEpson[] = {
    {"FC", "LX-300F", {23, 23, 40, 40, 40, 100}, {1, 1, 1, 1, 1}},
    {"FC", "FX-880F", {40, 23, 40, 40, 40, 100}, {1, 0, 0, 0, 1}},
    {"FC", "", {40, 23, 40, 40, 40, 100}, {1, 0, 0, 0, 0}},
    {"TQ", "U950-F", {26, 20, 25, 40, 40, 100}, {0, 0, 0, 0, 0}},
    {"TQ", "", {22, 20, 25, 40, 40, 100}, {0, 0, 0, 0, 0}},
    {"", "U950-F", {26, 20, 25, 40, 40, 100}, {1, 0, 0, 0, 0}},
    {"", "TM-U200", {22, 20, 25, 40, 40, 100}, {1, 1, 0, 0, 0}},
    {"", "", {22, 20, 25, 40, 40, 100}, {1, 0, 0, 0, 0}},
};

// The Hasar model plays no part.
inline constexpr FilaModelo kModelosHasar[] = {
    {"FC", "", {50, 50, 50, 120, 106, 106}, {1, 1, 1, 1, 1}},
    {"TQ", "", {30, 20, 30, 40, 40, 106}, {0, 0, 0, 0, 0}},
    {"", "", {30, 20, 30, 40, 40, 106}, {1, 0, 0, 0, 0}},
};

// The first row that matches the document type and the model; null when
// none does (every table ends with a row for any type and model).
constexpr const FilaModelo* BuscarFilaModelo(std::span<const FilaModelo> filas,
                                             std::string_view tipo, std::string_view modelo) {
  for (const FilaModelo& f : filas) {
    bool tipo_coincide = f.tipo.empty() ? (tipo != "FC" && tipo != "TQ") : f.tipo == tipo;
    if (tipo_coincide && (f.modelo.empty() || f.modelo == modelo)) return &f;
  }
  return nullptr;
}

}  // namespace fiscal
