#include "fiscald/trabajo_api.h"

#include "documento/documento.h"
#include "fiscald/estados.h"
#include "fiscald/pedido.h"

namespace fiscald {

namespace {

namespace et = estado_trabajo;

// A document's job shows the document as it was sent and, once the job
// has ended, the printer's answer for it merged in: {"tipo", "numero",
// "letra", "totales"}, as fiscalhost --documento prints it. The number and
// totals are the closing's, those of a printed document; a doubt the
// printer's numbers settled gives the number alone.
json Documento(const json& trabajo, const json& pedido) {
  const json& d = pedido["documento"];
  json visto = d.value("enviado", json::object());
  const std::string estado = trabajo["estado"].get<std::string>();
  if (!et::Final(estado)) return visto;
  documento::Traduccion t;
  t.tipo = d.value("tipo", "");
  if (d.contains("letra") && d["letra"].is_string()) t.letra = d["letra"].get<std::string>();
  json ultimo;
  if (estado == et::kHecho) {
    const json& resultados = trabajo["resultados"];
    if (resultados.size() == pedido["ordenes"].size() && !resultados.back().value("error", true))
      ultimo = resultados.back();
    const json resuelto = trabajo.value("resuelto", json::object());
    if (!ultimo.is_object() && resuelto.value("ultimo_comprobante", json()).is_number())
      ultimo = {{"ultimo_comprobante", resuelto["ultimo_comprobante"]}};
  }
  visto.update(documento::Respuesta(t, ultimo));
  return visto;
}

}  // namespace

json TrabajoApi(const FilaTrabajo& f) {
  const json& pedido = f.pedido;
  json t = {{"id", f.id},
            {"impresora", f.impresora},
            {"clave", f.clave},
            {"estado", f.estado},
            {"creado", f.creado},
            {"terminado", f.terminado ? json(*f.terminado) : json(nullptr)},
            {"al_fallar", AlFallar(pedido)},
            {"ordenes", pedido["ordenes"].size()},
            {"resultados", f.resultados}};
  if (!f.incierto.is_null()) t["incierto"] = f.incierto;
  if (!f.resuelto.is_null()) t["resuelto"] = f.resuelto;
  if (f.mensaje) t["mensaje"] = *f.mensaje;
  // The orders as asked, texts included: what the shop's page shows of a job.
  t["ordenes_pedidas"] = pedido["ordenes"];
  if (f.paso) t["paso"] = *f.paso;
  if (pedido.contains("documento")) t["documento"] = Documento(t, pedido);
  return t;
}

}  // namespace fiscald
