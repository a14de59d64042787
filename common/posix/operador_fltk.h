// The operator of a POSIX process with an X display: FLTK message boxes
// and the parameter editor built from resources/editor_parametros.h. It
// lives in the windows module (modulo_ventanas_fltk.cpp), which the
// drivers load; tests link it in.
#pragma once

#include <functional>
#include <string_view>

#include "common/plataforma.h"

class Fl_Window;

namespace fiscal {

// The FLTK operator for the driver of brand `marca` when an X display can
// be opened (the first call tries once), null otherwise. The display is
// opened here and handed to FLTK, so a process without one never reaches
// FLTK's own attempt, which exits.
Operador* OperadorFltk(std::string_view marca);

// Called with every window the operator shows, once it is on screen and
// before the operator waits for it; tests drive the window from here. An
// empty function removes the hook.
void PonerGanchoVentanas(std::function<void(Fl_Window&)> gancho);

}  // namespace fiscal
