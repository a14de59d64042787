/*
 * Checks request bodies before anything reaches the journal. LeerPedido checks each order against
 * the order reference table and converts each text to CP1252. It reads numeric arguments the way
 * the driver will, then rebuilds the body from the known fields only, so equal requests give equal
 * JSON. LeerObjeto is the first step for both LeerPedido and LeerResolucion. The key helpers check
 * Idempotency-Key values, and ClaveDeTopico adds the broker's topic limits.
 */
#include "fiscald/pedido.h"

#include <algorithm>
#include <cstdint>

#include "common/lectura_numero.h"
#include "common/referencia_ordenes.h"
#include "documento/documento.h"
#include "host/texto_host.h"

namespace fiscald {

namespace {

using documento::TipoJson;

// The order of that code, or null.
const fiscal::ReferenciaOrden* Orden(long long codigo) {
  // Codes outside int16 are refused before the cast, so 70000 does not wrap to 4464 and match
  // another order.
  if (codigo < INT16_MIN || codigo > INT16_MAX) return nullptr;
  return fiscal::BuscarReferencia(static_cast<int16_t>(codigo));
}

bool LaLee(fiscal::LectoresTexto lectores, Familia familia) {
  using fiscal::LectoresTexto;
  // A library of unknown protocol may be either: only what both read counts.
  return lectores == LectoresTexto::kAmbos ||
         (lectores == LectoresTexto::kEpson && familia == Familia::Epson) ||
         (lectores == LectoresTexto::kHasar && familia == Familia::Hasar);
}

// A text the driver reads whole as a number, read as it will: "" when it
// is one, otherwise what is wrong with it. Beyond the largest whole part
// the reader holds no field takes it either.
std::string FallaNumero(const fiscal::TextoReferencia& forma, Familia familia,
                        const std::string& cp1252) {
  // Only numeric fields that the target family's reader handles are checked; any other field
  // passes here and is left to the driver.
  if (forma.clase != fiscal::ClaseTexto::kNumero || !LaLee(forma.lectores, familia)) return {};
  switch (fiscal::LeerNumero(cp1252, 0, INT64_MAX).clase) {
    case fiscal::LecturaNumero::kNumero: return {};
    case fiscal::LecturaNumero::kNoNumero: return "no es un numero";
    case fiscal::LecturaNumero::kFueraDeRango: return "esta fuera de rango";
  }
  return {};
}

}  // namespace

bool LeerObjeto(const std::string& cuerpo, std::initializer_list<const char*> campos, json& objeto,
                std::string& error) {
  // Parses with no callback and with exceptions off, so malformed input yields a discarded value
  // instead of throwing.
  objeto = json::parse(cuerpo, nullptr, false);
  if (objeto.is_discarded()) {
    error = "el cuerpo no es JSON valido";
    return false;
  }
  if (!objeto.is_object()) {
    error = std::string("el cuerpo debe ser un objeto JSON, no ") + TipoJson(objeto);
    return false;
  }
  // Unknown fields are refused rather than ignored, so a misspelt "al_falar" does not quietly fall
  // back to the default.
  for (const auto& [campo, valor] : objeto.items()) {
    if (std::none_of(campos.begin(), campos.end(), [&](const char* c) { return campo == c; })) {
      error = "campo desconocido: \"" + campo + "\"";
      return false;
    }
  }
  return true;
}

bool LeerResolucion(const std::string& cuerpo, bool& impreso, json& numero, std::string& error,
                    std::string& campo) {
  // The largest number a printer's counter holds (eight digits).
  constexpr long long kMaxNumero = 99999999;
  json j;
  campo.clear();
  if (!LeerObjeto(cuerpo, {"impreso", "numero"}, j, error)) return false;
  if (!j.contains("impreso") || !j["impreso"].is_boolean()) {
    error = "\"impreso\" debe ser true o false";
    campo = "impreso";
    return false;
  }
  impreso = j["impreso"].get<bool>();
  // value() with a null default makes a missing "numero" and an explicit null mean the same thing.
  numero = j.value("numero", json());
  if (numero.is_null()) return true;
  // Checked only when numero is present: {"impreso": false, "numero": 5} fails, and so do 0 and
  // 100000000.
  if (!impreso || !numero.is_number_integer() || numero.get<long long>() < 1 ||
      numero.get<long long>() > kMaxNumero) {
    error =
        "\"numero\" es el numero impreso del comprobante, de 1 a 99999999, y va solo con "
        "\"impreso\": true";
    campo = "numero";
    return false;
  }
  return true;
}

bool LeerPedido(const std::string& cuerpo, Familia familia, json& pedido, Rechazo& rechazo) {
  auto rechazar = [&](int estado, std::string error) {
    rechazo = {estado, std::move(error)};
    return false;
  };
  // The size is checked before parsing, so a body over 65536 bytes is answered with 413 without
  // building any JSON.
  if (cuerpo.size() > kMaxCuerpo) return rechazar(413, "el cuerpo pasa de 64 KiB");
  json j;
  std::string error;
  if (!LeerObjeto(cuerpo, {"ordenes", "al_fallar"}, j, error)) return rechazar(400, error);

  // Rebuilt from scratch with al_fallar set in every case, and nlohmann's objects keep their keys
  // sorted. So a body that omits al_fallar and one that sends "cancelar" give the same text.
  pedido = json::object();
  if (j.contains("al_fallar")) {
    const json& a = j["al_fallar"];
    if (!a.is_string() || (a != "detener" && a != "cancelar"))
      return rechazar(400, "al_fallar debe ser \"detener\" o \"cancelar\"");
    pedido["al_fallar"] = a;
  } else {
    pedido["al_fallar"] = kAlFallarPorDefecto;
  }
  if (!j.contains("ordenes")) return rechazar(400, "falta el campo \"ordenes\"");
  const json& ordenes = j["ordenes"];
  if (!ordenes.is_array())
    return rechazar(400, std::string("\"ordenes\" debe ser una lista, no ") + TipoJson(ordenes));
  if (ordenes.empty()) return rechazar(400, "\"ordenes\" esta vacia");
  if (ordenes.size() > kMaxOrdenes)
    return rechazar(413, "un trabajo lleva a lo sumo " + std::to_string(kMaxOrdenes) +
                             " ordenes, y este trae " + std::to_string(ordenes.size()));

  pedido["ordenes"] = json::array();
  for (size_t i = 0; i < ordenes.size(); ++i) {
    const std::string cual = "orden " + std::to_string(i + 1);
    const json& o = ordenes[i];
    if (!o.is_object()) return rechazar(400, cual + ": debe ser un objeto, no " + TipoJson(o));
    for (const auto& [campo, valor] : o.items())
      if (campo != "orden" && campo != "textos")
        return rechazar(400, cual + ": campo desconocido: \"" + campo + "\"");
    if (!o.contains("orden")) return rechazar(400, cual + ": falta el campo \"orden\"");
    const json& codigo = o["orden"];
    // JSON 216.0 is a floating-point number, so it is refused here with the "uno con decimales"
    // wording.
    if (!codigo.is_number_integer())
      return rechazar(400, cual + ": \"orden\" debe ser un numero entero, no " +
                               (codigo.is_number() ? std::string("uno con decimales")
                                                   : std::string(TipoJson(codigo))));
    const long long n = codigo.get<long long>();
    const fiscal::ReferenciaOrden* referencia = Orden(n);
    if (!referencia)
      return rechazar(
          400, cual + ": el codigo " + std::to_string(n) + " no es una orden de ningun driver");
    // Only the Epson-only mark restricts a family here; any other order passes this check for both
    // families.
    if (referencia->drivers == fiscal::DriversOrden::kSoloEpson && familia == Familia::Hasar)
      return rechazar(400,
                      cual + ": el codigo " + std::to_string(n) + " no existe en el driver hasar");
    // Keeps an empty textos list even when the request had none, so leaving textos out and sending
    // [] store the same.
    json limpia = {{"orden", n}, {"textos", json::array()}};
    if (o.contains("textos")) {
      const json& textos = o["textos"];
      if (!textos.is_array())
        return rechazar(400, cual + ": \"textos\" debe ser una lista, no " + TipoJson(textos));
      if (textos.size() > kMaxTextos)
        return rechazar(
            400, cual + ": lleva " + std::to_string(textos.size()) + " textos y el maximo es 22");
      for (size_t k = 0; k < textos.size(); ++k) {
        const std::string que = cual + ", texto " + std::to_string(k + 1);
        const json& t = textos[k];
        // A null stays null in the stored job, which keeps it distinct from an empty string.
        if (t.is_null()) {
          limpia["textos"].push_back(nullptr);
          continue;
        }
        if (!t.is_string())
          return rechazar(400, que + ": debe ser un texto o null, no " + TipoJson(t));
        std::string cp1252, detalle;
        // A character that CP1252 lacks is refused, with the converter's own detail.
        if (!host::ACp1252(t.get<std::string>(), cp1252, detalle))
          return rechazar(400, que + ": " + detalle);
        if (cp1252.find('\0') != std::string::npos)
          return rechazar(400, que + ": lleva el caracter nulo");
        // The limit counts CP1252 bytes, one per character, so "ñ" counts as 1 here although it
        // takes 2 bytes in UTF-8.
        if (cp1252.size() > kMaxTexto)
          return rechazar(400, que + ": pasa de " + std::to_string(kMaxTexto) + " caracteres");
        // Read before anything is queued, so that a typo never opens a
        // document it cannot finish.
        if (const fiscal::TextoReferencia* forma = fiscal::BuscarTexto(*referencia, k + 1)) {
          if (const std::string falla = FallaNumero(*forma, familia, cp1252); !falla.empty())
            return rechazar(400, cual + " (" + std::to_string(n) + "), texto " +
                                     std::to_string(k + 1) + " (" + forma->nombre + "): \"" +
                                     t.get<std::string>() + "\" " + falla);
        }
        // The stored text is the original UTF-8 string; the CP1252 copy was made only to check it.
        limpia["textos"].push_back(t);
      }
    }
    pedido["ordenes"].push_back(std::move(limpia));
  }
  return true;
}

bool ClaveValida(const std::string& clave, std::string& error) {
  // Each byte must lie strictly between space and DEL. Where char is signed, UTF-8 bytes are
  // negative and fail c > ' '. Where char is unsigned, they fail c < 0x7F.
  if (clave.size() > 255 || clave.empty() ||
      !std::all_of(clave.begin(), clave.end(), [](char c) { return c > ' ' && c < 0x7F; })) {
    error = "Idempotency-Key lleva de 1 a 255 caracteres ASCII visibles, sin blancos";
    return false;
  }
  return true;
}

bool ClaveDeTopico(const std::string& clave, std::string& error) {
  if (!ClaveValida(clave, error)) return false;
  // These are MQTT's level separator and wildcards, which would change the topic the key is placed
  // in.
  if (clave.find_first_of("/+#") == std::string::npos) return true;
  error = "la clave va en un topico: no lleva '/', '+' ni '#'";
  return false;
}

std::string MensajeOtroCuerpo(const std::string& clave) {
  return "la clave de idempotencia \"" + clave + "\" ya se uso con otro cuerpo en esta impresora";
}

}  // namespace fiscald
