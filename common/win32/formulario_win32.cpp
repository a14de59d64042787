// The dialog manager makes the Arial font from the template; spin boxes are
// edit fields with a range check and Up and Down, and the buttons' tips
// show in a line beside them while the mouse is over them (tooltips and
// up-down controls would need the common controls library).
#include "common/win32/formulario_win32.h"

#include <string>

namespace fiscal {

using editor::Campo;
using editor::Clase;
using editor::Control;

namespace {

// Both fixed ids lie below kPrimerId, so they never clash with a table control. The single heading
// id is shared by every table.
constexpr int kPrimerId = 100;       // control n of the table has id kPrimerId + n
constexpr int kIdAyuda = 99;         // the line that shows the buttons' tips
constexpr int kIdEncabezado = 98;    // the headings over a list
constexpr int kAltoEncabezado = 34;  // pixels
// Posted from WM_INITDIALOG, so that al_abrir runs once the dialog is on screen.
constexpr UINT kAbierto = WM_APP + 1;

// Table pixels to dialog units of 8-point Arial (about 7 by 14 pixels per
// base unit).
short Dx(int px) { return static_cast<short>(px * 4 / 7); }
// For example, 70 pixels give 40 dialog units; the division truncates.
short Dy(int py) { return static_cast<short>(py * 4 / 7); }

std::wstring Ancho(std::string_view cp1252) {
  if (cp1252.empty()) return {};
  // The first call measures the UTF-16 length and the second fills the string.
  const int n =
      MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), nullptr, 0);
  std::wstring r(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), r.data(), n);
  return r;
}

// "|" breaks lines in the texts of the descriptions; a static control
// wants CR LF.
std::string ConSaltos(std::string_view t) {
  std::string r;
  // For example, "A|B" becomes "A\r\nB".
  for (char c : t) r += c == '|' ? std::string("\r\n") : std::string(1, c);
  return r;
}

// An in-memory dialog template: DLGTEMPLATE, then one DLGITEMTEMPLATE per
// control, each on a DWORD boundary.
class Plantilla {
 public:
  Plantilla(const std::wstring& titulo, int ancho, int alto, int controles) {
    // The header holds the style, no extended style, the item count, position 0,0 and the size.
    // DS_SETFONT makes the point size and face name follow the title.
    Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
    Dword(0);
    Word(static_cast<WORD>(controles));
    Word(0), Word(0), Word(Dx(ancho)), Word(Dy(alto));
    Word(0), Word(0);  // no menu, default class
    Texto(titulo);
    Word(editor::kPuntos);
    Texto(Ancho(editor::kFuente));
  }
  void Agregar(DWORD estilo, editor::Caja c, WORD id, WORD clase, const std::wstring& texto) {
    while (datos_.size() % 2) datos_.push_back(0);
    Dword(estilo | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(Dx(c.x)), Word(Dy(c.y)), Word(Dx(c.w)), Word(Dy(c.h));
    Word(id);
    // 0xFFFF followed by an atom names a predefined window class by ordinal instead of by string.
    Word(0xFFFF), Word(clase);
    Texto(texto);
    Word(0);  // no creation data
  }
  // Valid only while this Plantilla lives and nothing more is added; Mostrar uses it within that
  // span.
  const DLGTEMPLATE* Datos() const { return reinterpret_cast<const DLGTEMPLATE*>(datos_.data()); }

 private:
  void Word(int w) { datos_.push_back(static_cast<WORD>(w)); }
  void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
  void Texto(const std::wstring& t) {
    for (wchar_t c : t) Word(static_cast<WORD>(c));
    Word(0);
  }
  // WORDs, so the start is DWORD-aligned and padding counts in WORDs.
  std::vector<WORD> datos_;
};

// The atoms of the predefined button, edit, static, list box and combo box classes.
constexpr WORD kBoton = 0x0080, kEdicion = 0x0081, kEstatico = 0x0082, kListaSimple = 0x0083,
               kCombo = 0x0085;

// The tip line: left of the first button, on its row.
editor::Caja CajaAyuda(const editor::Dialogo& d) {
  for (const Control& c : d.controles)
    if (c.clase == Clase::Boton) return {c.caja.x - 300, c.caja.y + 6, 290, 20};
  return {10, d.alto - 24, 290, 20};
}

}  // namespace

HFONT LetraDeStock(int cual) {
  using Funcion = HGDIOBJ(WINAPI*)(int);
  // GetStockObject is looked up once at run time, loading gdi32.dll when needed. If it cannot be
  // found the result is nullptr, and Preparar then leaves the fonts unchanged.
  static const Funcion funcion = [] {
    HMODULE gdi = GetModuleHandleA("gdi32.dll");
    if (!gdi) gdi = LoadLibraryA("gdi32.dll");
    return gdi ? reinterpret_cast<Funcion>(
                     reinterpret_cast<void*>(GetProcAddress(gdi, "GetStockObject")))
               : nullptr;
  }();
  return funcion ? static_cast<HFONT>(funcion(cual)) : nullptr;
}

std::string TextoDelSistema(DWORD codigo) {
  char texto[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, codigo, 0, texto, sizeof texto, nullptr);
  // n is the number of characters written, 0 when the code has no text. Trailing CR, LF and spaces
  // are trimmed. An unknown code gives "Codigo=" and the number.
  std::string r(texto, n);
  while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' ')) r.pop_back();
  return r.empty() ? "Codigo=" + std::to_string(codigo) : r;
}

FormularioWin32::FormularioWin32(const editor::Dialogo& dialogo, std::string_view titulo, Leer leer,
                                 Poner poner)
    : dialogo_(dialogo), titulo_(titulo), leer_(std::move(leer)), poner_(std::move(poner)) {}

INT_PTR FormularioWin32::Mostrar(HWND propietario) {
  const auto& controles = dialogo_.controles;
  // The template's item count must equal the number of Agregar calls below: one per control, one
  // heading per table, plus the tip line.
  int items = static_cast<int>(controles.size()) + 1;
  for (const Control& c : controles)
    if (c.clase == Clase::Tabla) ++items;  // and its headings
  Plantilla p(Ancho(titulo_), dialogo_.ancho, dialogo_.alto, items);
  for (size_t i = 0; i < controles.size(); ++i) {
    const Control& c = controles[i];
    const WORD id = static_cast<WORD>(kPrimerId + i);
    const std::wstring texto = Ancho(c.etiqueta);
    // A new group starts at every control but the second and later
    // radio buttons of one option, so each option is its own set.
    const bool sigue_opcion = c.clase == Clase::Opcion && i > 0 &&
                              controles[i - 1].clase == Clase::Opcion &&
                              controles[i - 1].campo == c.campo;
    // For example, with three radio buttons of one field in a row, only the first gets WS_GROUP,
    // so the arrow keys move among the three.
    const DWORD grupo = sigue_opcion ? 0 : WS_GROUP;
    editor::Caja caja = c.caja;
    switch (c.clase) {
      case Clase::Grupo: p.Agregar(BS_GROUPBOX | grupo, caja, id, kBoton, texto); break;
      case Clase::Etiqueta:
        p.Agregar(SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | grupo, caja, id, kEstatico, texto);
        break;
      case Clase::Giro:
        p.Agregar(ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | grupo, caja, id, kEdicion,
                  L"");
        break;
      case Clase::Lista:
        // A drop-down combo's template height is its height with the list open.
        caja.h = 200;  // with the list open
        p.Agregar(CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | grupo, caja, id,
                  kCombo, L"");
        break;
      case Clase::Marca:
        p.Agregar(BS_AUTOCHECKBOX | WS_TABSTOP | grupo, caja, id, kBoton, texto);
        break;
      case Clase::Opcion:
        p.Agregar(BS_AUTORADIOBUTTON | WS_TABSTOP | grupo, caja, id, kBoton, texto);
        break;
      case Clase::Muestra:
        p.Agregar(ES_READONLY | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | grupo, caja, id, kEdicion,
                  L"");
        break;
      case Clase::Texto:
        p.Agregar(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | grupo, caja, id, kEdicion, L"");
        break;
      case Clase::Tabla:
        // A 34-pixel static heading sits over the list, and the list takes the rest of the box.
        // The heading always starts a group of its own.
        p.Agregar(SS_LEFT | SS_NOPREFIX | WS_GROUP, {caja.x, caja.y, caja.w, kAltoEncabezado},
                  kIdEncabezado, kEstatico, L"");
        p.Agregar(LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | grupo,
                  {caja.x, caja.y + kAltoEncabezado, caja.w, caja.h - kAltoEncabezado}, id,
                  kListaSimple, L"");
        break;
      case Clase::Boton:
        p.Agregar(BS_PUSHBUTTON | WS_TABSTOP | grupo, caja, id, kBoton, texto);
        break;
    }
  }
  p.Agregar(SS_LEFT | WS_GROUP, CajaAyuda(dialogo_), kIdAyuda, kEstatico, L"");
  // Reset so that Abierto reports true for this showing.
  cerrado_ = false;
  // Runs a modal loop until EndDialog. The this pointer travels as lParam to WM_INITDIALOG. The
  // result is the value given to EndDialog, or -1 when the dialog could not be created.
  const INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), p.Datos(), propietario,
                                            Procedimiento, reinterpret_cast<LPARAM>(this));
  // The window is destroyed by now, so its handle is cleared.
  ventana_ = nullptr;
  return r;
}

void FormularioWin32::Cerrar(INT_PTR resultado) {
  cerrado_ = true;
  // EndDialog only records the result; the dialog is destroyed after the current message returns.
  EndDialog(ventana_, resultado);
}

INT_PTR CALLBACK FormularioWin32::Procedimiento(HWND h, UINT mensaje, WPARAM w, LPARAM l) {
  if (mensaje == WM_INITDIALOG) {
    // Stores the form in DWLP_USER so later messages can find it. Messages that arrive before this
    // one find no form and get the default handling.
    SetWindowLongPtrA(h, DWLP_USER, l);
    auto* f = reinterpret_cast<FormularioWin32*>(l);
    f->ventana_ = h;
    f->Preparar();
    f->MostrarValores();
    // The dialog shows itself after this message: the work that must be
    // seen waits in the queue until then.
    if (f->al_abrir) PostMessageA(h, kAbierto, 0, 0);
    return TRUE;
  }
  auto* f = reinterpret_cast<FormularioWin32*>(GetWindowLongPtrA(h, DWLP_USER));
  if (!f) return FALSE;
  switch (mensaje) {
    case kAbierto: f->al_abrir(); return TRUE;
    case WM_COMMAND: return f->Orden(LOWORD(w), HIWORD(w));
    // Returning FALSE still lets the default handling set the cursor.
    case WM_SETCURSOR: f->Ayuda(reinterpret_cast<HWND>(w)); return FALSE;
    // The close box closes the dialog with result 0, like ESC.
    case WM_CLOSE: f->Cerrar(0); return TRUE;
    default: return FALSE;
  }
}

HWND FormularioWin32::Item(size_t i) const {
  return GetDlgItem(ventana_, static_cast<int>(kPrimerId + i));
}

HWND FormularioWin32::Item(Campo campo) const {
  const auto& controles = dialogo_.controles;
  for (size_t i = 0; i < controles.size(); ++i)
    if (controles[i].campo == campo) return Item(i);
  // Returns the first control of that field, or nullptr when there is none.
  return nullptr;
}

const Control* FormularioWin32::ControlDe(int id) const {
  // The cast wraps for ids below kPrimerId, so the id is checked as well as the range; the tip
  // line's id 99 gives nullptr.
  const size_t i = static_cast<size_t>(id - kPrimerId);
  return id >= kPrimerId && i < dialogo_.controles.size() ? &dialogo_.controles[i] : nullptr;
}

// Up and Down in a spin box's field step it; everything else is the
// field's own.
LRESULT CALLBACK FormularioWin32::ProcedimientoGiro(HWND h, UINT mensaje, WPARAM w, LPARAM l) {
  const auto* g = reinterpret_cast<const Giro*>(GetWindowLongPtrA(h, GWLP_USERDATA));
  if (mensaje == WM_KEYDOWN && (w == VK_UP || w == VK_DOWN)) {
    char texto[32] = {};
    GetWindowTextA(h, texto, sizeof texto);
    // Up passes +1 and Down passes -1 to editor::Pasar. The new value is then selected, so typing
    // replaces it.
    const int valor = editor::Pasar(*g->control, texto, w == VK_UP ? 1 : -1);
    SetWindowTextA(h, std::to_string(valor).c_str());
    SendMessageA(h, EM_SETSEL, 0, -1);
    return 0;
  }
  // Every other message goes to the edit control's own procedure, which Preparar saved.
  return CallWindowProcA(g->anterior, h, mensaje, w, l);
}

void FormularioWin32::Preparar() {
  const auto& controles = dialogo_.controles;
  giros_.clear();
  // Each Giro's address is stored in its window, so giros_ must never reallocate. One slot per
  // control means push_back never moves an element.
  giros_.reserve(controles.size());  // their addresses go to the windows
  HFONT fija = LetraDeStock(ANSI_FIXED_FONT);
  for (size_t i = 0; i < controles.size(); ++i) {
    const Control& c = controles[i];
    HWND item = Item(i);
    switch (c.clase) {
      case Clase::Giro: {
        giros_.push_back({&c, nullptr});
        // The user data is set before subclassing, so the new procedure finds its Giro from its
        // very first message.
        SetWindowLongPtrA(item, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&giros_.back()));
        giros_.back().anterior = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcedimientoGiro)));
        SendMessageA(item, EM_LIMITTEXT, c.digitos, 0);
        break;
      }
      case Clase::Muestra:
      case Clase::Texto: SendMessageA(item, EM_LIMITTEXT, c.digitos, 0); break;
      case Clase::Lista:
        for (const char* o : c.opciones)
          SendMessageA(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(o));
        if (c.digitos) SendMessageA(item, CB_LIMITTEXT, c.digitos, 0);
        break;
      case Clase::Tabla: {
        HWND encabezado = GetDlgItem(ventana_, kIdEncabezado);
        // The heading shows the table field's value, with "|" turned into line breaks. Heading and
        // list both take the fixed-pitch font, so their columns line up.
        SetWindowTextA(encabezado, ConSaltos(leer_(c.campo)).c_str());
        for (HWND x : {encabezado, item})
          if (fija) SendMessageA(x, WM_SETFONT, reinterpret_cast<WPARAM>(fija), FALSE);
        break;
      }
      default: break;
    }
  }
}

void FormularioWin32::Mostrar(size_t i) {
  const Control& c = dialogo_.controles[i];
  const std::string valor = leer_(c.campo);
  switch (c.clase) {
    case Clase::Etiqueta:
      // A label with no field keeps its template text; a label with a field is hidden while that
      // field's value is empty.
      if (c.campo == Campo::Ninguno) break;
      SetWindowTextA(Item(i), valor.c_str());
      ShowWindow(Item(i), valor.empty() ? SW_HIDE : SW_SHOW);
      break;
    case Clase::Giro:
      // The field shows the number editor::Acotado makes of the value.
      SetWindowTextA(Item(i), std::to_string(editor::Acotado(c, valor)).c_str());
      break;
    case Clase::Lista:
    case Clase::Muestra:
    case Clase::Texto: SetWindowTextA(Item(i), valor.c_str()); break;
    case Clase::Marca:
    case Clase::Opcion:
      // A check box or radio button is checked when the field's value equals its own valor.
      SendMessageA(Item(i), BM_SETCHECK, valor == c.valor ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    default: break;
  }
}

void FormularioWin32::MostrarValores() {
  for (size_t i = 0; i < dialogo_.controles.size(); ++i) Mostrar(i);
}

void FormularioWin32::MostrarValor(Campo campo) {
  for (size_t i = 0; i < dialogo_.controles.size(); ++i)
    if (dialogo_.controles[i].campo == campo) Mostrar(i);
}

std::string FormularioWin32::TextoDe(size_t i) const {
  // The buffer has room for the terminator, then is cut to the count GetWindowTextA copied.
  std::string t(static_cast<size_t>(GetWindowTextLengthA(Item(i))) + 1, '\0');
  t.resize(static_cast<size_t>(GetWindowTextA(Item(i), t.data(), static_cast<int>(t.size()))));
  return t;
}

void FormularioWin32::TomarValores() {
  const auto& controles = dialogo_.controles;
  for (size_t i = 0; i < controles.size(); ++i) {
    const Control& c = controles[i];
    // Asked of every control, but used only for check boxes and radio buttons.
    const bool marcado = SendMessageA(Item(i), BM_GETCHECK, 0, 0) == BST_CHECKED;
    switch (c.clase) {
      case Clase::Giro: poner_(c.campo, std::to_string(editor::Acotado(c, TextoDe(i)))); break;
      case Clase::Lista:
      case Clase::Texto: poner_(c.campo, TextoDe(i)); break;
      case Clase::Marca: poner_(c.campo, marcado ? c.valor : c.valor_no); break;
      case Clase::Opcion:
        // Only the checked radio button writes its value, so the unchecked ones of the same field
        // cannot overwrite it.
        if (marcado) poner_(c.campo, c.valor);
        break;
      default: break;
    }
  }
}

INT_PTR FormularioWin32::Orden(WORD id, WORD aviso) {
  // IDCANCEL comes from ESC and closes the dialog with 0.
  if (id == IDCANCEL) {  // ESC
    Cerrar(0);
    return TRUE;
  }
  if (id == IDOK) {  // Enter: a button or a list acts, anywhere else the focus moves on
    const Control* c = ControlDe(GetDlgCtrlID(GetFocus()));
    // Enter on a button or a list calls al_elegir with that control. Anywhere else, Enter moves
    // the focus to the next control, as Tab does.
    if (c && (c->clase == Clase::Boton || c->clase == Clase::Tabla)) {
      if (al_elegir) al_elegir(*c);
    } else {
      SendMessageA(ventana_, WM_NEXTDLGCTL, 0, FALSE);
    }
    return TRUE;
  }
  const Control* c = ControlDe(id);
  if (!c) return FALSE;
  const size_t i = static_cast<size_t>(id - kPrimerId);
  if (c->clase == Clase::Giro && aviso == EN_KILLFOCUS) {
    const std::string acotado = std::to_string(editor::Acotado(*c, TextoDe(i)));
    // When focus leaves a spin box, the text is rewritten only if editor::Acotado changes it.
    if (acotado != TextoDe(i)) SetWindowTextA(Item(i), acotado.c_str());
  } else if (((c->clase == Clase::Boton || c->clase == Clase::Opcion) && aviso == BN_CLICKED) ||
             (c->clase == Clase::Tabla && aviso == LBN_DBLCLK)) {
    if (al_elegir) al_elegir(*c);
  } else {
    // Unhandled notifications go to the dialog manager's default handling.
    return FALSE;
  }
  return TRUE;
}

// The tip of the button under the mouse, or nothing.
void FormularioWin32::Ayuda(HWND bajo_raton) {
  const Control* c = ControlDe(GetDlgCtrlID(bajo_raton));
  const char* tip = c && c->ayuda ? c->ayuda : "";
  // This compares pointers, not text, so the line is rewritten only when the mouse moves to a
  // control with a different tip. Controls without a tip, and the dialog itself, show an empty
  // line.
  if (tip != tip_) SetDlgItemTextA(ventana_, kIdAyuda, tip);
  tip_ = tip;
}

}  // namespace fiscal
