// The tables of numbers at the edge of their printer fields and just past
// them, one per driver: what a case gives and how its outcome reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/soporte/entorno_prueba.h"

namespace prueba {

struct CasoCifra {
  const char* nombre;
  int16_t orden;
  std::vector<std::string> args;
  const char* error = "";  // "" = fits; then `campo` is among the fields sent
  const char* campo = "";
  const char* modo = "TQ";
  const char* tipo = "F";  // kind and letter of the document in progress
  const char* letra = "B";
  friend void PrintTo(const CasoCifra& c, std::ostream* os) { *os << c.nombre; }
};

// The arguments of a document opening that asks for `copias` copies.
inline std::vector<std::string> AperturaConCopias(std::string copias) {
  std::vector<std::string> a(12, "");
  a.push_back(std::move(copias));
  return a;
}

inline bool CampoEnviado(const std::vector<TramaEnviada>& tramas, std::string_view campo) {
  return std::any_of(tramas.begin(), tramas.end(), [campo](const TramaEnviada& t) {
    return std::find(t.campos.begin(), t.campos.end(), campo) != t.campos.end();
  });
}

}  // namespace prueba
