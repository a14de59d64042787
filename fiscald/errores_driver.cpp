#include "fiscald/errores_driver.h"

#include <string>
#include <string_view>

namespace fiscald {

namespace {

// The drivers' messages by their first words, and a word they must hold
// too where the first words are shared with other messages; the first
// that matches says. A refusal for a Z closing due names it after the
// printer's own words.
struct Texto {
  std::string_view comienzo, contiene;
  SignificadoError significado;
};
constexpr Texto kTextos[] = {
    {"Error en la comunicacion", "", SignificadoError::kEnlacePerdido},
    {"Falta definir", "", SignificadoError::kSinParametros},
    {"Error al leer el puerto", "", SignificadoError::kPuerto},
    {"Error al escribir en el puerto", "", SignificadoError::kPuerto},
    // Opening and setting up the port, before any byte goes out.
    {"Error al crear el puerto", "", SignificadoError::kPuertoSinAbrir},
    {"Error al dimensionar los buffers", "", SignificadoError::kPuertoSinAbrir},
    {"Error al leer timeout", "", SignificadoError::kPuertoSinAbrir},
    {"Error al grabar timeout", "", SignificadoError::kPuertoSinAbrir},
    {"Error al ", "puerto", SignificadoError::kPuertoSinAbrir},
    {"", kDebeCierreZ, SignificadoError::kCierreZ},
    {"Comando no valido para el estado fiscal actual", "", SignificadoError::kRechazoPorEstado},
};

}  // namespace

SignificadoError Significado(const nlohmann::json& r) {
  if (!r.value("error", false)) return SignificadoError::kNinguno;
  const std::string m = r.value("mensaje", "");
  for (const Texto& t : kTextos)
    if (m.starts_with(t.comienzo) && m.find(t.contiene) != std::string::npos) return t.significado;
  return SignificadoError::kNinguno;
}

bool SinConexion(const nlohmann::json& r) {
  const SignificadoError s = Significado(r);
  return s == SignificadoError::kEnlacePerdido || s == SignificadoError::kSinParametros ||
         s == SignificadoError::kPuerto || s == SignificadoError::kPuertoSinAbrir;
}

bool Dudoso(const nlohmann::json& r) {
  const SignificadoError s = Significado(r);
  return s == SignificadoError::kEnlacePerdido || s == SignificadoError::kPuerto;
}

bool RechazoPorEstado(const nlohmann::json& r) {
  return Significado(r) == SignificadoError::kRechazoPorEstado;
}

}  // namespace fiscald
