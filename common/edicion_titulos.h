// The title editor's list and its two actions: the printer's header and
// trailer lines read into rows, and one row written back when the operator
// changed it. The window (FLTK, Win32, or a test's script) shows the rows
// and calls these; all printer traffic is here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/texto.h"

namespace fiscal {

// One row of the list.
struct LineaTitulo {
  // "x" when the line prints highlighted, in double height, in double
  // width, underlined; blank otherwise.
  char Res = ' ', Alt = ' ', Anc = ' ', Sub = ' ';
  Texto<20> Descripcion;
  Texto<250> Valor;
  int16_t Nro = 0;
};

// The bits of the attribute byte (F0h plus these) that travels in front of
// a title text; F0h alone ends the attributes.
inline constexpr uint8_t kResaltado = 1, kDobleAlto = 2, kDobleAncho = 4, kSubrayado = 8;
inline constexpr uint8_t kFinAtributos = 0xF0;

uint8_t Atributos(const LineaTitulo& l);
void PonerAtributos(LineaTitulo& l, uint8_t atributos);

// Lines `desde` to `hasta` of a driver's title set. The label names the
// first of them; a blank label carries the one before.
struct GrupoTitulos {
  int desde, hasta;
  std::string_view etiqueta;  // 20 characters or blank
  char marca;                 // first character of Descripcion; 0 for none
};

// What tells the two drivers' title sets apart.
struct ConjuntoTitulos {
  std::span<const GrupoTitulos> grupos;  // in reading order
  int digitos;                           // of the line number in the commands
  int campo_texto;                       // the return field holding the text
  size_t caracteres;                     // of that text examined at most
  const uint8_t* ancho;                  // the line-length parameter
};

// This driver's set (epson/ or hasar/).
extern const ConjuntoTitulos kConjuntoTitulos;

// A text as the printer returns it, into the row's attribute marks and
// Valor: DEL ends it, bytes above F0h set attributes, "?" reads as a blank,
// other bytes from 80h on are dropped; at most `maximo` bytes are looked at.
void DesarmarTitulo(std::string_view texto, size_t maximo, LineaTitulo& l);

// As EdicionParametros, reached by the windows module through virtual calls.
class EdicionTitulos {
 public:
  EdicionTitulos() = default;
  // Ends the printer connection Abrir started.
  virtual ~EdicionTitulos();
  EdicionTitulos(const EdicionTitulos&) = delete;
  EdicionTitulos& operator=(const EdicionTitulos&) = delete;

  // Starts the printer connection; false when it failed (the error has
  // been reported) and no window should open.
  virtual bool Abrir();

  // Fills `filas` with the driver's title set. `seguir` is called after
  // each line, with `mensaje` and `filas` up to date, and stops the reading
  // when it returns false; so does a line that failed with an error.
  // Lines the printer refuses are left out. `mensaje` is empty at the end.
  virtual void LeerTitulos(const std::function<bool()>& seguir = {});

  // The line window's "Grabar" for row `fila` with the window's copy
  // `linea`: the text is cut to the line length and made safe to send, and
  // the line is written when text or attributes differ from the row's.
  // True when the window may close (the row then holds what the printer
  // has); false after an error, with the row as it was.
  virtual bool GrabarLinea(size_t fila, const LineaTitulo& linea);

  std::vector<LineaTitulo> filas;
  std::string mensaje = "...";  // the message line; empty: hidden

 private:
  void LeerLineaTitulo(LineaTitulo l);

  int puerto_ = 0;  // the open port; 0 while there is none
  int progreso_ = 0;
};

// LP_EDITARTITULOS: the editor on this process's operator.
void EditarTitulos();

}  // namespace fiscal
