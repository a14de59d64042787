/*
 * Parses and formats the numeric and text fields that pass between the host and the paper roll.
 * Numbers are read either with a point or with implied decimals, and written back zero-filled or
 * with a point. Texts are stripped of attribute bytes or cut to a width. Campo and Uno let command
 * handlers read fields by position from 1 without bounds checks of their own.
 */
#include "simulador/formato.h"

#include <cmath>
#include <cstdio>

namespace simulador {

bool LeerNumero(std::string_view t, int implicitos, long double& valor) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negativo = false;
  // Only one sign before the digits is taken; a second sign, or a blank after the sign, fails as a
  // non-digit.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negativo = t[i++] == '-';
  long double entero = 0, fraccion = 0, escala = 1;
  bool punto = false;
  int digitos = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    // A second point is not taken here: it falls to the last branch and fails.
    if (c == '.' && !punto) {
      punto = true;
    } else if (c >= '0' && c <= '9') {
      ++digitos;
      if (punto) {
        escala /= 10;
        fraccion += (c - '0') * escala;
      } else {
        entero = entero * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  // Tracing "000001250" with implicitos 2 gives entero 1250 and no point, so valor is 12.50;
  // "12.5" ignores implicitos and gives 12.5.
  if (digitos == 0 || digitos > 30) return false;
  valor = entero + fraccion;
  if (!punto) valor /= std::pow(10.0L, implicitos);
  if (negativo) valor = -valor;
  return true;
}

bool LeerEntero(std::string_view t, long& valor) {
  // Nine digits at most keeps the value below 10^9, which fits in any long; signs and blanks fail.
  if (t.empty() || t.size() > 9) return false;
  valor = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    valor = valor * 10 + (c - '0');
  }
  return true;
}

std::string Implicito(long double valor, int ancho, int implicitos) {
  long double escalado = std::llround(std::fabs(valor) * std::pow(10.0L, implicitos));
  char texto[64];
  // The sign takes one of the ancho columns: Implicito(-12.5, 9, 2) scales to 1250, pads it to 8
  // digits and gives "-00001250".
  int digitos = valor < 0 ? ancho - 1 : ancho;
  std::snprintf(texto, sizeof texto, "%s%0*.0Lf", valor < 0 ? "-" : "", digitos, escalado);
  return texto;
}

std::string ConPunto(long double valor, int decimales) {
  char texto[64];
  long double r = std::round(valor * std::pow(10.0L, decimales)) / std::pow(10.0L, decimales);
  if (r == 0) r = 0;  // no "-0.00"
  std::snprintf(texto, sizeof texto, "%.*Lf", decimales, r);
  return texto;
}

std::string ImporteRollo(long double valor) {
  std::string t = ConPunto(valor, 2);
  // Pads on the left to 12 columns, so 12.5 becomes seven blanks then "12.50"; longer texts are
  // not cut.
  return std::string(t.size() < 12 ? 12 - t.size() : 0, ' ') + t;
}

std::string SinAtributos(std::string_view texto) {
  std::string r;
  for (unsigned char c : texto)
    if (c < 0xF0 && c != 0x7F) r.push_back(static_cast<char>(c));
  return r;
}

std::string Ajustar(std::string_view texto, size_t ancho) {
  std::string r(texto.substr(0, ancho));
  r.resize(ancho, ' ');
  return r;
}

const std::string& Campo(const Trama& t, size_t n) {
  static const std::string vacio;
  // Field 0, or a position past the fields sent, returns a shared static empty string, so the
  // returned reference stays valid.
  return n >= 1 && n <= t.campos.size() ? t.campos[n - 1] : vacio;
}

bool Uno(const std::string& campo, const char* permitidos) {
  return campo.size() == 1 && std::string(permitidos).find(campo[0]) != std::string::npos;
}

std::string CampoConError(int campo) { return "Campo con error: " + std::to_string(campo); }

}  // namespace simulador
