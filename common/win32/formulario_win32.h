// The Win32 side of a window description (resources/controles.h): a modal
// dialog built in memory from its controls, their values read from and
// written to an editor's copy, and the keyboard rules every editor window
// follows. Only USER32 and KERNEL32.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/controles.h"

namespace fiscal {

// A stock GDI font (ANSI_FIXED_FONT, DEFAULT_GUI_FONT), taken from GDI32 at
// run time so the library imports nothing beyond KERNEL32, msvcrt and
// USER32; null when it cannot be found.
HFONT LetraDeStock(int cual);

// The system's text for an error code (GetLastError), for a message box.
std::string TextoDelSistema(DWORD codigo);

class FormularioWin32 {
 public:
  using Leer = std::function<std::string(editor::Campo)>;
  using Poner = std::function<void(editor::Campo, std::string_view)>;

  // Values come from `leer` and go back through `poner`, both by the
  // control's field, as Windows-1252 text.
  FormularioWin32(const editor::Dialogo& dialogo, std::string_view titulo, Leer leer, Poner poner);

  // Shows the dialog, owned by `propietario`, until Cerrar; returns the
  // value given to Cerrar, or -1 when the dialog could not be created.
  INT_PTR Mostrar(HWND propietario = nullptr);
  void Cerrar(INT_PTR resultado);
  bool Abierto() const { return ventana_ != nullptr && !cerrado_; }

  void MostrarValores();
  void MostrarValor(editor::Campo campo);
  void TomarValores();
  // The window of a field's first control (a Tabla's list box).
  HWND Item(editor::Campo campo) const;
  HWND Ventana() const { return ventana_; }

  // Once the dialog is on the screen.
  std::function<void()> al_abrir;
  // A button pressed, a radio button chosen, or Enter or a double click on
  // a list.
  std::function<void(const editor::Control&)> al_elegir;

 private:
  static INT_PTR CALLBACK Procedimiento(HWND h, UINT mensaje, WPARAM w, LPARAM l);
  static LRESULT CALLBACK ProcedimientoGiro(HWND h, UINT mensaje, WPARAM w, LPARAM l);
  INT_PTR Orden(WORD id, WORD aviso);
  void Preparar();
  void Mostrar(size_t i);
  void Ayuda(HWND bajo_raton);
  HWND Item(size_t i) const;
  std::string TextoDe(size_t i) const;
  const editor::Control* ControlDe(int id) const;

  const editor::Dialogo& dialogo_;
  std::string titulo_;
  Leer leer_;
  Poner poner_;
  HWND ventana_ = nullptr;
  bool cerrado_ = false;
  const char* tip_ = "";
  // What the spin boxes' window procedure needs, one per spin box.
  struct Giro {
    const editor::Control* control;
    WNDPROC anterior;
  };
  std::vector<Giro> giros_;
};

}  // namespace fiscal
