// Reading one Hasar answer: the printer's ACK, its keep-alives, then the
// answer frame, which is acknowledged and checked.
#include <string>

#include "common/enlace.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/puerto_serie.h"
#include "common/trama.h"
#include "hasar/enlace_hasar.h"

namespace fiscal {

namespace {

// kSinAck: at first contact, a frame that began before any ACK, which an
// Epson printer sends (it answers without acknowledging first).
enum class Fase { kEsperaAck, kSinAck, kEsperaStx, kRespuesta };

constexpr std::string_view kOtroProtocolo =
    "La impresora contesta en el protocolo Epson: use drvepson";

void AnotarByte(int b) { AnotarDetalle(" ?" + std::to_string(b)); }

// The bytes of a frame taken before any ACK that was not a whole answer to
// this command: noted one by one, as the wait for the ACK notes them.
void AnotarSueltos(ColectorRespuesta& col) {
  for (char c : col.Trama()) AnotarByte(static_cast<unsigned char>(c));
  for (char c : col.Bcc()) AnotarByte(static_cast<unsigned char>(c));
  col.Iniciar();
}

// A whole frame with a good block check, this command's sequence number
// and code: an answer given without the ACK.
bool RespuestaSinAck(const ColectorRespuesta& col, uint8_t codigo) {
  return CalcularBCC(col.Trama()) == col.Bcc() && col.Byte(2) == ElEnlace().SecuenciaComando &&
         col.Byte(3) == codigo;
}

void AnotarDistintos(std::string_view marca, unsigned enviado, unsigned recibido) {
  AnotarDetalle(std::string(marca) + "[" + std::to_string(enviado) + "=?" +
                std::to_string(recibido) + "]");
}

}  // namespace

Resultado RecibirRespuesta(uint8_t codigo, int64_t vence) {
  Enlace& en = ElEnlace();
  LimpiarRespuesta(en);
  const int puerto = Param().LP_ImpresoraPuerto;
  const bool formularios = Param().LP_TipoComprobante == "FC";
  Reloj& reloj = ElReloj();
  int64_t ultimo_byte = reloj.Centesimas();
  int64_t espera_respuesta = ultimo_byte;
  Fase fase = Fase::kEsperaAck;
  ColectorRespuesta& col = en.colector;
  col.Iniciar();

  for (bool completa = false; !completa;) {
    const int b = LeerByte(puerto, BytesPorVenir(col, codigo));
    if (LP_Error) return Resultado::kAbandonar;
    const int64_t ahora = reloj.Centesimas();
    if (ahora > vence) {
      AnotarDetalle(" RSP-TimeOut");
      return Resultado::kAbandonar;
    }
    if (b < 0) {
      if (ahora - ultimo_byte > kLimiteLineaCs) {
        if (fase == Fase::kSinAck) AnotarSueltos(col);
        AnotarDetalle(" PTO-TimeOut 30\"");
        return fase == Fase::kRespuesta ? Resultado::kCortada : Resultado::kAbandonar;
      }
      continue;
    }
    ultimo_byte = ahora;
    if (fase == Fase::kSinAck) {
      // ACK, NAK and the echo request never stand inside a frame: the
      // printer does speak this protocol.
      if (b == ACK || b == NAK || b == static_cast<unsigned char>(kEco)) {
        AnotarSueltos(col);
        fase = Fase::kEsperaAck;
      } else {
        // An Epson printer may send DC2 and DC4 at any time, inside its
        // answer too.
        if (b == DC2 || b == DC4 || !col.Tomar(static_cast<char>(b))) continue;
        if (RespuestaSinAck(col, codigo)) {
          MostrarError(kOtroProtocolo);
          return Resultado::kAbandonar;
        }
        AnotarSueltos(col);
        fase = Fase::kEsperaAck;
        continue;
      }
    }
    switch (fase) {
      case Fase::kEsperaAck:
        if (b == static_cast<unsigned char>(kEco)) {
          AnotarDetalle(" EST");
          EscribirPuerto(puerto, std::string(1, kEco));
          if (LP_Error) return Resultado::kAbandonar;
          ultimo_byte = reloj.Centesimas();
        } else if (b == NAK) {
          AnotarDetalle(" NAK");
          return Resultado::kReenviar;
        } else if (b == ACK) {
          AnotarDetalle(" ACK");
          espera_respuesta = ahora;
          fase = Fase::kEsperaStx;
        } else if (b == STX && Estado().SerieLeida.Blanco()) {
          col.Tomar(STX);
          fase = Fase::kSinAck;
        } else {
          AnotarByte(b);
        }
        break;
      case Fase::kEsperaStx:
        // DC1 and DC3 are only noted.
        if (b == DC1 || b == DC3) {
          AnotarDetalle(b == DC1 ? " DC1" : " DC3");
        } else if (b == DC2 || b == DC4) {
          AnotarDetalle(b == DC2 ? " DC2" : " DC4");
          espera_respuesta = ahora;
        } else if (ahora - espera_respuesta > kLimiteRespuestaCs) {
          AnotarDetalle(" ORD-TimeOut");
          return Resultado::kReenviar;
        } else if (b == STX) {
          col.Tomar(STX);
          fase = Fase::kRespuesta;
        } else {
          AnotarByte(b);
        }
        break;
      case Fase::kSinAck: break;  // handled above
      case Fase::kRespuesta: completa = col.Tomar(static_cast<char>(b)); break;
    }
  }

  EscribirPuerto(puerto, std::string(1, ACK));
  if (LP_Error) return Resultado::kAbandonar;
  // On forms the block check is not verified, and the command code comes
  // after an ESC the printer echoes.
  const int byte_codigo = formularios ? 4 : 3;
  switch (JuzgarRespuesta(col, codigo, !formularios, byte_codigo)) {
    case Falla::kNinguna: return Resultado::kValida;
    case Falla::kBcc: AnotarDetalle(" BCC-Error"); break;
    case Falla::kSecuencia: AnotarDistintos(" SEQ", en.SecuenciaComando, col.Byte(2)); break;
    case Falla::kCodigo: AnotarDistintos(" ORD", codigo, col.Byte(byte_codigo)); break;
    case Falla::kBufferLleno: AnotarDetalle(" BUF-Lleno"); break;
  }
  return Resultado::kReenviar;
}

}  // namespace fiscal
