/*
 * Loads a shared library by path, through LoadLibrary on Windows or dlopen elsewhere, and keeps
 * the handle until the object is destroyed, which releases it. Symbol lookups go through that
 * handle, and any failure to load or to find a symbol leaves a readable message in error_. Small
 * host helpers sit alongside: fixed-width blank-padded text, the parameter-file name, and a
 * decimal amount written with two decimals.
 */
#include "host/biblioteca.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "lp_fiscal.h"

namespace host {

namespace {

#ifdef _WIN32
void* Cargar(const std::string& ruta) { return LoadLibraryA(ruta.c_str()); }
void* Cargar(const std::filesystem::path& ruta) { return LoadLibraryW(ruta.c_str()); }
void* Buscar(void* b, const char* nombre) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(b), nombre));
}
void Descargar(void* b) { FreeLibrary(static_cast<HMODULE>(b)); }
std::string ErrorDeCarga() { return "codigo " + std::to_string(GetLastError()); }
#else
// RTLD_NOW resolves every symbol at load time, so a library with unresolved references fails here
// rather than on a later call.
void* Cargar(const std::string& ruta) {
  // A path with no slash would make dlopen search the system folders.
  return dlopen((ruta.find('/') == std::string::npos ? "./" + ruta : ruta).c_str(),
                RTLD_NOW | RTLD_LOCAL);
}
void* Cargar(const std::filesystem::path& ruta) { return Cargar(ruta.string()); }
void* Buscar(void* b, const char* nombre) { return dlsym(b, nombre); }
void Descargar(void* b) { dlclose(b); }
std::string ErrorDeCarga() { return dlerror(); }
#endif

}  // namespace

Biblioteca::Biblioteca(const std::string& ruta) : Biblioteca(ruta, Cargar(ruta)) {}

// The UTF-8 copy of the path is kept only for messages. Loading uses the path object itself, which
// is the wide form on Windows.
Biblioteca::Biblioteca(const std::filesystem::path& ruta)
    : Biblioteca(
          [&] {
            const std::u8string u8 = ruta.u8string();
            return std::string(u8.begin(), u8.end());
          }(),
          Cargar(ruta)) {}

// Cargar has already run while this constructor's arguments were evaluated, so ErrorDeCarga still
// reports the failure of that very load.
Biblioteca::Biblioteca(std::string ruta, void* manejador)
    : ruta_(std::move(ruta)), manejador_(manejador) {
  if (!manejador_) error_ = "no se pudo cargar " + ruta_ + ": " + ErrorDeCarga();
}

Biblioteca::~Biblioteca() {
  if (manejador_) Descargar(manejador_);
}

// Returns null when nothing is loaded, without overwriting the load message. A missing export
// replaces error_ with the library and symbol name.
void* Biblioteca::Simbolo(const char* nombre) {
  void* s = manejador_ ? Buscar(manejador_, nombre) : nullptr;
  if (!s && manejador_) error_ = ruta_ + " no exporta " + nombre;
  return s;
}

// Fills all `ancho` bytes with blanks and copies at most `ancho` characters, with no terminator.
// For example, "ab" at width 5 gives "ab   ", and longer text is cut.
void AsignarFijo(char* destino, size_t ancho, std::string_view texto) {
  std::memset(destino, ' ', ancho);
  std::memcpy(destino, texto.data(), texto.size() < ancho ? texto.size() : ancho);
}

void NombrarParametros(char* resultado, const std::string& archivo) {
  // The destination must hold at least 255 bytes. The prefix plus the file name is padded or cut
  // to exactly that width.
  AsignarFijo(resultado, 255, std::string(kPrefijoParametros) + archivo);
}

std::string Importe(const unsigned char* decimal) {
  // The sign is written separately from the magnitude, so -5 cents gives "-0.05" and -1234 gives
  // "-12.34". Dividing -5 directly would lose the sign in its zero integer part.
  const int64_t c = lp_decimal_a_centesimos(decimal);
  const int64_t a = c < 0 ? -c : c;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%" PRId64 ".%02d", c < 0 ? "-" : "", a / 100,
                static_cast<int>(a % 100));
  return buf;
}

}  // namespace host
