// The clock, the operator and the devices of the ports on Windows.
#include <windows.h>

#include <string>

#include "common/plataforma.h"
#include "common/win32/operador_win32.h"

namespace fiscal {

namespace {

class RelojWin32 final : public Reloj {
 public:
  // GetTickCount64 counts milliseconds since boot and never wraps.
  int64_t Centesimas() override { return static_cast<int64_t>(GetTickCount64() / 10); }
  FechaHora Ahora() override {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }
};

}  // namespace

Reloj& RelojDelSistema() {
  static RelojWin32 reloj;
  return reloj;
}

Operador& OperadorDelSistema() { return OperadorDeWindows(); }

std::string DispositivoDelPuerto(int puerto) { return "COM" + std::to_string(puerto) + ":"; }

namespace {
// A critical section: re-entrant for its owner, and at hand without the
// C++ thread library, which this build's runtime does not offer.
struct Cerrojo {
  CRITICAL_SECTION seccion;
  Cerrojo() { InitializeCriticalSection(&seccion); }
};
CRITICAL_SECTION& CerrojoDeLlamadas() {
  static Cerrojo cerrojo;
  return cerrojo.seccion;
}
}  // namespace

LlamadaExclusiva::LlamadaExclusiva() { EnterCriticalSection(&CerrojoDeLlamadas()); }
LlamadaExclusiva::~LlamadaExclusiva() { LeaveCriticalSection(&CerrojoDeLlamadas()); }

}  // namespace fiscal
