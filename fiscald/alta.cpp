/*
 * Turns a request body into a job in the journal for one printer, or into a refusal carrying an
 * HTTP status, a code and the field its message begins with. An orders body is checked by
 * LeerPedido and stored re-dumped. A document body is read, then looked up in the journal by key
 * and JSON fingerprint before any translation; only a key never seen is translated, with the
 * printer's parameter file read at that moment. CotizarDocumento reads and translates the same way
 * but never touches the journal.
 */
#include "fiscald/alta.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <random>

#include "documento/documento.h"
#include "fiscald/pedido.h"

namespace fiscald {

namespace {

// Four draws, each printed as 8 hex digits into its own slot: 32 characters. snprintf's null lands
// at the start of the next slot and is overwritten by the next draw, so only the last one ends the
// string. The mutex keeps concurrent callers off the shared device.
std::string NuevoId() {
  static std::mutex mutex;
  static std::random_device fuente;
  std::lock_guard l(mutex);
  char buf[33];
  for (int i = 0; i < 4; ++i) std::snprintf(buf + 8 * i, 9, "%08x", fuente());
  return buf;
}

NuevoTrabajo Rechazado(int estado, std::string error, const char* que = nullptr) {
  NuevoTrabajo n;
  n.rechazo = estado;
  // Without an explicit code, the status's default code is used.
  n.codigo = que ? que : CodigoDeEstado(estado);
  // The field must be taken before `error` is moved into the result.
  n.campo = CampoDeMensaje(error);
  n.error = std::move(error);
  return n;
}

NuevoTrabajo Agregar(Diario& diario, Impresora& imp, const std::string& clave,
                     const std::string& cuerpo, const std::string& huella, bool sincronizar,
                     bool para_central, const std::string& vence) {
  NuevoTrabajo n;
  n.id = NuevoId();
  n.alta = diario.Agregar(imp.Config().nombre, clave, cuerpo, n.id, huella, sincronizar,
                          para_central, vence);
  // Only a new job wakes the printer; a repeated key, or one refused by the journal, leaves it
  // idle.
  if (n.alta == Diario::Alta::Nuevo) imp.Despertar();
  return n;
}

}  // namespace

// Example: "items[1].precio: tiene" reads the name "items", the index [1], the dot, then "precio",
// finds ": " and gives "items[1].precio". A leading digit, or text that does not reach ": ", gives
// "".
std::string CampoDeMensaje(const std::string& mensaje) {
  // A name, then any of ".name" and "[n]", then ": ".
  auto letra = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
  auto digito = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  const size_t n = mensaje.size();
  while (true) {
    if (i >= n || !letra(mensaje[i])) return "";
    while (i < n && (letra(mensaje[i]) || digito(mensaje[i]))) ++i;
    while (i < n && mensaje[i] == '[') {
      const size_t inicio = ++i;
      while (i < n && digito(mensaje[i])) ++i;
      // Empty brackets, a non-digit inside them, or text ending before "]" means the message names
      // no field.
      if (i == inicio || i >= n || mensaje[i] != ']') return "";
      ++i;
    }
    if (i < n && mensaje[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  // A path not followed by exactly ": ", including one running to the end of the message, gives
  // "".
  return mensaje.compare(i, 2, ": ") == 0 ? mensaje.substr(0, i) : "";
}

std::string MensajeOtraImpresora(const std::string& clave, const std::string& id) {
  return "la clave de idempotencia \"" + clave + "\" ya es del trabajo " + id +
         ", de otra impresora: una clave es una venta en todo el servicio";
}

std::string MensajeSinImpresora(const std::string& nombre) {
  return "no existe la impresora \"" + nombre + "\"";
}

NuevoTrabajo AltaPedido(Diario& diario, Impresora& imp, const std::string& clave,
                        const std::string& cuerpo, bool sincronizar, bool para_central,
                        const std::string& vence) {
  json pedido;
  Rechazo rechazo;
  if (!LeerPedido(cuerpo, imp.Config().familia, pedido, rechazo))
    return Rechazado(rechazo.estado, rechazo.error,
                     rechazo.estado == 400 ? codigo::kCuerpoInvalido : nullptr);
  // An orders job is stored with an empty fingerprint.
  return Agregar(diario, imp, clave, pedido.dump(), {}, sincronizar, para_central, vence);
}

namespace {

// The document's orders for the printer, from its parameter file now;
// false with the refusal.
bool Traducir(const ConfigImpresora& config, const documento::Documento& doc,
              documento::Traduccion& traduccion, NuevoTrabajo& rechazo) {
  if (config.familia == Familia::Desconocida) {
    rechazo = Rechazado(400,
                        "la impresora \"" + config.nombre +
                            "\" usa un driver que no dice si es epson o hasar: no toma documentos",
                        codigo::kSinDocumentos);
    return false;
  }
  // The parameters as the worker's driver reads them, from the file now.
  documento::Impresora parametros = documento::LeerImpresora(
      config.familia == Familia::Epson ? documento::Familia::Epson : documento::Familia::Hasar,
      config.parametros, config.numero);
  // The rates from the printer's configuration follow those the parameter file gave.
  parametros.tasas_iva.insert(parametros.tasas_iva.end(), config.tasas_iva.begin(),
                              config.tasas_iva.end());
  std::string error;
  if (documento::Traducir(doc, parametros, traduccion, error)) return true;
  rechazo = Rechazado(400, error, codigo::kDocumentoInvalido);
  return false;
}

}  // namespace

NuevoTrabajo AltaDocumento(Diario& diario, Impresora& imp, const std::string& clave,
                           const std::string& cuerpo, bool sincronizar, bool para_central,
                           const std::string& vence) {
  const ConfigImpresora& config = imp.Config();
  // The size is checked before parsing, so an oversized body is never read.
  if (cuerpo.size() > kMaxCuerpo) return Rechazado(413, "el cuerpo pasa de 64 KiB");
  documento::Documento doc;
  std::string error;
  if (!documento::LeerDocumento(cuerpo, doc, error))
    return Rechazado(400, error, codigo::kCuerpoInvalido);
  // A repeated key is the same job for the same document, compared as
  // JSON: the printer's parameters may have changed since, and with them
  // the orders, or whether it would take the document now.
  const std::string huella = doc.valor.dump();
  NuevoTrabajo previo;
  if (auto alta = diario.Previo(config.nombre, clave, huella, previo.id)) {
    previo.alta = *alta;
    // A repeat sent for head office has its result queued again, so head office gets the answer a
    // second time.
    if (previo.alta == Diario::Alta::Repetido && para_central) diario.AnotarResultado(previo.id);
    return previo;
  }
  documento::Traduccion traduccion;
  NuevoTrabajo rechazo;
  if (!Traducir(config, doc, traduccion, rechazo)) return rechazo;
  json como = documento::ComoJson(traduccion);
  json pedido = {{"al_fallar", "cancelar"},
                 {"ordenes", std::move(como["ordenes"])},
                 {"documento",
                  {{"enviado", doc.valor},
                   {"tipo", como["tipo"]},
                   {"letra", como["letra"]},
                   {"cancelar_con", como["cancelar_con"]}}}};
  // "cotizacion" appears only when the translation produced one; "avisos" always goes.
  if (como.contains("cotizacion")) pedido["documento"]["cotizacion"] = como["cotizacion"];
  pedido["documento"]["avisos"] = como["avisos"];
  return Agregar(diario, imp, clave, pedido.dump(), huella, sincronizar, para_central, vence);
}

NuevoTrabajo CotizarDocumento(const Impresora& imp, const std::string& cuerpo, json& respuesta) {
  if (cuerpo.size() > kMaxCuerpo) return Rechazado(413, "el cuerpo pasa de 64 KiB");
  documento::Documento doc;
  std::string error;
  if (!documento::LeerDocumento(cuerpo, doc, error))
    return Rechazado(400, error, codigo::kCuerpoInvalido);
  documento::Traduccion traduccion;
  NuevoTrabajo rechazo;
  if (!Traducir(imp.Config(), doc, traduccion, rechazo)) return rechazo;
  // A translation without a quote is a document type that carries no amounts.
  if (!traduccion.cotizacion)
    return Rechazado(400, "tipo: un documento " + traduccion.tipo + " no lleva importes",
                     codigo::kDocumentoInvalido);
  const json c = documento::ComoJson(*traduccion.cotizacion);
  respuesta = {{"tipo", traduccion.tipo},
               {"letra", traduccion.letra ? json(*traduccion.letra) : json(nullptr)},
               {"totales",
                {{"total", c["total"]},
                 {"neto", c["neto"]},
                 {"iva", c["iva"]},
                 {"imp_interno", c["imp_interno"]},
                 {"percepcion", c["percepcion"]},
                 {"redondeo", c["redondeo"]}}},
               {"pagos", c["pagos"]},
               {"vuelto", c["vuelto"]},
               {"avisos", traduccion.avisos}};
  // A default NuevoTrabajo, with `rechazo` 0, is the success; its `alta` and `id` mean nothing
  // here.
  return {};
}

}  // namespace fiscald
