/*
 * Validates the JSON body of a print job and rebuilds it as a normalized object. LeerObjeto parses
 * the body and rejects unknown top-level keys. LeerPedido then checks the size, the failure policy
 * and each order in turn, stopping at the first problem with an HTTP-style status and a message.
 * The rebuilt pedido always carries "al_fallar", and each order always carries "orden" and a
 * "textos" list, so later code need not test for absent fields.
 */
#include "tools/fiscald/pedido.h"

#include <algorithm>

#include "common/ordenes.h"
#include "tools/host/texto_host.h"

namespace fiscald {

namespace {

// Accepts the contiguous range from kOrdenEstado to kOrdenCuponObraSocial plus four codes outside
// it. The two print-zone codes are refused for the Hasar family.
bool OrdenConocida(long long orden, Familia familia) {
  using namespace fiscal;
  if (orden >= kOrdenEstado && orden <= kOrdenCuponObraSocial) return true;
  if (orden == kOrdenLeerReloj || orden == kOrdenGrabarTitulo) return true;
  // The print-zone set-up exists only in the Epson protocol.
  return (orden == kOrdenZonasDiseno1 || orden == kOrdenZonasDiseno2) && familia != Familia::Hasar;
}

const char* Tipo(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "un booleano";
    case json::value_t::string: return "un texto";
    case json::value_t::array: return "una lista";
    case json::value_t::object: return "un objeto";
    // Every numeric kind lands here, as does any type not listed above.
    default: return "un numero";
  }
}

}  // namespace

bool LeerObjeto(const std::string& cuerpo, std::initializer_list<const char*> campos, json& objeto,
                std::string& error) {
  // Parsing with exceptions turned off yields a discarded value instead of throwing on malformed
  // input.
  objeto = json::parse(cuerpo, nullptr, false);
  if (objeto.is_discarded()) {
    error = "el cuerpo no es JSON valido";
    return false;
  }
  if (!objeto.is_object()) {
    error = std::string("el cuerpo debe ser un objeto JSON, no ") + Tipo(objeto);
    return false;
  }
  // Only unknown keys are rejected here. A listed key that is absent still passes, so callers must
  // check presence themselves.
  for (const auto& [campo, valor] : objeto.items()) {
    if (std::none_of(campos.begin(), campos.end(), [&](const char* c) { return campo == c; })) {
      error = "campo desconocido: \"" + campo + "\"";
      return false;
    }
  }
  return true;
}

bool LeerPedido(const std::string& cuerpo, Familia familia, json& pedido, Rechazo& rechazo) {
  auto rechazar = [&](int estado, std::string error) {
    rechazo = {estado, std::move(error)};
    return false;
  };
  // The size check runs before parsing, so an oversized body is never parsed, and it answers 413
  // rather than 400.
  if (cuerpo.size() > kMaxCuerpo) return rechazar(413, "el cuerpo pasa de 64 KiB");
  json j;
  std::string error;
  if (!LeerObjeto(cuerpo, {"ordenes", "al_fallar"}, j, error)) return rechazar(400, error);

  // Checks run in a fixed order, so the first error found is the one reported; al_fallar is
  // validated before ordenes is even looked at.
  pedido = json::object();
  if (j.contains("al_fallar")) {
    const json& a = j["al_fallar"];
    if (!a.is_string() || (a != "detener" && a != "cancelar"))
      return rechazar(400, "al_fallar debe ser \"detener\" o \"cancelar\"");
    pedido["al_fallar"] = a;
  } else {
    // An absent policy defaults to "detener".
    pedido["al_fallar"] = "detener";
  }
  if (!j.contains("ordenes")) return rechazar(400, "falta el campo \"ordenes\"");
  const json& ordenes = j["ordenes"];
  if (!ordenes.is_array())
    return rechazar(400, std::string("\"ordenes\" debe ser una lista, no ") + Tipo(ordenes));
  if (ordenes.empty()) return rechazar(400, "\"ordenes\" esta vacia");
  if (ordenes.size() > kMaxOrdenes)
    return rechazar(413, "un trabajo lleva a lo sumo " + std::to_string(kMaxOrdenes) +
                             " ordenes, y este trae " + std::to_string(ordenes.size()));

  pedido["ordenes"] = json::array();
  for (size_t i = 0; i < ordenes.size(); ++i) {
    // Positions in messages count from 1, so the first element is reported as "orden 1".
    const std::string cual = "orden " + std::to_string(i + 1);
    const json& o = ordenes[i];
    if (!o.is_object()) return rechazar(400, cual + ": debe ser un objeto, no " + Tipo(o));
    for (const auto& [campo, valor] : o.items())
      if (campo != "orden" && campo != "textos")
        return rechazar(400, cual + ": campo desconocido: \"" + campo + "\"");
    if (!o.contains("orden")) return rechazar(400, cual + ": falta el campo \"orden\"");
    const json& codigo = o["orden"];
    // A value written as 3.0 parses as a floating number, fails this test and is reported as "uno
    // con decimales" rather than by its type name.
    if (!codigo.is_number_integer())
      return rechazar(400, cual + ": \"orden\" debe ser un numero entero, no " +
                               (codigo.is_number() ? std::string("uno con decimales")
                                                   : std::string(Tipo(codigo))));
    const long long n = codigo.get<long long>();
    if (!OrdenConocida(n, familia))
      return rechazar(400, cual + ": el codigo " + std::to_string(n) +
                               (familia == Familia::Hasar && n >= 200 && n <= 234
                                    ? " no existe en el driver hasar"
                                    : " no es una orden de ningun driver"));
    json limpia = {{"orden", n}, {"textos", json::array()}};
    if (o.contains("textos")) {
      const json& textos = o["textos"];
      if (!textos.is_array())
        return rechazar(400, cual + ": \"textos\" debe ser una lista, no " + Tipo(textos));
      if (textos.size() > kMaxTextos)
        return rechazar(
            400, cual + ": lleva " + std::to_string(textos.size()) + " textos y el maximo es 22");
      for (size_t k = 0; k < textos.size(); ++k) {
        const std::string que = cual + ", texto " + std::to_string(k + 1);
        const json& t = textos[k];
        // A null text is kept as null and skips the encoding, NUL and length checks.
        if (t.is_null()) {
          limpia["textos"].push_back(nullptr);
          continue;
        }
        if (!t.is_string()) return rechazar(400, que + ": debe ser un texto o null, no " + Tipo(t));
        std::string cp1252, detalle;
        // The text is first converted with host::ACp1252, so the NUL and length limits apply to
        // the converted bytes, while the value stored is still the original string.
        if (!host::ACp1252(t.get<std::string>(), cp1252, detalle))
          return rechazar(400, que + ": " + detalle);
        if (cp1252.find('\0') != std::string::npos)
          return rechazar(400, que + ": lleva el caracter nulo");
        if (cp1252.size() > kMaxTexto)
          return rechazar(400, que + ": pasa de " + std::to_string(kMaxTexto) + " caracteres");
        limpia["textos"].push_back(t);
      }
    }
    pedido["ordenes"].push_back(std::move(limpia));
  }
  return true;
}

}  // namespace fiscald
