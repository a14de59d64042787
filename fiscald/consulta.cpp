#include "fiscald/consulta.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <span>
#include <string>

#include "fiscald/diario.h"

namespace fiscald {

namespace {

// The fields of the answer to 201 that hold the printer's last numbers:
// Epson lists the last document closed, of any kind, and the last Z
// closing; Hasar the last of each kind (B/C, A, credit notes B/C and A,
// delivery notes).
constexpr int kNumerosEpson[] = {1, 4};
constexpr int kNumerosHasar[] = {1, 3, 5, 6, 7};

// Entry `n` of an answer list "|01=...|02=...", trimmed; empty when absent.
std::string Campo(const std::string& lista, int n) {
  char marca[8];
  std::snprintf(marca, sizeof marca, "|%02d=", n);
  size_t p = lista.find(marca);
  if (p == std::string::npos) return {};
  p += 4;
  size_t fin = lista.find('|', p);
  std::string v = lista.substr(p, fin == std::string::npos ? std::string::npos : fin - p);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  while (!v.empty() && v.front() == ' ') v.erase(0, 1);
  return v;
}

std::optional<long long> Numero(const std::string& t) {
  if (t.empty() || !std::all_of(t.begin(), t.end(), ::isdigit) || t.size() > 15)
    return std::nullopt;
  return std::stoll(t);
}

}  // namespace

Lectura LeerConsulta(Familia familia, const json& r, const std::optional<json>& documento) {
  Lectura l{r,
            {{"consultado", Ahora()},
             {"documento_abierto", nullptr},
             {"ultimo_comprobante", nullptr},
             {"mensaje", r.value("mensaje", "")}},
            json::object()};
  if (r.value("error", true)) return l;
  json& respuesta = l.respuesta;
  const std::string lista = r.value("resultado", "");
  if (familia == Familia::Desconocida) {
    respuesta["ultimo_comprobante"] = r.value("comprobante_impresora", json(nullptr));
    return l;
  }
  if (auto n = Numero(Campo(lista, 1))) respuesta["ultimo_comprobante"] = *n;
  for (int campo : familia == Familia::Hasar ? std::span<const int>(kNumerosHasar)
                                             : std::span<const int>(kNumerosEpson))
    if (auto n = Numero(Campo(lista, campo))) l.numeros[std::to_string(campo)] = *n;
  if (familia == Familia::Hasar) {
    // Field 4, the document status: zero when none is open.
    if (auto n = Numero(Campo(lista, 4))) respuesta["documento_abierto"] = *n != 0;
  } else if (documento && !documento->value("error", true)) {
    // Field 1, the kind of document in progress: "N" when none.
    const std::string tipo = Campo(documento->value("resultado", ""), 1);
    if (!tipo.empty()) respuesta["documento_abierto"] = tipo != "N";
    if (documento->value("mensaje", "") != "")
      respuesta["mensaje"] = documento->value("mensaje", "");
  }
  return l;
}

}  // namespace fiscald
