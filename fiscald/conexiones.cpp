#include "fiscald/conexiones.h"

#ifndef _WIN32
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <poll.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fiscald {

namespace {

using Reloj = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

#ifdef _WIN32
int Sondear(socket_t s, short eventos, int ms) {
  WSAPOLLFD p{s, eventos, 0};
  return WSAPoll(&p, 1, ms);
}
void Cerrar(socket_t s) { closesocket(s); }
constexpr int kSinSenal = 0;
constexpr int kFinEscritura = SD_SEND;
#else
int Sondear(socket_t s, short eventos, int ms) {
  pollfd p{s, eventos, 0};
  int r;
  do r = poll(&p, 1, ms);
  while (r < 0 && errno == EINTR);
  return r;
}
void Cerrar(socket_t s) { close(s); }
constexpr int kSinSenal = MSG_NOSIGNAL;
constexpr int kFinEscritura = SHUT_WR;
#endif

int Restan(Reloj::time_point hasta) {
  const auto ms = duration_cast<milliseconds>(hasta - Reloj::now()).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 1000 * 1000));
}

// What is read and dropped at most, after a refusal, for its answer to
// arrive whole.
constexpr size_t kMaxDescarte = 1024 * 1024;

// Marked by CerrarTrasResponder on the thread serving the connection.
thread_local bool cerrar_conexion = false;

// A connection read in a buffer, each request within its budget of bytes
// and its deadline; past either, a read fails as a broken connection does.
class Flujo : public httplib::Stream {
 public:
  Flujo(socket_t s, milliseconds escritura) : s_(s), escritura_(escritura) {}

  void Pedido(size_t presupuesto, Reloj::time_point plazo) {
    quedan_ = presupuesto;
    plazo_ = plazo;
  }

  bool is_readable() const override {
    return inicio_ < fin_ || Sondear(s_, POLLIN, Restan(plazo_)) > 0;
  }
  bool is_writable() const override {
    return Sondear(s_, POLLOUT, static_cast<int>(escritura_.count())) > 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (quedan_ == 0) return -1;
    size = std::min(size, quedan_);
    if (inicio_ == fin_) {
      if (Reloj::now() >= plazo_ || !is_readable()) return -1;
      const auto n = recv(s_, buf_, static_cast<int>(sizeof buf_), 0);
      if (n <= 0) return n < 0 ? -1 : 0;
      inicio_ = 0;
      fin_ = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, fin_ - inicio_);
    std::memcpy(ptr, buf_ + inicio_, n);
    inicio_ += n;
    quedan_ -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return send(s_, ptr, static_cast<int>(size), kSinSenal);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Direccion(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Direccion(getsockname, ip, port);
  }
  socket_t socket() const override { return s_; }

  // Bytes the client sent that were read and not used.
  bool Pendiente() const { return inicio_ < fin_; }

 private:
  template <class F>
  void Direccion(F f, std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t largo = sizeof a;
    char texto[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (f(s_, reinterpret_cast<sockaddr*>(&a), &largo) != 0) return;
    if (a.ss_family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
      inet_ntop(AF_INET, &v4->sin_addr, texto, sizeof texto);
      port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
      inet_ntop(AF_INET6, &v6->sin6_addr, texto, sizeof texto);
      port = ntohs(v6->sin6_port);
    }
    ip = texto;
  }

  socket_t s_;
  milliseconds escritura_;
  char buf_[4096];
  size_t inicio_ = 0, fin_ = 0;
  size_t quedan_ = 0;
  Reloj::time_point plazo_;
};

}  // namespace

void ServidorAcotado::CerrarTrasResponder(httplib::Response& res) {
  cerrar_conexion = true;
  res.set_header("Connection", "close");
}

bool ServidorAcotado::process_and_close_socket(socket_t sock) {
  Flujo flujo(sock, milliseconds(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
  const auto espera = milliseconds(keep_alive_timeout_sec_ * 1000);
  bool bien = true;
  for (size_t quedan = keep_alive_max_count_; quedan > 0 && is_running(); --quedan) {
    // The next request, or the connection idle past the keep-alive.
    if (!flujo.Pendiente() && Sondear(sock, POLLIN, static_cast<int>(espera.count())) <= 0) break;
    flujo.Pedido(cabeza_ + cuerpo_, Reloj::now() + plazo_);
    cerrar_conexion = false;
    bool cerrada = false;
    bien = process_request(flujo, quedan == 1, cerrada, nullptr);
    if (!bien || cerrada || cerrar_conexion) break;
  }
  // After a refusal the answer must reach the client before the close:
  // what it still sends (the body refused unread) is taken and dropped for
  // a moment, so that the kernel does not answer it with a reset that
  // could beat the answer to the client.
  if (cerrar_conexion || !bien) {
    shutdown(sock, kFinEscritura);
    const auto hasta = Reloj::now() + milliseconds(1000);
    char basura[4096];
    for (size_t leidos = 0; leidos < kMaxDescarte && Sondear(sock, POLLIN, Restan(hasta)) > 0;) {
      const auto n = recv(sock, basura, static_cast<int>(sizeof basura), 0);
      if (n <= 0) break;
      leidos += static_cast<size_t>(n);
    }
  }
  Cerrar(sock);
  cerrar_conexion = false;
  return bien;
}

}  // namespace fiscald
