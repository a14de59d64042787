// A printer's closings as the API shows them: the detail its driver logs
// ("|01=00012|...|08=000000917700", the printer's return fields) read as
// named values, and the Z closings a doubt settled, which the driver
// never logged.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "fiscald/configuracion.h"

namespace fiscald {

using nlohmann::json;

// The fields of a closing's detail by name: counts and document numbers
// as whole numbers, amounts as decimal strings ("9177.00"). A field this
// family does not name, or a value that is no number, is left out; an
// unknown family gives an empty object.
json DetalleCierre(std::string_view detalle, Familia familia);

// A settled job's closing, when the job is a Z closing the printer did
// (a doubt settled as printed): {"titulo", "detalle": {}, "trabajo",
// "resuelto_por"}, its title the settling's local time as a logged
// closing's ("Z/----- 13/12/26 21:05:00"). Nothing for any other job.
std::optional<json> CierreResuelto(const json& trabajo);

}  // namespace fiscald
