// Loading the windows module (see modulo_ventanas.h).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/driver.h"
#include "common/lp_fiscal.h"
#include "common/posix/modulo_ventanas.h"

namespace fiscal {

namespace {

std::string Carpeta(const std::string& ruta) {
  const size_t barra = ruta.rfind('/');
  return barra == std::string::npos ? "." : ruta.substr(0, barra);
}

std::vector<std::string> CarpetasDelModulo() {
  std::vector<std::string> carpetas;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CargarOperadorVentanas), &info) && info.dli_fname &&
      *info.dli_fname) {
    carpetas.push_back(Carpeta(info.dli_fname));
    std::unique_ptr<char, decltype(&std::free)> real(realpath(info.dli_fname, nullptr), &std::free);
    if (real && Carpeta(real.get()) != carpetas.back()) carpetas.push_back(Carpeta(real.get()));
  }
  carpetas.push_back(DRVFISCAL_DIR_MODULO_VENTANAS);
  return carpetas;
}

}  // namespace

Operador* CargarOperadorVentanas() {
  const char* pantalla = std::getenv("DISPLAY");
  if (!pantalla || !*pantalla) return nullptr;
  for (const std::string& carpeta : CarpetasDelModulo()) {
    const std::string ruta = carpeta + "/" + DRVFISCAL_MODULO_VENTANAS;
    if (access(ruta.c_str(), F_OK) != 0) continue;
    // Never unloaded: the toolkit keeps state for the life of the process.
    void* modulo = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entrada =
        modulo ? reinterpret_cast<EntradaVentanas>(dlsym(modulo, kEntradaVentanas)) : nullptr;
    if (!entrada) {
      // There but unusable, typically FLTK or Xlib missing: say why once,
      // since every box then goes to the console.
      std::fprintf(stderr, "drvfiscal: %s\n", dlerror());
      continue;
    }
    return entrada(LP_FISCAL_VERSION, std::string(kDriver.marca).c_str());
  }
  return nullptr;
}

}  // namespace fiscal
