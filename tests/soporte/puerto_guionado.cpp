/*
 * Stands in for the serial device. Each channel from the factory forwards reads and writes to one
 * PuertoGuionado, which keeps a queue of scripted incoming bytes, each due at a time on the fake
 * clock, and records every write, mode, open and close. A read with nothing due moves the fake
 * clock forward instead of sleeping. Helpers build Epson and Hasar answer frames with their block
 * check for scripting.
 */
#include "tests/soporte/puerto_guionado.h"

#include <cstdio>

namespace prueba {

namespace {

// Every channel made by the factory refers to the same port, so opens, closes and modes add up
// across channels; the time-out and queue calls do nothing and succeed.
class CanalGuionado final : public fiscal::CanalSerie {
 public:
  explicit CanalGuionado(PuertoGuionado& p) : p_(p) {}
  uint32_t Abrir(std::string_view dispositivo) override {
    p_.dispositivo = dispositivo;
    // A failed open still records the device name but counts no opening and leaves the port
    // closed.
    if (p_.error_abrir) return p_.error_abrir;
    ++p_.aperturas;
    p_.abierto = true;
    return 0;
  }
  uint32_t DimensionarColas(uint32_t, uint32_t) override { return 0; }
  uint32_t LeerTiempos(fiscal::TiemposPuerto&) override { return 0; }
  uint32_t GrabarTiempos(const fiscal::TiemposPuerto&) override { return 0; }
  uint32_t LeerLinea() override { return 0; }
  uint32_t ArmarLinea(std::string_view modo) override {
    p_.modos.emplace_back(modo);
    return p_.error_linea;
  }
  uint32_t GrabarLinea() override { return 0; }
  uint32_t Leer(uint8_t* d, size_t n, size_t& leidos) override { return p_.Leer(d, n, leidos); }
  // The announced count and the pending bytes are recorded before the base class does the read.
  uint32_t LeerDisponible(uint8_t* d, size_t n, size_t& leidos, size_t esperados) override {
    p_.lecturas.push_back({esperados, p_.Pendientes()});
    return CanalSerie::LeerDisponible(d, n, leidos, esperados);
  }
  uint32_t Escribir(const uint8_t* o, size_t n, size_t& escritos) override {
    return p_.Escribir(o, n, escritos);
  }
  void Cerrar() override {
    p_.abierto = false;
    ++p_.cierres;
  }

 private:
  PuertoGuionado& p_;
};

}  // namespace

void PuertoGuionado::Enviar(std::string_view bytes, int64_t demora) {
  // The delay counts from the last queued byte, or from now when that byte is already past: clock
  // at 50, last byte due at 30, delay 10 gives 60.
  int64_t base = entrantes_.empty() ? reloj_.centesimas : entrantes_.back().cuando;
  int64_t cuando = std::max(base, reloj_.centesimas) + demora;
  for (char c : bytes) entrantes_.push_back({cuando, c});
}

fiscal::FabricaCanales PuertoGuionado::Fabrica() {
  return [this] { return std::make_unique<CanalGuionado>(*this); };
}

uint32_t PuertoGuionado::Leer(uint8_t* destino, size_t cantidad, size_t& leidos) {
  leidos = 0;
  if (error_leer) return error_leer;
  // When no byte falls due within the read's wait, the clock moves by the whole wait and the read
  // returns no bytes.
  if (entrantes_.empty() || entrantes_.front().cuando > reloj_.centesimas + espera_lectura_cs) {
    reloj_.Avanzar(espera_lectura_cs);
    return 0;
  }
  // Otherwise the clock jumps to the first byte's time, and every byte due by then is taken, up to
  // `cantidad`.
  if (entrantes_.front().cuando > reloj_.centesimas) reloj_.centesimas = entrantes_.front().cuando;
  while (leidos < cantidad && !entrantes_.empty() &&
         entrantes_.front().cuando <= reloj_.centesimas) {
    destino[leidos++] = static_cast<uint8_t>(entrantes_.front().valor);
    entrantes_.pop_front();
  }
  return 0;
}

uint32_t PuertoGuionado::Escribir(const uint8_t* origen, size_t cantidad, size_t& escritos) {
  escritos = 0;
  // A failed write records nothing and does not call `al_escribir`.
  if (error_escribir) return error_escribir;
  std::string s(reinterpret_cast<const char*>(origen), cantidad);
  escrito += s;
  escrituras.push_back(s);
  escritos = cantidad;
  // The callback runs after the write is recorded, so it sees the write in `escrituras`.
  if (al_escribir) al_escribir(s);
  return 0;
}

// Adds the bytes and keeps the low 16 bits as four uppercase hex digits: a sum of 0x1234A gives
// "234A".
std::string SumaBloque(std::string_view t) {
  unsigned suma = 0;
  for (unsigned char c : t) suma += c;
  char r[8];
  std::snprintf(r, sizeof r, "%04X", suma & 0xFFFF);
  return r;
}

namespace {
// Builds STX, sequence, code, FS, the two status words as four hex digits each with an FS between
// them, an FS before each field, then ETX and the block check of everything through the ETX.
std::string Respuesta(char secuencia, std::string_view codigo, uint16_t impresora, uint16_t fiscal,
                      const std::vector<std::string>& campos) {
  char estado[16];
  std::snprintf(estado, sizeof estado, "%04X\x1c%04X", impresora, fiscal);
  std::string t = "\x02";
  t += secuencia;
  t += codigo;
  t += '\x1c';
  t += estado;
  for (const auto& c : campos) t += '\x1c' + c;
  t += '\x03';
  return t + SumaBloque(t);
}
}  // namespace

std::string RespuestaEpson(char secuencia, char codigo, uint16_t impresora, uint16_t fiscal,
                           const std::vector<std::string>& campos) {
  return Respuesta(secuencia, std::string(1, codigo), impresora, fiscal, campos);
}

std::string RespuestaHasar(char secuencia, char codigo, uint16_t impresora, uint16_t fiscal,
                           const std::vector<std::string>& campos, bool esc) {
  // With `esc` the code goes out as ESC followed by the code byte.
  std::string c = esc ? std::string("\x1b") + codigo : std::string(1, codigo);
  return Respuesta(secuencia, c, impresora, fiscal, campos);
}

}  // namespace prueba
