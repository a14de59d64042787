// How a job is made from a request, whichever way it came (HTTP or head
// office's broker): the same checks, the same messages, one key space per
// printer. Callers add only how they answer.
#pragma once

#include <string>

#include "fiscald/diario.h"
#include "fiscald/impresora.h"
#include "fiscald/pedido.h"

namespace fiscald {

// A job made, or the one its key had made, or why not.
struct NuevoTrabajo {
  int rechazo = 0;  // 0: `alta` and `id` hold; otherwise the HTTP status of the refusal
  std::string error;
  Diario::Alta alta = Diario::Alta::Nuevo;
  std::string id;
};

std::string MensajeSinImpresora(const std::string& nombre);

// A job of orders (pedido.h's body) or of a document (the mapping's body)
// for the printer. Without `sincronizar` a new job is not waited to the
// disk (Diario::Agregar).
NuevoTrabajo AltaPedido(Diario& diario, Impresora& imp, const std::string& clave,
                        const std::string& cuerpo, bool sincronizar);
NuevoTrabajo AltaDocumento(Diario& diario, Impresora& imp, const std::string& clave,
                           const std::string& cuerpo, bool sincronizar);

}  // namespace fiscald
