// The files of the shop's page, built into the program from the folder
// pagina/: served by name with their content type.
#pragma once

#include <cstddef>
#include <string_view>

namespace fiscald {

struct ArchivoPagina {
  std::string_view nombre, tipo, contenido;
};

// The file of that name, or null.
const ArchivoPagina* BuscarArchivoPagina(std::string_view nombre);

// docs/openapi.json, the description of the API, built in the same way.
std::string_view DescripcionApi();

}  // namespace fiscald
