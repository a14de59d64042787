// A job as the API shows it (GET /v1/trabajos/{id}, the lists, head
// office's results), built from its row in the journal.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace fiscald {

using nlohmann::json;

// A job's row as the journal keeps it, its JSON columns read.
struct FilaTrabajo {
  std::string id, impresora, clave, estado, creado;
  std::optional<std::string> terminado, mensaje, paso;
  json pedido;
  json incierto, resuelto;          // null when absent
  json resultados = json::array();  // of the orders that ended, by position
};

json TrabajoApi(const FilaTrabajo& fila);

}  // namespace fiscald
