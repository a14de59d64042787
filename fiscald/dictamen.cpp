#include "fiscald/dictamen.h"

#include "common/ordenes.h"
#include "fiscald/pedido.h"

namespace fiscald {

namespace {

using V = Dictamen::Veredicto;

constexpr const char* kAnulado = "el comprobante quedó abierto y se anuló: no se vendió";
constexpr const char* kNoCerrado = "la impresora no cerró el comprobante: no se vendió";
constexpr const char* kCerrado = "la impresora cerró el comprobante: se vendió";
constexpr const char* kSinAnular =
    "la impresora tiene abierto el comprobante de un trabajo cortado y no se pudo anular: ";

// A job that is one fiscal document closed by its last order: the only
// kind of job whose outcome the printer's numbers tell.
bool UnComprobante(const json& ordenes) {
  if (ordenes.empty() || ordenes.back().value("orden", 0) != fiscal::kOrdenCerrarComprobante)
    return false;
  for (size_t i = 0; i + 1 < ordenes.size(); ++i) {
    const int o = ordenes[i].value("orden", 0);
    if (!SoloConsulta(o) && (o < fiscal::kOrdenAbrirComprobante || o > fiscal::kOrdenPago))
      return false;
  }
  return true;
}

}  // namespace

Dictamen Dictaminar(const Evidencia& e) {
  if (e.documento_abierto == true) {
    // The service is the printer's only host: the document still open was
    // opened by the job cut, never closed, never a sale. It is cancelled,
    // so that no queued job runs into it; a non-fiscal document is undone
    // by its closing.
    if (!e.anulacion) {
      const int anular = OrdenParaAnular(e.pedido);
      return {V::kAnular, anular != 0 ? anular : fiscal::kOrdenCancelar, nullptr, ""};
    }
    if (e.anulacion->value("error", true))
      return {V::kSinAnular, 0, nullptr, kSinAnular + e.anulacion->value("mensaje", "")};
    return {V::kNoImpreso, 0, nullptr, kAnulado};
  }
  const json& ordenes = e.pedido.value("ordenes", json::array());
  if (e.documento_abierto == false && UnComprobante(ordenes) && e.antes.is_object() &&
      !e.antes.empty() && e.numeros.is_object()) {
    // Which numbers moved since before the job, and by how much.
    int movidos = 0;
    json nuevo;
    for (const auto& [campo, antes] : e.antes.items()) {
      const json ahora = e.numeros.value(campo, json());
      if (ahora == antes) continue;
      ++movidos;
      if (ahora.is_number() && antes.is_number() &&
          ahora.get<long long>() == antes.get<long long>() + 1)
        nuevo = ahora;
    }
    const bool cerrando = e.empezadas.size() == ordenes.size() &&
                          e.empezadas.back() == fiscal::kOrdenCerrarComprobante;
    if (movidos == 0) return {V::kNoImpreso, 0, nullptr, kNoCerrado};
    if (movidos == 1 && !nuevo.is_null() && cerrando) return {V::kImpreso, 0, nuevo, kCerrado};
  }
  return {V::kIncierto, 0, nullptr, ""};
}

}  // namespace fiscald
