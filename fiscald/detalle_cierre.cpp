/*
 * Turns the closing detail a printer driver logs into a JSON object of named fields, and builds an
 * entry for a Z closing job that was settled as printed. DetalleCierre splits the detail at '|'
 * into "number=value" entries and looks each 1-based number up in the family's table, kEpson or
 * kHasar. It reads a count through Recortado and Digitos, and an amount through Importe.
 * CierreResuelto reads only the settled job's JSON.
 */
#include "fiscald/detalle_cierre.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "documento/documento.h"

namespace fiscald {

namespace {

enum class Clase { Cuenta, Importe };

struct Campo {
  std::string_view nombre;
  Clase clase;
};

// The return fields of a closing, in the printer's order; an empty name
// is a field with no meaning of its own.
constexpr Campo kEpson[] = {
    {"numero", Clase::Cuenta},
    {"cancelados", Clase::Cuenta},
    {"no_fiscales_homologados", Clase::Cuenta},
    {"no_fiscales", Clase::Cuenta},
    {"emitidos_bc", Clase::Cuenta},
    {"emitidos_a", Clase::Cuenta},
    {"ultimo_bc", Clase::Cuenta},
    {"venta", Clase::Importe},
    {"iva", Clase::Importe},
    {"percepciones", Clase::Importe},
    {"ultimo_a", Clase::Cuenta},
};

// Hasar's sixth field has an empty name, so DetalleCierre skips it. Entries past 21 for Hasar, or
// past 11 for Epson, are skipped too.
constexpr Campo kHasar[] = {
    {"numero", Clase::Cuenta},
    {"cancelados", Clase::Cuenta},
    {"no_fiscales_homologados", Clase::Cuenta},
    {"no_fiscales", Clase::Cuenta},
    {"emitidos", Clase::Cuenta},
    {"", Clase::Cuenta},
    {"ultimo_bc", Clase::Cuenta},
    {"ultimo_a", Clase::Cuenta},
    {"venta", Clase::Importe},
    {"iva", Clase::Importe},
    {"impuesto_interno", Clase::Importe},
    {"percepciones", Clase::Importe},
    {"iva_no_inscripto", Clase::Importe},
    {"ultima_nota_credito_bc", Clase::Cuenta},
    {"ultima_nota_credito_a", Clase::Cuenta},
    {"venta_notas_credito", Clase::Importe},
    {"iva_notas_credito", Clase::Importe},
    {"impuesto_interno_notas_credito", Clase::Importe},
    {"percepciones_notas_credito", Clase::Importe},
    {"iva_no_inscripto_notas_credito", Clase::Importe},
    {"ultimo_remito", Clase::Cuenta},
};

// " 00012 " gives "12", while "0000" gives an empty view, so callers must tell an all-zero value
// apart from a missing one.
std::string_view Recortado(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '0')) t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// At most 18 digits, so std::stoll on a string that passes never overflows a long long, whose
// maximum has 19 digits.
bool Digitos(std::string_view t) {
  return !t.empty() && t.size() <= 18 &&
         t.find_first_not_of("0123456789") == std::string_view::npos;
}

// An amount as the printer writes it: Epson with two implied decimals
// ("000000917700"), Hasar with its point ("9177.00").
std::optional<std::string> Importe(std::string_view valor, Familia familia) {
  bool negativo = false;
  while (!valor.empty() && valor.front() == ' ') valor.remove_prefix(1);
  if (!valor.empty() && valor.front() == '-') {
    negativo = true;
    valor.remove_prefix(1);
  }
  std::string entero(valor), decimales;
  // Hasar "9177.5" splits into "9177" and "5", which is padded below to "50", giving 917750
  // hundredths. More than two decimals is refused, not rounded.
  if (familia == Familia::Hasar) {
    const size_t punto = valor.find('.');
    entero = std::string(valor.substr(0, punto));
    decimales = punto == std::string_view::npos ? "" : std::string(valor.substr(punto + 1));
    if (decimales.size() > 2) return std::nullopt;
  } else if (valor.size() >= 2) {
    entero = std::string(valor.substr(0, valor.size() - 2));
    decimales = std::string(valor.substr(valor.size() - 2));
  }
  // Nothing before the point, as in Hasar ".50", reads as 0.50.
  if (entero.empty()) entero = "0";
  decimales.resize(2, '0');
  if (!Digitos(entero) || !Digitos(decimales)) return std::nullopt;
  return documento::CentesimosATexto((negativo ? -1 : 1) *
                                     (std::stoll(entero) * 100 + std::stoll(decimales)));
}

}  // namespace

// Each pass takes the text after a '|' up to the next '|' and leaves `detalle` at that next '|',
// so the detail must start with '|'. "|01=00012|08=000000917700" yields "01=00012" and then
// "08=000000917700". Searching from index 1 keeps the leading '|' from counting as the end.
json DetalleCierre(std::string_view detalle, Familia familia) {
  json j = json::object();
  // Stays empty for a family other than Epson or Hasar, so every entry fails the range check and
  // the result is an empty object.
  std::span<const Campo> campos;
  if (familia == Familia::Epson) campos = kEpson;
  if (familia == Familia::Hasar) campos = kHasar;
  while (!detalle.empty()) {
    const size_t fin = detalle.find('|', 1);
    std::string_view entrada = detalle.substr(detalle[0] == '|' ? 1 : 0, fin == 0 ? 0 : fin - 1);
    detalle = fin == std::string_view::npos ? std::string_view() : detalle.substr(fin);
    const size_t igual = entrada.find('=');
    if (igual == std::string_view::npos) continue;
    const std::string_view numero = Recortado(entrada.substr(0, igual));
    if (!Digitos(numero) || numero.size() > 3) continue;
    const size_t n = static_cast<size_t>(std::stoi(std::string(numero)));
    // A later entry with the same number overwrites the earlier value. Because leading zeros are
    // trimmed, "00" is skipped.
    if (n == 0 || n > campos.size() || campos[n - 1].nombre.empty()) continue;
    const Campo& c = campos[n - 1];
    const std::string_view valor = entrada.substr(igual + 1);
    if (c.clase == Clase::Importe) {
      if (auto importe = Importe(valor, familia)) j[std::string(c.nombre)] = *importe;
    } else {
      const std::string_view cifras = Recortado(valor);
      // A value of only zeros and spaces, like "00000", trims to empty yet means 0. An empty
      // value, or one of only spaces, is left out.
      if (cifras.empty() && !valor.empty() &&
          valor.find_first_not_of(" 0") == std::string_view::npos)
        j[std::string(c.nombre)] = 0;
      else if (Digitos(cifras))
        j[std::string(c.nombre)] = std::stoll(std::string(cifras));
    }
  }
  return j;
}

// Returns nothing unless 'resuelto' is an object with 'impreso' true, an order 207 is among
// 'ordenes_pedidas', and 'cuando' yields six date and time fields.
std::optional<json> CierreResuelto(const json& trabajo) {
  const json resuelto = trabajo.value("resuelto", json());
  if (!resuelto.is_object() || !resuelto.value("impreso", false)) return std::nullopt;
  bool z = false;
  for (const json& o : trabajo.value("ordenes_pedidas", json::array()))
    z = z || (o.is_object() && o.value("orden", 0) == 207);
  if (!z) return std::nullopt;
  // "2026-12-13T21:05:00.123Z" in this machine's time, as the driver
  // titles the closings it logs.
  int anio, mes, dia, hora, minuto, segundo;
  // sscanf stops after the seconds, so the fraction and the 'Z' are ignored. The fields are taken
  // as UTC.
  const std::string cuando = resuelto.value("cuando", "");
  if (std::sscanf(cuando.c_str(), "%d-%d-%dT%d:%d:%d", &anio, &mes, &dia, &hora, &minuto,
                  &segundo) != 6)
    return std::nullopt;
  using namespace std::chrono;
  const sys_seconds utc =
      sys_days{year{anio} / mes / dia} + hours{hora} + minutes{minuto} + seconds{segundo};
  const std::time_t t = system_clock::to_time_t(utc);
  std::tm local{};
  {
    // std::localtime's result is shared.
    static std::mutex mutex;
    std::lock_guard l(mutex);
    local = *std::localtime(&t);
  }
  // Its number, when the person who settled it read one on the roll.
  const json numero = resuelto.value("ultimo_comprobante", json());
  char nro[16] = "-----";
  // A number of 12 prints as "00012". A missing, negative or non-integer number leaves the dashes.
  if (numero.is_number_integer() && numero.get<long long>() >= 0)
    std::snprintf(nro, sizeof nro, "%05lld", numero.get<long long>());
  char titulo[80];
  std::snprintf(titulo, sizeof titulo, "Z/%s %02d/%02d/%02d %02d:%02d:%02d", nro, local.tm_mday,
                local.tm_mon + 1, local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
  // A resolution with no 'por', as Diario::Resolver writes it, is shown as made by "persona".
  return json{{"titulo", titulo},
              {"detalle", json::object()},
              {"trabajo", trabajo.value("id", "")},
              {"resuelto_por", resuelto.value("por", "persona")}};
}

}  // namespace fiscald
