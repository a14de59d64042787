#include "fiscald/dictamen.h"

#include "common/ordenes.h"
#include "fiscald/consulta.h"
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
// kind of job of orders whose outcome the printer's numbers tell.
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

bool EsNumero(const json& j, const std::string& clave) {
  return j.is_object() && j.contains(clave) && j[clave].is_number_integer();
}

// A job of orders: whichever of the printer's last numbers moved, by one,
// when only one did.
Dictamen PorNumeros(const Evidencia& e) {
  const json& ordenes = e.pedido.value("ordenes", json::array());
  if (!UnComprobante(ordenes) || !e.antes.is_object() || e.antes.empty() || !e.numeros.is_object())
    return {V::kIncierto, 0, nullptr, ""};
  int movidos = 0;
  json nuevo;
  for (const auto& [campo, antes] : e.antes.items()) {
    if (EsContadorDelDia(campo)) continue;
    const json ahora = e.numeros.value(campo, json());
    if (ahora == antes) continue;
    ++movidos;
    if (ahora.is_number() && antes.is_number() &&
        ahora.get<long long>() == antes.get<long long>() + 1)
      nuevo = ahora;
  }
  const bool cerrando =
      e.empezadas.size() == ordenes.size() && e.empezadas.back() == fiscal::kOrdenCerrarComprobante;
  if (movidos == 0) return {V::kNoImpreso, 0, nullptr, kNoCerrado};
  if (movidos == 1 && !nuevo.is_null() && cerrando) return {V::kImpreso, 0, nuevo, kCerrado};
  return {V::kIncierto, 0, nullptr, ""};
}

// A document's job: the counter of its kind and letter.
Dictamen PorDocumento(const Evidencia& e, const json& documento) {
  const json& ordenes = e.pedido.value("ordenes", json::array());
  // Its closing never went out: nothing closed the document, and it is
  // not open.
  const bool cerrando = !ordenes.empty() && e.empezadas.size() == ordenes.size() &&
                        e.empezadas.back() == ordenes.back().value("orden", 0);
  if (!cerrando) return {V::kNoImpreso, 0, nullptr, kNoCerrado};
  const std::string contador = Contador(
      e.familia, documento.value("tipo", ""),
      documento.value("letra", json()).is_string() ? documento["letra"].get<std::string>() : "");
  if (contador.empty() || !EsNumero(e.antes, contador) || !EsNumero(e.numeros, contador))
    return {V::kIncierto, 0, nullptr, ""};
  const long long antes = e.antes[contador].get<long long>();
  const long long ahora = e.numeros[contador].get<long long>();
  if (ahora == antes) return {V::kNoImpreso, 0, nullptr, kNoCerrado};
  // A count of the day's documents says one more closed, not its number.
  if (EsContadorDelDia(contador))
    return ahora == antes + 1 ? Dictamen{V::kImpreso, 0, nullptr, kCerrado}
                              : Dictamen{V::kIncierto, 0, nullptr, ""};
  // Epson's last number is of any kind: the next of this kind is one more
  // than the last the journal saw of it.
  long long esperado = antes + 1;
  if (e.familia == Familia::Epson && e.ultimo_conocido.is_number_integer())
    esperado = e.ultimo_conocido.get<long long>() + 1;
  if (ahora == esperado) return {V::kImpreso, 0, ahora, kCerrado};
  return {V::kIncierto, 0, nullptr, ""};
}

}  // namespace

std::string Contador(Familia familia, const std::string& tipo, const std::string& letra) {
  const bool a = letra == "A";
  if (familia == Familia::Hasar) {
    if (tipo == "tique" || tipo == "factura" || tipo == "nota_debito") return a ? "3" : "1";
    if (tipo == "nota_credito") return a ? "6" : "5";
    if (tipo == "remito") return "7";
    // Receipts and quotes have no last number of their own: the day's
    // count of fiscal documents moves with them.
    if (tipo == "recibo" || tipo == "presupuesto") return std::string(kDiaFiscales);
    if (tipo == "no_fiscal") return std::string(kDiaNoFiscales);
    return {};
  }
  // Epson's last number is the last fiscal document's: closings and card
  // vouchers are not counted there, and leave no evidence.
  if (familia == Familia::Epson && !tipo.empty() && tipo != "no_fiscal" && tipo != "cierre_x" &&
      tipo != "cierre_z" && tipo != "cupon_tarjeta")
    return "1";
  return {};
}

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
  if (e.documento_abierto != false) return {V::kIncierto, 0, nullptr, ""};
  const json& documento = e.pedido.value("documento", json());
  return documento.is_object() ? PorDocumento(e, documento) : PorNumeros(e);
}

json NumeroResuelto(Familia familia, const json& trabajo, const json& dicho) {
  if (dicho.is_number_integer()) return dicho;
  const json& documento = trabajo.value("documento", json());
  const json& incierto = trabajo.value("incierto", json());
  if (!documento.is_object() || !EsNumero(incierto, "ultimo_comprobante")) return nullptr;
  const json letra = documento.value("letra", json());
  if (Contador(familia, documento.value("tipo", ""),
               letra.is_string() ? letra.get<std::string>() : "") != "1")
    return nullptr;
  return incierto["ultimo_comprobante"];
}

}  // namespace fiscald
