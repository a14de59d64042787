/*
 * Reads CIERRES.LOG from a printer's folder and takes every key of each Historial section (matched
 * in any case) as a title and detail, converted from CP1252 to UTF-8. It sorts them newest first
 * by a key built from the title's date and time. UltimoCierreZ walks that sorted list and returns
 * the first Z title that parses, as local time. A file that cannot be read gives an empty list and
 * no time.
 */
#include "fiscald/cierres.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "common/archivo.h"
#include "common/perfil.h"
#include "common/texto.h"
#include "fiscald/configuracion.h"

namespace fiscald {

using nlohmann::json;

namespace {

// "Z/00123 24/10/13 18:12:04" as "131024181204", to sort by; the dd/mm/yy
// of the title reversed.
std::string Orden(const std::string& titulo) {
  // A title too short gets an empty key, which sorts after every dated title.
  if (titulo.size() < 25) return {};
  const std::string f = titulo.substr(8, 8), h = titulo.substr(17, 8);
  return f.substr(6, 2) + f.substr(3, 2) + f.substr(0, 2) + h.substr(0, 2) + h.substr(3, 2) +
         h.substr(6, 2);
}

}  // namespace

json LeerCierres(const std::string& carpeta) {
  json cierres = json::array();
  std::string contenido;
  if (fiscal::LeerArchivo(carpeta + "/CIERRES.LOG", contenido) != fiscal::Lectura::Leido)
    return cierres;
  struct Cierre {
    std::string orden;
    size_t posicion;
    json j;
  };
  std::vector<Cierre> lista;
  for (const auto& s : fiscal::SeccionesPerfil(contenido)) {
    if (Minusculas(s.nombre) != "historial") continue;
    for (const auto& [titulo, detalle] : s.claves)
      lista.push_back(
          {Orden(titulo),
           lista.size(),
           {{"titulo", fiscal::Cp1252AUtf8(titulo)}, {"detalle", fiscal::Cp1252AUtf8(detalle)}}});
  }
  // Newest first: by the date in the title, then the later in the file.
  std::sort(lista.begin(), lista.end(), [](const Cierre& a, const Cierre& b) {
    // Equal keys fall back to file position, later lines first.
    return a.orden != b.orden ? a.orden > b.orden : a.posicion > b.posicion;
  });
  for (auto& c : lista) cierres.push_back(std::move(c.j));
  return cierres;
}

std::optional<long long> UltimoCierreZ(const std::string& carpeta) {
  for (const json& c : LeerCierres(carpeta)) {
    const std::string t = c.value("titulo", "");
    std::tm tm{};
    if (t.empty() || t[0] != 'Z' ||
        std::sscanf(t.c_str(), "Z/%*d %d/%d/%d %d:%d:%d", &tm.tm_mday, &tm.tm_mon, &tm.tm_year,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec) != 6)
      continue;
    tm.tm_mon -= 1;
    // tm_year counts from 1900, so yy 24 becomes 124, that is 2024.
    tm.tm_year += 100;  // yy of this century
    // Lets mktime decide whether daylight saving applies.
    tm.tm_isdst = -1;
    return static_cast<long long>(std::mktime(&tm));
  }
  return std::nullopt;
}

}  // namespace fiscald
