#include "fiscald/alta.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <random>

#include "documento/documento.h"
#include "fiscald/pedido.h"

namespace fiscald {

namespace {

std::string NuevoId() {
  static std::mutex mutex;
  static std::random_device fuente;
  std::lock_guard l(mutex);
  char buf[33];
  for (int i = 0; i < 4; ++i) std::snprintf(buf + 8 * i, 9, "%08x", fuente());
  return buf;
}

NuevoTrabajo Rechazado(int estado, std::string error) {
  NuevoTrabajo n;
  n.rechazo = estado;
  n.error = std::move(error);
  return n;
}

NuevoTrabajo Agregar(Diario& diario, Impresora& imp, const std::string& clave,
                     const std::string& cuerpo, const std::string& huella, bool sincronizar) {
  NuevoTrabajo n;
  n.id = NuevoId();
  n.alta = diario.Agregar(imp.Config().nombre, clave, cuerpo, n.id, huella, sincronizar);
  if (n.alta == Diario::Alta::Nuevo) imp.Despertar();
  return n;
}

}  // namespace

std::string MensajeSinImpresora(const std::string& nombre) {
  return "no existe la impresora \"" + nombre + "\"";
}

NuevoTrabajo AltaPedido(Diario& diario, Impresora& imp, const std::string& clave,
                        const std::string& cuerpo, bool sincronizar) {
  json pedido;
  Rechazo rechazo;
  if (!LeerPedido(cuerpo, imp.Config().familia, pedido, rechazo))
    return Rechazado(rechazo.estado, rechazo.error);
  return Agregar(diario, imp, clave, pedido.dump(), {}, sincronizar);
}

NuevoTrabajo AltaDocumento(Diario& diario, Impresora& imp, const std::string& clave,
                           const std::string& cuerpo, bool sincronizar) {
  const ConfigImpresora& config = imp.Config();
  if (cuerpo.size() > kMaxCuerpo) return Rechazado(413, "el cuerpo pasa de 64 KiB");
  documento::Documento doc;
  std::string error;
  if (!documento::LeerDocumento(cuerpo, doc, error)) return Rechazado(400, error);
  // A repeated key is the same job for the same document, compared as
  // JSON: the printer's parameters may have changed since, and with them
  // the orders, or whether it would take the document now.
  const std::string huella = doc.valor.dump();
  NuevoTrabajo previo;
  if (auto alta = diario.Previo(config.nombre, clave, huella, previo.id)) {
    previo.alta = *alta;
    return previo;
  }
  if (config.familia == Familia::Desconocida)
    return Rechazado(400, "la impresora \"" + config.nombre +
                              "\" usa un driver que no dice si es epson o hasar: no toma "
                              "documentos");
  // The parameters as the worker's driver reads them, from the file now.
  const documento::Impresora parametros = documento::LeerImpresora(
      config.familia == Familia::Epson ? documento::Familia::Epson : documento::Familia::Hasar,
      config.parametros, config.numero);
  documento::Traduccion traduccion;
  if (!documento::Traducir(doc, parametros, traduccion, error)) return Rechazado(400, error);
  json como = documento::ComoJson(traduccion);
  const json pedido = {{"al_fallar", "cancelar"},
                       {"ordenes", std::move(como["ordenes"])},
                       {"documento",
                        {{"enviado", doc.valor},
                         {"tipo", como["tipo"]},
                         {"letra", como["letra"]},
                         {"cancelar_con", como["cancelar_con"]}}}};
  return Agregar(diario, imp, clave, pedido.dump(), huella, sincronizar);
}

}  // namespace fiscald
