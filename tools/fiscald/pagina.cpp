/*
 * Serves the files embedded at build time from an in-memory table. Each entry is paired with a
 * content type taken from the extension of its name, and lookups search that list by exact name.
 */
#include "tools/fiscald/pagina.h"

#include <vector>

namespace fiscald {

// Written at build time by incrustar.cmake: every file of pagina/.
struct BytesPagina {
  const char* nombre;
  const unsigned char* datos;
  size_t tamanio;
};
extern const BytesPagina kBytesPagina[];
extern const size_t kCantidadPagina;

namespace {

std::string_view TipoDe(std::string_view nombre) {
  struct Tipo {
    std::string_view extension, tipo;
  };
  static constexpr Tipo kTipos[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The first listed extension that ends the name wins, so "app.min.js" gets the JavaScript type.
  // An unlisted extension falls back to the generic binary type.
  for (const Tipo& t : kTipos)
    if (nombre.ends_with(t.extension)) return t.tipo;
  return "application/octet-stream";
}

std::vector<ArchivoPagina> Armar() {
  std::vector<ArchivoPagina> v;
  for (size_t i = 0; i < kCantidadPagina; ++i) {
    const BytesPagina& b = kBytesPagina[i];
    v.push_back({b.nombre, TipoDe(b.nombre), {reinterpret_cast<const char*>(b.datos), b.tamanio}});
  }
  return v;
}

}  // namespace

const ArchivoPagina* BuscarArchivoPagina(std::string_view nombre) {
  // Built once on first call and kept for the whole run, so returned pointers stay valid. The
  // search is linear, and an unknown name yields nullptr.
  static const std::vector<ArchivoPagina> archivos = Armar();
  for (const ArchivoPagina& a : archivos)
    if (a.nombre == nombre) return &a;
  return nullptr;
}

}  // namespace fiscald
