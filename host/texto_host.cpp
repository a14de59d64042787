/*
 * Converts text between the terminal's UTF-8 and the drivers' Windows-1252 bytes, and splits
 * session lines into words. ParaTerminal maps each byte through fiscal::CaracterCp1252 and writes
 * it as UTF-8, escaping control characters. Entrecomillado first escapes quotes and backslashes in
 * the raw bytes, then quotes the result, so that PartirLinea's double-quote rule takes the value
 * as one word. ACp1252 goes the other way: SiguienteUtf8 decodes one character at a time,
 * fiscal::ByteCp1252 maps it to a byte, and the first character that fails stops the conversion.
 */
#include "host/texto_host.h"

#include <cstdint>
#include <cstdio>

#include "common/texto.h"

namespace host {

namespace {

// The next character of `t` from `i`, which moves past it; false for a
// byte sequence that is not UTF-8 (overlong forms and surrogates included).
bool SiguienteUtf8(std::string_view t, size_t& i, char32_t& u) {
  // The lead byte's high bits give the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three
  // and 11110xxx four. A stray continuation byte or 0xF8 and above fails. minimo is the smallest
  // value each length may carry, so C0 80 (value 0) is rejected as overlong.
  const unsigned char b = static_cast<unsigned char>(t[i]);
  int resto;
  char32_t minimo;
  if (b < 0x80) {
    u = b, resto = 0, minimo = 0;
  } else if ((b & 0xE0) == 0xC0) {
    u = b & 0x1F, resto = 1, minimo = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    u = b & 0x0F, resto = 2, minimo = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    u = b & 0x07, resto = 3, minimo = 0x10000;
  } else {
    return false;
  }
  // Needs i < t.size(). This counts the bytes after the lead, so a sequence cut off at the end
  // fails instead of reading past it.
  if (t.size() - i - 1 < static_cast<size_t>(resto)) return false;
  for (int k = 1; k <= resto; ++k) {
    const unsigned char c = static_cast<unsigned char>(t[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    u = (u << 6) | (c & 0x3F);
  }
  // E0 80 80 decodes to 0, which is below 0x800, so it fails. ED A0 80 decodes to 0xD800, a
  // surrogate, so it fails too.
  if (u < minimo || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  // i moves only on success, so after a failure it still points at the lead byte.
  i += 1 + resto;
  return true;
}

}  // namespace

std::string ParaTerminal(std::string_view cp1252) {
  std::string salida;
  for (unsigned char c : cp1252) {
    const char32_t u = fiscal::CaracterCp1252(c);
    // The test is on the mapped character, but the escape prints the original byte, so byte 0x09
    // shows as \x09.
    if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      salida += hex;
    } else {
      fiscal::AgregarUtf8(salida, u);
    }
  }
  return salida;
}

std::string Entrecomillado(std::string_view cp1252) {
  std::string salida = "\"";
  for (size_t i = 0; i < cp1252.size();) {
    // Each pass sends the run before the next quote or backslash through ParaTerminal, then
    // escapes that one byte. With npos, the length passes the end and substr takes the rest.
    const size_t especial = cp1252.find_first_of("\"\\", i);
    salida += ParaTerminal(cp1252.substr(i, especial - i));
    if (especial == std::string_view::npos) break;
    salida += '\\';
    salida += cp1252[especial];
    i = especial + 1;
  }
  return salida + "\"";
}

bool ACp1252(std::string_view utf8, std::string& cp1252, std::string& error) {
  cp1252.clear();
  size_t numero = 0;  // of the character, from 1
  for (size_t i = 0; i < utf8.size();) {
    ++numero;
    char32_t u;
    if (!SiguienteUtf8(utf8, i, u)) {
      char detalle[96];
      // utf8[i] is the failing lead byte because SiguienteUtf8 leaves i unchanged. numero counts
      // characters, not bytes.
      std::snprintf(detalle, sizeof detalle, "no es UTF-8 (byte %02Xh en el caracter %zu)",
                    static_cast<unsigned char>(utf8[i]), numero);
      error = detalle;
      return false;
    }
    const int byte = fiscal::ByteCp1252(u);
    if (byte < 0) {
      char detalle[96];
      std::snprintf(detalle, sizeof detalle, "el caracter %zu, U+%04X \"", numero,
                    static_cast<unsigned>(u));
      error = detalle;
      // The character itself is appended only when printable. Controls and U+0080 to U+009F are
      // omitted, which leaves just the U+ code.
      if (u >= 0x20 && !(u >= 0x80 && u < 0xA0)) fiscal::AgregarUtf8(error, u);
      error += "\", no existe en Windows-1252";
      return false;
    }
    cp1252 += static_cast<char>(byte);
  }
  return true;
}

bool PartirLinea(std::string_view linea, std::vector<std::string>& palabras, std::string& error) {
  palabras.clear();
  std::string palabra;
  bool en_palabra = false;
  for (size_t i = 0; i < linea.size(); ++i) {
    const char c = linea[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (en_palabra) palabras.push_back(std::move(palabra));
      palabra.clear();
      en_palabra = false;
    } else if (c == '#' && !en_palabra) {
      break;
    } else if (c == '\\') {
      if (++i == linea.size()) {
        error = "barra invertida al final de la linea";
        return false;
      }
      palabra += linea[i];
      en_palabra = true;
    } else if (c == '\'' || c == '"') {
      size_t j = i + 1;
      for (; j < linea.size() && linea[j] != c; ++j) {
        if (c == '"' && linea[j] == '\\' && j + 1 < linea.size() &&
            (linea[j + 1] == '"' || linea[j + 1] == '\\'))
          ++j;
        palabra += linea[j];
      }
      if (j == linea.size()) {
        error = std::string("falta cerrar las comillas ") + c;
        return false;
      }
      // i lands on the closing quote and the loop's ++i passes it. en_palabra makes "" an empty
      // word and joins quoted text to its neighbours: ab"cd" gives abcd.
      i = j;
      en_palabra = true;
    } else {
      palabra += c;
      en_palabra = true;
    }
  }
  // The last word has no blank after it.
  if (en_palabra) palabras.push_back(std::move(palabra));
  return true;
}

}  // namespace host
