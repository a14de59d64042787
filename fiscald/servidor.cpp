/*
 * Serves the service's HTTP API. It binds the configured address, registers routes for printers,
 * jobs, Z closings, event streams, metrics and the shop's page, and answers each request from the
 * shared journal (diario_) and the printers' own state. Creating a job passes through Alta for the
 * shared checks, then AltaPedido or AltaDocumento to record it, then Responder, which answers at
 * once or long-polls through EsperarTrabajo. Long polls wait on novedades_ and streams on
 * eventos_, comparing generation or event numbers with the last one they saw. Callers construct
 * the server, call Escuchar, then Servir, which blocks in httplib's listen loop until another
 * thread calls Parar.
 */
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
#include "fiscald/dictamen.h"
#include "fiscald/pagina.h"
#include "fiscald/pedido.h"
#include "fiscald/pileta.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace {

using httplib::Request;
using httplib::Response;

// Caps the limite of GET /v1/trabajos. It also caps how many recent jobs of a printer are scanned
// for Z closings that were resolved by hand.
constexpr int kMaxListado = 200;
// An event stream writes a comment this often when nothing happens, so
// that a client that left is found and proxies keep the connection.
constexpr auto kLatido = std::chrono::seconds(15);

}  // namespace

// Eventos receives a function that snapshots every printer with EstadoDe. The lambda reads
// impresoras_ each time it is called, not when it is built, so it always reflects the printers'
// current state.
Servidor::Servidor(const Configuracion& config, Diario& diario, Novedades& novedades,
                   std::vector<std::unique_ptr<Impresora>>& impresoras)
    : config_(config),
      diario_(diario),
      novedades_(novedades),
      impresoras_(impresoras),
      eventos_(diario, novedades, [this] {
        std::vector<json> v;
        for (auto& i : impresoras_) v.push_back(EstadoDe(*i));
        return v;
      }) {
  // Routes are registered here, before any port is bound, so the server has all of them by the
  // time Servir starts listening.
  PrepararServidor(http_, config_, "fiscald");
  Rutas();
}

int Servidor::Escuchar(std::string& error) {
  // Port 0 lets the OS choose a free port and returns the one it chose. A fixed port returns
  // itself when bound, or -1 when not. For example, 0 may yield 49732, while 8080 yields 8080 or
  // -1. Either failure then reaches the same check below.
  const int puerto = config_.puerto == 0
                         ? http_.bind_to_any_port(config_.host)
                         : (http_.bind_to_port(config_.host, config_.puerto) ? config_.puerto : -1);
  // On failure, the platform's explanation of why the address can't be bound is added. The caller
  // gets the non-positive port as the signal.
  if (puerto <= 0)
    error = "no se puede escuchar en " + config_.host + ":" + std::to_string(config_.puerto) +
            ": " + plataforma::PorQueNoEscucha(config_.host, config_.puerto);
  return puerto;
}

void Servidor::Servir() {
  // The event source starts before httplib listens, so the first stream request already finds it
  // running.
  eventos_.Empezar();
  http_.listen_after_bind();
}

void Servidor::Parar() {
  // Long polls and event streams end now, so that their threads end with
  // the server.
  parando_ = true;
  eventos_.Parar();
  // Wakes every long poll blocked in novedades_.Esperar, so it returns before http_.stop waits for
  // the connections to end.
  novedades_.Notificar();
  http_.stop();
}

// Builds one printer's public state. The nullable keys start as null and are filled only when the
// printer has a value, so clients always see the same set of keys. problema appears only while the
// printer is without connection; aviso appears whenever it is non-empty.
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

// Long poll for one job. It answers 200 with the whole job once its state is final, 404 if the job
// doesn't exist, and 202 with the current state when time runs out, the server stops or no wait
// slot was free.
void Servidor::EsperarTrabajo(const std::string& id, int segundos, Response& res) {
  // Espera counts this request in esperas_, against kMaxEsperas, for as long as the call runs.
  // Tomada() tells whether it got a place.
  const Espera espera(esperas_, kMaxEsperas);
  // Too many waiting: the state now, and when to ask again.
  if (!espera.Tomada()) segundos = 0;
  // The deadline is fixed once. Wakeups caused by other jobs loop back but never stretch the total
  // wait beyond segundos.
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  // Each notice reads the job's state alone; the whole job once it ended.
  auto terminado = [&](const std::optional<std::string>& estado) {
    // A state that isn't final, or a job that disappeared between the two reads, keeps the loop
    // waiting.
    if (!estado || !estado_trabajo::Final(*estado)) return false;
    auto t = diario_.Trabajo(id);
    if (!t) return false;
    Json(res, 200, *t);
    return true;
  };
  for (;;) {
    // The generation is read before the state. A change that lands between the two reads therefore
    // carries a newer generation than visto.
    const uint64_t visto = novedades_.Generacion();
    auto estado = diario_.Estado(id);
    if (!estado) return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
    // Location is set on the first pass only, and it stays on whichever answer, 200 or 202, goes
    // out.
    if (!res.has_header("Location")) res.set_header("Location", "/v1/trabajos/" + id);
    if (terminado(estado)) return;
    // The wait ends when no time was asked or granted, when the server is stopping, or when
    // Esperar returns false at hasta.
    if (segundos == 0 || parando_ || !novedades_.Esperar(visto, hasta)) {
      // After a real wait, the state is read once more. A job that ended right at the deadline is
      // then answered 200 instead of 202; a job removed in the meantime keeps the earlier state.
      if (segundos > 0) {
        const auto ahora = diario_.Estado(id);
        if (terminado(ahora)) return;
        if (ahora) estado = ahora;
      }
      // Retry-After appears only when the wait slot was refused, telling the client to ask again
      // in one second.
      if (!espera.Tomada()) res.set_header("Retry-After", "1");
      return Json(res, 202, {{"id", id}, {"estado", *estado}});
    }
  }
}

// Server-sent events for every printer and job. After authorization, the stream resumes from
// Last-Event-ID when eventos_ still holds that event; otherwise it sends a snapshot of every
// printer. It then streams new events until esperar seconds pass or the server or the event source
// stops.
void Servidor::Transmitir(const Request& req, Response& res) {
  // EventSource sends no headers of its own: a page gives the token as
  // ?token= here, the only path that takes it in the address.
  if (req.get_header_value("Authorization").empty() && req.has_param("token") &&
      !config_.token.empty()) {
    // A token in the address is checked only when the request has no Authorization header and the
    // service has a token configured. Every other case goes to Autorizado, as on the other routes.
    if (!MismoSecreto(req.get_param_value("token"), config_.token))
      return Error(res, 401, "el token no es el del servicio");
  } else if (!Autorizado(req, res)) {
    return;
  }
  int segundos;
  // Unlike the job routes, esperar here runs from 1 to 60 seconds and defaults to kMaxEspera, so a
  // stream always lives for some time.
  if (!Parametro(req, "esperar", kMaxEspera, kMaxEspera, segundos, 1))
    return Error(res, 400, "esperar va de 1 a 60 segundos");
  // The slot is shared, so the content provider's lambda keeps holding it after Transmitir
  // returns, for the stream's whole life.
  auto espera = std::make_shared<Espera>(esperas_, kMaxEsperas);
  // Too many waiting: what there is now, and the stream ends; the browser
  // comes back after `retry`.
  if (!espera->Tomada()) segundos = 0;
  const std::string ultimo = req.get_header_value("Last-Event-ID");
  // retry: 1000 tells the browser to reconnect one second after the stream ends.
  std::string inicio = "retry: 1000\n\n";
  uint64_t visto;
  // Reanudar gives the number to continue after when Last-Event-ID names an event still held.
  // Otherwise the stream starts at the latest number, with a full snapshot.
  if (auto n = eventos_.Reanudar(ultimo)) {
    visto = *n;
  } else {
    // A first connection, or one that cannot resume: every printer as it
    // is now; the client reads again the jobs it follows.
    visto = eventos_.Ultimo();
    // A client that asked to resume but can't learns it through a reinicio event, and must reread
    // the jobs it follows.
    if (!ultimo.empty())
      inicio += eventos_.Texto("reinicio",
                               {{"motivo", "no se puede seguir desde el evento " + ultimo}}, visto);
    for (auto& i : impresoras_) inicio += eventos_.Texto("impresora", EstadoDe(*i), visto);
  }
  // Per-stream state shared by the provider's calls: the wait slot, the last event number sent,
  // text waiting to be written, and the stream's deadline.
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
        // Pending text, which is the opening block on the first call, goes out before any waiting.
        t.swap(f->pendiente);
        if (t.empty()) {
          const auto ahora = std::chrono::steady_clock::now();
          // The stream ends cleanly at its deadline, or when the server or the event source stops.
          // The browser then reconnects after retry.
          if (ahora >= f->hasta || parando_ || eventos_.Parado()) {
            sink.done();
            return true;
          }
          // Waits for a new event at most until the next heartbeat or the deadline, whichever
          // comes first. A 60-second stream with no events waits four times for 15 seconds.
          eventos_.Esperar(f->visto, std::min(f->hasta, ahora + kLatido));
          std::vector<Eventos::Evento> nuevos;
          // Despues returning false means events after visto are no longer held. A reinicio is
          // then written ahead of whatever events it did return.
          if (!eventos_.Despues(f->visto, nuevos))
            t += eventos_.Texto("reinicio", {{"motivo", "se perdieron eventos"}}, f->visto);
          for (const Eventos::Evento& e : nuevos) {
            t += eventos_.Texto(e.tipo, e.datos, e.numero);
            // visto advances with every event written, so the next call waits only for later ones.
            f->visto = e.numero;
          }
          // A lone colon line is an event-stream comment: the heartbeat. Writing it is how a
          // closed connection shows up, as a failed write.
          if (t.empty()) t = ":\n\n";
        }
        return sink.write(t.data(), t.size());
      });
}

// Shared checks of both creation routes, in this order: authorization, printer, presence and form
// of Idempotency-Key, then esperar from 0 to 60 (default 0). Each failure writes its own error to
// res and returns false. On success, imp, clave and esperar are set.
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

// Turns the journal's verdict on a key into the answer. A key reused with another body or another
// printer gets 422 with the existing job's id. Otherwise a waiting client gets the long poll, and
// any other client gets 202 with Location.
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
    // If the job can no longer be found, the queued state stands.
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
  // A nonzero rechazo is the HTTP status for a refused body. It is sent with its code, message and
  // field.
  if (n.rechazo) return Error(res, n.rechazo, n.codigo, n.error, n.campo);
  Responder(n.alta, n.id, clave, esperar, res);
}

// The same flow as Crear, for structured documents, through AltaDocumento.
void Servidor::CrearDocumento(const Request& req, Response& res) {
  Impresora* imp;
  std::string clave;
  int esperar;
  if (!Alta(req, res, imp, clave, esperar)) return;
  const NuevoTrabajo n = AltaDocumento(diario_, *imp, clave, req.body, esperar == 0);
  if (n.rechazo) return Error(res, n.rechazo, n.codigo, n.error, n.campo);
  Responder(n.alta, n.id, clave, esperar, res);
}

// httplib matches each path as a regex. req.matches[1] is the captured printer name or job id.
void Servidor::Rutas() {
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
              // Only the three names in the route's regex reach this line, but a name still
              // missing from the page's files gives 404.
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
    // The central entry is added only when central_ is set. Its problema is null when empty,
    // keeping the key present.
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
    // A printer of unknown family keeps familia null and emite empty. A known family sets familia
    // and merges in the keys Describir returns, read from the parameter file on each request.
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
    // Only the printer's last kMaxListado jobs are scanned for Z closings settled as printed.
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
      // A filter naming a printer that isn't configured is 404, not an empty list.
      if (!Buscar(impresora))
        return Error(res, 404, codigo::kImpresoraInexistente, MensajeSinImpresora(impresora));
    }
    int limite;
    // limite runs from 1 to kMaxListado and defaults to 20.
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
    // With esperar, this route behaves like a creation that waits: 202 at timeout, 200 once the
    // job is final.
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
    // Only a job the journal can still cancel changes. A job that has started, or one the service
    // is asking the printer about, gets 409 with its current state.
    switch (diario_.Cancelar(id, estado)) {
      case Diario::Cambio::NoExiste:
        return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
      case Diario::Cambio::OtroEstado:
      case Diario::Cambio::Consultando:
        return Error(res, 409, codigo::kTrabajoEmpezado, "el trabajo ya empezo: esta " + estado);
      case Diario::Cambio::Hecho: break;
    }
    // Wakes long polls so they reread the cancelled job's state.
    novedades_.Notificar();
    Json(res, 200, *diario_.Trabajo(id));
  });
  // Catch-all for every other DELETE path. It has a body reader for the same reason as the route
  // above.
  http_.Delete(".*", [](const Request& req, Response& res, const httplib::ContentReader&) {
    Error(res, 404, "no existe " + req.path);
  });

  http_.Post(R"(/v1/trabajos/([^/]+)/resolver)", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    const std::string id = req.matches[1];
    const auto trabajo = diario_.Trabajo(id);
    if (!trabajo) return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
    bool impreso;
    json numero;
    std::string error, campo;
    if (!LeerResolucion(req.body, impreso, numero, error, campo))
      return Error(res, 400, codigo::kCuerpoInvalido, error, campo);
    // The job's printer may no longer be configured, in which case the number is resolved with an
    // unknown family.
    const Impresora* imp = Buscar((*trabajo)["impresora"]);
    numero = NumeroResuelto(imp ? imp->Config().familia : Familia::Desconocida, *trabajo, numero);
    std::string estado;
    // Only an uncertain job can be resolved. A job the service is still asking the printer about
    // is refused with its own code, separate from other states.
    switch (diario_.Resolver(id, impreso, numero, estado)) {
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

  // Prometheus text format: each metric's HELP and TYPE lines come before its samples, and printer
  // names pass through Etiqueta before being placed inside quotes.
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
    // Order counts are keyed by the order's code and by whether it failed, so each order code
    // gives up to two series, bien and error.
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
      // One bucket line per bound in kLimites, followed by the +Inf bucket, which carries the
      // total count as the histogram format requires.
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
      // A plain text match: any aviso containing papel gives 1.
      m << "fiscald_impresora_papel_bajo{impresora=\"" << Etiqueta(i->Config().nombre) << "\"} "
        << (aviso.find("papel") != std::string::npos ? 1 : 0) << "\n";
    }
    m << "# HELP fiscald_ultimo_cierre_z_segundos Hora del ultimo cierre Z de la impresora "
         "(segundos desde 1970, hora local de la impresora).\n"
         "# TYPE fiscald_ultimo_cierre_z_segundos gauge\n";
    // A printer with no Z closing found in its folder gets no sample at all, rather than a zero.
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

  // The shop's page.
  ServirPagina(http_);
}

}  // namespace fiscald
