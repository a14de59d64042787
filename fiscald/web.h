// What fiscald and fiscalcentral serve HTTP with alike: the bounded pool of
// threads, the checks every request passes (its Host, the token, CORS),
// answers in JSON and the helpers of /metrics. A program adds its routes.
#pragma once

#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "fiscald/configuracion.h"

namespace fiscald {

// cpp-httplib serves each connection whole on one thread of its task
// queue: a keep-alive connection holds its thread while idle, a long poll
// (?esperar) while it waits. So that /salud, a new sale and the page are
// answered however many clients wait:
// - at most kMaxEsperas long polls wait at once, and the pool has room for
//   them and kHilos - kMaxEsperas threads more; a wait beyond that is
//   answered at once with the job's state (202) and Retry-After, as when
//   the wait runs out;
// - threads start as connections need them, up to kHilos, and stay;
// - an idle keep-alive connection gives its thread back after a second;
// - connections accepted while every thread is busy wait in a queue of at
//   most kEnCola; past that the listening thread stops accepting, and new
//   connections wait in the kernel's listen backlog instead of in memory.
constexpr int kMaxEsperas = 256;
constexpr int kMaxEspera = 60;  // seconds of ?esperar

// One of at most `maximo` long polls at once, while it lives.
class Espera {
 public:
  Espera(std::atomic<int>& en_curso, int maximo) : en_curso_(en_curso) {
    tomada_ = en_curso_.fetch_add(1) < maximo;
    if (!tomada_) en_curso_.fetch_sub(1);
  }
  ~Espera() {
    if (tomada_) en_curso_.fetch_sub(1);
  }
  Espera(const Espera&) = delete;
  Espera& operator=(const Espera&) = delete;
  bool Tomada() const { return tomada_; }

 private:
  std::atomic<int>& en_curso_;
  bool tomada_;
};

// The pool, the limits, and the handlers every request goes through: an
// unknown Host refused, errors in JSON, CORS for the configured origins.
// `programa` names the program in the log.
void PrepararServidor(httplib::Server& http, const Configuracion& config, const char* programa);

void Json(httplib::Response& res, int estado, const nlohmann::json& cuerpo);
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
