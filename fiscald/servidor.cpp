#include "fiscald/servidor.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "documento/documento.h"
#include "fiscald/alta.h"
#include "fiscald/cierres.h"
#include "fiscald/detalle_cierre.h"
#include "fiscald/pagina.h"
#include "fiscald/pedido.h"
#include "fiscald/pileta.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace {

using httplib::Request;
using httplib::Response;

constexpr int kMaxListado = 200;
// An event stream writes a comment this often when nothing happens, so
// that a client that left is found and proxies keep the connection.
constexpr auto kLatido = std::chrono::seconds(15);
// A request's line and headers together (each line cpp-httplib takes is
// at most 8 KiB), and how long the whole request may take to arrive: a
// client slower than that gives its thread back.
constexpr size_t kMaxCabeza = 32 * 1024;
constexpr auto kPlazoPedido = std::chrono::seconds(10);

void Json(Response& res, int estado, const json& cuerpo) {
  res.status = estado;
  res.set_content(cuerpo.dump(-1, ' ', false, json::error_handler_t::replace) + "\n",
                  "application/json; charset=utf-8");
}

// An error answer: its message, its code and the field at fault (none).
void Error(Response& res, int estado, const char* que, const std::string& mensaje,
           const std::string& campo = "") {
  Json(res, estado,
       {{"error", mensaje},
        {"codigo", que},
        {"campo", campo.empty() ? json(nullptr) : json(campo)}});
}
void Error(Response& res, int estado, const std::string& mensaje) {
  Error(res, estado, CodigoDeEstado(estado), mensaje);
}

// Compares in a time that does not depend on where the texts differ.
bool MismoSecreto(std::string_view dado, std::string_view secreto) {
  unsigned char d = dado.size() == secreto.size() ? 0 : 1;
  for (size_t i = 0; i < secreto.size(); ++i)
    d |= static_cast<unsigned char>(secreto[i] ^ (i < dado.size() ? dado[i] : 0));
  return d == 0;
}

// A whole number from 0 to `maximo` in a query parameter; `defecto` when
// it is absent; false when it is something else.
bool Parametro(const Request& req, const char* nombre, int maximo, int defecto, int& valor,
               int minimo = 0) {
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

}  // namespace

Servidor::Servidor(const Configuracion& config, Diario& diario, Novedades& novedades,
                   std::vector<std::unique_ptr<Impresora>>& impresoras)
    : config_(config),
      diario_(diario),
      novedades_(novedades),
      impresoras_(impresoras),
      http_(kMaxCabeza, kMaxCuerpo, kPlazoPedido),
      eventos_(diario, novedades, [this] {
        std::vector<json> v;
        for (auto& i : impresoras_) v.push_back(EstadoDe(*i));
        return v;
      }) {
  http_.new_task_queue = [] { return new Pileta(kHilos, kEnCola); };
  http_.set_payload_max_length(kMaxCuerpo);
  http_.set_keep_alive_timeout(kKeepAliveSegundos);
  http_.set_keep_alive_max_count(1000);
  // Answers are small and waited for: no delay for the next segment.
  http_.set_tcp_nodelay(true);
  Rutas();
}

int Servidor::Escuchar(std::string& error) {
  const int puerto = config_.puerto == 0
                         ? http_.bind_to_any_port(config_.host)
                         : (http_.bind_to_port(config_.host, config_.puerto) ? config_.puerto : -1);
  if (puerto <= 0)
    error = "no se puede escuchar en " + config_.host + ":" + std::to_string(config_.puerto) +
            ": " + plataforma::PorQueNoEscucha(config_.host, config_.puerto);
  return puerto;
}

void Servidor::Servir() {
  eventos_.Empezar();
  http_.listen_after_bind();
}

void Servidor::Parar() {
  // Long polls and event streams end now, so that their threads end with
  // the server.
  parando_ = true;
  eventos_.Parar();
  novedades_.Notificar();
  http_.stop();
}

json Servidor::EstadoDe(Impresora& i) {
  const EstadoImpresora e = i.Estado();
  json j = {{"nombre", i.Config().nombre},
            {"driver", i.Config().driver},
            {"estado", e.estado},
            {"en_cola", diario_.EnCola(i.Config().nombre)},
            {"ultimo_comprobante", nullptr},
            {"ultima_respuesta", nullptr},
            {"documento_abierto", nullptr}};
  if (e.ultimo_comprobante) j["ultimo_comprobante"] = *e.ultimo_comprobante;
  if (e.ultima_respuesta) j["ultima_respuesta"] = *e.ultima_respuesta;
  if (e.documento_abierto) j["documento_abierto"] = *e.documento_abierto;
  if (!e.problema.empty() && e.estado == estado_impresora::kSinConexion) j["problema"] = e.problema;
  if (!e.aviso.empty()) j["aviso"] = e.aviso;
  j["cierre_z_pendiente"] = e.cierre_z_pendiente;
  return j;
}

Impresora* Servidor::Buscar(const std::string& nombre) {
  for (auto& i : impresoras_)
    if (i->Config().nombre == nombre) return i.get();
  return nullptr;
}

bool Servidor::Autorizado(const Request& req, Response& res) {
  if (config_.token.empty()) return true;
  const std::string a = req.get_header_value("Authorization");
  const bool bearer =
      a.size() > 7 && (a.compare(0, 7, "Bearer ") == 0 || a.compare(0, 7, "bearer ") == 0);
  if (bearer && MismoSecreto(std::string_view(a).substr(7), config_.token)) return true;
  res.set_header("WWW-Authenticate", "Bearer");
  Error(res, 401,
        bearer ? "el token no es el del servicio"
               : "falta la cabecera Authorization: Bearer <token>");
  return false;
}

bool Servidor::CuerpoAdmitido(const Request& req, Response& res) const {
  auto rechazar = [&](int estado, const std::string& mensaje) {
    ServidorAcotado::CerrarTrasResponder(res);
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

void Servidor::Cors(const Request& req, Response& res) {
  if (config_.origenes.empty()) return;
  res.set_header("Vary", "Origin");
  const std::string origen = req.get_header_value("Origin");
  if (origen.empty() ||
      std::find(config_.origenes.begin(), config_.origenes.end(), origen) == config_.origenes.end())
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

void Servidor::EsperarTrabajo(const std::string& id, int segundos, Response& res) {
  const Espera espera(esperas_, kMaxEsperas);
  // Too many waiting: the state now, and when to ask again.
  if (!espera.Tomada()) segundos = 0;
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  // Each notice reads the job's state alone; the whole job once it ended.
  auto terminado = [&](const std::optional<std::string>& estado) {
    if (!estado || !estado_trabajo::Final(*estado)) return false;
    auto t = diario_.Trabajo(id);
    if (!t) return false;
    Json(res, 200, *t);
    return true;
  };
  for (;;) {
    const uint64_t visto = novedades_.Generacion();
    auto estado = diario_.Estado(id);
    if (!estado) return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
    if (!res.has_header("Location")) res.set_header("Location", "/v1/trabajos/" + id);
    if (terminado(estado)) return;
    if (segundos == 0 || parando_ || !novedades_.Esperar(visto, hasta)) {
      if (segundos > 0) {
        const auto ahora = diario_.Estado(id);
        if (terminado(ahora)) return;
        if (ahora) estado = ahora;
      }
      if (!espera.Tomada()) res.set_header("Retry-After", "1");
      return Json(res, 202, {{"id", id}, {"estado", *estado}});
    }
  }
}

void Servidor::Transmitir(const Request& req, Response& res) {
  // EventSource sends no headers of its own: a page gives the token as
  // ?token= here, the only path that takes it in the address.
  if (req.get_header_value("Authorization").empty() && req.has_param("token") &&
      !config_.token.empty()) {
    if (!MismoSecreto(req.get_param_value("token"), config_.token))
      return Error(res, 401, "el token no es el del servicio");
  } else if (!Autorizado(req, res)) {
    return;
  }
  int segundos;
  if (!Parametro(req, "esperar", kMaxEspera, kMaxEspera, segundos, 1))
    return Error(res, 400, "esperar va de 1 a 60 segundos");
  auto espera = std::make_shared<Espera>(esperas_, kMaxEsperas);
  // Too many waiting: what there is now, and the stream ends; the browser
  // comes back after `retry`.
  if (!espera->Tomada()) segundos = 0;
  const std::string ultimo = req.get_header_value("Last-Event-ID");
  std::string inicio = "retry: 1000\n\n";
  uint64_t visto;
  if (auto n = eventos_.Reanudar(ultimo)) {
    visto = *n;
  } else {
    // A first connection, or one that cannot resume: every printer as it
    // is now; the client reads again the jobs it follows.
    visto = eventos_.Ultimo();
    if (!ultimo.empty())
      inicio += eventos_.Texto("reinicio",
                               {{"motivo", "no se puede seguir desde el evento " + ultimo}}, visto);
    for (auto& i : impresoras_) inicio += eventos_.Texto("impresora", EstadoDe(*i), visto);
  }
  struct Flujo {
    std::shared_ptr<Espera> espera;
    uint64_t visto;
    std::string pendiente;
    std::chrono::steady_clock::time_point hasta;
  };
  auto f = std::make_shared<Flujo>(
      Flujo{espera, visto, std::move(inicio),
            std::chrono::steady_clock::now() + std::chrono::seconds(segundos)});
  res.set_header("Cache-Control", "no-store");
  res.set_chunked_content_provider(
      "text/event-stream; charset=utf-8", [this, f](size_t, httplib::DataSink& sink) {
        std::string t;
        t.swap(f->pendiente);
        if (t.empty()) {
          const auto ahora = std::chrono::steady_clock::now();
          if (ahora >= f->hasta || parando_ || eventos_.Parado()) {
            sink.done();
            return true;
          }
          eventos_.Esperar(f->visto, std::min(f->hasta, ahora + kLatido));
          std::vector<Eventos::Evento> nuevos;
          if (!eventos_.Despues(f->visto, nuevos))
            t += eventos_.Texto("reinicio", {{"motivo", "se perdieron eventos"}}, f->visto);
          for (const Eventos::Evento& e : nuevos) {
            t += eventos_.Texto(e.tipo, e.datos, e.numero);
            f->visto = e.numero;
          }
          if (t.empty()) t = ":\n\n";
        }
        return sink.write(t.data(), t.size());
      });
}

bool Servidor::Alta(const Request& req, Response& res, Impresora*& imp, std::string& clave,
                    int& esperar) {
  if (!Autorizado(req, res)) return false;
  imp = Buscar(req.matches[1]);
  if (!imp) {
    Error(res, 404, codigo::kImpresoraInexistente, MensajeSinImpresora(req.matches[1]));
    return false;
  }
  clave = req.get_header_value("Idempotency-Key");
  if (clave.empty()) {
    Error(res, 400, codigo::kFaltaClave, "falta la cabecera Idempotency-Key");
    return false;
  }
  std::string error;
  if (!ClaveValida(clave, error)) {
    Error(res, 400, codigo::kClaveInvalida, error);
    return false;
  }
  if (!Parametro(req, "esperar", kMaxEspera, 0, esperar)) {
    Error(res, 400, codigo::kParametroInvalido, "esperar va de 0 a 60 segundos", "esperar");
    return false;
  }
  return true;
}

void Servidor::Responder(Diario::Alta alta, const std::string& id, const std::string& clave,
                         int esperar, Response& res) {
  if (alta == Diario::Alta::OtroCuerpo || alta == Diario::Alta::OtraImpresora) {
    const bool otra = alta == Diario::Alta::OtraImpresora;
    Json(res, 422,
         {{"error", otra ? MensajeOtraImpresora(clave, id) : MensajeOtroCuerpo(clave)},
          {"codigo", otra ? codigo::kClaveDeOtraImpresora : codigo::kClaveConOtroCuerpo},
          {"campo", nullptr},
          {"id", id}});
  } else if (esperar > 0) {
    EsperarTrabajo(id, esperar, res);
  } else {
    res.set_header("Location", "/v1/trabajos/" + id);
    // A new job is answered as it was accepted, queued, even when its
    // worker has already taken it; a repeated key tells where the job
    // stands now.
    std::string estado(estado_trabajo::kEnCola);
    if (alta == Diario::Alta::Repetido) estado = diario_.Estado(id).value_or(estado);
    Json(res, 202, {{"id", id}, {"estado", estado}});
  }
  // The answer is a promise about the job (a repeated key's too, whose
  // first request may still be waiting): on disk before it is sent.
  diario_.Asegurar();
}

void Servidor::Crear(const Request& req, Response& res) {
  Impresora* imp;
  std::string clave;
  int esperar;
  if (!Alta(req, res, imp, clave, esperar)) return;
  // A client that waits is mostly answered after the job's end, a
  // synchronous commit that takes the new job to the disk with it (as the
  // one that takes it for the printer does before its first order): the
  // new job's own commit need not wait for the disk too.
  const NuevoTrabajo n = AltaPedido(diario_, *imp, clave, req.body, esperar == 0);
  if (n.rechazo) return Error(res, n.rechazo, n.codigo, n.error, n.campo);
  Responder(n.alta, n.id, clave, esperar, res);
}

void Servidor::CrearDocumento(const Request& req, Response& res) {
  Impresora* imp;
  std::string clave;
  int esperar;
  if (!Alta(req, res, imp, clave, esperar)) return;
  const NuevoTrabajo n = AltaDocumento(diario_, *imp, clave, req.body, esperar == 0);
  if (n.rechazo) return Error(res, n.rechazo, n.codigo, n.error, n.campo);
  Responder(n.alta, n.id, clave, esperar, res);
}

void Servidor::Rutas() {
  // The detail (SQLite's words, a path) is for whoever runs the service,
  // not for every client.
  http_.set_exception_handler([](const Request& req, Response& res, std::exception_ptr e) {
    std::string que = "error interno";
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      que += std::string(": ") + x.what();
    } catch (...) {
    }
    std::fprintf(plataforma::Registro(), "fiscald: %s %s: %s\n", req.method.c_str(),
                 req.path.c_str(), que.c_str());
    Error(res, 500, "error interno");
  });
  // Before a body is read: the Host, then the body's length and type. A
  // client that asks first (Expect: 100-continue) hears a refusal instead
  // of "go on".
  auto admitido = [this](const Request& req, Response& res) {
    if (!HostPropio(config_, req.get_header_value("Host"))) {
      ServidorAcotado::CerrarTrasResponder(res);
      Error(res, 421,
            "el nombre \"" + req.get_header_value("Host") +
                "\" no es de esta maquina; si lo es, agreguelo a Nombres en [Servicio]");
      return false;
    }
    return CuerpoAdmitido(req, res);
  };
  http_.set_expect_100_continue_handler([admitido](const Request& req, Response& res) {
    return admitido(req, res) ? 100 : res.status;
  });
  http_.set_pre_routing_handler([admitido](const Request& req, Response& res) {
    return admitido(req, res) ? httplib::Server::HandlerResponse::Unhandled
                              : httplib::Server::HandlerResponse::Handled;
  });
  // Answers without a body of their own (an unknown path, a body too
  // large) get one in JSON too.
  http_.set_error_handler(
      httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        switch (res.status) {
          case 404: Error(res, 404, codigo::kRutaInexistente, "no existe " + req.path); break;
          case 413: Error(res, 413, "el cuerpo pasa de 64 KiB"); break;
          default: Error(res, res.status, "pedido invalido"); break;
        }
        return httplib::Server::HandlerResponse::Handled;
      }));
  http_.set_post_routing_handler([this](const Request& req, Response& res) { Cors(req, res); });
  http_.Options(".*", [](const Request&, Response& res) { res.status = 204; });

  http_.Get("/salud", [](const Request&, Response& res) { Json(res, 200, {{"estado", "bien"}}); });

  // The API's description, without the token: it is docs/openapi.json,
  // the same in every shop, and tells nothing of this one; tools that read
  // it need no secret.
  http_.Get("/v1/openapi.json", [](const Request&, Response& res) {
    res.set_content(std::string(DescripcionApi()), "application/json; charset=utf-8");
  });

  http_.Get("/v1/eventos", [this](const Request& req, Response& res) { Transmitir(req, res); });

  // The client for pages and its types, as the page itself uses them:
  // like the description, the same everywhere and without the token; a
  // page of an origin in Origenes imports it (a module is fetched with
  // CORS).
  http_.Get(R"(/v1/(cliente\.js|cliente\.d\.ts|api\.d\.ts))",
            [](const Request& req, Response& res) {
              const ArchivoPagina* a = BuscarArchivoPagina(req.matches[1].str());
              if (!a) return Error(res, 404, "no existe " + req.path);
              res.set_header("X-Content-Type-Options", "nosniff");
              res.set_header("Cache-Control", "no-cache");
              res.set_content(std::string(a->contenido), std::string(a->tipo));
            });

  http_.Get("/v1/impresoras", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    json lista = json::array();
    for (auto& i : impresoras_) lista.push_back(EstadoDe(*i));
    json j = {{"impresoras", lista}};
    if (central_) {
      const EstadoCentral c = central_->Estado();
      j["central"] = {{"broker", c.broker},
                      {"conectado", c.conectado},
                      {"problema", c.problema.empty() ? json(nullptr) : json(c.problema)},
                      {"resultados_sin_publicar", c.sin_publicar}};
    }
    Json(res, 200, j);
  });

  // One printer: its state as in the list, and what a document for it
  // may hold, from its parameter file now.
  http_.Get(R"(/v1/impresoras/([^/]+))", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    Impresora* imp = Buscar(req.matches[1]);
    if (!imp)
      return Error(res, 404, codigo::kImpresoraInexistente, MensajeSinImpresora(req.matches[1]));
    const ConfigImpresora& config = imp->Config();
    json j = EstadoDe(*imp);
    j["familia"] = nullptr;
    j["emite"] = json::array();
    if (config.familia != Familia::Desconocida) {
      const bool epson = config.familia == Familia::Epson;
      j["familia"] = epson ? "epson" : "hasar";
      j.update(documento::Describir(
          documento::LeerImpresora(epson ? documento::Familia::Epson : documento::Familia::Hasar,
                                   config.parametros, config.numero)));
    }
    Json(res, 200, j);
  });

  http_.Get(R"(/v1/impresoras/([^/]+)/cierres)", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    Impresora* imp = Buscar(req.matches[1]);
    if (!imp)
      return Error(res, 404, codigo::kImpresoraInexistente, MensajeSinImpresora(req.matches[1]));
    // The Z closings a doubt settled as printed are the printer's too,
    // though its driver never logged them.
    std::vector<json> resueltos;
    for (const json& t : diario_.Ultimos(imp->Config().nombre, kMaxListado))
      if (auto c = CierreResuelto(t)) resueltos.push_back(std::move(*c));
    Json(res, 200,
         {{"cierres", LeerCierres(imp->Config().carpeta, imp->Config().familia, resueltos)}});
  });

  http_.Post(R"(/v1/impresoras/([^/]+)/trabajos)",
             [this](const Request& req, Response& res) { Crear(req, res); });
  http_.Post(R"(/v1/impresoras/([^/]+)/documentos)",
             [this](const Request& req, Response& res) { CrearDocumento(req, res); });
  // What a document will total on that printer, without touching it.
  http_.Post(R"(/v1/impresoras/([^/]+)/documentos/totales)", [this](const Request& req,
                                                                    Response& res) {
    if (!Autorizado(req, res)) return;
    Impresora* imp = Buscar(req.matches[1]);
    if (!imp)
      return Error(res, 404, codigo::kImpresoraInexistente, MensajeSinImpresora(req.matches[1]));
    json respuesta;
    const NuevoTrabajo n = CotizarDocumento(*imp, req.body, respuesta);
    if (n.rechazo) return Error(res, n.rechazo, n.codigo, n.error, n.campo);
    Json(res, 200, respuesta);
  });

  http_.Get("/v1/trabajos", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    std::string impresora;
    if (req.has_param("impresora")) {
      impresora = req.get_param_value("impresora");
      if (!Buscar(impresora))
        return Error(res, 404, codigo::kImpresoraInexistente, MensajeSinImpresora(impresora));
    }
    int limite;
    if (!Parametro(req, "limite", kMaxListado, 20, limite, 1))
      return Error(res, 400, codigo::kParametroInvalido,
                   "limite va de 1 a " + std::to_string(kMaxListado), "limite");
    Json(res, 200, {{"trabajos", diario_.Ultimos(impresora, limite)}});
  });

  http_.Get(R"(/v1/trabajos/([^/]+))", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    int esperar;
    if (!Parametro(req, "esperar", kMaxEspera, 0, esperar))
      return Error(res, 400, codigo::kParametroInvalido, "esperar va de 0 a 60 segundos",
                   "esperar");
    const std::string id = req.matches[1];
    if (esperar > 0) return EsperarTrabajo(id, esperar, res);
    auto t = diario_.Trabajo(id);
    if (!t) return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
    Json(res, 200, *t);
  });

  // With a reader of the body, never called: a DELETE carries none, and
  // cpp-httplib would otherwise wait for one to the end of the connection
  // when it has no Content-Length.
  http_.Delete(R"(/v1/trabajos/([^/]+))", [this](const Request& req, Response& res,
                                                 const httplib::ContentReader&) {
    if (!Autorizado(req, res)) return;
    const std::string id = req.matches[1];
    std::string estado;
    switch (diario_.Cancelar(id, estado)) {
      case Diario::Cambio::NoExiste:
        return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
      case Diario::Cambio::OtroEstado:
      case Diario::Cambio::Consultando:
        return Error(res, 409, codigo::kTrabajoEmpezado, "el trabajo ya empezo: esta " + estado);
      case Diario::Cambio::Hecho: break;
    }
    novedades_.Notificar();
    Json(res, 200, *diario_.Trabajo(id));
  });
  http_.Delete(".*", [](const Request& req, Response& res, const httplib::ContentReader&) {
    Error(res, 404, "no existe " + req.path);
  });

  http_.Post(R"(/v1/trabajos/([^/]+)/resolver)", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    const std::string id = req.matches[1];
    if (!diario_.Trabajo(id))
      return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
    json cuerpo;
    std::string error;
    if (!LeerObjeto(req.body, {"impreso"}, cuerpo, error))
      return Error(res, 400, codigo::kCuerpoInvalido, error);
    if (!cuerpo.contains("impreso") || !cuerpo["impreso"].is_boolean())
      return Error(res, 400, codigo::kCuerpoInvalido, "\"impreso\" debe ser true o false",
                   "impreso");
    std::string estado;
    switch (diario_.Resolver(id, cuerpo["impreso"].get<bool>(), estado)) {
      case Diario::Cambio::NoExiste:
        return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
      case Diario::Cambio::OtroEstado:
        return Error(res, 409, codigo::kTrabajoNoIncierto,
                     "solo se resuelve un trabajo incierto, y este esta " + estado);
      case Diario::Cambio::Consultando:
        return Error(res, 409, codigo::kTrabajoEnConsulta,
                     "el servicio espera que la impresora diga si imprimio este trabajo: "
                     "se resuelve cuando responda, o queda para una persona");
      case Diario::Cambio::Hecho: break;
    }
    novedades_.Notificar();
    Json(res, 200, *diario_.Trabajo(id));
  });

  http_.Get("/metrics", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    std::ostringstream m;
    m << "# HELP fiscald_trabajos Trabajos del diario por impresora y estado.\n"
         "# TYPE fiscald_trabajos gauge\n";
    for (const auto& c : diario_.Conteos())
      m << "fiscald_trabajos{impresora=\"" << Etiqueta(c.impresora) << "\",estado=\"" << c.estado
        << "\"} " << c.cantidad << "\n";
    m << "# HELP fiscald_ordenes_total Ordenes corridas desde el arranque, por impresora, "
         "codigo y resultado.\n# TYPE fiscald_ordenes_total counter\n";
    for (auto& i : impresoras_)
      for (const auto& [clave, n] : i->LeerMetricas().ordenes)
        m << "fiscald_ordenes_total{impresora=\"" << Etiqueta(i->Config().nombre) << "\",orden=\""
          << clave.first << "\",resultado=\"" << (clave.second ? "error" : "bien") << "\"} " << n
          << "\n";
    m << "# HELP fiscald_orden_segundos Duracion de las ordenes.\n"
         "# TYPE fiscald_orden_segundos histogram\n";
    for (auto& i : impresoras_) {
      const Metricas x = i->LeerMetricas();
      const std::string imp = "impresora=\"" + Etiqueta(i->Config().nombre) + "\"";
      for (size_t k = 0; k < std::size(Metricas::kLimites); ++k)
        m << "fiscald_orden_segundos_bucket{" << imp << ",le=\"" << Metricas::kLimites[k] << "\"} "
          << x.cubetas[k] << "\n";
      m << "fiscald_orden_segundos_bucket{" << imp << ",le=\"+Inf\"} " << x.cantidad << "\n";
      m << "fiscald_orden_segundos_sum{" << imp << "} " << x.suma << "\n";
      m << "fiscald_orden_segundos_count{" << imp << "} " << x.cantidad << "\n";
    }
    m << "# HELP fiscald_esperas Pedidos con ?esperar en curso.\n# TYPE fiscald_esperas gauge\n"
         "fiscald_esperas "
      << esperas_.load() << "\n";
    m << "# HELP fiscald_impresora_lista 1 si la impresora respondio y no hay falla de "
         "conexion.\n# TYPE fiscald_impresora_lista gauge\n";
    for (auto& i : impresoras_)
      m << "fiscald_impresora_lista{impresora=\"" << Etiqueta(i->Config().nombre) << "\"} "
        << (i->Estado().estado == estado_impresora::kSinConexion ? 0 : 1) << "\n";
    m << "# HELP fiscald_impresora_papel_bajo 1 si el ultimo aviso de la impresora habla del "
         "papel.\n# TYPE fiscald_impresora_papel_bajo gauge\n";
    for (auto& i : impresoras_) {
      const std::string& aviso = i->Estado().aviso;
      m << "fiscald_impresora_papel_bajo{impresora=\"" << Etiqueta(i->Config().nombre) << "\"} "
        << (aviso.find("papel") != std::string::npos ? 1 : 0) << "\n";
    }
    m << "# HELP fiscald_ultimo_cierre_z_segundos Hora del ultimo cierre Z de la impresora "
         "(segundos desde 1970, hora local de la impresora).\n"
         "# TYPE fiscald_ultimo_cierre_z_segundos gauge\n";
    for (auto& i : impresoras_)
      if (auto z = UltimoCierreZ(i->Config().carpeta))
        m << "fiscald_ultimo_cierre_z_segundos{impresora=\"" << Etiqueta(i->Config().nombre)
          << "\"} " << *z << "\n";
    if (central_) {
      const EstadoCentral c = central_->Estado();
      m << "# HELP fiscald_central_conectado 1 si el servicio esta conectado al broker de la "
           "central.\n# TYPE fiscald_central_conectado gauge\nfiscald_central_conectado "
        << (c.conectado ? 1 : 0)
        << "\n# HELP fiscald_central_sin_publicar Resultados que el broker aun no confirmo.\n"
           "# TYPE fiscald_central_sin_publicar gauge\nfiscald_central_sin_publicar "
        << c.sin_publicar << "\n";
    }
    res.set_content(m.str(), "text/plain; version=0.0.4; charset=utf-8");
  });

  // The shop's page: the files built into the program, by name. No inline
  // script or style may run: everything comes from this origin.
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
  http_.Get("/", [servir](const Request&, Response& res) {
    if (const ArchivoPagina* a = BuscarArchivoPagina("index.html")) return servir(*a, res);
    Error(res, 404, "no hay pagina");
  });
  http_.Get(R"(/([A-Za-z0-9_.-]+))", [servir](const Request& req, Response& res) {
    if (const ArchivoPagina* a = BuscarArchivoPagina(req.matches[1].str())) return servir(*a, res);
    Error(res, 404, "no existe " + req.path);
  });
}

}  // namespace fiscald
