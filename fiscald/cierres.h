// The closings log a driver keeps in the printer's folder (CIERRES.LOG, a
// profile file with a [Historial] section), read for the API and /metrics.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace fiscald {

// The closings, newest first:
// [{"titulo": "Z/00123 24/10/13 18:12:04", "detalle": "|01=..."}].
nlohmann::json LeerCierres(const std::string& carpeta);

// The time of the newest Z closing, from its title "Z/00123 24/10/13
// 18:12:04" (dd/mm/yy), in seconds since 1970 as the printer's local time.
std::optional<long long> UltimoCierreZ(const std::string& carpeta);

}  // namespace fiscald
