/*
 * Turns each control of a window description into an FLTK widget and moves values between the
 * widgets and an editor through two callbacks. Crear must run while the window is the current
 * group, as each widget is made with new and left to that window; it records every control that
 * has a value or an action with its widget, in the description's order. MostrarValores fills the
 * widgets from leer, TomarValores sends their values back through poner, and buttons, radio
 * buttons and table rows reach al_elegir through the shared Elegido callback. VentanaFormulario
 * passes Enter to Formulario::Enter, which moves the focus in that same order.
 */
#include "common/posix/operador_fltk_formulario.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Repeat_Button.H>
#include <FL/Fl_Round_Button.H>

#include "common/posix/operador_fltk_ventana.h"
#include "common/texto.h"

namespace fiscal::fltk {

using editor::Campo;
using editor::Clase;
using editor::Control;

namespace {

// The spin box's field: it keeps Up and Down for the spin box, where a
// plain field would take them and do nothing.
class EntradaGiro final : public Fl_Input {
 public:
  EntradaGiro(int x, int y, int w, int h, Giro& giro) : Fl_Input(x, y, w, h), giro_(giro) {}
  int handle(int evento) override {
    // The step goes to the spin box, which clamps it and writes the field; every other key is the
    // plain field's.
    if (evento == FL_KEYBOARD && (Fl::event_key() == FL_Up || Fl::event_key() == FL_Down)) {
      giro_.Pasar(Fl::event_key() == FL_Up ? 1 : -1);
      return 1;
    }
    return Fl_Input::handle(evento);
  }

 private:
  Giro& giro_;
};

// The table's callback runs on every release, so this tells a double click from a single one.
bool Doble() { return Fl::event() == FL_RELEASE && Fl::event_clicks() > 0; }
bool EnterPulsado() {
  return Fl::event() == FL_KEYBOARD &&
         (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
}

constexpr int kAltoEncabezado = 34;  // the two heading lines over a list

}  // namespace

// The arrow column is h / 2 + 2 wide: for h 22 that is 13, leaving w - 13 for the field and two
// arrows 11 high, the lower at y + 11. The field is made first, so it is child 0.
Giro::Giro(const Control& c) : Fl_Group(c.caja.x, c.caja.y, c.caja.w, c.caja.h), control_(c) {
  const auto [x, y, w, h] = c.caja;
  const int flecha = h / 2 + 2;
  entrada_ = new EntradaGiro(x, y, w - flecha, h, *this);
  entrada_->type(FL_INT_INPUT);
  // No more than digitos characters can be typed.
  entrada_->maximum_size(c.digitos);
  entrada_->textsize(kLetra);
  // Enter must reach the window, which moves the focus on.
  entrada_->when(FL_WHEN_RELEASE);
  auto* arriba = new Fl_Repeat_Button(x + w - flecha, y, flecha, h / 2, "@-42<");
  auto* abajo = new Fl_Repeat_Button(x + w - flecha, y + h - h / 2, flecha, h / 2, "@-42>");
  // The arrows reach the spin box through parent(), which holds because they are built inside this
  // group before end().
  arriba->callback([](Fl_Widget* b, void*) { static_cast<Giro*>(b->parent())->Pasar(1); });
  abajo->callback([](Fl_Widget* b, void*) { static_cast<Giro*>(b->parent())->Pasar(-1); });
  for (Fl_Button* b : {arriba, abajo}) {
    b->labelsize(8);
    b->visible_focus(0);  // Tab goes to the field only
  }
  end();
}

// Whatever was typed, editor::Acotado holds the number within the control's range.
int Giro::Valor() const { return editor::Acotado(control_, entrada_->value()); }

void Giro::Valor(int v) { entrada_->value(std::to_string(v).c_str()); }

// editor::Pasar works out the stepped number from the field's text; the result is written back
// into the field.
void Giro::Pasar(int pasos) { Valor(editor::Pasar(control_, entrada_->value(), pasos)); }

void Formulario::Crear() {
  for (const Control& c : dialogo_.controles) {
    const auto [x, y, w, h] = c.caja;
    // Converted and "@"-escaped once per control, for whichever widget takes it as its caption.
    const std::string etiqueta = SinSimbolos(ParaMostrar(c.etiqueta));
    Fl_Widget* widget = nullptr;
    switch (c.clase) {
      // The frame starts 7 pixels down, so the caption at y sits across its line; the caption box
      // starts at zero width and is sized to the measured label plus 6. A Grupo is not recorded.
      case Clase::Grupo: {
        // A frame, and its caption on the frame line over a patch of
        // background.
        new Fl_Box(FL_ENGRAVED_FRAME, x, y + 7, w, h - 7, nullptr);
        auto* t = new Fl_Box(FL_FLAT_BOX, x + 8, y, 0, 14, nullptr);
        t->copy_label(etiqueta.c_str());
        t->labelsize(kLetra);
        int lw = 0, lh = 0;
        t->measure_label(lw, lh);
        t->size(lw + 6, 14);
        continue;
      }
      case Clase::Etiqueta: {
        auto* b = new Fl_Box(x, y, w, h);
        b->copy_label(etiqueta.c_str());
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        b->labelsize(kLetra);
        // A label with no field is never updated and is not recorded; one with a field is, so
        // Mostrar can replace its text.
        if (c.campo == Campo::Ninguno) continue;
        widget = b;
        break;
      }
      case Clase::Giro: widget = new Giro(c); break;
      case Clase::Lista: {
        auto* l = new Fl_Choice(x, y, w, h);
        for (const char* o : c.opciones) l->add(o);
        l->textsize(kLetra);
        widget = l;
        break;
      }
      case Clase::Marca: widget = new Fl_Check_Button(x, y, w, h); break;
      case Clase::Opcion: widget = new Fl_Round_Button(x, y, w, h); break;
      case Clase::Muestra: {
        auto* o = new Fl_Output(x, y, w, h);
        o->textfont(FL_COURIER);
        o->textsize(kLetra);
        o->color(FL_BACKGROUND_COLOR);
        widget = o;
        break;
      }
      case Clase::Texto: {
        auto* t = new Fl_Input(x, y, w, h);
        t->maximum_size(c.digitos);
        t->textsize(kLetra);
        t->when(FL_WHEN_RELEASE);
        widget = t;
        break;
      }
      case Clase::Tabla: {
        // The headings, then the list under them; Enter and a double click
        // act on the row.
        auto* encabezado = new Fl_Box(x, y, w, kAltoEncabezado);
        encabezado->copy_label(SinSimbolos(ParaMostrar(leer_(c.campo))).c_str());
        encabezado->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        encabezado->labelfont(FL_COURIER);
        encabezado->labelsize(kLetra);
        auto* l = new Fl_Hold_Browser(x, y + kAltoEncabezado, w, h - kAltoEncabezado);
        l->textfont(FL_COURIER);
        l->textsize(kLetra);
        l->format_char(0);  // rows are shown as they come
        l->when(FL_WHEN_RELEASE_ALWAYS | FL_WHEN_ENTER_KEY);
        widget = l;
        break;
      }
      case Clase::Boton: {
        widget = new Fl_Button(x, y, w, h);
        widget->tooltip(c.ayuda);
        break;
      }
    }
    // These three classes show the control's caption; the others either have none or get their
    // text from a value.
    if (c.clase == Clase::Marca || c.clase == Clase::Opcion || c.clase == Clase::Boton) {
      widget->copy_label(etiqueta.c_str());
      widget->labelsize(kLetra);
    }
    if (c.clase == Clase::Opcion || c.clase == Clase::Boton || c.clase == Clase::Tabla)
      widget->callback(Elegido, this);
    // The pointer is into dialogo_.controles, so it is valid as long as the description is.
    piezas_.push_back({&c, widget});
  }
}

void Formulario::Mostrar(const Pieza& p) {
  const Control& c = *p.control;
  const std::string valor = leer_(c.campo);
  switch (c.clase) {
    case Clase::Etiqueta:
      p.widget->copy_label(SinSimbolos(ParaMostrar(valor)).c_str());
      // An empty value hides the label; one with text shows it again.
      if (valor.empty()) {
        p.widget->hide();
      } else {
        p.widget->show();
      }
      break;
    case Clase::Giro: static_cast<Giro*>(p.widget)->Valor(editor::Acotado(c, valor)); break;
    case Clase::Lista: {
      auto* l = static_cast<Fl_Choice*>(p.widget);
      // find_index gives a negative number when no choice has that text.
      int i = l->find_index(valor.c_str());
      if (i < 0) {
        // A setting typed into the file: offered as one more choice.
        l->add(valor.c_str());
        i = l->find_index(valor.c_str());
      }
      l->value(i);
      break;
    }
    case Clase::Marca:
    // A check or radio button is on only when the field equals its own valor.
    case Clase::Opcion: static_cast<Fl_Button*>(p.widget)->value(valor == c.valor); break;
    case Clase::Muestra:
    // Both are Fl_Input_ widgets; the Windows-1252 value is shown as UTF-8.
    case Clase::Texto: static_cast<Fl_Input_*>(p.widget)->value(Cp1252AUtf8(valor).c_str()); break;
    default: break;
  }
}

void Formulario::MostrarValores() {
  for (const Pieza& p : piezas_) Mostrar(p);
}

void Formulario::MostrarValor(Campo campo) {
  for (const Pieza& p : piezas_)
    if (p.control->campo == campo) Mostrar(p);
}

// Each value goes back converted: a check button writes valor or valor_no, only the radio button
// that is on writes its field, and a list writes only when a choice is made (text() is not null).
// Muestra, Etiqueta, Tabla and Boton write nothing.
void Formulario::TomarValores() {
  for (const Pieza& p : piezas_) {
    const Control& c = *p.control;
    switch (c.clase) {
      case Clase::Giro:
        // The clamped number is written, so a typed value out of range is saved as the nearest
        // end.
        poner_(c.campo, std::to_string(static_cast<Giro*>(p.widget)->Valor()));
        break;
      case Clase::Lista: {
        auto* l = static_cast<Fl_Choice*>(p.widget);
        if (l->text()) poner_(c.campo, l->text());
        break;
      }
      case Clase::Marca:
        poner_(c.campo, static_cast<Fl_Button*>(p.widget)->value() ? c.valor : c.valor_no);
        break;
      case Clase::Opcion:
        if (static_cast<Fl_Button*>(p.widget)->value()) poner_(c.campo, c.valor);
        break;
      case Clase::Texto:
        poner_(c.campo, Utf8ACp1252(static_cast<Fl_Input*>(p.widget)->value()));
        break;
      default: break;
    }
  }
}

// The first match in the controls' order; null when no control has that field.
Fl_Widget* Formulario::Widget(Campo campo) const {
  for (const Pieza& p : piezas_)
    if (p.control->campo == campo) return p.widget;
  return nullptr;
}

// A widget inside a group, such as the field of a spin box, finds the group's piece; a null widget
// finds nothing.
const Formulario::Pieza* Formulario::PiezaDe(const Fl_Widget* w) const {
  for (const Pieza& p : piezas_) {
    if (p.widget == w || (w && p.widget->as_group() && p.widget->as_group()->contains(w)))
      return &p;
  }
  return nullptr;
}

void Formulario::Elegido(Fl_Widget* w, void* datos) {
  auto* f = static_cast<Formulario*>(datos);
  const Pieza* elegida = f->PiezaDe(w);
  if (!elegida || !f->al_elegir) return;
  const Control& c = *elegida->control;
  // A single click on a table row is ignored; only a double click or Enter reaches al_elegir.
  if (c.clase == Clase::Tabla && !Doble() && !EnterPulsado()) return;
  // One choice per option: the others of the same field go off.
  if (c.clase == Clase::Opcion) {
    for (const Pieza& p : f->piezas_) {
      if (p.control->clase == Clase::Opcion && p.control->campo == c.campo)
        static_cast<Fl_Button*>(p.widget)->value(p.widget == w);
    }
  }
  f->al_elegir(c);
}

// Enter on a button or table acts at once; anywhere else the next piece in order that is visible
// and takes the focus gets it. Example with four pieces and the focus on piece 2: pieces 3, 0, 1
// and 2 are tried in turn. With no pieces the loop does not run.
void Formulario::Enter() {
  const Pieza* actual = PiezaDe(Fl::focus());
  if (actual &&
      (actual->control->clase == Clase::Boton || actual->control->clase == Clase::Tabla)) {
    if (al_elegir) al_elegir(*actual->control);
    return;
  }
  const size_t desde = actual ? static_cast<size_t>(actual - piezas_.data()) : piezas_.size();
  for (size_t paso = 1; paso <= piezas_.size(); ++paso) {
    Fl_Widget* w = piezas_[(desde + paso) % piezas_.size()].widget;
    if (w->visible_focus() && w->visible() && w->take_focus()) return;
  }
}

VentanaFormulario::VentanaFormulario(const editor::Dialogo& d, std::string_view titulo,
                                     Formulario& f)
    : Fl_Window(d.ancho, d.alto), formulario_(f) {
  copy_label(ParaMostrar(titulo).c_str());
}

// Enter is taken whole here and given to the form; every other event goes to FLTK's own handling.
int VentanaFormulario::handle(int evento) {
  if (evento == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
    formulario_.Enter();
    return 1;
  }
  return Fl_Window::handle(evento);
}

}  // namespace fiscal::fltk
