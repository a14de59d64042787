// The title editor's two windows as data (see resources/controles.h): the
// list of title lines with its message line and buttons, and the window
// that changes one line. Also the list's columns and how a row reads in
// them, and LeerCampo/PonerCampo for the line window's copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/edicion_titulos.h"
#include "resources/controles.h"

namespace fiscal::editor {

// One column of the list: the heading over a group of columns, its own
// heading, the characters its values take.
struct Columna {
  const char* grupo;
  const char* titulo;
  size_t caracteres;
};

inline constexpr Columna kColumnas[] = {
    {"Estilo", "Res", 1}, {"Estilo", "Alt", 1},         {"Estilo", "Anc", 1},
    {"Estilo", "Sub", 1}, {"Linea", "Descripcion", 20}, {"Linea", "Valor", 40},
    {"Linea", "Nro", 2},
};
inline constexpr size_t kNumeroColumnas = std::size(kColumnas);

namespace filas_titulos {

using namespace filas;

constexpr C MarcaX(F campo, const char* etiqueta, int y) {
  return {K::Marca, campo, etiqueta, {105, y, 180, kAlto}, 0, 0, 0, 0, "x", " "};
}

constexpr C kLista[] = {
    {K::Tabla, F::Titulos, "", {10, 10, 680, 420}},
    Etiqueta("...", 10, 436, 480, F::Mensaje),
    Boton(F::Editar, "Editar", "Modificar la linea seleccionada", 500, 466),
    Boton(F::Salir, "Salir", "Cerrar la ventana", 600, 466),
};
constexpr C kNota = Etiqueta(
    "(*) En facturas no utilizar estos titulos si define las zonas por el sistema", 10, 500, 680);

inline constexpr Tabla<5> kListaEpson = Unir<5>(kLista, kNota);

inline constexpr C kLinea[] = {
    Etiqueta("Descripcion", 10, 12, 90),
    Muestra(F::Descripcion, 105, 10, 170, 20),
    Etiqueta("Valor", 10, 44, 90),
    Texto(F::Valor, 105, 42, 525, 250),
    MarcaX(F::Resaltado, " Resaltado", 76),
    MarcaX(F::DobleAlto, " Doble alto", 98),
    MarcaX(F::DobleAncho, " Doble ancho", 120),
    MarcaX(F::Subrayado, " Subrayado", 142),
    Boton(F::Grabar, "Grabar", "Grabar la linea", 440, 172),
    Boton(F::Salir, "Salir", "Salir sin grabar", 540, 172),
};

}  // namespace filas_titulos

inline constexpr const char* kTituloLista = "Edicion de titulos de comprobantes";

inline constexpr Dialogo kListas[] = {
    {"EPSON", 700, 530, filas_titulos::kListaEpson.filas, kTituloLista},
    {"HASAR", 700, 505, filas_titulos::kLista, kTituloLista},
};
inline constexpr Dialogo kLineas[] = {
    {"EPSON", 640, 212, filas_titulos::kLinea, "Modificar linea ..."},
    {"HASAR", 640, 212, filas_titulos::kLinea, "Modificar linea"},
};

// The list window and the line window of the driver whose brand is `marca`.
constexpr const Dialogo& VentanaTitulos(std::string_view marca) {
  return DeLaMarca(kListas, marca);
}
constexpr const Dialogo& VentanaLinea(std::string_view marca) { return DeLaMarca(kLineas, marca); }

// The characters column `i` takes in a row: its widest text, and one blank
// after every column but the last.
constexpr size_t AnchoColumna(size_t i) {
  const size_t titulo = std::string_view(kColumnas[i].titulo).size();
  const size_t ancho = titulo > kColumnas[i].caracteres ? titulo : kColumnas[i].caracteres;
  return ancho + (i + 1 < kNumeroColumnas ? 1 : 0);
}

// The value of column `i` of a row, cut to the column; control bytes show
// as blanks.
inline std::string Celda(const LineaTitulo& l, size_t i) {
  std::string t;
  switch (i) {
    case 0: t = l.Res; break;
    case 1: t = l.Alt; break;
    case 2: t = l.Anc; break;
    case 3: t = l.Sub; break;
    case 4: t = l.Descripcion.Completo(); break;
    case 5: t = l.Valor.Valor(); break;
    default:
      t = std::to_string(l.Nro);
      if (t.size() < kColumnas[i].caracteres) t.insert(0, kColumnas[i].caracteres - t.size(), '0');
      break;
  }
  t.resize(kColumnas[i].caracteres, ' ');
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return t;
}

// Texts placed each at its column's start, for a fixed-pitch font; a
// heading may run on over the columns after it while they are empty.
template <typename Texto>
std::string EnColumnas(Texto&& texto) {
  std::string r;
  size_t desde = 0;
  for (size_t i = 0; i < kNumeroColumnas; ++i) {
    if (r.size() < desde) r.resize(desde, ' ');
    r += texto(i);
    desde += AnchoColumna(i);
  }
  return std::string(SinBlancosFinales(r));
}

// A row of the list.
inline std::string Renglon(const LineaTitulo& l) {
  return EnColumnas([&](size_t i) { return Celda(l, i); });
}

// The two heading lines: each group's heading over its first column, then
// the columns' own headings.
inline std::string RenglonGrupos() {
  return EnColumnas([](size_t i) {
    const bool primera = i == 0 || std::string_view(kColumnas[i - 1].grupo) != kColumnas[i].grupo;
    return std::string(primera ? kColumnas[i].grupo : "");
  });
}
inline std::string RenglonTitulos() {
  return EnColumnas([](size_t i) { return std::string(kColumnas[i].titulo); });
}

// The value a control of the list window shows: the headings over the
// list (two lines), the message line.
inline std::string LeerCampo(const EdicionTitulos& e, Campo c) {
  if (c == Campo::Titulos) return RenglonGrupos() + "|" + RenglonTitulos();
  return c == Campo::Mensaje ? e.mensaje : std::string();
}

// The value a control of the line window shows.
inline std::string LeerCampo(const LineaTitulo& l, Campo c) {
  switch (c) {
    case Campo::Descripcion: return std::string(l.Descripcion.Completo());
    case Campo::Valor: return std::string(l.Valor.Valor());
    case Campo::Resaltado: return std::string(1, l.Res);
    case Campo::DobleAlto: return std::string(1, l.Alt);
    case Campo::DobleAncho: return std::string(1, l.Anc);
    case Campo::Subrayado: return std::string(1, l.Sub);
    default: return {};
  }
}

// Stores what the operator left in the line window; the description is
// shown only.
inline void PonerCampo(LineaTitulo& l, Campo c, std::string_view t) {
  const char marca = t.empty() ? ' ' : t.front();
  switch (c) {
    case Campo::Valor: l.Valor = t; break;
    case Campo::Resaltado: l.Res = marca; break;
    case Campo::DobleAlto: l.Alt = marca; break;
    case Campo::DobleAncho: l.Anc = marca; break;
    case Campo::Subrayado: l.Sub = marca; break;
    default: break;
  }
}

}  // namespace fiscal::editor
