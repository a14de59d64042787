// The body of a job request, checked whole before anything is queued:
//   {"ordenes": [{"orden": 216, "textos": ["", null, "T"]}, ...],
//    "al_fallar": "cancelar" (the default) | "detener"}
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/ordenes.h"
#include "fiscald/configuracion.h"

namespace fiscald {

using nlohmann::json;

constexpr size_t kMaxCuerpo = 64 * 1024;
constexpr size_t kMaxOrdenes = 100;
constexpr size_t kMaxTextos = 22;
constexpr size_t kMaxTexto = 250;  // the drivers' argument buffers

struct Rechazo {
  int estado = 0;  // 400 or 413
  std::string error;
};

// Checks the body for a printer of this family. On success `pedido` holds
// it in its canonical form (the same request always gives the same text).
bool LeerPedido(const std::string& cuerpo, Familia familia, json& pedido, Rechazo& rechazo);

// What a job does when an order fails with a document it opened still
// open: "cancelar" undoes it, "detener" leaves it to the host (one that
// spreads a document over jobs). A sale is one job: cancelar unless asked.
inline constexpr std::string_view kAlFallarPorDefecto = "cancelar";
// The job's al_fallar, as stored.
inline std::string AlFallar(const json& pedido) {
  return pedido.value("al_fallar", std::string(kAlFallarPorDefecto));
}
// The order that undoes the document a job opened: a document's own (223,
// or 227 for a non-fiscal one; 0 when none does), 223 for a job of orders.
inline int OrdenParaAnular(const json& pedido) {
  const json& documento = pedido.value("documento", json());
  return documento.is_object() ? documento.value("cancelar_con", 0) : fiscal::kOrdenCancelar;
}

// Orders that only ask: they change nothing on the printer, and losing
// their answer leaves nothing in doubt.
inline bool SoloConsulta(int orden) {
  return (orden >= fiscal::kOrdenEstado && orden <= fiscal::kOrdenInformacion5) ||
         orden == fiscal::kOrdenMostrarReloj || orden == fiscal::kOrdenLeerReloj;
}

// A JSON body of one object with only the listed fields; false with the
// message otherwise.
bool LeerObjeto(const std::string& cuerpo, std::initializer_list<const char*> campos, json& objeto,
                std::string& error);

// The body of POST /v1/trabajos/{id}/resolver, {"impreso": true} or
// {"impreso": false}, and with true the "numero" a person read on the roll
// (optional): `numero` is null without it. False with the message and the
// field at fault.
bool LeerResolucion(const std::string& cuerpo, bool& impreso, json& numero, std::string& error,
                    std::string& campo);

// The idempotency key's form; false with the message.
bool ClaveValida(const std::string& clave, std::string& error);
// A key that names a topic of the broker: no '/', '+' or '#' besides.
bool ClaveDeTopico(const std::string& clave, std::string& error);
// What a key used before with another body is answered.
std::string MensajeOtroCuerpo(const std::string& clave);

}  // namespace fiscald
