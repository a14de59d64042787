// The parameter editor drawn with FLTK from the shared control table.
#include <FL/Fl_Window.H>

#include <string>

#include "common/driver.h"
#include "common/edicion_parametros.h"
#include "common/plataforma.h"
#include "common/posix/operador_fltk_formulario.h"
#include "common/posix/operador_fltk_ventana.h"
#include "resources/editor_parametros.h"

namespace fiscal::fltk {

ResultadoDialogo EditarParametros(EdicionParametros& edicion) {
  using editor::Campo;
  const editor::Dialogo& dialogo = editor::DialogoDe(kDriver.marca);
  Formulario formulario(
      dialogo,
      [&](Campo c) {
        return c == Campo::TextoImpresora ? edicion.TextoImpresora()
                                          : editor::LeerCampo(edicion.copia, c);
      },
      [&](Campo c, std::string_view t) { editor::PonerCampo(edicion.copia, c, t); });
  VentanaFormulario ventana(dialogo, edicion.Titulo(), formulario);
  formulario.Crear();
  ventana.end();
  formulario.MostrarValores();

  bool grabado = false;
  formulario.al_elegir = [&](const editor::Control& c) {
    if (c.campo == Campo::TipoComprobante) {
      formulario.TomarValores();
      edicion.CambiarTipoComprobante(c.valor);
      formulario.MostrarValores();
    } else if (c.campo == Campo::Grabar) {
      formulario.TomarValores();
      edicion.Grabar();
      grabado = true;
      ventana.hide();
    } else if (c.campo == Campo::Salir) {
      ventana.hide();
    }
  };
  EsperarCierre(ventana);
  return grabado ? ResultadoDialogo::Grabado : ResultadoDialogo::Cerrado;
}

}  // namespace fiscal::fltk
