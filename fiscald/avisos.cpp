#include "fiscald/avisos.h"

#include <fcntl.h>

#include <cstdio>
#ifdef _WIN32
#  include <io.h>
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace fiscald {

#ifdef _WIN32
namespace {
// The C runtime's names, as the driver's runtime (the same msvcrt) shares
// them: a pipe of 64 KiB, enough for everything one order writes.
int Tubo(int p[2]) { return _pipe(p, 64 * 1024, _O_BINARY | _O_NOINHERIT); }
int Duplicar(int fd) { return _dup(fd); }
int Duplicar(int fd, int en) { return _dup2(fd, en); }
void Cerrar(int fd) { _close(fd); }
// What can be read without waiting: a pipe of the C runtime is a Windows
// pipe, which says how much it holds.
int Disponible(int fd, char* buf, unsigned tamano) {
  DWORD hay = 0;
  if (!PeekNamedPipe(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), nullptr, 0, nullptr, &hay,
                     nullptr) ||
      hay == 0)
    return 0;
  return _read(fd, buf, hay < tamano ? hay : tamano);
}
int Escribir(int fd, const char* buf, unsigned n) { return _write(fd, buf, n); }
constexpr int kError = 2;
}  // namespace
#else
namespace {
// Its reading end never waits: it is drained after each order, and the
// driver has written whole lines by the time LP_IMPRIMIR returns.
int Tubo(int p[2]) {
  if (pipe2(p, O_CLOEXEC) != 0) return -1;
  fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
  return 0;
}
int Duplicar(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }
int Duplicar(int fd, int en) { return dup2(fd, en); }
void Cerrar(int fd) { close(fd); }
int Disponible(int fd, char* buf, unsigned tamano) {
  return static_cast<int>(read(fd, buf, tamano));
}
int Escribir(int fd, const char* buf, unsigned n) { return static_cast<int>(write(fd, buf, n)); }
constexpr int kError = STDERR_FILENO;
}  // namespace
#endif

bool CapturaAvisos::Empezar() {
  int p[2];
  if (Tubo(p) != 0) return false;
  original_ = Duplicar(kError);
  if (original_ < 0 || Duplicar(p[1], kError) < 0) {
    Cerrar(p[0]);
    Cerrar(p[1]);
    return false;
  }
  Cerrar(p[1]);
  lectura_ = p[0];
  return true;
}

std::string CapturaAvisos::Leer() {
  if (lectura_ < 0) return {};
  std::fflush(stderr);
  std::string salida;
  char buf[4096];
  int n;
  while ((n = Disponible(lectura_, buf, sizeof buf)) > 0) {
    salida.append(buf, static_cast<size_t>(n));
    for (int escrito = 0, w; escrito < n; escrito += w)
      if ((w = Escribir(original_, buf + escrito, static_cast<unsigned>(n - escrito))) <= 0) break;
  }
  return AvisoDe(salida);
}

std::string AvisoDe(const std::string& salida) {
  constexpr std::string_view kMarca = "[AVISO] ";
  const size_t inicio = salida.rfind(kMarca);
  if (inicio == std::string::npos) return {};
  std::string aviso;
  size_t p = inicio + kMarca.size();
  while (p < salida.size()) {
    size_t fin = salida.find('\n', p);
    if (fin == std::string::npos) fin = salida.size();
    if (fin == p) break;  // the blank line before the status words
    if (!aviso.empty()) aviso += "; ";
    aviso += salida.substr(p, fin - p);
    p = fin + 1;
  }
  return aviso;
}

}  // namespace fiscald
