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
                     const std::string& cuerpo, const std::string& huella, bool sincronizar,
                     bool para_central) {
  NuevoTrabajo n;
  n.id = NuevoId();
  n.alta =
      diario.Agregar(imp.Config().nombre, clave, cuerpo, n.id, huella, sincronizar, para_central);
  if (n.alta == Diario::Alta::Nuevo) imp.Despertar();
  return n;
}

}  // namespace

bool ClaveValida(const std::string& clave, std::string& error) {
  if (clave.size() > 255 || clave.empty() ||
      !std::all_of(clave.begin(), clave.end(), [](char c) { return c > ' ' && c < 0x7F; })) {
    error = "Idempotency-Key lleva de 1 a 255 caracteres ASCII visibles, sin blancos";
    return false;
  }
  return true;
}

std::string MensajeOtroCuerpo(const std::string& clave) {
  return "la clave de idempotencia \"" + clave + "\" ya se uso con otro cuerpo en esta impresora";
}

std::string MensajeSinImpresora(const std::string& nombre) {
  return "no existe la impresora \"" + nombre + "\"";
}

NuevoTrabajo AltaPedido(Diario& diario, Impresora& imp, const std::string& clave,
                        const std::string& cuerpo, bool sincronizar, bool para_central) {
  json pedido;
  Rechazo rechazo;
  if (!LeerPedido(cuerpo, imp.Config().familia, pedido, rechazo))
    return Rechazado(rechazo.estado, rechazo.error);
  return Agregar(diario, imp, clave, pedido.dump(), {}, sincronizar, para_central);
}

NuevoTrabajo AltaDocumento(Diario& diario, Impresora& imp, const std::string& clave,
                           const std::string& cuerpo, bool sincronizar, bool para_central) {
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
    if (previo.alta == Diario::Alta::Repetido && para_central) diario.AnotarResultado(previo.id);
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
  return Agregar(diario, imp, clave, pedido.dump(), huella, sincronizar, para_central);
}

}  // namespace fiscald
