// Whatever order code and arguments a host passes, one LP_IMPRIMIR call
// against a printer that answers every frame ends (within its time limits
// on the fake clock), reports through the error state, never reads or
// writes out of bounds, and a number that does not fit its field stops the
// order before anything but a status query reaches the printer.
//
// Input: byte 0 picks the order (199 to 235, or from bytes 0 and 1 when it
// is 0xF0 or more); byte 2 the document mode and operator flags; byte 3
// which frame gets the odd status words of bytes 4 to 7 (0: none); bytes 8
// and 9 the number parameters. Then texts separated by NUL: the 22 order
// arguments and, after them, the fields of every answer.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/driver.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/texto.h"
#include "tests/fuzz/banco.h"

namespace {

constexpr size_t kCabecera = 10;
constexpr int kArgumentos = 22;
constexpr size_t kCamposMaximos = 25;
// Every exchange takes this long on the fake clock, so that a wait with a
// time limit (the loose sheet) ends after a bounded number of polls.
constexpr int64_t kDemoraCs = 100;

#if defined(DRVFISCAL_DRIVER_hasar)
constexpr bool kHasar = true;
#else
constexpr bool kHasar = false;
#endif

// The logs the orders write go to a folder of their own, emptied per run.
void EntrarEnCarpeta() {
  static const bool hecho = [] {
    char plantilla[] = "/tmp/drvfiscal-fuzz-ordenes-XXXXXX";
    const char* carpeta = mkdtemp(plantilla);
    if (!carpeta || chdir(carpeta) != 0) std::abort();
    setenv("XDG_CONFIG_HOME", carpeta, 1);
    return true;
  }();
  (void)hecho;
}

void VaciarCarpeta() {
  std::error_code ignorado;
  for (const auto& e : std::filesystem::directory_iterator(".", ignorado))
    std::filesystem::remove_all(e.path(), ignorado);
}

// The command code of a frame the driver wrote, or 0 for other bytes.
struct Trama {
  uint8_t secuencia = 0, codigo = 0;
  bool esc = false;
};
// The names of the order arguments whose numbers are checked: out of
// range, or not a number at all.
bool FueraDeRango(std::string_view mensaje) {
  static constexpr std::string_view kNombres[] = {
      "Cantidad",    "Precio", "Argumento 7", "Tasa IVA", "Tasa adicional", "Impuesto interno",
      "Importe",     "Tasa",   "Copias",      "Lineas",   "Linea",          "Cierre inicial",
      "Cierre final"};
  for (std::string_view nombre : kNombres)
    for (std::string_view falla : {" fuera de rango: ", " no es un numero: "})
      if (mensaje.starts_with(std::string(nombre) + std::string(falla))) return true;
  return false;
}

Trama LeerTrama(std::string_view w) {
  Trama t;
  if (w.size() < 4 || w[0] != '\x02') return t;
  t.secuencia = static_cast<uint8_t>(w[1]);
  size_t i = 2;
  if (w[i] == '\x1b') t.esc = true, ++i;
  t.codigo = static_cast<uint8_t>(w[i]);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  if (n < kCabecera) return 0;
  EntrarEnCarpeta();
  prueba::Banco b;
  fiscal::AsignarFijo(LP_ParametrosLeidos, "11/12/26 10:00:00");
  fiscal::Estado().SerieLeida = "SERIE";

  const int16_t orden = datos[0] < 0xF0 ? static_cast<int16_t>(199 + datos[0] % 37)
                                        : static_cast<int16_t>(datos[0] | datos[1] << 8);
  const uint8_t banderas = datos[2];
  static constexpr const char* kModos[] = {"TQ", "TF", "FC", "TQ"};
  fiscal::Parametros& p = fiscal::Param();
  p.LP_TipoComprobante = kModos[banderas & 3];
  fiscal::Estado().comprobante.Letra = (banderas & 4) ? "A" : "B";
  b.operador.escape = (banderas & 8) != 0;
  p.LP_GenerarLog = (banderas & 16) ? 1 : 0;
  LP_ErrorMostrar = (banderas & 32) ? 1 : 0;
  LP_ResultadoMostrar = (banderas & 64) ? 1 : 0;
  p.LP_OSocEmitir = (banderas & 128) ? 1 : 0;
  const size_t rara = datos[3] % 8;
  const uint16_t impresora_rara = static_cast<uint16_t>(datos[4] | datos[5] << 8);
  const uint16_t fiscal_rara = static_cast<uint16_t>(datos[6] | datos[7] << 8);
  LP_CanDecimales = datos[8] % 11;
  LP_PreDecimales = (datos[8] >> 4) % 11;
  LP_CanMaxima = (datos[9] & 1) ? datos[9] * 100 : 0;
  LP_PreMaximo = (datos[9] & 2) ? datos[9] * 1000 : 0;

  std::vector<std::string> textos;
  std::string_view resto(reinterpret_cast<const char*>(datos) + kCabecera, n - kCabecera);
  while (!resto.empty() && textos.size() < kArgumentos + kCamposMaximos) {
    const size_t fin = resto.find('\0');
    textos.emplace_back(resto.substr(0, fin));
    resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
  }
  const char* a[kArgumentos] = {};
  for (size_t i = 0; i < textos.size() && i < kArgumentos; ++i) a[i] = textos[i].c_str();
  const std::vector<std::string> campos(
      textos.size() > kArgumentos ? textos.begin() + kArgumentos : textos.end(), textos.end());

  std::vector<uint8_t> codigos;
  b.puerto.al_escribir = [&](std::string_view w) {
    const Trama t = LeerTrama(w);
    if (t.codigo == 0) return;
    codigos.push_back(t.codigo);
    b.reloj.Avanzar(kDemoraCs);
    const bool es_rara = codigos.size() == rara;
    const uint16_t impresora = es_rara ? impresora_rara : 0;
    const uint16_t fiscal = es_rara ? fiscal_rara : 0x0600;
    const char sec = static_cast<char>(t.secuencia), cod = static_cast<char>(t.codigo);
    if (kHasar) {
      b.puerto.Enviar("\x06");
      b.puerto.Enviar(prueba::RespuestaHasar(sec, cod, impresora, fiscal, campos, t.esc));
    } else {
      b.puerto.Enviar(prueba::RespuestaEpson(sec, cod, impresora, fiscal, campos));
    }
  };

  const int64_t inicio = b.reloj.centesimas;
  LP_IMPRIMIR(orden, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
              a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21]);

  // Every wait has its limit.
  if (b.reloj.centesimas - inicio > 24 * 3600 * 100) std::abort();
  if (LP_Error && LP_ErrorMensaje[0] == '\0') std::abort();
  // A number out of its field is caught before any printing command.
  if (LP_Error && FueraDeRango(LP_ErrorMensaje))
    for (uint8_t c : codigos)
      if (c != '*') std::abort();
  // The port is closed whatever became of the order.
  if (b.puerto.abierto) std::abort();
  fiscal::ReiniciarDriver();
  VaciarCarpeta();
  return 0;
}
