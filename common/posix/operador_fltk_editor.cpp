// The parameter editor drawn with FLTK from the shared control table.
#include <FL/Fl_Window.H>

#include <string>

#include "common/edicion_parametros.h"
#include "common/plataforma.h"
#include "common/posix/operador_fltk_formulario.h"
#include "common/posix/operador_fltk_ventana.h"
#include "resources/editor_parametros.h"

namespace fiscal::fltk {

ResultadoDialogo EditarParametros(EdicionParametros& edicion, std::string_view marca) {
  const editor::Dialogo& dialogo = editor::DialogoDe(marca);
  // Values are read from the edit and written to edicion.copia; the widgets join the window
  // because it is the current group until end(), and are filled only after that.
  Formulario formulario(
      dialogo, [&](editor::Campo c) { return editor::LeerCampo(edicion, c); },
      [&](editor::Campo c, std::string_view t) { editor::PonerCampo(edicion.copia, c, t); });
  VentanaFormulario ventana(dialogo, edicion.Titulo(), formulario);
  formulario.Crear();
  ventana.end();
  formulario.MostrarValores();

  // editor::Elegido decides what each control does; its callback records whether the edit was
  // saved and hides the window, ending EsperarCierre, so Grabado comes back only when it was
  // called with true.
  bool grabado = false;
  formulario.al_elegir = [&](const editor::Control& c) {
    editor::Elegido(edicion, formulario, c, [&](bool g) {
      grabado = g;
      ventana.hide();
    });
  };
  EsperarCierre(ventana);
  return grabado ? ResultadoDialogo::Grabado : ResultadoDialogo::Cerrado;
}

}  // namespace fiscal::fltk
