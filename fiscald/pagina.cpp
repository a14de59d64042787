/*
 * Builds, on the first lookup, one table of the page's files: a generated estados.js followed by
 * each embedded byte array, each paired with a content type chosen from its file extension.
 * BuscarArchivoPagina searches that table by exact name. DescripcionApi returns the first entry of
 * the API array as text. The views point into static storage, so they stay valid for the life of
 * the process.
 */
#include "fiscald/pagina.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fiscald/estados.h"

namespace fiscald {

// Written at build time by incrustar.cmake: every file of pagina/.
struct BytesPagina {
  const char* nombre;
  const unsigned char* datos;
  size_t tamanio;
};
extern const BytesPagina kBytesPagina[];
extern const size_t kCantidadPagina;
extern const BytesPagina kBytesApi[];

namespace {

// Matches by suffix only and is case-sensitive, so "logo.PNG" matches nothing and is served as
// application/octet-stream.
std::string_view TipoDe(std::string_view nombre) {
  struct Tipo {
    std::string_view extension, tipo;
  };
  static constexpr Tipo kTipos[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".ts", "application/typescript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  for (const Tipo& t : kTipos)
    if (nombre.ends_with(t.extension)) return t.tipo;
  return "application/octet-stream";
}

// estados.js: the states of jobs and printers from the service's own table.
// ESTADOS.trabajo.fallido is the name "fallido", and asking for a name that
// is not there throws, so that a misspelt state fails where it is used;
// ESTADOS.rotulos holds the words the page shows for each.
std::string ScriptEstados() {
  using nlohmann::json;
  json nombres, rotulos;
  // Fills both objects under the same key, so a state named "fallido" becomes
  // nombres.trabajo.fallido = "fallido" and rotulos.trabajo.fallido = its label.
  auto tabla = [&](const char* que, const auto& estados) {
    for (const Estado& e : estados) {
      nombres[que][std::string(e.nombre)] = std::string(e.nombre);
      rotulos[que][std::string(e.nombre)] = std::string(e.rotulo);
    }
  };
  tabla("trabajo", estado_trabajo::kTodos);
  tabla("impresora", estado_impresora::kTodos);
  return "// Written by fiscald from its table of states.\n'use strict';\n"
         "const ESTADOS = (() => {\n"
         "  const estricto = (nombres) => new Proxy(Object.freeze(nombres), {\n"
         "    get(t, nombre) {\n"
         "      if (typeof nombre === 'string' && !(nombre in t)) {\n"
         "        throw new Error('estado desconocido: ' + nombre);\n"
         "      }\n"
         "      return t[nombre];\n"
         "    },\n"
         "  });\n"
         "  const nombres = " +
         nombres.dump() + ";\n  const rotulos = " + rotulos.dump() +
         ";\n"
         "  return Object.freeze({\n"
         "    trabajo: estricto(nombres.trabajo),\n"
         "    impresora: estricto(nombres.impresora),\n"
         "    rotulos: Object.freeze(rotulos),\n"
         "  });\n"
         "})();\n";
}

std::vector<ArchivoPagina> Armar() {
  // Static, so the script is generated once and the view that the table entry holds into it stays
  // valid after Armar returns.
  static const std::string estados = ScriptEstados();
  std::vector<ArchivoPagina> v;
  // Pushed first, so if an embedded file were also named estados.js, the linear search in
  // BuscarArchivoPagina would find this generated one.
  v.push_back({"estados.js", TipoDe("estados.js"), estados});
  for (size_t i = 0; i < kCantidadPagina; ++i) {
    const BytesPagina& b = kBytesPagina[i];
    v.push_back({b.nombre, TipoDe(b.nombre), {reinterpret_cast<const char*>(b.datos), b.tamanio}});
  }
  return v;
}

}  // namespace

const ArchivoPagina* BuscarArchivoPagina(std::string_view nombre) {
  // The language initializes a function-local static exactly once, even when several requests make
  // the first call together.
  static const std::vector<ArchivoPagina> archivos = Armar();
  for (const ArchivoPagina& a : archivos)
    if (a.nombre == nombre) return &a;
  return nullptr;
}

std::string_view DescripcionApi() {
  return {reinterpret_cast<const char*>(kBytesApi[0].datos), kBytesApi[0].tamanio};
}

}  // namespace fiscald
