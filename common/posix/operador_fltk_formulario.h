// The FLTK side of a window description (resources/controles.h): the
// widgets of its controls, their values read from and written to an
// editor's copy, and the keyboard rules every editor window follows.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/controles.h"

namespace fiscal::fltk {

// A spin box: a number field and two arrow buttons. Up and Down step it by
// its step while its field has the focus, as the arrows do; it stops at
// the ends of its range. Child 0 is the field.
class Giro final : public Fl_Group {
 public:
  Giro(const editor::Control& c);
  Fl_Input& Entrada() { return *entrada_; }
  // The field's number, held within the range.
  int Valor() const;
  void Valor(int v);
  void Pasar(int pasos);

 private:
  const editor::Control& control_;
  Fl_Input* entrada_;
};

// The widgets of one description. Values come from `leer` and go back
// through `poner`, both by the control's field, as Windows-1252 text.
class Formulario {
 public:
  using Leer = std::function<std::string(editor::Campo)>;
  using Poner = std::function<void(editor::Campo, std::string_view)>;

  Formulario(const editor::Dialogo& dialogo, Leer leer, Poner poner)
      : dialogo_(dialogo), leer_(std::move(leer)), poner_(std::move(poner)) {}

  // Adds every control to the window being built.
  void Crear();
  // The values of `leer` into the controls (one field, or all).
  void MostrarValores();
  void MostrarValor(editor::Campo campo);
  // The controls' values through `poner`.
  void TomarValores();
  // The widget of a field's first control (a Tabla's list).
  Fl_Widget* Widget(editor::Campo campo) const;

  // A button pressed, a radio button chosen (the others of its field are
  // off already), or Enter on a list.
  std::function<void(const editor::Control&)> al_elegir;

  // Enter: on a button or a list it acts as a click; anywhere else the
  // focus moves to the next control, as Tab does.
  void Enter();

 private:
  struct Pieza {
    const editor::Control* control;
    Fl_Widget* widget;
  };
  const Pieza* PiezaDe(const Fl_Widget* w) const;
  void Mostrar(const Pieza& p);
  static void Elegido(Fl_Widget* w, void* datos);

  const editor::Dialogo& dialogo_;
  Leer leer_;
  Poner poner_;
  std::vector<Pieza> piezas_;
};

// A window of a description: its size and caption, Enter to its form.
class VentanaFormulario final : public Fl_Window {
 public:
  VentanaFormulario(const editor::Dialogo& d, std::string_view titulo, Formulario& f);
  int handle(int evento) override;

 private:
  Formulario& formulario_;
};

}  // namespace fiscal::fltk
