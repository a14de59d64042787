#include "tools/fiscald/avisos.h"

#ifndef _WIN32
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace fiscald {

#ifdef _WIN32
// A Windows driver shows its warnings in a window of its own.
bool CapturaAvisos::Empezar() { return false; }
std::string CapturaAvisos::Leer() { return {}; }
#else
bool CapturaAvisos::Empezar() {
  int p[2];
  if (pipe(p) != 0) return false;
  original_ = dup(STDERR_FILENO);
  if (original_ < 0 || dup2(p[1], STDERR_FILENO) < 0) {
    close(p[0]);
    close(p[1]);
    return false;
  }
  close(p[1]);
  lectura_ = p[0];
  // Drained after each order, never waited on: the driver has written
  // whole lines by the time LP_IMPRIMIR returns.
  fcntl(lectura_, F_SETFL, fcntl(lectura_, F_GETFL) | O_NONBLOCK);
  fcntl(lectura_, F_SETFD, FD_CLOEXEC);
  fcntl(original_, F_SETFD, FD_CLOEXEC);
  return true;
}

std::string CapturaAvisos::Leer() {
  if (lectura_ < 0) return {};
  std::string salida;
  char buf[4096];
  ssize_t n;
  while ((n = read(lectura_, buf, sizeof buf)) > 0) {
    salida.append(buf, static_cast<size_t>(n));
    for (ssize_t escrito = 0, w; escrito < n; escrito += w)
      if ((w = write(original_, buf + escrito, static_cast<size_t>(n - escrito))) <= 0) break;
  }
  return AvisoDe(salida);
}
#endif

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
