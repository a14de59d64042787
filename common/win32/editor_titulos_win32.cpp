#include "common/edicion_titulos.h"
#include "common/win32/operador_win32.h"

namespace fiscal {
ResultadoDialogo EditarTitulosWin32(EdicionTitulos&) { return ResultadoDialogo::SinPantalla; }
}  // namespace fiscal
