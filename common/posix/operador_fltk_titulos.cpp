#include "common/edicion_titulos.h"
#include "common/plataforma.h"
#include "common/posix/operador_fltk_ventana.h"

namespace fiscal::fltk {
ResultadoDialogo EditarTitulos(EdicionTitulos&) { return ResultadoDialogo::SinPantalla; }
}  // namespace fiscal::fltk
