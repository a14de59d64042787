/*
 * Reads and writes the fixed-point numbers, dates and times of printer fields and operator texts.
 * LeerEscalado turns text into an integer scaled by 10^decimales, rounding on the first dropped
 * digit. The writers round a Decimal with Redondeado and pad it with zeros. CamposNumericos
 * gathers the checks on a command's arguments, keeps only the first failure, and Caben turns that
 * failure into the error report.
 */
#include "common/formatos.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/errores.h"
#include "common/lp_fiscal.h"
#include "common/texto.h"

namespace fiscal {

namespace {

// DecimalConPunto indexes this table by its count of decimals, which fits from 0 to 6; a negative
// count uses 1.
constexpr int64_t kPotencias[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};

std::string Digitos(uint64_t v) { return std::to_string(v); }

// The whole part of a Decimal read from text stays below this, far from
// any overflow in later arithmetic.
constexpr int64_t kTopeDecimal = INT64_MAX / 100 / Decimal::kUno;

std::string RellenarCeros(std::string s, size_t ancho) {
  if (s.size() < ancho) s.insert(0, ancho - s.size(), '0');
  return s;
}

}  // namespace

// Leading blanks and one sign are skipped, and reading stops at the first other character, so
// empty text gives 0. With 2 decimals, "-12.345" gives -1234, "1.5" gives 150 and "0.125" gives
// 13; only the first dropped digit decides the rounding.
int64_t LeerEscalado(std::string_view t, int decimales, int64_t tope_entero) {
  decimales = std::clamp(decimales, 0, 18);
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negativo = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negativo = t[i++] == '-';
  int64_t entero = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    // The whole part saturates at tope_entero instead of overflowing.
    entero = std::min(tope_entero, entero * 10 + (t[i] - '0'));
  }
  int64_t fraccion = 0;
  int cifras = 0;
  bool redondear = false;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (cifras < decimales) {
        fraccion = fraccion * 10 + (t[i] - '0');
        ++cifras;
      } else if (cifras == decimales) {
        redondear = t[i] >= '5';
        ++cifras;
      }
    }
  }
  int64_t escala = 1;
  for (int d = 0; d < decimales; ++d) escala *= 10;
  while (cifras < decimales) fraccion *= 10, ++cifras;
  // The magnitude is rounded before the sign is applied, so halves round away from zero.
  int64_t v = entero * escala + fraccion + (redondear ? 1 : 0);
  return negativo ? -v : v;
}

Decimal LeerDecimal(std::string_view t) {
  return {LeerEscalado(t, Decimal::kDecimales, kTopeDecimal)};
}

std::string EnteroFijo(int64_t valor, int ancho) {
  // The sign is dropped; the number is padded with zeros to ancho, and a longer number is not cut.
  return RellenarCeros(Digitos(static_cast<uint64_t>(std::llabs(valor))),
                       static_cast<size_t>(ancho));
}

std::string DecimalesImplicitos(Decimal valor, int ancho, int decimales) {
  return EnteroFijo(valor.Redondeado(decimales), ancho);
}

// The sign is written only when con_signo is set. For -12.5 with ancho 7 and 2 decimals: -1250
// becomes "12.50", is padded to 6 characters as "012.50", and the result is "-012.50".
std::string DecimalConPunto(Decimal valor, int ancho, int decimales, bool con_signo) {
  int64_t r = valor.Redondeado(decimales);
  bool negativo = con_signo && r < 0;
  uint64_t a = static_cast<uint64_t>(std::llabs(r));
  uint64_t p = static_cast<uint64_t>(kPotencias[decimales < 0 ? 0 : decimales]);
  std::string s = Digitos(a / p);
  if (decimales > 0) s += "." + RellenarCeros(Digitos(a % p), static_cast<size_t>(decimales));
  s = RellenarCeros(s, static_cast<size_t>(ancho - (negativo ? 1 : 0)));
  return negativo ? "-" + s : s;
}

// Trailing zero decimals are dropped only while the text is longer than ancho. "12.500" with ancho
// 4 becomes "12.5", and "3.000" with ancho 1 becomes "3"; a whole part that is too long still
// exceeds ancho.
std::string DecimalesQueCaben(std::string texto, int ancho) {
  const size_t punto = texto.find('.');
  if (punto == std::string::npos) return texto;
  while (texto.size() > static_cast<size_t>(std::max(ancho, 0)) && texto.size() > punto + 1 &&
         texto.back() == '0')
    texto.pop_back();
  // With no decimals left the point goes too, as in the form with none.
  if (texto.size() == punto + 1) texto.pop_back();
  return texto;
}

// Commas mark thousands and the text is right-aligned in 14 characters: 1234567.891 becomes
// "1,234,567.89" with two leading spaces.
std::string ImporteVisible(Decimal valor) {
  int64_t c = valor.Redondeado(2);
  uint64_t a = static_cast<uint64_t>(std::llabs(c));
  std::string enteros = Digitos(a / 100);
  for (int i = static_cast<int>(enteros.size()) - 3; i > 0; i -= 3) enteros.insert(i, ",");
  std::string s = (c < 0 ? "-" : "") + enteros + "." + RellenarCeros(Digitos(a % 100), 2);
  if (s.size() < 14) s.insert(0, 14 - s.size(), ' ');
  return s;
}

std::string CamposNumericos::Campo(std::string texto, int ancho, std::string_view nombre,
                                   std::string_view argumento) {
  // The text is returned as it is; too long only records the failure.
  if (texto.size() > static_cast<size_t>(std::max(ancho, 0))) Fuera(nombre, argumento);
  return texto;
}

int64_t CamposNumericos::Numero(std::string_view argumento, int decimales, int64_t tope_entero,
                                std::string_view nombre) {
  const LecturaNumero l = LeerNumero(argumento, decimales, tope_entero);
  if (l.clase == LecturaNumero::kNoNumero) Anotar(nombre, " no es un numero: ", argumento);
  if (l.clase == LecturaNumero::kFueraDeRango) Fuera(nombre, argumento);
  return l.valor;
}

Decimal CamposNumericos::Numero(std::string_view argumento, std::string_view nombre) {
  return {Numero(argumento, Decimal::kDecimales, kTopeDecimal, nombre)};
}

int64_t CamposNumericos::Acotado(int64_t valor, int64_t minimo, int64_t maximo,
                                 std::string_view nombre, std::string_view argumento) {
  if (valor >= minimo && valor <= maximo) return valor;
  Fuera(nombre, argumento);
  // An out-of-range value is replaced by minimo so the caller can go on, and Caben reports the
  // failure later.
  return minimo;
}

void CamposNumericos::Fuera(std::string_view nombre, std::string_view argumento) {
  Anotar(nombre, " fuera de rango: ", argumento);
}

void CamposNumericos::Anotar(std::string_view nombre, std::string_view falla,
                             std::string_view argumento) {
  // Only the first failure is kept, so the report names the first bad argument.
  if (fuera_.empty())
    fuera_ = std::string(nombre) + std::string(falla) + std::string(Recortado(argumento));
}

bool CamposNumericos::Caben() const {
  if (fuera_.empty()) return true;
  MostrarError(fuera_);
  return false;
}

std::string FechaImpresora(const FechaHora& f) {
  char t[16];
  // Each part keeps its last two digits: 2025-03-07 gives "250307".
  std::snprintf(t, sizeof t, "%02d%02d%02d", f.anio % 100, f.mes % 100, f.dia % 100);
  return t;
}

std::string HoraImpresora(const FechaHora& f) {
  char t[16];
  std::snprintf(t, sizeof t, "%02d%02d%02d", f.hora % 100, f.minuto % 100, f.segundo % 100);
  return t;
}

std::string FechaVisible(int32_t serial) {
  // A zero serial is shown as eight blanks, the width of "dd/mm/yy".
  if (serial == 0) return std::string(8, ' ');
  int a, m, d;
  lp_fecha_de_serial(serial, &a, &m, &d);
  char t[16];
  std::snprintf(t, sizeof t, "%02d/%02d/%02d", d % 100, m % 100, a % 100);
  return t;
}

std::string HoraVisible(int32_t serial) {
  if (serial == 0) return std::string(8, ' ');
  int h, mi, s;
  lp_hora_de_serial(serial, &h, &mi, &s);
  char t[16];
  std::snprintf(t, sizeof t, "%02d:%02d:%02d", h % 100, mi % 100, s % 100);
  return t;
}

}  // namespace fiscal
