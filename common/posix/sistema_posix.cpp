// The clock, the operator and the devices of the ports on POSIX systems.
#include <time.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "common/estado.h"
#include "common/perfil.h"
#include "common/plataforma.h"
#include "common/posix/modulo_ventanas.h"
#include "common/texto.h"

namespace fiscal {

namespace {

class RelojPosix final : public Reloj {
 public:
  int64_t Centesimas() override {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 100 + t.tv_nsec / 10'000'000;
  }
  FechaHora Ahora() override {
    time_t ahora = time(nullptr);
    tm local{};
    localtime_r(&ahora, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }
};

}  // namespace

Reloj& RelojDelSistema() {
  static RelojPosix reloj;
  return reloj;
}

// The windows module's operator when it loads and opens the X display, the
// console otherwise.
Operador& OperadorDelSistema() {
  static Operador* const ventanas = CargarOperadorVentanas();
  return ventanas ? *ventanas : OperadorDeConsola();
}

std::string DispositivoDelPuerto(int puerto) {
  const std::string clave = "COM" + std::to_string(puerto);
  // A parameter file named with "FIL:" travels with its own ports; the
  // default file maps those it leaves out.
  std::string ruta;
  if (const std::string_view archivo = Estado().ArchivoParametros.Valor(); !archivo.empty())
    ruta = Recortado(LeerPerfil(archivo, "Puertos", clave, ""));
  if (ruta.empty()) ruta = Recortado(LeerPerfil("", "Puertos", clave, ""));
  if (ruta.empty()) ruta = "/dev/ttyS" + std::to_string(puerto - 1);
  return ruta;
}

namespace {
std::recursive_mutex& CerrojoDeLlamadas() {
  static std::recursive_mutex cerrojo;
  return cerrojo;
}
}  // namespace

LlamadaExclusiva::LlamadaExclusiva() { CerrojoDeLlamadas().lock(); }
LlamadaExclusiva::~LlamadaExclusiva() { CerrojoDeLlamadas().unlock(); }

}  // namespace fiscal
