// The parameter editor as a Win32 dialog built in memory from the shared
// control table.
#include <windows.h>

#include <string>

#include "common/driver.h"
#include "common/edicion_parametros.h"
#include "common/win32/formulario_win32.h"
#include "common/win32/operador_win32.h"
#include "resources/editor_parametros.h"

namespace fiscal {

// Runs the parameter dialog modally. Values are read from edicion and written into edicion.copia,
// so nothing changes until editor::Elegido acts on a button.
ResultadoDialogo EditarParametrosWin32(EdicionParametros& edicion) {
  FormularioWin32 formulario(
      editor::DialogoDe(kDriver.marca), edicion.Titulo(),
      [&](editor::Campo c) { return editor::LeerCampo(edicion, c); },
      [&](editor::Campo c, std::string_view t) { editor::PonerCampo(edicion.copia, c, t); });
  formulario.al_elegir = [&](const editor::Control& c) {
    // Elegido reports whether it saved: true closes the dialog with 1, false closes it with 0.
    editor::Elegido(edicion, formulario, c, [&](bool grabado) { formulario.Cerrar(grabado); });
  };
  const INT_PTR r = formulario.Mostrar();
  // -1 means the dialog could not be created at all, which is reported as SinPantalla.
  if (r == -1) return ResultadoDialogo::SinPantalla;
  return r == 1 ? ResultadoDialogo::Grabado : ResultadoDialogo::Cerrado;
}

}  // namespace fiscal
