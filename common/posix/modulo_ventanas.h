// What the drivers and the windows module (libdrvfiscal-ventanas.so) agree
// on. The module holds the FLTK operator, so that the drivers need neither
// FLTK nor X11: a driver loads it with dlopen when the process has a
// display and calls its one entry point by name.
#pragma once

#include "common/plataforma.h"

namespace fiscal {

// The entry point: `version` is the loading driver's LP_FISCAL_VERSION and
// `marca` its brand (DescripcionDriver::marca). Returns the windowed
// operator of that driver, or null when the X display cannot be opened or
// the module comes from another version: the two share C++ classes, whose
// layout only the same build guarantees.
using EntradaVentanas = Operador* (*)(const char* version, const char* marca);
inline constexpr const char* kEntradaVentanas = "drvfiscal_operador_ventanas";

// The driver's side: the windowed operator when DISPLAY is set and the
// module loads, null otherwise. The module is looked for beside this
// library (the path it was loaded by, then that path with links resolved)
// and then in the folder it is installed to.
Operador* CargarOperadorVentanas();

}  // namespace fiscal
