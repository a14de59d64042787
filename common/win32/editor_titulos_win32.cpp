// The title editor as two Win32 dialogs built in memory from
// resources/editor_titulos.h: the list of the printer's title lines, in a
// list box with the stock fixed-pitch font, and the window that changes
// one line.
#include <windows.h>

#include <string>

#include "common/driver.h"
#include "common/edicion_titulos.h"
#include "common/estado.h"
#include "common/win32/formulario_win32.h"
#include "common/win32/operador_win32.h"
#include "resources/editor_titulos.h"

namespace fiscal {

namespace {

using editor::Campo;

// A list box that refuses a row: the system's reason, in a box.
void Rechazada(const char* titulo) {
  ElOperador().Mostrar({.texto = TextoDelSistema(GetLastError()),
                        .titulo = titulo,
                        .icono = Icono::Error,
                        .botones = Botones::Aceptar});
}

// The line window on a copy of row `fila`, owned by the list window.
// "Grabar" writes the line and closes it; after an error (already
// reported) it stays open.
void EditarLinea(EdicionTitulos& edicion, size_t fila, HWND propietario) {
  const editor::Dialogo& dialogo = editor::VentanaLinea(kDriver.marca);
  LineaTitulo copia = edicion.filas[fila];
  FormularioWin32 formulario(
      dialogo, dialogo.titulo, [&](Campo c) { return editor::LeerCampo(copia, c); },
      [&](Campo c, std::string_view t) { editor::PonerCampo(copia, c, t); });
  formulario.al_elegir = [&](const editor::Control& c) {
    if (c.campo == Campo::Grabar) {
      formulario.TomarValores();
      if (edicion.GrabarLinea(fila, copia)) formulario.Cerrar(1);
    } else if (c.campo == Campo::Salir) {
      formulario.Cerrar(0);
    }
  };
  formulario.Mostrar(propietario);
}

// Handles what waits for the windows of this thread, so that the list
// repaints and "Salir" is seen while the lines are read.
void Atender(HWND dialogo) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {  // the host is ending: leave it for its own loop
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    if (!IsDialogMessageA(dialogo, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

}  // namespace

ResultadoDialogo EditarTitulosWin32(EdicionTitulos& edicion) {
  if (!edicion.Abrir()) return ResultadoDialogo::Cerrado;
  const editor::Dialogo& dialogo = editor::VentanaTitulos(kDriver.marca);
  FormularioWin32 formulario(dialogo, dialogo.titulo,
                             [&](Campo c) { return editor::LeerCampo(edicion, c); }, {});
  bool leyendo = true;
  auto lista = [&] { return formulario.Item(Campo::Titulos); };
  // The list box follows the rows read so far.
  auto seguir_filas = [&] {
    const auto& filas = edicion.filas;
    for (auto n = SendMessageA(lista(), LB_GETCOUNT, 0, 0);
         n >= 0 && static_cast<size_t>(n) < filas.size(); ++n) {
      const std::string fila = editor::Renglon(filas[static_cast<size_t>(n)]);
      if (SendMessageA(lista(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fila.c_str())) < 0) {
        Rechazada("ERROR ADD-Titulos");
        return;
      }
    }
  };
  formulario.al_abrir = [&] {
    edicion.LeerTitulos([&] {
      formulario.MostrarValor(Campo::Mensaje);
      seguir_filas();
      UpdateWindow(formulario.Ventana());
      Atender(formulario.Ventana());
      return formulario.Abierto();  // closed meanwhile: stop reading
    });
    leyendo = false;
    formulario.MostrarValor(Campo::Mensaje);
    seguir_filas();
    SendMessageA(lista(), LB_SETCURSEL, 0, 0);
    SendMessageA(formulario.Ventana(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(lista()), TRUE);
  };
  formulario.al_elegir = [&](const editor::Control& c) {
    if (c.campo == Campo::Salir) {
      formulario.Cerrar(0);
      return;
    }
    // "Editar", Enter or a double click on a row; nothing while reading.
    const auto n = SendMessageA(lista(), LB_GETCURSEL, 0, 0);
    if (leyendo || n < 0 || static_cast<size_t>(n) >= edicion.filas.size()) return;
    EditarLinea(edicion, static_cast<size_t>(n), formulario.Ventana());
    const std::string fila = editor::Renglon(edicion.filas[static_cast<size_t>(n)]);
    SendMessageA(lista(), LB_DELETESTRING, static_cast<WPARAM>(n), 0);
    if (SendMessageA(lista(), LB_INSERTSTRING, static_cast<WPARAM>(n),
                     reinterpret_cast<LPARAM>(fila.c_str())) < 0)
      Rechazada("ERROR PUT-Titulos");
    SendMessageA(lista(), LB_SETCURSEL, static_cast<WPARAM>(n), 0);
    SendMessageA(formulario.Ventana(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(lista()), TRUE);
  };
  if (formulario.Mostrar() == -1) return ResultadoDialogo::SinPantalla;
  return ResultadoDialogo::Cerrado;
}

}  // namespace fiscal
