/*
 * Writes the trace entries into the profile file "fiscal.log", in the section of the printer
 * number. Each entry first takes a number by incrementing the "Lineas" counter, then appends its
 * text, without trailing blanks, under that number as key. While LP_GenerarLog is off the number
 * is 0 and nothing is written. A failed increment or append is reported through
 * AvisarArchivoSinGrabar. TrazarCierre always takes a number for the command, but writes under it
 * only when LP_Error is set.
 */
#include "common/traza.h"

#include <string>

#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"
#include "common/texto.h"
#include "common/trama.h"

namespace fiscal {

namespace {

constexpr std::string_view kArchivo = "fiscal.log";
constexpr std::string_view kContador = "Lineas";
constexpr std::string_view kAvisoAuditoria =
    "El controlador fiscal est\xE1 generando un archivo de auditor\xED"
    "a."
    "|Esto puede retrasar las tareas de impresion.";

// The section name uses only the first character of LP_NumeroImpresora, so "1" gives "Impresora
// 1".
std::string Seccion() { return "Impresora " + std::string(1, LP_NumeroImpresora[0]); }

// Takes the next entry number (0 when none). The log is written only
// while it is on.
long TomarNumero() {
  if (!Param().LP_GenerarLog) return 0;
  const long numero = static_cast<long>(IncrementarPerfil(kArchivo, Seccion(), kContador));
  if (numero == 0) AvisarArchivoSinGrabar(kArchivo);
  return numero;
}

void Anotar(long numero, std::string_view valor) {
  if (!AnexarPerfil(kArchivo, Seccion(), std::to_string(numero), SinBlancosFinales(valor)))
    AvisarArchivoSinGrabar(kArchivo);
}

void Entrada(std::string_view valor) {
  if (long numero = TomarNumero()) Anotar(numero, valor);
}

}  // namespace

void TrazarOrden(int16_t orden, const Argumentos& argumentos) {
  std::string t = "***" + std::to_string(orden) + "*** ";
  for (int n = 1; n <= kArgumentosOrden; ++n) {
    if (n > 1) t += ';';
    t += SinBlancosFinales(argumentos[n]);
  }
  Entrada(t);
}

void TrazarComando(uint8_t codigo, std::string_view trama) {
  bool acentos = Param().LP_PermitirAcentos == "S";
  Entrada(HexaDeByte(codigo) + "h) " + NormalizarCampo(trama, acentos, kDriver.dieresis));
}

void TrazarRespuesta(std::string_view respuesta) { Entrada(" OK) " + std::string(respuesta)); }

long TrazarCierre() {
  long numero = TomarNumero();
  if (numero == 0) return 0;
  if (LP_Error) Anotar(numero, std::string_view(LP_ErrorMensaje));
  // When the driver asks for the audit notice, it shows at entry numbers 200, 250, 300 and so on;
  // 150 or 225 show nothing.
  if (kDriver.aviso_auditoria && numero >= 200 && numero % 50 == 0) MostrarAviso(kAvisoAuditoria);
  return numero;
}

}  // namespace fiscal
