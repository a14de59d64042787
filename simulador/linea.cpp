#include "simulador/linea.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace simulador {

namespace {

bool PonerCrudo(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string ErrorSistema(const char* que) { return std::string(que) + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<Linea> Linea::AbrirPty(std::string& error) {
  std::unique_ptr<Linea> l(new Linea);
  l->fd_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (l->fd_ < 0) {
    error = ErrorSistema("posix_openpt");
    return nullptr;
  }
  if (grantpt(l->fd_) != 0 || unlockpt(l->fd_) != 0) {
    error = ErrorSistema("grantpt/unlockpt");
    return nullptr;
  }
  char ruta[256];
  if (ptsname_r(l->fd_, ruta, sizeof ruta) != 0) {
    error = ErrorSistema("ptsname_r");
    return nullptr;
  }
  l->ruta_esclavo_ = ruta;
  l->fd_esclavo_ = open(ruta, O_RDWR | O_NOCTTY);
  if (l->fd_esclavo_ < 0 || !PonerCrudo(l->fd_esclavo_)) {
    error = ErrorSistema("esclavo");
    return nullptr;
  }
  fcntl(l->fd_, F_SETFL, fcntl(l->fd_, F_GETFL) | O_NONBLOCK);
  return l;
}

std::unique_ptr<Linea> Linea::AbrirDispositivo(const std::string& ruta, std::string& error) {
  std::unique_ptr<Linea> l(new Linea);
  l->fd_ = open(ruta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (l->fd_ < 0) {
    error = ErrorSistema(ruta.c_str());
    return nullptr;
  }
  if (isatty(l->fd_) && !PonerCrudo(l->fd_)) {
    error = ErrorSistema("termios");
    return nullptr;
  }
  l->ruta_esclavo_ = ruta;
  return l;
}

Linea::~Linea() { Colgar(); }

void Linea::Colgar() {
  if (fd_esclavo_ >= 0) close(fd_esclavo_);
  if (fd_ >= 0) close(fd_);
  fd_ = fd_esclavo_ = -1;
}

namespace {
constexpr int64_t kNanosegundosPorSegundo = 1'000'000'000;
constexpr int64_t kBitsPorByte = 10;  // start, eight data, stop
}  // namespace

Linea::Reloj::duration Linea::Duracion(size_t bytes) const {
  const int64_t bits = static_cast<int64_t>(bytes) * kBitsPorByte;
  return std::chrono::nanoseconds((bits * kNanosegundosPorSegundo + baudios_ - 1) / baudios_);
}

size_t Linea::Cumplidos(Reloj::duration pasado) const {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(pasado).count();
  return ns <= 0 ? 0
                 : static_cast<size_t>(ns * baudios_ / (kBitsPorByte * kNanosegundosPorSegundo));
}

int Linea::Leer(uint8_t* destino, size_t cantidad, std::chrono::milliseconds espera) {
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  int r = poll(&p, 1, static_cast<int>(espera.count()));
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  ssize_t n = read(fd_, destino, cantidad);
  if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  if (n == 0) return (p.revents & POLLHUP) ? -1 : 0;
  if (baudios_ > 0) {
    // The host wrote them at once; on the wire they follow one another
    // from the moment the line was free (or the first came).
    Reloj::time_point inicio = std::max(Reloj::now(), libre_lectura_);
    libre_lectura_ = inicio + Duracion(static_cast<size_t>(n));
    std::this_thread::sleep_until(libre_lectura_);
  }
  return static_cast<int>(n);
}

bool Linea::Escribir(std::string_view bytes) {
  // Byte k (from 1) leaves when its last bit would: start + k byte times.
  // Bytes whose time has come go out together, so a late wake-up catches up.
  const Reloj::time_point inicio =
      baudios_ > 0 ? std::max(Reloj::now(), libre_escritura_) : Reloj::time_point{};
  if (baudios_ > 0) libre_escritura_ = inicio + Duracion(bytes.size());
  size_t hecho = 0;
  // Nobody may be reading the other end: after two seconds without room
  // the rest is dropped instead of blocking the printer for ever.
  int esperas = 0;
  while (hecho < bytes.size()) {
    if (fd_ < 0 || esperas > 20) return false;
    size_t debidos = bytes.size();
    if (baudios_ > 0) {
      std::this_thread::sleep_until(inicio + Duracion(hecho + 1));
      debidos = std::clamp(Cumplidos(Reloj::now() - inicio), hecho + 1, bytes.size());
    }
    ssize_t n = write(fd_, bytes.data() + hecho, debidos - hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return false;
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 100);
      ++esperas;
      continue;
    }
    hecho += static_cast<size_t>(n);
    esperas = 0;
  }
  return true;
}

}  // namespace simulador
