/*
 * Holds the POSIX side of the platform layer. Shutdown runs through a signal set: PrepararFin
 * blocks it, and EsperarFin then takes the first signal with sigwait, whether it comes from
 * outside or from PedirFin. TomarDiario keeps a second service off the same journal with an flock
 * on a side file. PorQueNoEscucha explains a failed listen by binding once more. Paths and the
 * data folder pass through unchanged, and the three Windows service entry points only print a
 * notice and give 2.
 */
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "fiscald/plataforma/plataforma.h"

namespace fiscald::plataforma {

namespace {

// One set, built on first use, that PrepararFin blocks and EsperarFin waits on; both must see the
// same three signals.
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

// Each argv entry becomes one string, including the program name.
std::vector<std::string> Argumentos(int argc, char** argv) { return {argv, argv + argc}; }

// The drivers open paths as bytes, as the service does.
bool RutaParaDriver(const std::string& utf8, std::string& ansi) {
  ansi = utf8;
  return true;
}

std::string Ejecutable() {
  char buf[PATH_MAX];
  // readlink writes no terminator; its count alone bounds the name, and failure gives an empty
  // string.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

bool TomarDiario(const std::string& diario) {
  // Held until the process ends: the kernel lets it go however it ends.
  const std::string bloqueo = diario + ".lock";
  const int fd = open(bloqueo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // False when the file cannot be opened or another process holds the lock; LOCK_NB makes it fail
  // at once instead of waiting.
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
  // Works only because PrepararFin blocked the set; for example, a SIGTERM gives "senal 15".
  sigwait(&Senales(), &senal);
  return "senal " + std::to_string(senal);
}

// Because SIGTERM is blocked, it reaches EsperarFin through sigwait instead of ending the process.
void PedirFin() { kill(getpid(), SIGTERM); }

FILE* Registro() { return stderr; }
FILE* Salida() { return stdout; }

std::string CarpetaDeDatos(const std::string& carpeta_configuracion) {
  return carpeta_configuracion;
}

std::string ErrorDeRed(int codigo) { return std::strerror(codigo); }

// Stops both directions without freeing the descriptor, which its owner still closes.
void CortarConexion(int socket) { shutdown(socket, SHUT_RDWR); }

std::string PorQueNoEscucha(const std::string& host, int puerto) {
  // The bind tried again, to learn the system's reason.
  addrinfo pista{}, *direcciones = nullptr;
  pista.ai_socktype = SOCK_STREAM;
  pista.ai_flags = AI_PASSIVE;
  if (const int e = getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &direcciones))
    return gai_strerror(e);
  int codigo = 0;
  const int s = socket(direcciones->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Only the first address tried; if the bind now succeeds, codigo stays 0 and the text is
  // strerror's "success".
  if (s < 0 || bind(s, direcciones->ai_addr, direcciones->ai_addrlen) != 0) codigo = errno;
  if (s >= 0) close(s);
  freeaddrinfo(direcciones);
  const std::string texto =
      std::strerror(codigo) + std::string(" (errno ") + std::to_string(codigo) + ")";
  return codigo == EADDRINUSE ? texto + ": otro programa ya escucha ahi (otro fiscald?)" : texto;
}

bool Legible(const std::string& ruta) { return access(ruta.c_str(), R_OK) == 0; }
bool Escribible(const std::string& ruta) { return access(ruta.c_str(), W_OK) == 0; }

// For example, familia "x" gives "libdrvx.so.1".
std::string ArchivoDriver(const std::string& familia) { return "libdrv" + familia + ".so.1"; }

namespace {
// Exit status 2 for each of the three Windows service commands.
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
