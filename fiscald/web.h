// What fiscald and fiscalcentral serve HTTP with alike: the bounded pool of
// threads, the checks every request passes (its Host, its body, the token,
// CORS), answers and errors in JSON and the helpers of /metrics. A program
// adds its routes.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "fiscald/codigos.h"
#include "fiscald/conexiones.h"
#include "fiscald/configuracion.h"
#include "fiscald/pedido.h"
#include "fiscald/pileta.h"

namespace fiscald {

// A request's line and headers together (each line cpp-httplib takes is
// at most 8 KiB), and how long the whole request may take to arrive: a
// client slower than that gives its thread back. A body is at most
// kMaxCuerpo.
constexpr size_t kMaxCabezaHttp = 32 * 1024;
constexpr auto kPlazoPedidoHttp = std::chrono::seconds(10);

// The server each program serves with: every connection bounded so.
class ServidorHttp : public ServidorAcotado {
 public:
  ServidorHttp() : ServidorAcotado(kMaxCabezaHttp, kMaxCuerpo, kPlazoPedidoHttp) {}
};

// The pool, the limits, and the handlers every request goes through: before
// its body is read, an unknown Host and a body the API does not take
// (Admitido) are refused, and the connection ends after the answer; errors
// in JSON; CORS for the configured origins; OPTIONS and /salud. `programa`
// names the program in the log.
void PrepararServidor(ServidorHttp& http, const Configuracion& config, const char* programa);

void Json(httplib::Response& res, int estado, const nlohmann::json& cuerpo);
// An error answer: its message, its code (codigos.h) and the field at
// fault (none when empty).
void Error(httplib::Response& res, int estado, const char* codigo, const std::string& mensaje,
           const std::string& campo = "");
// With the code of its status (CodigoDeEstado).
void Error(httplib::Response& res, int estado, const std::string& mensaje);

// The page's files built into the program (pagina.h), served by name at
// / and /{file}. No inline script or style may run: everything comes from
// this origin.
void ServirPagina(httplib::Server& http);

// Compares in a time that does not depend on where the texts differ.
bool MismoSecreto(std::string_view dado, std::string_view secreto);

// Whether the request carries the service's token; answers 401 when not.
bool Autorizado(const Configuracion& config, const httplib::Request& req, httplib::Response& res);

// A whole number from `minimo` to `maximo` in a query parameter; `defecto`
// when it is absent; false when it is something else.
bool Parametro(const httplib::Request& req, const char* nombre, int maximo, int defecto, int& valor,
               int minimo = 0);

// A label's value in Prometheus' text format.
std::string Etiqueta(const std::string& v);

}  // namespace fiscald
