/*
 * Holds the POSIX side of Proceso. Lanzar makes two pipes and forks; the child puts its ends on
 * descriptors 3 and 4 and execs with the service's pid as CANAL. The parent keeps hacia_ for
 * Escribir and desde_ for Leer. CerrarEntrada tells the child its input ended, and Recoger reaps
 * it with waitpid and then closes both pipes through Cerrar. In the child, AbrirCanales turns
 * descriptors 3 and 4 into FILE streams.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fiscald/plataforma/proceso.h"

namespace fiscald {

namespace {

// Fixed numbers that both Lanzar and AbrirCanales rely on.
constexpr int kFdEntrada = 3;  // the child reads here
constexpr int kFdSalida = 4;   // and writes here

}  // namespace

// Closing input first lets the child see end of input and exit, so the blocking wait that follows
// can end.
Proceso::~Proceso() {
  if (pid_ < 0) return;
  std::string final;
  CerrarEntrada();
  Recoger(true, final);
}

bool Proceso::Lanzar(const std::string& ejecutable, const std::string& opcion,
                     const std::vector<std::string>& args, std::string& error) {
  int hacia[2], desde[2];
  // O_CLOEXEC keeps these ends out of any other program the service starts; the dup2 copies in the
  // child lack the flag, so they survive execv.
  if (pipe2(hacia, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(desde, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    close(hacia[0]), close(hacia[1]);
    return false;
  }
  // Everything the child needs is ready before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  const std::string padre = std::to_string(getpid());
  // CANAL is the service's pid: the child checks that it is still its parent.
  std::vector<std::string> todos = {ejecutable, opcion, padre};
  todos.insert(todos.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  sigset_t vacio;
  sigemptyset(&vacio);

  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(hacia[0]), close(hacia[1]), close(desde[0]), close(desde[1]);
    return false;
  }
  if (pid == 0) {
    // Dies with the thread that started it, that is with the service.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the service died before prctl, the child was already reparented and the death signal
    // would never come.
    if (getppid() != static_cast<pid_t>(std::atol(padre.c_str()))) _exit(1);
    // Moving both ends to 10 or above first means one dup2 cannot overwrite the other; if desde[1]
    // were 3, dup2(hacia[0], 3) would close it.
    const int a = fcntl(hacia[0], F_DUPFD, 10), b = fcntl(desde[1], F_DUPFD, 10);
    if (a < 0 || b < 0 || dup2(a, kFdEntrada) < 0 || dup2(b, kFdSalida) < 0) _exit(1);
    // Nothing else of the service: sockets, the journal, other pipes.
    close_range(kFdSalida + 1, ~0U, 0);
    // An ignored SIGPIPE and the blocked shutdown signals would otherwise carry over through
    // execv.
    signal(SIGPIPE, SIG_DFL);
    sigprocmask(SIG_SETMASK, &vacio, nullptr);
    execv(ejecutable.c_str(), argv.data());
    // 127 reports a failed execv.
    _exit(127);
  }
  // The parent drops the child's ends, so Leer sees end of file once the child exits.
  close(hacia[0]);
  close(desde[1]);
  pid_ = pid;
  hacia_ = hacia[1];
  desde_ = desde[0];
  return true;
}

bool Proceso::Activo() const { return pid_ >= 0; }

bool Proceso::Escribir(std::string_view datos) {
  for (size_t hecho = 0; hecho < datos.size();) {
    // Loops over short writes; a write to a child that is gone returns an error here rather than
    // killing the service, since PrepararFin ignores SIGPIPE.
    const ssize_t n = write(hacia_, datos.data() + hecho, datos.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    hecho += static_cast<size_t>(n);
  }
  return true;
}

Proceso::Lectura Proceso::Leer(std::string& destino, std::chrono::milliseconds plazo) {
  const auto vence = std::chrono::steady_clock::now() + plazo;
  for (;;) {
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
        vence - std::chrono::steady_clock::now());
    pollfd p{desde_, POLLIN, 0};
    // The wait is recomputed on each pass, so interruptions keep the deadline. With a 500 ms plazo
    // interrupted after 200 ms, poll waits about 300 ms more; once the deadline has passed it
    // waits 0.
    const int listo = poll(&p, 1, static_cast<int>(std::max<int64_t>(falta.count(), 0)));
    if (listo < 0 && errno == EINTR) continue;
    if (listo == 0) return Lectura::Plazo;
    char buf[4096];
    const ssize_t n = read(desde_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Lectura::Fin;
    destino.append(buf, static_cast<size_t>(n));
    // At most 4096 bytes per call; the caller loops for more.
    return Lectura::Datos;
  }
}

void Proceso::CerrarEntrada() {
  if (hacia_ >= 0) close(hacia_);
  hacia_ = -1;
}

void Proceso::Matar() {
  if (pid_ >= 0) kill(static_cast<pid_t>(pid_), SIGKILL);
}

bool Proceso::Recoger(bool esperar, std::string& final) {
  if (pid_ < 0) return true;
  int estado = 0;
  pid_t r;
  do {
    // With WNOHANG it returns 0 while the child still runs.
    r = waitpid(static_cast<pid_t>(pid_), &estado, esperar ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;  // still running
  if (r == pid_) {
    final = WIFSIGNALED(estado) ? "senal " + std::to_string(WTERMSIG(estado))
                                : "estado " + std::to_string(WEXITSTATUS(estado));
  }
  // Reached as well when waitpid fails; then final keeps its earlier value.
  Cerrar();
  return true;
}

void Proceso::Cerrar() {
  // With pid_ at -1, Activo is false and the destructor does nothing.
  pid_ = -1;
  CerrarEntrada();
  if (desde_ >= 0) close(desde_);
  desde_ = -1;
}

bool AbrirCanales(const char* argumento, FILE*& entrada, FILE*& salida) {
  // The service may have died between the fork and here.
  if (getppid() != static_cast<pid_t>(std::atol(argumento))) return false;
  entrada = fdopen(kFdEntrada, "r");
  salida = fdopen(kFdSalida, "w");
  return entrada && salida;
}

}  // namespace fiscald
