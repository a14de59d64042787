/*
 * Reads an order argument as a count of units of its last decimal place. The text is first split
 * into a digit string without leading zeros and a power of ten, taking in the sign, one decimal
 * mark and an optional exponent. That value is then rebuilt at the places asked for, with
 * rounding, and classed as a number, not a number, or out of range.
 */
#include "common/lectura_numero.h"

#include <algorithm>
#include <string>

#include "common/texto.h"

namespace fiscal {

LecturaNumero LeerNumero(std::string_view texto, int decimales, int64_t tope_entero) {
  constexpr LecturaNumero kNoNumero{LecturaNumero::kNoNumero, 0};
  constexpr LecturaNumero kFuera{LecturaNumero::kFueraDeRango, 0};
  decimales = std::clamp(decimales, 0, 18);
  const std::string_view t = Recortado(texto);
  // "1,5" uses the comma as its mark. In "1,234,5" the mark stays the point, so the first comma
  // ends the digits and the text is not a number.
  const bool coma =
      t.find('.') == std::string_view::npos && std::count(t.begin(), t.end(), ',') == 1;
  const char marca = coma ? ',' : '.';
  size_t i = 0;
  bool negativo = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negativo = t[i++] == '-';
  // The value is `cifras` (leading zeros dropped) x 10^exponente.
  std::string cifras;
  int64_t exponente = 0;
  bool con_cifras = false, con_marca = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    // A second mark ends the digits, so "1.2.3" is not a number.
    if (c == marca && !con_marca) {
      con_marca = true;
    } else if (c >= '0' && c <= '9') {
      con_cifras = true;
      if (con_marca) --exponente;
      // Zeros after the mark still move the exponent: "0.05" keeps cifras "5" with exponente -2.
      if (c != '0' || !cifras.empty()) cifras += c;
    } else {
      break;
    }
  }
  // A blank text is 0. A lone "-" or "." is not a number.
  if (!con_cifras && !t.empty()) return kNoNumero;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return kNoNumero;
    bool exponente_negativo = false;
    if (++i < t.size() && (t[i] == '-' || t[i] == '+')) exponente_negativo = t[i++] == '-';
    if (i == t.size()) return kNoNumero;
    // Far past any field either way; the bound keeps the sum exact.
    constexpr int64_t kTopeExponente = 100'000;
    int64_t e = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      e = std::min(kTopeExponente, e * 10 + (t[i] - '0'));
    if (i < t.size()) return kNoNumero;
    exponente += exponente_negativo ? -e : e;
  }
  // Scaled to `decimales` places: the whole digits, and the first digit
  // dropped, which rounds.
  const int64_t enteras = static_cast<int64_t>(cifras.size()) + exponente + decimales;
  constexpr int64_t kCifrasMaximas = 19;  // below 10^19, within 64 bits unsigned
  if (enteras > kCifrasMaximas) return kFuera;
  uint64_t v = 0;
  for (int64_t k = 0; k < enteras; ++k)
    v = v * 10 + (k < static_cast<int64_t>(cifras.size()) ? cifras[k] - '0' : 0);
  // Adding one to the magnitude before the sign is applied rounds half away from zero. "1.25" at 1
  // place gives enteras 2, so v is 12 and cifras[2] = '5' makes it 13. "0.05" at 1 place gives
  // enteras 0 and rounds up to 1. A negative enteras leaves 0.
  if (enteras >= 0 && enteras < static_cast<int64_t>(cifras.size()) && cifras[enteras] >= '5') ++v;
  uint64_t escala = 1;
  for (int d = 0; d < decimales; ++d) escala *= 10;
  // Dividing by escala leaves the whole part, which must not pass tope_entero.
  if (v > INT64_MAX || v / escala > static_cast<uint64_t>(tope_entero)) return kFuera;
  const auto valor = static_cast<int64_t>(v);
  return {LecturaNumero::kNumero, negativo ? -valor : valor};
}

}  // namespace fiscal
