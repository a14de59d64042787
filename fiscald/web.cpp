#include "fiscald/web.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "fiscald/pagina.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

void Cors(const Configuracion& config, const Request& req, Response& res) {
  if (config.origenes.empty()) return;
  res.set_header("Vary", "Origin");
  const std::string origen = req.get_header_value("Origin");
  if (origen.empty() ||
      std::find(config.origenes.begin(), config.origenes.end(), origen) == config.origenes.end())
    return;
  res.set_header("Access-Control-Allow-Origin", origen);
  // Retry-After: a page that backs off as the service asks.
  res.set_header("Access-Control-Expose-Headers", "Location, Retry-After");
  if (req.method == "OPTIONS") {
    res.set_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type, Idempotency-Key");
    res.set_header("Access-Control-Max-Age", "600");
    // A page from a public site (the shop's https point of sale) calling
    // this machine or the shop's network: Chromium asks first whether the
    // service takes such requests, and sends nothing without this yes.
    if (req.get_header_value("Access-Control-Request-Private-Network") == "true")
      res.set_header("Access-Control-Allow-Private-Network", "true");
  }
}

// A body the service takes, judged by its headers before it is read.
bool CuerpoAdmitido(const Request& req, Response& res) {
  auto rechazar = [&](int estado, const std::string& mensaje) {
    Error(res, estado, mensaje);
    return false;
  };
  // cpp-httplib reads a body for these before it looks for a route; the
  // API has none of them.
  if (req.method == "PUT" || req.method == "PATCH" || req.method == "PRI")
    return rechazar(405, "el servicio no atiende " + req.method);
  // A body of unknown length could only be bounded while it is read.
  if (req.has_header("Transfer-Encoding"))
    return rechazar(411, "el cuerpo va entero, con Content-Length, no por partes");
  const bool post = req.method == "POST";
  if (!req.has_header("Content-Length"))
    return post ? rechazar(411, "falta la cabecera Content-Length") : true;
  const std::string largo = req.get_header_value("Content-Length");
  if (largo.empty() || largo.size() > 12 || !std::all_of(largo.begin(), largo.end(), ::isdigit))
    return rechazar(400, "Content-Length no es un numero");
  if (std::stoull(largo) > kMaxCuerpo) return rechazar(413, "el cuerpo pasa de 64 KiB");
  if (!post) return std::stoull(largo) == 0 || rechazar(400, "este pedido no lleva cuerpo");
  // Only JSON: a form or text/plain, which a browser sends from any page
  // without asking first, never reaches a handler.
  std::string tipo = req.get_header_value("Content-Type");
  tipo = tipo.substr(0, tipo.find(';'));
  tipo.erase(std::remove(tipo.begin(), tipo.end(), ' '), tipo.end());
  for (char& c : tipo) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tipo != "application/json")
    return rechazar(415, "el cuerpo va en JSON, con Content-Type: application/json");
  return true;
}

// What every request must be before its body is read: for this machine's
// Host, with a body the API takes. Refused, its connection ends after the
// answer, its body unread.
bool Admitido(const Configuracion& config, const Request& req, Response& res) {
  bool bien;
  if (!HostPropio(config, req.get_header_value("Host"))) {
    Error(res, 421,
          "el nombre \"" + req.get_header_value("Host") +
              "\" no es de esta maquina; si lo es, agreguelo a Nombres en [Servicio]");
    bien = false;
  } else {
    bien = CuerpoAdmitido(req, res);
  }
  if (!bien) ServidorAcotado::CerrarTrasResponder(res);
  return bien;
}

}  // namespace

void PrepararServidor(ServidorHttp& http, const Configuracion& config, const char* programa) {
  http.new_task_queue = [] { return new Pileta(kHilos, kEnCola); };
  http.set_payload_max_length(kMaxCuerpo);
  http.set_keep_alive_timeout(kKeepAliveSegundos);
  http.set_keep_alive_max_count(1000);
  // Answers are small and waited for: no delay for the next segment.
  http.set_tcp_nodelay(true);
  // The detail (SQLite's words, a path) is for whoever runs the service,
  // not for every client.
  http.set_exception_handler([programa](const Request& req, Response& res, std::exception_ptr e) {
    std::string que = "error interno";
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      que += std::string(": ") + x.what();
    } catch (...) {
    }
    std::fprintf(plataforma::Registro(), "%s: %s %s: %s\n", programa, req.method.c_str(),
                 req.path.c_str(), que.c_str());
    Error(res, 500, "error interno");
  });
  // Before a body is read. A client that asks first (Expect:
  // 100-continue) hears a refusal instead of "go on".
  http.set_expect_100_continue_handler([&config](const Request& req, Response& res) {
    return Admitido(config, req, res) ? 100 : res.status;
  });
  http.set_pre_routing_handler([&config](const Request& req, Response& res) {
    return Admitido(config, req, res) ? httplib::Server::HandlerResponse::Unhandled
                                      : httplib::Server::HandlerResponse::Handled;
  });
  // Answers without a body of their own (an unknown path, a body too
  // large) get one in JSON too.
  http.set_error_handler(
      httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
          case 404: Error(res, 404, "no existe " + req.path); break;
          case 413: Error(res, 413, "el cuerpo pasa de 64 KiB"); break;
          default: Error(res, res.status, "pedido invalido"); break;
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  http.set_post_routing_handler(
      [&config](const Request& req, Response& res) { Cors(config, req, res); });
  http.Options(".*", [](const Request&, Response& res) { res.status = 204; });
  http.Get("/salud", [](const Request&, Response& res) { Json(res, 200, {{"estado", "bien"}}); });
}

void ServirPagina(httplib::Server& http) {
  auto servir = [](const ArchivoPagina& a, Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' "
                   "data:; connect-src 'self'; object-src 'none'; base-uri 'none'; "
                   "form-action 'self'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-cache");
    res.set_content(std::string(a.contenido), std::string(a.tipo));
  };
  http.Get("/", [servir](const Request&, Response& res) {
    if (const ArchivoPagina* a = BuscarArchivoPagina("index.html")) return servir(*a, res);
    Error(res, 404, "no hay pagina");
  });
  http.Get(R"(/([A-Za-z0-9_.-]+))", [servir](const Request& req, Response& res) {
    if (const ArchivoPagina* a = BuscarArchivoPagina(req.matches[1].str())) return servir(*a, res);
    Error(res, 404, "no existe " + req.path);
  });
}

void Json(Response& res, int estado, const json& cuerpo) {
  res.status = estado;
  res.set_content(cuerpo.dump(-1, ' ', false, json::error_handler_t::replace) + "\n",
                  "application/json; charset=utf-8");
}

void Error(Response& res, int estado, const char* que, const std::string& mensaje,
           const std::string& campo) {
  Json(res, estado,
       {{"error", mensaje},
        {"codigo", que},
        {"campo", campo.empty() ? json(nullptr) : json(campo)}});
}

void Error(Response& res, int estado, const std::string& mensaje) {
  Error(res, estado, CodigoDeEstado(estado), mensaje);
}

bool MismoSecreto(std::string_view dado, std::string_view secreto) {
  unsigned char d = dado.size() == secreto.size() ? 0 : 1;
  for (size_t i = 0; i < secreto.size(); ++i)
    d |= static_cast<unsigned char>(secreto[i] ^ (i < dado.size() ? dado[i] : 0));
  return d == 0;
}

bool Autorizado(const Configuracion& config, const Request& req, Response& res) {
  if (config.token.empty()) return true;
  const std::string a = req.get_header_value("Authorization");
  const bool bearer =
      a.size() > 7 && (a.compare(0, 7, "Bearer ") == 0 || a.compare(0, 7, "bearer ") == 0);
  if (bearer && MismoSecreto(std::string_view(a).substr(7), config.token)) return true;
  res.set_header("WWW-Authenticate", "Bearer");
  Error(res, 401,
        bearer ? "el token no es el del servicio"
               : "falta la cabecera Authorization: Bearer <token>");
  return false;
}

bool Parametro(const Request& req, const char* nombre, int maximo, int defecto, int& valor,
               int minimo) {
  valor = defecto;
  if (!req.has_param(nombre)) return true;
  const std::string v = req.get_param_value(nombre);
  if (v.empty() || v.size() > 6 || !std::all_of(v.begin(), v.end(), ::isdigit)) return false;
  valor = std::stoi(v);
  return valor >= minimo && valor <= maximo;
}

std::string Etiqueta(const std::string& v) {
  std::string r;
  for (char c : v) {
    if (c == '\\' || c == '"') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r;
}

}  // namespace fiscald
