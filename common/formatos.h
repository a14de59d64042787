// Numbers, amounts, dates and times as the printers and the operator read
// them. Amounts are exact decimals, never binary floating point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/decimal.h"
#include "common/lectura_numero.h"
#include "common/plataforma.h"

namespace fiscal {

// Decimal conversion of a text: leading blanks, an optional sign, digits,
// a point and more digits; anything else ends the number. A text that is
// no number reads as 0. Decimals beyond the sixth are rounded.
Decimal LeerDecimal(std::string_view texto);
// The same conversion to `decimales` places (at most 18), as a count of
// units of the last place; the whole part saturates at `tope_entero`.
int64_t LeerEscalado(std::string_view texto, int decimales, int64_t tope_entero);

// W digits, zero-filled, no sign. A value with more digits than W keeps
// them all, so the printer refuses the field instead of taking a cut one.
std::string EnteroFijo(int64_t valor, int ancho);
// W digits, zero-filled, the last D of them decimals, no point, no sign
// (W = 8, D = 3: 1.5 gives 00001500).
std::string DecimalesImplicitos(Decimal valor, int ancho, int decimales);
// W characters with the point, zero-filled, D decimals (W = 5, D = 2:
// 21 gives 21.00); a negative value begins with "-" when `con_signo`.
std::string DecimalConPunto(Decimal valor, int ancho, int decimales, bool con_signo = false);
// A text of the decimal forms above that came out longer than `ancho`
// (more whole digits than the form leaves) loses trailing decimals while
// they are zeros, and the point with the last of them: 100000 with 10
// decimals in 15 characters goes as 100000.00000000, with 3 decimals in 7
// as 100000. When a digit that counts stands in the way it stays longer
// than `ancho`, for the field check to refuse.
std::string DecimalesQueCaben(std::string texto, int ancho);
// Right-aligned in 14 characters, two decimals, commas between thousands
// (1234.5 gives "      1,234.50").
std::string ImporteVisible(Decimal valor);

// The numbers of one order, each read from its argument, formatted into
// its printer field and checked against that field before anything is
// sent. A value that does not fit keeps its over-long text, and the first
// problem is reported by Caben() as "<nombre> fuera de rango: <argumento>"
// (or "no es un numero"), with the argument's name and its text as the
// host gave it: a printer takes an over-long field without complaint and
// prints garbage.
class CamposNumericos {
 public:
  // `texto` as a formatter made it for a field of `ancho` characters.
  std::string Campo(std::string texto, int ancho, std::string_view nombre,
                    std::string_view argumento);
  std::string Entero(int64_t valor, int ancho, std::string_view nombre,
                     std::string_view argumento) {
    return Campo(EnteroFijo(valor, ancho), ancho, nombre, argumento);
  }
  std::string Implicitos(Decimal valor, int ancho, int decimales, std::string_view nombre,
                         std::string_view argumento) {
    return Campo(DecimalesImplicitos(valor, ancho, decimales), ancho, nombre, argumento);
  }
  std::string ConPunto(Decimal valor, int ancho, int decimales, bool con_signo,
                       std::string_view nombre, std::string_view argumento) {
    return Campo(DecimalConPunto(valor, ancho, decimales, con_signo), ancho, nombre, argumento);
  }
  // An order argument that becomes a quantity, price, amount, rate or tax,
  // read whole (LeerNumero). A text that is not a number is noted as
  // "<nombre> no es un numero: <argumento>", one too large for any field as
  // out of range; both read as 0. Call Caben() before sending anything.
  int64_t Numero(std::string_view argumento, int decimales, int64_t tope_entero,
                 std::string_view nombre);
  // The same as a Decimal.
  Decimal Numero(std::string_view argumento, std::string_view nombre);
  // A count the driver keeps in a narrow variable (copies in 8 bits):
  // `valor` when it lies in [minimo, maximo], otherwise `minimo` and the
  // value is out of range.
  int64_t Acotado(int64_t valor, int64_t minimo, int64_t maximo, std::string_view nombre,
                  std::string_view argumento);
  // True when every value fit; otherwise reports the first that did not
  // through MostrarError and returns false.
  [[nodiscard]] bool Caben() const;

 private:
  void Fuera(std::string_view nombre, std::string_view argumento);
  void Anotar(std::string_view nombre, std::string_view falla, std::string_view argumento);
  std::string fuera_;
};

// yymmdd and hhmmss.
std::string FechaImpresora(const FechaHora& f);
std::string HoraImpresora(const FechaHora& f);
// dd/mm/yy and hh:mm:ss from the host's date and time serials; blank when 0.
std::string FechaVisible(int32_t serial);
std::string HoraVisible(int32_t serial);

}  // namespace fiscal
