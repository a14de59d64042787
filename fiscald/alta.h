// How a job is made from a request, whichever way it came (HTTP or head
// office's broker): the same checks, the same messages, one key space per
// printer. Callers add only how they answer.
#pragma once

#include <string>

#include "fiscald/diario.h"
#include "fiscald/impresora.h"
#include "fiscald/pedido.h"

namespace fiscald {

// Every error answer carries, beside the Spanish message ("error"), a
// stable code a program switches on ("codigo", one of these; the API's
// description lists them as an enum) and the path of the field at fault
// ("campo", "items[1].precio", or null).
namespace codigo {
inline constexpr const char* kSinAutorizacion = "sin_autorizacion";              // 401
inline constexpr const char* kNombreAjeno = "nombre_ajeno";                      // 421
inline constexpr const char* kRutaInexistente = "ruta_inexistente";              // 404
inline constexpr const char* kImpresoraInexistente = "impresora_inexistente";    // 404
inline constexpr const char* kTrabajoInexistente = "trabajo_inexistente";        // 404
inline constexpr const char* kFaltaClave = "falta_clave";                        // 400
inline constexpr const char* kClaveInvalida = "clave_invalida";                  // 400
inline constexpr const char* kParametroInvalido = "parametro_invalido";          // 400
inline constexpr const char* kCuerpoInvalido = "cuerpo_invalido";                // 400
inline constexpr const char* kDocumentoInvalido = "documento_invalido";          // 400
inline constexpr const char* kSinDocumentos = "impresora_sin_documentos";        // 400
inline constexpr const char* kCuerpoGrande = "cuerpo_grande";                    // 413
inline constexpr const char* kMetodoNoAdmitido = "metodo_no_admitido";           // 405
inline constexpr const char* kFaltaLargo = "falta_largo";                        // 411
inline constexpr const char* kTipoNoAdmitido = "tipo_no_admitido";               // 415
inline constexpr const char* kClaveConOtroCuerpo = "clave_con_otro_cuerpo";      // 422
inline constexpr const char* kClaveDeOtraImpresora = "clave_de_otra_impresora";  // 422
inline constexpr const char* kTrabajoEmpezado = "trabajo_empezado";              // 409
inline constexpr const char* kTrabajoNoIncierto = "trabajo_no_incierto";         // 409
inline constexpr const char* kTrabajoEnConsulta = "trabajo_en_consulta";         // 409
inline constexpr const char* kOcupado = "ocupado";                               // 429, 503
inline constexpr const char* kErrorInterno = "error_interno";                    // 500
inline constexpr const char* kPedidoInvalido = "pedido_invalido";                // any other
}  // namespace codigo

// The code of an error answer that has no more precise one, by its status.
const char* CodigoDeEstado(int estado);
// The path of the field a refusal's message begins with ("items[1].precio:
// tiene ..."), or "" when it names none.
std::string CampoDeMensaje(const std::string& mensaje);

// A job made, or the one its key had made, or why not.
struct NuevoTrabajo {
  int rechazo = 0;  // 0: `alta` and `id` hold; otherwise the HTTP status of the refusal
  std::string error;
  const char* codigo = nullptr;  // with `rechazo`
  std::string campo;
  Diario::Alta alta = Diario::Alta::Nuevo;
  std::string id;
};

// What a key that is another printer's job is answered.
std::string MensajeOtraImpresora(const std::string& clave, const std::string& id);
std::string MensajeSinImpresora(const std::string& nombre);

// A job of orders (pedido.h's body) or of a document (the mapping's body)
// for the printer. Without `sincronizar` a new job is not waited to the
// disk; with `para_central` its result is owed to head office from the
// same commit (Diario::Agregar).
NuevoTrabajo AltaPedido(Diario& diario, Impresora& imp, const std::string& clave,
                        const std::string& cuerpo, bool sincronizar, bool para_central = false);
NuevoTrabajo AltaDocumento(Diario& diario, Impresora& imp, const std::string& clave,
                           const std::string& cuerpo, bool sincronizar, bool para_central = false);

// The totals the printer will print for a document, without touching it
// or the journal: {"tipo", "letra", "totales": {"total", "neto", "iva",
// "imp_interno", "percepcion", "redondeo"}, "pagos", "vuelto"}. A refusal
// as AltaDocumento's (only its refusal fields are set); a document
// without amounts is refused.
NuevoTrabajo CotizarDocumento(const Impresora& imp, const std::string& cuerpo, json& respuesta);

}  // namespace fiscald
