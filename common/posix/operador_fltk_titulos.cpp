// The title editor drawn with FLTK: the list of the printer's title lines
// and the window that changes one of them, both built from
// resources/editor_titulos.h.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>

#include <string>

#include "common/edicion_titulos.h"
#include "common/plataforma.h"
#include "common/posix/operador_fltk_formulario.h"
#include "common/posix/operador_fltk_ventana.h"
#include "common/texto.h"
#include "resources/editor_titulos.h"

namespace fiscal::fltk {

namespace {

using editor::Campo;

// The line window on a copy of row `fila`. "Grabar" writes the line and
// closes it; after an error (already reported) it stays open.
void EditarLinea(EdicionTitulos& edicion, size_t fila, std::string_view marca) {
  const editor::Dialogo& dialogo = editor::VentanaLinea(marca);
  LineaTitulo copia = edicion.filas[fila];
  Formulario formulario(
      dialogo, [&](Campo c) { return editor::LeerCampo(copia, c); },
      [&](Campo c, std::string_view t) { editor::PonerCampo(copia, c, t); });
  VentanaFormulario ventana(dialogo, dialogo.titulo, formulario);
  formulario.Crear();
  ventana.end();
  formulario.MostrarValores();
  formulario.al_elegir = [&](const editor::Control& c) {
    if (c.campo == Campo::Grabar) {
      formulario.TomarValores();
      if (edicion.GrabarLinea(fila, copia)) ventana.hide();
    } else if (c.campo == Campo::Salir) {
      ventana.hide();
    }
  };
  EsperarCierre(ventana);
}

std::string Fila(const LineaTitulo& l) { return Cp1252AUtf8(editor::Renglon(l)); }

}  // namespace

ResultadoDialogo EditarTitulos(EdicionTitulos& edicion, std::string_view marca) {
  if (!edicion.Abrir()) return ResultadoDialogo::Cerrado;
  const editor::Dialogo& dialogo = editor::VentanaTitulos(marca);
  Formulario formulario(dialogo, [&](Campo c) { return editor::LeerCampo(edicion, c); }, {});
  VentanaFormulario ventana(dialogo, dialogo.titulo, formulario);
  formulario.Crear();
  ventana.end();
  auto& lista = *static_cast<Fl_Browser*>(formulario.Widget(Campo::Titulos));

  // The list follows the rows read so far.
  auto seguir_filas = [&] {
    const auto& filas = edicion.filas;
    while (static_cast<size_t>(lista.size()) > filas.size()) lista.remove(lista.size());
    for (size_t i = static_cast<size_t>(lista.size()); i < filas.size(); ++i)
      lista.add(Fila(filas[i]).c_str());
  };
  bool leyendo = true;
  formulario.al_elegir = [&](const editor::Control& c) {
    if (c.campo == Campo::Salir) {
      ventana.hide();
      return;
    }
    // "Editar", Enter or a double click on a row; nothing while reading.
    const int n = lista.value();
    if (leyendo || n < 1 || static_cast<size_t>(n) > edicion.filas.size()) return;
    EditarLinea(edicion, static_cast<size_t>(n - 1), marca);
    lista.text(n, Fila(edicion.filas[static_cast<size_t>(n - 1)]).c_str());
    lista.take_focus();
  };

  EsperarCierre(ventana, [&] {
    edicion.LeerTitulos([&] {
      formulario.MostrarValor(Campo::Mensaje);
      seguir_filas();
      Fl::check();
      return ventana.shown() != 0;  // closed meanwhile: stop reading
    });
    leyendo = false;
    formulario.MostrarValor(Campo::Mensaje);
    seguir_filas();
    if (lista.size() > 0) lista.value(1);
    lista.take_focus();
  });
  return ResultadoDialogo::Cerrado;
}

}  // namespace fiscal::fltk
