// The entry point of the windows module. Everything else in the module is
// hidden; the driver reaches the operator through its virtual functions.
#include <cstring>
#include <type_traits>

#include "common/lp_fiscal.h"
#include "common/posix/modulo_ventanas.h"
#include "common/posix/operador_fltk.h"

extern "C" __attribute__((visibility("default"))) fiscal::Operador* drvfiscal_operador_ventanas(
    const char* version, const char* marca) {
  static_assert(std::is_same_v<decltype(&drvfiscal_operador_ventanas), fiscal::EntradaVentanas>);
  if (!version || !marca || std::strcmp(version, LP_FISCAL_VERSION) != 0) return nullptr;
  return fiscal::OperadorFltk(marca);
}
