// How a job is made from a request, whichever way it came (HTTP or head
// office's broker): the same checks, the same messages, one key space per
// printer. Callers add only how they answer.
#pragma once

#include <string>

#include "fiscald/codigos.h"
#include "fiscald/diario.h"
#include "fiscald/impresora.h"
#include "fiscald/pedido.h"

namespace fiscald {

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
// same commit, and `vence` is when it stops being good (Diario::Agregar).
NuevoTrabajo AltaPedido(Diario& diario, Impresora& imp, const std::string& clave,
                        const std::string& cuerpo, bool sincronizar, bool para_central = false,
                        const std::string& vence = {});
NuevoTrabajo AltaDocumento(Diario& diario, Impresora& imp, const std::string& clave,
                           const std::string& cuerpo, bool sincronizar, bool para_central = false,
                           const std::string& vence = {});

// The totals the printer will print for a document, without touching it
// or the journal: {"tipo", "letra", "totales": {"total", "neto", "iva",
// "imp_interno", "percepcion", "redondeo"}, "pagos", "vuelto"}. A refusal
// as AltaDocumento's (only its refusal fields are set); a document
// without amounts is refused.
NuevoTrabajo CotizarDocumento(const Impresora& imp, const std::string& cuerpo, json& respuesta);

}  // namespace fiscald
