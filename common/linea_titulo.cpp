/*
 * Builds and sends the title-line order. The line number is first formatted to its digit width and
 * checked, and nothing is sent when it does not fit. After that one of three payloads goes out:
 * DEL to erase the line, the plain trimmed text, or an attribute byte, the text two characters
 * shorter and the F0h end byte.
 */
#include "common/linea_titulo.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "common/texto.h"

namespace fiscal {

namespace {

constexpr uint8_t kGrabarTitulo = ']';
constexpr uint8_t kSinAtributos = 0xF0;  // also the end-of-attributes byte
constexpr std::string_view kBorrar = "\x7F";

std::string_view Cortado(std::string_view texto, int ancho) {
  return SinBlancosFinales(texto.substr(0, ancho > 0 ? static_cast<size_t>(ancho) : 0));
}

}  // namespace

void GrabarLineaTitulo(const Argumentos& a, int cifras_linea) {
  CamposNumericos cifras;
  const std::string linea = cifras.Entero(LeerEntero(a[1]), cifras_linea, "Linea", a[1]);
  if (!cifras.Caben()) return;
  if (EsBlanco(a[2])) {
    EnviarComando(kGrabarTitulo, {linea, kBorrar});
    return;
  }
  uint8_t atributo = kSinAtributos;
  // Arguments 3 to 6 set bits 1, 2, 4 and 8 over F0h. For example, arguments 3 and 5 give F5h.
  for (int n = 3, bit = 1; n <= 6; ++n, bit <<= 1)
    if (LeerDecimal(a[n]) > Decimal{}) atributo |= bit;
  if (atributo == kSinAtributos) {
    EnviarComando(kGrabarTitulo, {linea, Cortado(a[2], LP_LonLinNoF)});
    return;
  }
  // The two bytes above 7Fh must reach the printer unchanged.
  std::string texto(1, static_cast<char>(atributo));
  // The attribute byte and the end byte take two of the LP_LonLinNoF characters.
  texto += Cortado(a[2], LP_LonLinNoF - 2);
  texto += static_cast<char>(kSinAtributos);
  ElEnlace().CamposSinNormalizar = 1;
  EnviarComando(kGrabarTitulo, {linea, texto});
}

}  // namespace fiscal
