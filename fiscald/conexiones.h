// The HTTP server with each connection bounded. cpp-httplib 0.11 reads a
// request's line and each header line whole before it checks their length,
// reads a chunked body past its payload limit, and gives each read, not the
// request, a time-out: a client could grow the service by what it sends or
// hold a thread of the pool by sending a byte now and then. Here every
// connection is read through a stream that gives each request a budget of
// bytes (its head and the largest body) and a deadline for all of them, and
// a request refused before its body was read ends its connection.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace fiscald {

class ServidorAcotado : public httplib::Server {
 public:
  // `cabeza`: the bytes of a request's line and headers together;
  // `cuerpo`: the largest body; `plazo`: for the whole request to arrive,
  // from its first byte.
  ServidorAcotado(size_t cabeza, size_t cuerpo, std::chrono::milliseconds plazo)
      : cabeza_(cabeza), cuerpo_(cuerpo), plazo_(plazo) {}

  // Called from a handler while it answers a request whose body was not
  // read (refused before it): the connection ends after the answer, which
  // says so (Connection: close).
  static void CerrarTrasResponder(httplib::Response& res);

 private:
  bool process_and_close_socket(socket_t sock) override;

  const size_t cabeza_, cuerpo_;
  const std::chrono::milliseconds plazo_;
};

}  // namespace fiscald
