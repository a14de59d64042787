// What fiscald and fiscalcentral serve HTTP with alike: the bounded pool of
// threads, the checks every request passes (its Host, the token, CORS),
// answers in JSON and the helpers of /metrics. A program adds its routes.
#pragma once

#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <string>

#include "fiscald/configuracion.h"
#include "fiscald/pileta.h"

namespace fiscald {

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
