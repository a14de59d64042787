// What every window description is made of: controls in tab order, each
// with its kind, the field it shows or edits, its label (Windows-1252
// bytes, as shown), range and place. The FLTK and the Win32 renderers
// build windows from these rows, so the two cannot show different dialogs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/texto.h"

namespace fiscal::editor {

enum class Clase {
  Grupo,     // framed box with a caption; holds the rows drawn inside it
  Etiqueta,  // plain label; with a field, a line whose text the editor changes
  Giro,      // spin box: whole number within [minimo, maximo], step paso
  Lista,     // drop-down choice among `opciones`
  Marca,     // check box: `valor` when checked, `valor_no` when not
  Opcion,    // radio button: the field takes `valor` when chosen
  Muestra,   // display field: shown, never edited
  Texto,     // text field of at most `digitos` characters
  Tabla,     // list of rows in columns, fixed-pitch font, headings on top
  Boton,     // push button with a tip
};

// What a control shows or edits.
// clang-format off
enum class Campo {
  Ninguno,
  // The parameter editor.
  ImpresoraPuerto, ImpresoraConfig, MostrarComandos, ErrorMostrar, GenerarLog,
  NumeroImpresora, PermitirAcentos, TipoIva, TipoComprobante,
  OSocEmitir, OSocDomicilio, OSocDocumento, OSocFirma, OSocAclaracion, OSocTelefono,
  ArchivoParametros, Grabacion,
  TarjFirma, TarjAclaracion, TarjTelefono,
  PapelContinuo, PapelPreimpreso,
  LonObsFac, LonLinFac, LonPagFac, LonLinNoF, LonLinPag, LonLinCot,
  EmiteFAC, EmiteCRE, EmiteRTO, EmitePAG, EmiteCOT,
  CanDecimales, PreDecimales, CanMaxima, PreMaximo,
  TextoImpresora, Grabar, Salir,
  // The title editor and its line window.
  Titulos, Mensaje, Editar,
  Descripcion, Valor, Resaltado, DobleAlto, DobleAncho, Subrayado,
};
// clang-format on

// Pixels, from the window's top left corner.
struct Caja {
  int x, y, w, h;
};

struct Control {
  Clase clase;
  Campo campo;
  const char* etiqueta;  // Windows-1252
  Caja caja;
  int minimo = 0, maximo = 0, paso = 0;        // Giro
  int digitos = 0;                             // Giro, Muestra, Texto, Lista: characters it holds
  const char* valor = nullptr;                 // Marca (checked), Opcion
  const char* valor_no = nullptr;              // Marca (unchecked)
  std::span<const char* const> opciones = {};  // Lista
  const char* ayuda = nullptr;                 // Boton: the tip
};

struct Dialogo {
  std::string_view marca;  // the driver it belongs to (DescripcionDriver::marca)
  int ancho, alto;
  std::span<const Control> controles;  // in tab order
  const char* titulo = nullptr;        // the caption, unless the editor builds it
};

// The dialog of the driver whose brand is `marca` among `dialogos`.
constexpr const Dialogo& DeLaMarca(std::span<const Dialogo> dialogos, std::string_view marca) {
  for (const Dialogo& d : dialogos) {
    if (d.marca == marca) return d;
  }
  return dialogos.front();
}

// The font of the whole window and its size in points.
inline constexpr const char* kFuente = "Arial";
inline constexpr int kPuntos = 8;

// A spin box's text as a number within its range.
inline int Acotado(const Control& c, std::string_view t) {
  const int64_t e = LeerEntero(t);
  return static_cast<int>(e < c.minimo ? c.minimo : e > c.maximo ? c.maximo : e);
}

// A spin box's value `pasos` steps (Up +1, Down -1) on from its text; it
// stops at the ends of its range.
inline int Pasar(const Control& c, std::string_view t, int pasos) {
  const int64_t e = static_cast<int64_t>(Acotado(c, t)) + static_cast<int64_t>(pasos) * c.paso;
  return static_cast<int>(e < c.minimo ? c.minimo : e > c.maximo ? c.maximo : e);
}

// Helpers that write one row of a description.
namespace filas {

using C = Control;
using K = Clase;
using F = Campo;

constexpr int kAlto = 22;  // one row of a check box or radio button

constexpr C Marca(F campo, const char* etiqueta, int x, int y, int w = 230) {
  return {K::Marca, campo, etiqueta, {x, y, w, kAlto}, 0, 0, 0, 0, "1", "0"};
}
constexpr C MarcaSN(F campo, const char* etiqueta, int x, int y, int w = 230) {
  return {K::Marca, campo, etiqueta, {x, y, w, kAlto}, 0, 0, 0, 0, "S", "N"};
}
constexpr C Opcion(F campo, const char* etiqueta, const char* valor, int x, int y) {
  return {K::Opcion, campo, etiqueta, {x, y, 200, kAlto}, 0, 0, 0, 0, valor};
}
constexpr C Etiqueta(const char* etiqueta, int x, int y, int w, F campo = F::Ninguno) {
  return {K::Etiqueta, campo, etiqueta, {x, y, w, kAlto}};
}
constexpr C Grupo(const char* etiqueta, int x, int y, int w, int h) {
  return {K::Grupo, F::Ninguno, etiqueta, {x, y, w, h}};
}
constexpr C Giro(F campo, int x, int y, int w, int minimo, int maximo, int paso, int digitos) {
  return {K::Giro, campo, "", {x, y, w, 24}, minimo, maximo, paso, digitos};
}
constexpr C Muestra(F campo, int x, int y, int w, int digitos) {
  return {K::Muestra, campo, "", {x, y, w, 24}, 0, 0, 0, digitos};
}
constexpr C Texto(F campo, int x, int y, int w, int digitos) {
  return {K::Texto, campo, "", {x, y, w, 24}, 0, 0, 0, digitos};
}
constexpr C Lista(F campo, int x, int y, int w, std::span<const char* const> opciones,
                  int digitos = 0) {
  return {K::Lista, campo, "", {x, y, w, 24}, 0, 0, 0, digitos, nullptr, nullptr, opciones};
}
constexpr C Boton(F campo, const char* etiqueta, const char* ayuda, int x, int y) {
  return {K::Boton, campo, etiqueta, {x, y, 90, 28}, 0, 0, 0, 0, nullptr, nullptr, {}, ayuda};
}

// Joins rows and single controls into one array, in the order given.
template <size_t N>
struct Tabla {
  C filas[N];
  size_t n = 0;
  constexpr void Agregar(const C& c) { filas[n++] = c; }
  template <size_t M>
  constexpr void Agregar(const C (&cs)[M]) {
    for (const C& c : cs) Agregar(c);
  }
};

template <size_t N, typename... Partes>
constexpr Tabla<N> Unir(const Partes&... partes) {
  Tabla<N> t{};
  (t.Agregar(partes), ...);
  return t;
}

}  // namespace filas

}  // namespace fiscal::editor
