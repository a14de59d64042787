// The process-wide state of one driver library, in one place. Everything
// here lives as long as the library is loaded; the exported variables of
// lp_fiscal.h are the other half of that state (they must be plain
// globals so that hosts can bind them by name). Three things live apart,
// each where its only user is: the profile layer's memory of the files it
// appended to (common/perfil.cpp: it belongs to the files, not to a
// driver, and is dropped whenever a file changed under it), the system's
// clock and operator objects (common/posix, common/win32: one per
// process, handed in through Entorno so tests replace them), and the
// toolkit windows' own widgets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/plataforma.h"
#include "common/texto.h"
#include "common/trama.h"

namespace fiscal {

// The driver parameters that are not exported. Names are the keys of the
// parameter file.
struct Parametros {
  uint8_t LP_MostrarComandos = 0;
  uint8_t LP_GenerarLog = 0;
  int16_t LP_ImpresoraPuerto = 2;
  Texto<12> LP_ImpresoraConfig{"9600,N,8,1"};
  Texto<2> LP_TipoComprobante{"TQ"};
  Texto<1> LP_TipoIva{"I"};
  Texto<2> LP_TipoLetra;  // the driver's initial value, set at load
  Texto<1> LP_PapelPreimpreso{"N"};
  Texto<1> LP_PapelContinuo{"S"};
  Texto<1> LP_PermitirAcentos{"N"};
  uint8_t LP_TarjFirma = 0;
  uint8_t LP_TarjAclaracion = 0;
  uint8_t LP_TarjTelefono = 0;
  uint8_t LP_OSocEmitir = 0;
  uint8_t LP_OSocDomicilio = 0;
  uint8_t LP_OSocDocumento = 0;
  uint8_t LP_OSocFirma = 0;
  uint8_t LP_OSocAclaracion = 0;
  uint8_t LP_OSocTelefono = 0;
};

constexpr int kCamposRespuesta = 25;

// The link layer's view of the last command and its answer.
struct Enlace {
  uint16_t SecuenciaComando = 0;
  uint16_t EstadoImpresora = 0;
  uint16_t EstadoFiscal = 0;
  std::array<Texto<250>, kCamposRespuesta> CamposRespuesta;
  std::array<Texto<25>, kCamposRespuesta> EtiquetasRespuesta;
  Texto<64> TextoEstado;
  std::string DetalleReintentos;
  // Where answers are collected: kept from answer to answer, so that its
  // buffers are allocated once.
  ColectorRespuesta colector;
  // The shortest valid answer each command code has had (0: none yet), in
  // bytes from STX to the block check: while one comes, the reader knows
  // that many surely follow.
  std::array<uint16_t, 256> RespuestaMasCorta{};
  // Marks for exactly one command (set by the caller, cleared by the check).
  uint8_t CamposSinNormalizar = 0;
  uint8_t ToleraRechazo = 0;
  uint8_t ErrorPapelFatal = 0;
  // The last command got an answer that passed every check of the link.
  uint8_t RespuestaValida = 0;
  // The field the printer named when it refused the data of the last
  // frame sent ("Campo con error: N" among the fields its refusal
  // reports); 0 when it named none.
  uint8_t CampoRechazado = 0;
  // Flags left by the status check.
  uint8_t ComandoAceptado = 1;
  uint8_t DesbordeFormulario = 0;
  uint8_t IndicadorBit8 = 0;
  uint8_t IndicadorBit9 = 0;
};

// The document most recently opened; spans the calls of one document.
struct ComprobanteEnCurso {
  Texto<1> TipoDocumento;
  Texto<1> Letra;
  uint8_t Copias = 0;
};

// The machine services in use: the system's, or a test's fakes.
struct Entorno {
  Reloj* reloj = nullptr;
  Operador* operador = nullptr;
  FabricaCanales crear_canal;
};

constexpr int kPuertoMinimo = 1;
constexpr int kPuertoMaximo = 16;

// Bytes that a read of the line took beyond what its caller asked for;
// the next reads of the port get them first.
struct LecturaPendiente {
  std::array<uint8_t, 2000> bytes{};
  uint16_t inicio = 0, fin = 0;
  bool Vacia() const { return inicio == fin; }
  void Vaciar() { inicio = fin = 0; }
};

struct EstadoDriver {
  Parametros parametros;
  Texto<200> ArchivoParametros;
  Texto<15> SerieLeida;
  Texto<15> ModeloImpresora;
  Enlace enlace;
  ComprobanteEnCurso comprobante;
  // The order being run by LP_IMPRIMIR; the exchange loop hands it to the
  // status check with each answer.
  int16_t orden_en_curso = 0;
  // The log files the operator has been told cannot be written.
  std::vector<std::string> archivos_sin_grabar;
  // One open device per port number, from AbrirPuerto to CerrarPuerto.
  std::array<std::unique_ptr<CanalSerie>, kPuertoMaximo + 1> puertos;
  std::array<LecturaPendiente, kPuertoMaximo + 1> pendientes;
  Entorno entorno;
};

// This library's state.
EstadoDriver& Estado();

// Puts the state and every exported variable back to the values they have
// when the library has just been loaded. The machine services are kept.
void ReiniciarDriver();

// Shorthands for the services in use.
inline Reloj& ElReloj() { return *Estado().entorno.reloj; }
inline Operador& ElOperador() { return *Estado().entorno.operador; }
inline Parametros& Param() { return Estado().parametros; }
inline Enlace& ElEnlace() { return Estado().enlace; }

}  // namespace fiscal
