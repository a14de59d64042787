/*
 * Turns the host's byte stream into frame events and builds the printer's answer frames.
 * Decodificador::Empujar collects bytes from STX through ETX and the four check digits that
 * follow. It then calls LeerTrama to split the data part and SumaBloque to recompute the check
 * over STX to ETX. ArmarRespuesta appends the same SumaBloque check, so its answers pass the
 * decoder's own test. Hexa renders bytes for logging.
 */
#include "simulador/codec.h"

#include <cstdio>

namespace simulador {

std::string SumaBloque(std::string_view bytes) {
  unsigned suma = 0;
  for (unsigned char c : bytes) suma += c;
  char texto[8];
  // Only the low 16 bits are kept: bytes summing to 0x1A3F5 give "A3F5". The 8-byte buffer holds
  // the four digits and the terminator.
  std::snprintf(texto, sizeof texto, "%04X", suma & 0xFFFFu);
  return texto;
}

std::string ArmarRespuesta(uint8_t secuencia, bool esc, uint8_t codigo, uint16_t estado_impresora,
                           uint16_t estado_fiscal, const std::vector<std::string>& campos) {
  std::string t;
  t.push_back(static_cast<char>(kSTX));
  t.push_back(static_cast<char>(secuencia));
  if (esc) t.push_back(static_cast<char>(kESC));
  t.push_back(static_cast<char>(codigo));
  char estado[8];
  std::snprintf(estado, sizeof estado, "%04X", estado_impresora);
  t.push_back(static_cast<char>(kFS));
  t += estado;
  std::snprintf(estado, sizeof estado, "%04X", estado_fiscal);
  t.push_back(static_cast<char>(kFS));
  t += estado;
  for (const auto& c : campos) {
    t.push_back(static_cast<char>(kFS));
    t += c;
  }
  t.push_back(static_cast<char>(kETX));
  // The check covers everything pushed so far, STX and ETX included, and is appended after ETX.
  t += SumaBloque(t);
  return t;
}

bool LeerTrama(std::string_view bytes, Trama& trama, std::string& motivo) {
  trama = Trama{};
  // The first ETX ends the data part; anything after it is not looked at here.
  size_t etx = bytes.find(static_cast<char>(kETX));
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kSTX || etx == std::string_view::npos) {
    motivo = "sin STX o ETX";
    return false;
  }
  // The data part excludes STX and ETX: sequence, optional ESC, code, then the fields.
  std::string_view datos = bytes.substr(1, etx - 1);
  if (datos.size() < 2) {
    motivo = "sin codigo de comando";
    return false;
  }
  trama.secuencia = static_cast<uint8_t>(datos[0]);
  size_t i = 1;
  if (static_cast<uint8_t>(datos[i]) == kESC) {
    trama.esc = true;
    ++i;
    if (i >= datos.size()) {
      motivo = "sin codigo de comando";
      return false;
    }
  }
  trama.codigo = static_cast<uint8_t>(datos[i++]);
  // After the code there must be either nothing or an FS.
  if (i < datos.size() && static_cast<uint8_t>(datos[i]) != kFS) {
    motivo = "texto antes del primer FS";
    return false;
  }
  // Each field runs from just past an FS to the next FS or the end. A trailing FS therefore yields
  // an empty last field: FS "A" FS gives "A" and "".
  while (i < datos.size()) {
    size_t fin = datos.find(static_cast<char>(kFS), i + 1);
    if (fin == std::string_view::npos) fin = datos.size();
    trama.campos.emplace_back(datos.substr(i + 1, fin - i - 1));
    i = fin;
  }
  return true;
}

static bool EsHexaMayuscula(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::optional<Recibido> Decodificador::Empujar(uint8_t b) {
  // STX always starts a new frame. Any frame already in progress is handed back whole as Descarte,
  // and the new STX becomes the first byte of the buffer.
  if (b == kSTX) {
    std::optional<Recibido> abandonada;
    if (fase_ != Fase::Fuera) {
      abandonada = Recibido{Recibido::Tipo::Descarte, buffer_, {}, "STX dentro de una trama"};
    }
    fase_ = Fase::Datos;
    buffer_.assign(1, static_cast<char>(b));
    return abandonada;
  }
  if (fase_ == Fase::Fuera) {
    return Recibido{Recibido::Tipo::Suelto, std::string(1, static_cast<char>(b)), {}, {}};
  }
  buffer_.push_back(static_cast<char>(b));
  // The limit counts STX, data, ETX and check digits together, so the 2049th byte drops the frame.
  if (buffer_.size() > kLargoMaximoTrama) {
    Recibido r{Recibido::Tipo::Descarte, buffer_, {}, "trama demasiado larga"};
    Reiniciar();
    return r;
  }
  if (fase_ == Fase::Datos) {
    if (b == kETX) {
      fase_ = Fase::Suma;
      digitos_suma_ = 0;
    }
    return std::nullopt;
  }
  // Once in Suma, any byte except STX counts as a check digit; the fourth one completes the frame.
  if (++digitos_suma_ < 4) return std::nullopt;

  Recibido r;
  r.bytes = buffer_;
  // The decoder is reset before parsing, so it is ready for the next byte whatever the verdict.
  Reiniciar();
  std::string_view todo = r.bytes;
  std::string_view suma = todo.substr(todo.size() - 4);
  std::string_view datos = todo.substr(0, todo.size() - 4);
  // A broken shape wins and keeps LeerTrama's reason. Lowercase digits fail even when their value
  // matches, because the check is compared as text.
  bool forma = LeerTrama(datos, r.trama, r.motivo);
  bool digitos = true;
  for (char c : suma) digitos = digitos && EsHexaMayuscula(c);
  if (!forma) {
    r.tipo = Recibido::Tipo::TramaMala;
  } else if (!digitos || SumaBloque(datos) != suma) {
    r.tipo = Recibido::Tipo::TramaMala;
    r.motivo = "suma de bloque " + std::string(suma) + ", se esperaba " + SumaBloque(datos);
  } else {
    r.tipo = Recibido::Tipo::Trama;
  }
  return r;
}

std::string Hexa(std::string_view bytes) {
  static const char* digitos = "0123456789ABCDEF";
  std::string r;
  r.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    if (!r.empty()) r.push_back(' ');
    r.push_back(digitos[c >> 4]);
    r.push_back(digitos[c & 15]);
  }
  return r;
}

}  // namespace simulador
