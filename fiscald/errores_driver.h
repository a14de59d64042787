// What a driver's error message means to the service. The drivers' texts
// are fixed; each is recognised by its first words, in one table.
#pragma once

#include <nlohmann/json.hpp>

namespace fiscald {

enum class SignificadoError {
  kNinguno,           // no error, or one this table does not name
  kSinParametros,     // the printer's parameters were never saved
  kPuertoSinAbrir,    // the port could not be opened or set up: nothing went out
  kPuerto,            // the port failed reading or writing: a command may have gone out
  kEnlacePerdido,     // the line failed while the command was under way
  kCierreZ,           // the day awaits its Z closing: no document opens
  kRechazoPorEstado,  // the printer refused the command for its state
};

// The words a shop reads when the day awaits its Z closing.
inline constexpr const char* kDebeCierreZ = "Debe realizar el cierre Z";

// The meaning of an order's answer {"error", "mensaje"}.
SignificadoError Significado(const nlohmann::json& respuesta);

// The printer did not get the order or its answer was lost: the port, the
// link, or parameters that were never saved.
bool SinConexion(const nlohmann::json& respuesta);
// The port or the link failed after the order's bytes may have reached the
// printer (a read or write error, the port gone, a time-out, a broken
// frame): nobody knows what it did. Only the printer's evidence tells.
bool Dudoso(const nlohmann::json& respuesta);
// The printer refused the command for the state it is in: at an opening,
// a document is already open.
bool RechazoPorEstado(const nlohmann::json& respuesta);

}  // namespace fiscald
