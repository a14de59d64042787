/*
 * Turns an order's answer into one meaning by matching its message against a short table of driver
 * texts. The three yes-or-no questions are then answered from that single meaning.
 */
#include "fiscald/errores_driver.h"

#include <string>
#include <string_view>

namespace fiscald {

namespace {

// The drivers' messages by their first words, and a word they must hold
// too where the first words are shared with other messages.
struct Texto {
  // An empty `contiene` matches any message, because finding an empty view always succeeds.
  std::string_view comienzo, contiene;
  SignificadoError significado;
};
constexpr Texto kTextos[] = {
    {"Error en la comunicacion", "", SignificadoError::kEnlacePerdido},
    {"Falta definir", "", SignificadoError::kSinParametros},
    {"Error al ", "puerto", SignificadoError::kPuerto},
    {"Comando no valido para el estado fiscal actual", "", SignificadoError::kRechazoPorEstado},
};

}  // namespace

SignificadoError Significado(const nlohmann::json& r) {
  // An answer whose "error" is missing or false is kNinguno, whatever its message says. Otherwise
  // the first table row whose start and inner word both match decides.
  if (!r.value("error", false)) return SignificadoError::kNinguno;
  const std::string m = r.value("mensaje", "");
  for (const Texto& t : kTextos)
    if (m.starts_with(t.comienzo) && m.find(t.contiene) != std::string::npos) return t.significado;
  return SignificadoError::kNinguno;
}

bool SinConexion(const nlohmann::json& r) {
  // A lost link, unsaved parameters and a port failure all count as no connection; a refusal for
  // state does not.
  const SignificadoError s = Significado(r);
  return s == SignificadoError::kEnlacePerdido || s == SignificadoError::kSinParametros ||
         s == SignificadoError::kPuerto;
}

bool ComunicacionPerdida(const nlohmann::json& r) {
  return Significado(r) == SignificadoError::kEnlacePerdido;
}

bool RechazoPorEstado(const nlohmann::json& r) {
  return Significado(r) == SignificadoError::kRechazoPorEstado;
}

}  // namespace fiscald
