// The Win32 printer windows, the spin boxes of the parameter editor's
// form and the title editor's two dialogs, driven from inside the process
// for a run under Wine and a virtual X server (ventanas_win32.sh). Keys go
// through IsDialogMessageA as the dialog's own loop sends them. Exit code:
// the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "common/driver.h"
#include "common/edicion_titulos.h"
#include "common/estado.h"
#include "common/win32/formulario_win32.h"
#include "common/win32/operador_win32.h"
#include "resources/editor_parametros.h"
#include "resources/editor_titulos.h"

const fiscal::DescripcionDriver fiscal::kDriver{"EPSON", "", "", false, {}, false, ""};

// The title editor's window code against a stand-in for the printer side:
// three lines read, and what "Grabar" hands over kept.
namespace fiscal {
EstadoDriver& Estado() {
  static EstadoDriver e;
  return e;
}
EdicionTitulos::~EdicionTitulos() = default;
bool EdicionTitulos::Abrir() { return true; }
void EdicionTitulos::LeerTitulos(const std::function<bool()>& seguir) {
  for (int n = 1; n <= 3; ++n) {
    mensaje = std::string(static_cast<size_t>(n), '<') + " Leyendo " +
              std::string(static_cast<size_t>(n), '>');
    LineaTitulo l;
    l.Nro = static_cast<int16_t>(n);
    l.Descripcion = " Nombre de fantasia";
    l.Valor = "LINEA " + std::to_string(n);
    filas.push_back(l);
    if (!seguir()) break;
  }
  mensaje.clear();
}
LineaTitulo grabada;
bool EdicionTitulos::GrabarLinea(size_t fila, const LineaTitulo& linea) {
  grabada = linea;
  filas[fila].Valor = linea.Valor;
  PonerAtributos(filas[fila], Atributos(linea));
  return true;
}
uint8_t Atributos(const LineaTitulo& l) {
  return static_cast<uint8_t>((l.Res == 'x') | (l.Alt == 'x') << 1 | (l.Anc == 'x') << 2 |
                              (l.Sub == 'x') << 3);
}
void PonerAtributos(LineaTitulo& l, uint8_t a) {
  l.Res = a & 1 ? 'x' : ' ';
  l.Alt = a & 2 ? 'x' : ' ';
  l.Anc = a & 4 ? 'x' : ' ';
  l.Sub = a & 8 ? 'x' : ' ';
}
}  // namespace fiscal

namespace {

int fallas = 0;
void Verificar(bool ok, const char* que) {
  std::printf("%s %s\n", ok ? "ok   " : "FALLA", que);
  if (!ok) ++fallas;
}

HWND Hijo(HWND padre, const char* clase, const char* texto) {
  return FindWindowExA(padre, nullptr, clase, texto);
}

struct Vista {
  int filas = -1;
  std::string primera;
  bool fisc = false, boton = false;
} vista;

// Looks at the information window from the modal loop, then presses the
// button as the operator would.
void CALLBACK MirarRespuesta(HWND, UINT, UINT_PTR id, DWORD) {
  HWND v = FindWindowA(nullptr, "Respuesta impresora fiscal");
  if (!v) return;
  KillTimer(nullptr, id);
  HWND lista = Hijo(v, "ListBox", nullptr);
  vista.filas = static_cast<int>(SendMessageA(lista, LB_GETCOUNT, 0, 0));
  char texto[256] = {};
  SendMessageA(lista, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(texto));
  vista.primera = texto;
  vista.fisc = Hijo(v, "Button", "Fisc") != nullptr;
  HWND cerrar = Hijo(v, "Button", "Cerrar");
  vista.boton = cerrar != nullptr;
  SendMessageA(cerrar, BM_CLICK, 0, 0);
}

// A key as the dialog's loop hands it on: to the dialog manager first.
void Tecla(HWND dialogo, WPARAM tecla) {
  MSG m{GetFocus(), WM_KEYDOWN, tecla, 0, 0, {}};
  if (!IsDialogMessageA(dialogo, &m)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

std::string Texto(HWND h) {
  char t[300] = {};
  GetWindowTextA(h, t, sizeof t);
  return t;
}

// The parameter editor's form: every spin box reached with Tab steps with
// Up and Down and stops at the ends of its range.
struct Giros {
  int vistos = 0, bien = 0;
} giros;
fiscal::FormularioWin32* formulario = nullptr;
void CALLBACK PasarGiros(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = formulario ? formulario->Ventana() : nullptr;
  if (!d) return;
  KillTimer(nullptr, id);
  const auto& controles = fiscal::editor::DialogoDe("EPSON").controles;
  std::map<HWND, bool> hechos;
  for (int i = 0; i < 200; ++i) {
    Tecla(d, VK_TAB);
    HWND foco = GetFocus();
    const int n = GetDlgCtrlID(foco) - 100;
    if (n < 0 || n >= static_cast<int>(controles.size()) || hechos[foco]) continue;
    const auto& c = controles[static_cast<size_t>(n)];
    if (c.clase != fiscal::editor::Clase::Giro) continue;
    hechos[foco] = true;
    ++giros.vistos;
    const int antes = std::atoi(Texto(foco).c_str());
    Tecla(d, VK_UP);
    const int arriba = std::atoi(Texto(foco).c_str());
    Tecla(d, VK_DOWN);
    Tecla(d, VK_DOWN);
    const int abajo = std::atoi(Texto(foco).c_str());
    const int esperado_arriba = std::min(antes + c.paso, c.maximo);
    if (arriba == esperado_arriba &&
        abajo == std::max(std::max(esperado_arriba - c.paso, c.minimo) - c.paso, c.minimo))
      ++giros.bien;
  }
  formulario->Cerrar(0);
}

// The title editor: the list read into its box, Down and Enter open line
// 2, its text and "Doble ancho" are changed and "Grabar" hands them over.
struct Titulos {
  int filas = -1, elegida = -1;
  int esperas = 0;  // timer ticks spent waiting for the list to fill
  std::string encabezado, linea_titulo, valor_leido, fila_despues;
  bool mensaje_oculto = false, linea_abierta = false;
} titulos;
void CALLBACK MirarTitulos(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND l = FindWindowA(nullptr, "Modificar linea ...")) {
    if (titulos.linea_abierta) return;
    titulos.linea_abierta = true;
    titulos.linea_titulo = "Modificar linea ...";
    HWND valor = FindWindowExA(l, nullptr, "Edit", nullptr);  // Descripcion, read-only
    valor = FindWindowExA(l, valor, "Edit", nullptr);
    titulos.valor_leido = Texto(valor);
    SetWindowTextA(valor, "NUEVO");
    SendMessageA(FindWindowExA(l, nullptr, "Button", " Doble ancho"), BM_CLICK, 0, 0);
    SendMessageA(FindWindowExA(l, nullptr, "Button", "Grabar"), BM_CLICK, 0, 0);
    return;
  }
  HWND v = FindWindowA(nullptr, "Edicion de titulos de comprobantes");
  if (!v || titulos.filas >= 0) return;
  HWND lista = FindWindowExA(v, nullptr, "ListBox", nullptr);
  const int filas = static_cast<int>(SendMessageA(lista, LB_GETCOUNT, 0, 0));
  const bool oculto = !FindWindowExA(v, nullptr, "Static", "...") &&
                      !IsWindowVisible(FindWindowExA(v, nullptr, "Static", "< Leyendo >"));
  // The list reads its lines while it is on screen, and a busy machine
  // shows it long before the last one is in: look once the reading is
  // over. A list that never fills is judged after a generous number of
  // ticks instead of holding the test.
  constexpr int kEsperasMaximas = 1200;
  if ((filas < 3 || !oculto) && ++titulos.esperas < kEsperasMaximas) return;
  titulos.filas = filas;
  titulos.mensaje_oculto = oculto;
  titulos.encabezado = Texto(FindWindowExA(v, nullptr, "Static", nullptr));
  Tecla(v, VK_DOWN);
  titulos.elegida = static_cast<int>(SendMessageA(lista, LB_GETCURSEL, 0, 0));
  Tecla(v, VK_RETURN);  // the line window runs here; the timer answers it
  char fila[300] = {};
  SendMessageA(lista, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(fila));
  titulos.fila_despues = fila;
  SendMessageA(FindWindowExA(v, nullptr, "Button", "Salir"), BM_CLICK, 0, 0);
}

}  // namespace

int main() {
  using namespace fiscal;
  ventanas::AbrirProgreso();
  HWND p = FindWindowA(nullptr, "Imprimiendo");
  Verificar(p && IsWindowVisible(p), "progreso visible");
  ventanas::AvanzarProgreso(40);
  HWND barra = p ? FindWindowExA(p, nullptr, "drvfiscal.barra", nullptr) : nullptr;
  Verificar(barra && GetWindowLongPtrA(barra, GWLP_USERDATA) == 40, "barra en 40");
  ventanas::AvanzarProgreso(250);
  Verificar(barra && GetWindowLongPtrA(barra, GWLP_USERDATA) == 100, "barra acotada a 100");
  ventanas::CerrarProgreso();
  Verificar(!FindWindowA(nullptr, "Imprimiendo"), "progreso cerrado");

  ventanas::AbrirHojaSuelta();
  HWND h = FindWindowA(nullptr, "Hoja suelta");
  Verificar(h && Hijo(h, "Static", "Colocar hoja suelta para continuar") &&
                Hijo(h, "Static", "...") && Hijo(h, "Static", "Presione ESC para suspender"),
            "hoja suelta con sus tres lineas");
  ventanas::AnimarHojaSuelta(5);
  Verificar(h && Hijo(h, "Static", "*****"), "animacion de cinco asteriscos");
  PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
  ventanas::DescartarTeclas();
  Verificar(!ventanas::EscapePulsado(), "ESC anterior descartado");
  PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
  Verificar(ventanas::EscapePulsado(), "ESC visto");
  Verificar(!ventanas::EscapePulsado(), "ESC visto una sola vez");
  PostMessageA(h, WM_CLOSE, 0, 0);
  Verificar(ventanas::EscapePulsado(), "la caja de cierre pide lo mismo");
  Verificar(IsWindow(h), "la hoja sigue abierta hasta que el driver la cierra");
  ventanas::CerrarHojaSuelta();
  Verificar(!IsWindow(h), "hoja cerrada");

  const FilaRespuesta filas[] = {{"Ult.comprobante emitido  ", "00001234"}, {"Obs", ""}};
  SetTimer(nullptr, 0, 50, MirarRespuesta);
  ventanas::MostrarRespuesta({.titulo = "Informacion general",
                              .filas = filas,
                              .estado = "Impresora: sin errores",
                              .fiscalizada = true},
                             "EPSON");
  Verificar(vista.filas == 2, "dos filas");
  Verificar(vista.primera.rfind("Ult.comprobante emitido   00001234", 0) == 0, "columnas fijas");
  Verificar(vista.fisc, "Fisc cuando esta fiscalizada");
  Verificar(vista.boton, "boton Cerrar; la ventana se cerro con el");

  std::map<fiscal::editor::Campo, std::string> valores;
  fiscal::FormularioWin32 f(
      fiscal::editor::DialogoDe("EPSON"), "prueba giros",
      [&](fiscal::editor::Campo c) { return valores.count(c) ? valores[c] : std::string("0"); },
      [&](fiscal::editor::Campo c, std::string_view t) { valores[c] = t; });
  formulario = &f;
  SetTimer(nullptr, 0, 50, PasarGiros);
  f.Mostrar();
  Verificar(giros.vistos == 11, "los once giros alcanzados con Tab");
  Verificar(giros.bien == giros.vistos, "Arriba y Abajo pasan por el paso, sin dar la vuelta");

  const UINT_PTR reloj = SetTimer(nullptr, 0, 50, MirarTitulos);
  fiscal::EdicionTitulos edicion;
  fiscal::EditarTitulosWin32(edicion);
  KillTimer(nullptr, reloj);
  Verificar(titulos.filas == 3, "tres filas leidas en la lista");
  Verificar(titulos.mensaje_oculto, "la linea de mensajes se oculta al terminar");
  Verificar(titulos.encabezado.rfind("Estilo", 0) == 0 &&
                titulos.encabezado.find("Res Alt Anc Sub Descripcion") != std::string::npos,
            "encabezados de las columnas");
  Verificar(titulos.elegida == 1, "Abajo elige la segunda fila");
  Verificar(titulos.linea_titulo == "Modificar linea ...", "Enter abre la ventana de la linea");
  Verificar(titulos.valor_leido == "LINEA 2", "la ventana muestra el valor de la fila");
  Verificar(fiscal::grabada.Valor.Valor() == "NUEVO" && fiscal::grabada.Anc == 'x' &&
                fiscal::grabada.Res == ' ',
            "Grabar entrega el texto y el doble ancho");
  Verificar(titulos.fila_despues == fiscal::editor::Renglon(edicion.filas.at(1)) &&
                titulos.fila_despues.find("NUEVO") != std::string::npos,
            "la fila de la lista muestra lo grabado");
  return fallas;
}
