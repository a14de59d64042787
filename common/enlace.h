// The parts of a command exchange that both printer families share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/estado.h"
#include "common/trama.h"

namespace fiscal {

// How reading one answer ended.
enum class Resultado {
  kValida,     // a whole answer that passed every check
  kReenviar,   // the frame goes out again, while sends are left
  kAbandonar,  // the command ends in a communication error
  // The answer began and then stopped until the time limit: the printer
  // may have done the work. The frame goes out once more with its number,
  // which the printer answers from memory without running it again.
  kCortada,
};

// What a printer family gives the one exchange loop of EnviarComando.
// Each driver library defines its own kProtocolo.
struct Protocolo {
  // The range the sequence byte runs through, one step per command.
  uint8_t primera_secuencia, ultima_secuencia;
  // Frames sent before the command is given up; the detail of the
  // retries follows `agotado` in the error text then.
  int envios_maximos;
  std::string_view agotado;
  // The longest one command may take over all its sends (0: no limit
  // beyond the answer reader's own).
  int64_t limite_comando_cs;
  // The retry detail notes each send ("|INTENTO=n"), and the detail is
  // shown in a "Respuesta" box after a valid answer while commands are
  // being confirmed.
  bool anotar_envios, mostrar_respuesta;
  std::string (*armar)(uint8_t secuencia, uint8_t codigo, std::span<const std::string_view> campos);
  // The caption of the box that asks before a frame is sent.
  std::string (*titulo_confirmacion)(uint8_t codigo);
  // Runs before the first send; false stops the command (LP_Error tells
  // why). May be null.
  bool (*preparar)();
  // Reads the answer to `codigo`; `vence` is when the whole command must
  // be over, on the driver's clock.
  Resultado (*recibir)(uint8_t codigo, int64_t vence);
  // The status check of the answer, for the order being run.
  void (*verificar)(uint8_t codigo, int16_t orden);
};

extern const Protocolo kProtocolo;

// The printer's status bit that asks for the frame again.
constexpr uint16_t kBufferLleno = 0x0040;

// Why a whole answer frame is not the answer to the command sent.
enum class Falla { kNinguna, kBcc, kSecuencia, kCodigo, kBufferLleno };

// Checks a collected answer, in this order: block check (unless
// `con_bcc` is false), sequence, command code (at byte `byte_codigo`),
// a full printer buffer. The return fields are taken first, the status
// words once the code matched; a valid answer goes to the trace log.
Falla JuzgarRespuesta(const ColectorRespuesta& col, uint8_t codigo, bool con_bcc, int byte_codigo);

// The bytes an answer to `codigo` being collected in `col` surely still
// has: the frame's own rule, or what the shortest earlier answer to the
// command says, whichever is more.
size_t BytesPorVenir(const ColectorRespuesta& col, uint8_t codigo);

// Appends to DetalleReintentos, which holds 1500 characters.
void AnotarDetalle(std::string_view marca);

// Drops the marks set for one command (ToleraRechazo, ErrorPapelFatal):
// they never carry over to the next one, whether this one was sent,
// answered or not.
void OlvidarMarcas(Enlace& en);

// Clears the answer data before a new answer is read.
void LimpiarRespuesta(Enlace& en);
// Return fields of a collected answer into CamposRespuesta.
void CopiarCampos(const ColectorRespuesta& col, Enlace& en);
// Status words and TextoEstado of a collected answer.
void TomarEstado(const ColectorRespuesta& col, Enlace& en);
// Frame options from the parameters and the marks of this command.
OpcionesTrama OpcionesDeTrama(bool esc = false);
// Asks the operator whether to send `trama`; on No the marks of this
// command are dropped and false is returned.
bool ConfirmarEnvio(std::string_view trama, std::string_view titulo);

// The error and warning texts a status check builds (500 characters each).
struct InformeEstado {
  std::string errores, avisos;
  void Error(std::string_view m) { Agregar(errores, m); }
  void Aviso(std::string_view m) { Agregar(avisos, m); }
  static void Agregar(std::string& texto, std::string_view m);
};

// One bit of the fiscal status word and where its condition goes.
struct BitFiscal {
  uint16_t mascara;
  enum Destino { kError, kAviso, kRechazo } destino;
  std::string_view mensaje;
};

// The start of a status check: false when the exchange failed and there
// is no answer to judge (the marks of the command are dropped then).
bool IniciarVerificacion(Enlace& en);

// Errors and warnings of the fiscal bits in `palabra`, except those in
// `excluidos`. A rejection only clears ComandoAceptado while ToleraRechazo
// is set; otherwise `rechazo` reports it.
template <typename Rechazo>
void RevisarBitsFiscales(std::span<const BitFiscal> bits, uint16_t palabra, uint16_t excluidos,
                         Enlace& en, InformeEstado& inf, Rechazo&& rechazo) {
  for (const BitFiscal& b : bits) {
    if (!(palabra & b.mascara) || (excluidos & b.mascara)) continue;
    if (b.destino == BitFiscal::kError)
      inf.Error(b.mensaje);
    else if (b.destino == BitFiscal::kAviso)
      inf.Aviso(b.mensaje);
    else if (en.ToleraRechazo)
      en.ComandoAceptado = 0;
    else
      rechazo(b);
  }
}

// The end of a status check: the errors, with the warnings, go to
// MostrarError; the warnings alone to an "AVISO" box when `mostrar_avisos`;
// both followed by `sufijo`. The marks of the command are dropped.
void Informar(Enlace& en, const InformeEstado& inf, std::string_view sufijo, bool mostrar_avisos);

}  // namespace fiscal
