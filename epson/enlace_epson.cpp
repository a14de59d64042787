// The Epson exchange: one frame out, one answer back; a frame the printer
// could not take goes out again, up to 20 times.
#include <string>

#include "common/driver.h"
#include "common/enlace.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/puerto_serie.h"
#include "common/trama.h"
#include "epson/verificar_estado_epson.h"

namespace fiscal {

namespace {

// The answer must be whole within this time from its start; no byte
// extends it, so a printer that never stops sending cannot hold the call.
constexpr int64_t kLimiteRespuestaCs = 3000;  // 30 seconds

// An Epson printer answers at once; a Hasar printer acknowledges the frame
// with ACK first. A whole valid answer after an ACK at first contact is
// such a printer.
constexpr std::string_view kOtroProtocolo =
    "La impresora contesta en el protocolo Hasar: use drvhasar";

Resultado RecibirRespuesta(uint8_t codigo, int64_t /*vence: each answer has its own limit*/) {
  Enlace& en = ElEnlace();
  LimpiarRespuesta(en);
  const int puerto = Param().LP_ImpresoraPuerto;
  const int64_t inicio = ElReloj().Centesimas();
  ColectorRespuesta& col = en.colector;
  col.Iniciar();
  bool ack_antes = false;
  for (bool completa = false; !completa;) {
    int b = LeerByte(puerto, BytesPorVenir(col, codigo));
    if (LP_Error) return Resultado::kAbandonar;  // the loop reports the port error
    if (ElReloj().Centesimas() - inicio > kLimiteRespuestaCs) {
      AnotarDetalle(" 30\"");
      return col.Iniciado() ? Resultado::kCortada : Resultado::kAbandonar;
    }
    if (b < 0) continue;
    if (b == NAK) {
      AnotarDetalle(" NAK");
      return Resultado::kReenviar;
    }
    if (b == DC2 || b == DC4) continue;
    if (!col.Iniciado() && b == ACK) ack_antes = true;
    if (!col.Iniciado() && b != STX) continue;
    completa = col.Tomar(static_cast<char>(b));
  }
  switch (JuzgarRespuesta(col, codigo, /*con_bcc=*/true, /*byte_codigo=*/3)) {
    case Falla::kNinguna:
      if (ack_antes && Estado().SerieLeida.Blanco()) {
        MostrarError(kOtroProtocolo);
        return Resultado::kAbandonar;
      }
      return Resultado::kValida;
    case Falla::kBcc: AnotarDetalle(" BCC"); break;
    case Falla::kSecuencia: AnotarDetalle(" SEQ"); break;
    case Falla::kCodigo: AnotarDetalle(" ORD"); break;
    case Falla::kBufferLleno: AnotarDetalle(" BUF"); break;
  }
  return Resultado::kReenviar;
}

}  // namespace

const Protocolo kProtocolo = {
    .primera_secuencia = 0x21,
    .ultima_secuencia = 0x7E,
    .envios_maximos = 20,
    .agotado = "",
    .limite_comando_cs = 0,
    .anotar_envios = false,
    .mostrar_respuesta = false,
    .armar =
        [](uint8_t secuencia, uint8_t codigo, std::span<const std::string_view> campos) {
          return ArmarTrama(secuencia, codigo, campos, OpcionesDeTrama());
        },
    .titulo_confirmacion = [](uint8_t codigo) { return HexaDeByte(codigo) + "h) Desea emviar ?"; },
    .preparar = nullptr,
    .recibir = RecibirRespuesta,
    .verificar = [](uint8_t codigo, int16_t /*orden*/) { VerificarEstado(codigo); },
};

}  // namespace fiscal
