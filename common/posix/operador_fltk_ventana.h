// What the FLTK message box and editor share: the modal wait and the text
// conversion for display.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class Fl_Window;

namespace fiscal::fltk {

// Shows `ventana` modal, runs `al_abrir` (work the window shows while it
// is done), hands the window to the test hook, and waits until it is
// hidden; then it is off the screen (Despejar).
void EsperarCierre(Fl_Window& ventana, const std::function<void()>& al_abrir = {});

// Sends what FLTK has queued for the X server and waits until the server
// has done it: a window hidden before this is off the screen after it,
// whether or not the host ever runs FLTK's loop again.
void Despejar();

// Hands a window already on screen to the test hook, if there is one.
void AvisarGancho(Fl_Window& ventana);

// A Windows-1252 text as FLTK shows it (UTF-8), "|" as a line break.
std::string ParaMostrar(std::string_view texto);

// A UTF-8 text for a widget label: "@" would start a symbol, doubled it is
// itself.
std::string SinSimbolos(std::string_view texto);

constexpr int kLetra = 12;  // pixels; the 8-point Arial of the Win32 dialogs

}  // namespace fiscal::fltk

namespace fiscal {
class EdicionParametros;
class EdicionTitulos;
enum class ResultadoDialogo;
namespace fltk {
// The parameter editor window of the driver of brand `marca`; returns when
// it is closed.
ResultadoDialogo EditarParametros(EdicionParametros& edicion, std::string_view marca);
// The title editor; see Operador::EditarTitulos.
ResultadoDialogo EditarTitulos(EdicionTitulos& edicion, std::string_view marca);

}  // namespace fltk
}  // namespace fiscal
