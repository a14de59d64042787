// FLTK message boxes and the choice between the FLTK and console operators.
#include "common/posix/operador_fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "common/posix/operador_fltk_ventana.h"
#include "common/texto.h"
#include "common/ventanas.h"

namespace fiscal {

namespace {

// A function-local static, so the hook exists on first use from any caller; it stays empty, and
// AvisarGancho does nothing, until PonerGanchoVentanas gives it a function.
std::function<void(Fl_Window&)>& Gancho() {
  static std::function<void(Fl_Window&)> gancho;
  return gancho;
}

struct Aspecto {
  const char* letra;
  Fl_Color color;
};

// The letter and colour of the round badge for each icon; the return after the switch covers a
// value outside the four named ones, drawn as information.
Aspecto AspectoDe(Icono i) {
  switch (i) {
    case Icono::Informacion: return {"i", FL_BLUE};
    case Icono::Advertencia: return {"!", fl_rgb_color(200, 150, 0)};
    case Icono::Exclamacion: return {"!", fl_rgb_color(230, 110, 0)};
    case Icono::Error: return {"X", FL_RED};
  }
  return {"i", FL_BLUE};
}

// Enter presses the button that has the focus, as Space does.
class VentanaMensaje final : public Fl_Window {
 public:
  using Fl_Window::Fl_Window;
  // The focused widget must belong to this window, so Enter never fires a button of another
  // window; any other key or event goes to FLTK's own handling.
  int handle(int evento) override {
    const int tecla = Fl::event_key();
    if (evento == FL_KEYBOARD && (tecla == FL_Enter || tecla == FL_KP_Enter) && Fl::focus() &&
        Fl::focus()->window() == this) {
      Fl::focus()->do_callback();
      return 1;
    }
    return Fl_Window::handle(evento);
  }
};

// A modal box with an icon, the text and one or two buttons; the default
// button has the focus, so Enter or Space answers with it.
class CajaMensaje {
 public:
  explicit CajaMensaje(const Mensaje& m) : mensaje_(m) {}

  Respuesta Mostrar() {
    const std::string texto = fltk::SinSimbolos(fltk::ParaMostrar(mensaje_.texto));
    // The font is set first because fl_measure measures with the current font.
    fl_font(FL_HELVETICA, fltk::kLetra);
    int w = 0, h = 0;
    fl_measure(texto.c_str(), w, h, 1);
    // Example: a text measuring 100 by 16 gives ancho_texto clamp(110, 160, 700) = 160, alto_texto
    // max(26, 44) = 44, ancho max(230, 220) = 230 and alto 20 + 44 + 50 = 114, so the buttons sit
    // at y = 74.
    const int ancho_texto = std::clamp(w + 10, 160, 700);
    const int alto_texto = std::max(h + 10, 44);
    const int ancho = std::max(70 + ancho_texto, 220);
    const int alto = 20 + alto_texto + 50;

    // The widgets below are declared after the window, so they are built into it until end() and
    // destroyed before it.
    VentanaMensaje ventana(ancho, alto);
    ventana.copy_label(fltk::ParaMostrar(mensaje_.titulo).c_str());
    ventana.callback(Cerrar, this);

    const Aspecto a = AspectoDe(mensaje_.icono);
    Fl_Box icono(15, 20, 40, 40, a.letra);
    icono.box(FL_OVAL_BOX);
    icono.color(a.color);
    icono.labelcolor(FL_WHITE);
    icono.labelfont(FL_TIMES_BOLD);
    icono.labelsize(28);

    Fl_Box cuerpo(65, 15, ancho_texto, alto_texto);
    cuerpo.copy_label(texto.c_str());
    cuerpo.labelfont(FL_HELVETICA);
    cuerpo.labelsize(fltk::kLetra);
    cuerpo.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

    // All three buttons are built and the unused ones hidden: with ancho 230, "Sí" is at x 20 and
    // "No" at 120 as a centred pair, and "Aceptar" alone at 70.
    const int y = alto - 40;
    Fl_Button si(ancho / 2 - 95, y, 90, 28, "S\xC3\xAD");
    Fl_Button no(ancho / 2 + 5, y, 90, 28, "No");
    Fl_Button aceptar(ancho / 2 - 45, y, 90, 28, "Aceptar");
    // Each button gets its own entry of respuestas_, which carries this box and the answer that
    // button gives.
    si.callback(Pulsado, &respuestas_[0]);
    no.callback(Pulsado, &respuestas_[1]);
    aceptar.callback(Pulsado, &respuestas_[2]);
    for (Fl_Button* b : {&si, &no, &aceptar}) b->labelsize(fltk::kLetra);
    ventana.end();

    if (mensaje_.botones == Botones::SiNo) {
      aceptar.hide();
      (mensaje_.defecto == Respuesta::No ? no : si).take_focus();
    } else {
      si.hide();
      no.hide();
      aceptar.take_focus();
    }
    // Preset to the default, so an OK box closed by ESC or its close box returns the default.
    respuesta_ = mensaje_.defecto;
    fltk::EsperarCierre(ventana);
    return respuesta_;
  }

 private:
  struct Boton {
    CajaMensaje* caja;
    Respuesta respuesta;
  };

  // Storing the answer and hiding the window ends the wait loop in EsperarCierre, and Mostrar then
  // returns respuesta_.
  static void Pulsado(Fl_Widget* w, void* datos) {
    auto* b = static_cast<Boton*>(datos);
    b->caja->respuesta_ = b->respuesta;
    w->window()->hide();
  }
  // The close box and ESC: an OK box closes as OK; a question must be
  // answered with one of its buttons.
  static void Cerrar(Fl_Widget* w, void* datos) {
    auto* caja = static_cast<CajaMensaje*>(datos);
    // For a Sí/No question the window is not hidden, so ESC and the close box do nothing.
    if (caja->mensaje_.botones == Botones::Aceptar) w->hide();
  }

  // A reference to the caller's message; it is valid only while Mostrar runs, as the box is a
  // temporary in OperadorFltkX::Mostrar.
  const Mensaje& mensaje_;
  Respuesta respuesta_ = Respuesta::Aceptar;
  Boton respuestas_[3] = {{this, Respuesta::Si}, {this, Respuesta::No}, {this, Respuesta::Aceptar}};
};

// Message boxes go to CajaMensaje, and both editors to the fltk functions with this operator's
// Marca().
class OperadorFltkX final : public OperadorConVentanas {
 public:
  using OperadorConVentanas::OperadorConVentanas;
  Respuesta Mostrar(const Mensaje& m) override { return CajaMensaje(m).Mostrar(); }
  ResultadoDialogo EditarParametros(EdicionParametros& edicion) override {
    return fltk::EditarParametros(edicion, Marca());
  }
  ResultadoDialogo EditarTitulos(EdicionTitulos& edicion) override {
    return fltk::EditarTitulos(edicion, Marca());
  }
};

// When FLTK already has a display it returns true at once; otherwise false if XOpenDisplay fails,
// and FLTK is then never given one.
bool AbrirPantalla() {
  if (!fl_display) {
    Display* pantalla = XOpenDisplay(nullptr);
    if (!pantalla) return false;
    fl_open_display(pantalla);
  }
  return true;
}

}  // namespace

namespace fltk {

// Fl::wait blocks until events come, so any callback that hides the window ends the loop. Centring
// uses the whole screen: a 230 by 114 box on a 1920 by 1080 screen goes to 845, 483.
void EsperarCierre(Fl_Window& ventana, const std::function<void()>& al_abrir) {
  ventana.set_modal();
  ventana.position((Fl::w() - ventana.w()) / 2, (Fl::h() - ventana.h()) / 2);
  ventana.show();
  if (al_abrir) al_abrir();
  AvisarGancho(ventana);
  while (ventana.shown()) Fl::wait();
  Despejar();
}

void Despejar() {
  Fl::flush();
  if (fl_display) XSync(fl_display, False);
}

// Flushing first sends what FLTK has queued to the server before the hook acts on the window.
void AvisarGancho(Fl_Window& ventana) {
  if (!Gancho()) return;
  Fl::flush();
  Gancho()(ventana);
}

// Example: "a@b" becomes "a@@b"; every other character is copied as it is.
std::string SinSimbolos(std::string_view texto) {
  std::string r;
  for (char c : texto) {
    r += c;
    if (c == '@') r += c;
  }
  return r;
}

// The conversion comes first; "|" is the same byte in both encodings, so "Uno|Dos" becomes "Uno",
// a line break, "Dos".
std::string ParaMostrar(std::string_view texto) {
  std::string t = Cp1252AUtf8(texto);
  std::replace(t.begin(), t.end(), '|', '\n');
  return t;
}

}  // namespace fltk

// The static is set on the first call only, so the display is tried once and a failure returns
// null to every later call. std::less<> lets find take the string_view without building a string,
// and map entries never move, so each returned pointer stays valid for the life of the process;
// the lock guards the lookup and insert.
Operador* OperadorFltk(std::string_view marca) {
  static const bool pantalla = AbrirPantalla();
  if (!pantalla) return nullptr;
  // One operator per driver: both libraries of a process share the module.
  static std::mutex cerrojo;
  static std::map<std::string, OperadorFltkX, std::less<>> operadores;
  std::lock_guard<std::mutex> bloqueo(cerrojo);
  auto o = operadores.find(marca);
  if (o == operadores.end()) o = operadores.try_emplace(std::string(marca), marca).first;
  return &o->second;
}

void PonerGanchoVentanas(std::function<void(Fl_Window&)> gancho) { Gancho() = std::move(gancho); }

}  // namespace fiscal
