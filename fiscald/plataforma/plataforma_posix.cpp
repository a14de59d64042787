#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "fiscald/plataforma/plataforma.h"

namespace fiscald::plataforma {

namespace {

sigset_t& Senales() {
  static sigset_t senales = [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGHUP);
    return s;
  }();
  return senales;
}

}  // namespace

std::string Ejecutable() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool TomarDiario(const std::string& diario) {
  // Held until the process ends: the kernel lets it go however it ends.
  const std::string bloqueo = diario + ".lock";
  const int fd = open(bloqueo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void PrepararFin() {
  // Signals are taken by the thread that waits for them alone, with
  // sigwait; every thread started from here on inherits the mask.
  signal(SIGPIPE, SIG_IGN);
  pthread_sigmask(SIG_BLOCK, &Senales(), nullptr);
}

std::string EsperarFin() {
  int senal = 0;
  sigwait(&Senales(), &senal);
  return "senal " + std::to_string(senal);
}

void PedirFin() { kill(getpid(), SIGTERM); }

FILE* Registro() { return stderr; }
FILE* Salida() { return stdout; }

std::string CarpetaDeDatos(const std::string& carpeta_configuracion) {
  return carpeta_configuracion;
}

bool Legible(const std::string& ruta) { return access(ruta.c_str(), R_OK) == 0; }
bool Escribible(const std::string& ruta) { return access(ruta.c_str(), W_OK) == 0; }

std::string ArchivoDriver(const std::string& familia) { return "libdrv" + familia + ".so.1"; }

namespace {
int SoloEnWindows() {
  std::fputs(
      "fiscald: el servicio de Windows es solo para Windows; aqui, la unidad de systemd "
      "fiscald.service\n",
      stderr);
  return 2;
}
}  // namespace

int InstalarServicio(const std::string&, const std::string&) { return SoloEnWindows(); }
int QuitarServicio() { return SoloEnWindows(); }
int CorrerComoServicio(const std::function<int()>&) { return SoloEnWindows(); }

}  // namespace fiscald::plataforma
