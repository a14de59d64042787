// What a driver's error message means to the service. The drivers' texts
// are fixed; each is recognised by its first words, in one table.
#pragma once

#include <nlohmann/json.hpp>

namespace fiscald {

enum class SignificadoError {
  kNinguno,           // no error, or one this table does not name
  kSinParametros,     // the printer's parameters were never saved
  kPuerto,            // the port could not be opened, read or written
  kEnlacePerdido,     // the line failed while the command was under way
  kRechazoPorEstado,  // the printer refused the command for its state
};

// The meaning of an order's answer {"error", "mensaje"}.
SignificadoError Significado(const nlohmann::json& respuesta);

// The printer did not get the order or its answer was lost: the port, the
// link, or parameters that were never saved.
bool SinConexion(const nlohmann::json& respuesta);
// Only the link failed while the order's command may have reached the
// printer: nobody knows whether it printed.
bool ComunicacionPerdida(const nlohmann::json& respuesta);
// The printer refused the command for the state it is in: at an opening,
// a document is already open.
bool RechazoPorEstado(const nlohmann::json& respuesta);

}  // namespace fiscald
