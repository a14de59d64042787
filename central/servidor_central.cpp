/*
 * Serves head office's HTTP API with cpp-httplib: the constructor registers the routes once, and
 * each handler checks the token, validates names and parameters, writes to the journal and passes
 * messages to the Enlace. Every request that waits goes through Esperar, which rereads the job
 * each time Senal moves and asks a per-route listo function whether the job is done, already
 * answered or not yet ready. /v1/tiendas and /metrics combine the Enlace's copy of the tills'
 * retained states with the journal's counts. Parar sets parando_ and notifies Senal so that
 * pending waits end before the server stops.
 */
#include "central/servidor_central.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include "fiscald/hora.h"
#include "fiscald/pagina.h"
#include "fiscald/pedido.h"
#include "fiscald/web.h"

namespace fiscalcentral {

namespace {

namespace codigo = fiscald::codigo;
using fiscald::Error;
using fiscald::Etiqueta;
using fiscald::Json;
using fiscald::Parametro;
using httplib::Request;
using httplib::Response;

// Upper bound for ?limite when listing jobs; the default is 20.
constexpr int kMaxListado = 200;
// What an action waits for the till's answer when ?esperar does not say.
constexpr int kEsperaAccion = 10;
// A till whose state has not changed for this long says so: tills send
// theirs every minute.
constexpr double kEstadoViejo = 300;

// A level of a topic: the names of tills and printers.
bool Nivel(const std::string& n) {
  // From 1 to 64 letters, digits, '-', '_' or '.'. This keeps out '/', '+' and '#', which would
  // change a topic's levels.
  return !n.empty() && n.size() <= 64 && std::all_of(n.begin(), n.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

// Texto, Numero and Verdad each read a field of one type and fall back to an empty string, 0 or
// false for a non-object, a missing field or another type, so a malformed state never throws. A
// float or a string gives Numero 0.
std::string Texto(const json& j, const char* campo) {
  return j.is_object() && j.contains(campo) && j[campo].is_string() ? j[campo].get<std::string>()
                                                                    : std::string();
}

long long Numero(const json& j, const char* campo) {
  return j.is_object() && j.contains(campo) && j[campo].is_number_integer()
             ? j[campo].get<long long>()
             : 0;
}

bool Verdad(const json& j, const char* campo) {
  return j.is_object() && j.contains(campo) && j[campo].is_boolean() && j[campo].get<bool>();
}

// What is wrong with a till and its printers, in words for a person.
std::vector<std::string> Problemas(const Tienda& t) {
  std::vector<std::string> p;
  // An empty estado covers both a till never heard from and a state whose estado is not a string.
  const std::string servicio = Texto(t.servicio, "estado");
  if (servicio.empty())
    p.push_back("no se sabe nada de la caja");
  else if (servicio != "en_linea")
    p.push_back("la caja no esta en linea (" + servicio + ")");
  for (const auto& [nombre, i] : t.impresoras) {
    if (Texto(i, "estado") == "sin_conexion") p.push_back(nombre + ": sin conexion");
    const std::string papel = Texto(i, "papel");
    if (papel == "agotado") p.push_back(nombre + ": sin papel");
    if (papel == "bajo") p.push_back(nombre + ": poco papel");
    if (Verdad(i, "cierre_z_pendiente")) p.push_back(nombre + ": debe hacer el cierre Z");
    // Adds the problem only for counts above zero.
    if (long long n = Numero(i, "inciertos"); n > 0)
      p.push_back(nombre + ": " + std::to_string(n) + " trabajo(s) incierto(s)");
  }
  return p;
}

// The newest time a till stamped on its states.
std::optional<double> HoraDe(const Tienda& t) {
  // An empty or unparseable hora does not count. If no state has one, the result stays empty.
  std::optional<double> h = fiscald::Segundos(Texto(t.servicio, "hora"));
  for (const auto& [nombre, i] : t.impresoras)
    if (auto x = fiscald::Segundos(Texto(i, "hora")); x && (!h || *x > *h)) h = x;
  return h;
}

// A job's wait ends at a result: a final state, or incierto.
ServidorCentral::Listo Terminado(const json& t, Response&) {
  // Final covers the finished states, and incierto also ends the wait because it waits for a
  // person.
  const std::string e = t["estado"];
  return estado::Final(e) || e == estado::kIncierto ? ServidorCentral::Listo::Trabajo
                                                    : ServidorCentral::Listo::No;
}

}  // namespace

ServidorCentral::ServidorCentral(const ConfigFiscalCentral& config, DiarioCentral& diario,
                                 Enlace& enlace, Senal& senal)
    : config_(config), diario_(diario), enlace_(enlace), senal_(senal) {
  // Rutas registers the handlers on http_ before Escuchar binds the port.
  fiscald::PrepararServidor(http_, config_.servicio, "fiscalcentral");
  Rutas();
}

int ServidorCentral::Escuchar(std::string& error) {
  const auto& s = config_.servicio;
  // Port 0 asks for any free port, and bind_to_any_port returns it or -1; a fixed port maps a
  // failed bind to -1.
  const int puerto = s.puerto == 0 ? http_.bind_to_any_port(s.host)
                                   : (http_.bind_to_port(s.host, s.puerto) ? s.puerto : -1);
  if (puerto <= 0) error = "no se puede escuchar en " + s.host + ":" + std::to_string(s.puerto);
  return puerto;
}

void ServidorCentral::Parar() {
  // parando_ is set before the notice, so a wait woken by it sees parando_ and answers 202 at once
  // instead of waiting again.
  parando_ = true;
  senal_.Avisar();
  http_.stop();
}

bool ServidorCentral::Autorizado(const Request& req, Response& res) {
  return fiscald::Autorizado(config_.servicio, req, res);
}

void ServidorCentral::Esperar(const std::string& id, int segundos, Response& res,
                              const std::function<Listo(const json&, Response&)>& listo) {
  // Espera holds one of at most kMaxEsperas slots. Without a slot the request still gets an answer
  // but does not wait, and a 202 then carries Retry-After: 1.
  const fiscald::Espera espera(esperas_, fiscald::kMaxEsperas);
  if (!espera.Tomada()) segundos = 0;
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
  res.set_header("Location", "/v1/trabajos/" + id);
  for (;;) {
    // vista is read before the job, so a change stored between that read and Senal::Esperar still
    // ends the wait.
    const uint64_t vista = senal_.Vista();
    auto t = diario_.Trabajo(id);
    if (!t) return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
    const Listo l = listo(*t, res);
    // Respondido means listo already wrote the response, as for an action the till refused.
    if (l == Listo::Respondido) return;
    if (l == Listo::Trabajo) {
      // A message the till refused is answered as the till answers it.
      if ((*t)["estado"] == estado::kRechazado && (*t).value("estado_http", 0) >= 400)
        return Json(res, (*t)["estado_http"].get<int>(), *t);
      return Json(res, 200, *t);
    }
    // Leaves when no wait was asked, the server is stopping, or hasta has passed. One more read
    // catches a change made just before the deadline, and a ready job loops back to be returned.
    if (segundos == 0 || parando_ || !senal_.Esperar(vista, hasta)) {
      if (auto u = diario_.Trabajo(id); u && listo(*u, res) != Listo::No) continue;
      if (!espera.Tomada()) res.set_header("Retry-After", "1");
      // The 202 carries the job's id and current estado, plus the pending action when one is
      // recorded.
      json r = {{"id", id}, {"estado", (*t)["estado"]}};
      if (!(*t)["accion_pendiente"].is_null()) r["accion_pendiente"] = (*t)["accion_pendiente"];
      return Json(res, 202, r);
    }
  }
}

void ServidorCentral::Crear(const Request& req, Response& res, bool documento) {
  if (!Autorizado(req, res)) return;
  // The two regex groups of the route.
  const std::string tienda = req.matches[1], impresora = req.matches[2];
  // A name that cannot be a topic's level is no till's nor printer's.
  constexpr const char* kNombres = " lleva letras, cifras, '-', '_' o '.'";
  if (!Nivel(tienda))
    return Error(res, 404, codigo::kTiendaInexistente,
                 "no existe la caja \"" + tienda + "\": su nombre" + kNombres);
  if (!Nivel(impresora))
    return Error(res, 404, codigo::kImpresoraInexistente,
                 "no existe la impresora \"" + impresora + "\": su nombre" + kNombres);
  // Required on every creation: it is the job's key in the journal and in the till's topics.
  const std::string clave = req.get_header_value("Idempotency-Key");
  if (clave.empty())
    return Error(res, 400, codigo::kFaltaClave, "falta la cabecera Idempotency-Key");
  std::string error;
  // The key becomes the last level of the till's result topic, so it must pass ClaveDeTopico.
  if (!fiscald::ClaveDeTopico(clave, error)) return Error(res, 400, codigo::kClaveInvalida, error);
  int esperar, vence;
  // esperar defaults to 0 here, so the reply is 202 unless the key's job is already finished.
  if (!Parametro(req, "esperar", fiscald::kMaxEspera, 0, esperar))
    return Error(res, 400, codigo::kParametroInvalido, "esperar va de 0 a 60 segundos", "esperar");
  // vence defaults to config_.vence and ranges from 1 to kMaxVence.
  if (!Parametro(req, "vence", kMaxVence, config_.vence, vence, 1))
    return Error(res, 400, codigo::kParametroInvalido,
                 "vence va de 1 a " + std::to_string(kMaxVence) + " segundos", "vence");
  // The till checks the body against its printer; here only its form.
  json cuerpo;
  if (documento) {
    cuerpo = json::parse(req.body, nullptr, false);
    if (cuerpo.is_discarded() || !cuerpo.is_object())
      return Error(res, 400, codigo::kCuerpoInvalido, "el cuerpo no es un objeto JSON");
  } else if (!fiscald::LeerObjeto(req.body, {"ordenes", "al_fallar"}, cuerpo, error)) {
    return Error(res, 400, codigo::kCuerpoInvalido, error);
  }
  // pedido is the kind of request plus the body's dump, whose object keys come out sorted. Agregar
  // compares it for a repeated key, and the same key with a different pedido is OtroCuerpo.
  const std::string pedido = (documento ? "documento " : "ordenes ") + cuerpo.dump();
  json mensaje = documento ? json{{"documento", cuerpo}} : cuerpo;
  mensaje["clave"] = clave;
  // An absolute time taken from the wall clock: with vence at 86400, a job created now expires one
  // day later.
  mensaje["vence"] =
      fiscald::HoraIso(std::chrono::system_clock::now() + std::chrono::seconds(vence));
  std::string id;
  // Only a new job is published at once. A repeat just waits like a GET, and Enlace handles its
  // resends.
  switch (diario_.Agregar(tienda, impresora, clave, pedido, mensaje, id)) {
    // 422, carrying the id of the job that already holds this key.
    case DiarioCentral::Alta::OtroCuerpo:
      return Json(res, 422,
                  {{"error", fiscald::MensajeOtroCuerpo(clave)},
                   {"codigo", codigo::kClaveConOtroCuerpo},
                   {"campo", nullptr},
                   {"id", id}});
    case DiarioCentral::Alta::Nuevo:
      enlace_.Enviar({id, tienda, impresora, "trabajos", mensaje});
      break;
    case DiarioCentral::Alta::Repetido: break;
  }
  Esperar(id, esperar, res, Terminado);
}

std::optional<json> ServidorCentral::Objetivo(const Request& req, Response& res, int& esperar) {
  if (!Autorizado(req, res)) return std::nullopt;
  if (!Parametro(req, "esperar", fiscald::kMaxEspera, kEsperaAccion, esperar)) {
    Error(res, 400, codigo::kParametroInvalido, "esperar va de 0 a 60 segundos", "esperar");
    return std::nullopt;
  }
  const std::string id = req.matches[1];
  auto t = diario_.Trabajo(id);
  // On a missing job the error is already written, and the empty optional tells the caller to
  // stop.
  if (!t) Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
  return t;
}

void ServidorCentral::Accionar(const std::string& id, json accion, int segundos, Response& res,
                               const std::function<bool(const json&)>& hecha) {
  auto t = diario_.Trabajo(id);
  // The action carries the job's key, by which the till finds the job.
  accion["clave"] = (*t)["clave"];
  diario_.Accion(id, accion);
  enlace_.Enviar({id, (*t)["tienda"], (*t)["impresora"], "acciones", accion});
  // The wait ends when hecha sees the wanted state. Otherwise, a stored answer from the till to
  // the action ends it with that answer.
  Esperar(id, segundos, res, [&](const json& j, Response& r) {
    if (hecha(j)) return Listo::Trabajo;
    auto a = diario_.RespuestaAccion(id);
    if (!a) return Listo::No;
    // The till could not: its words and code.
    const int estado_http = a->value("estado_http", 409);
    Json(r, estado_http,
         {{"error", a->value("error", "")},
          {"codigo", a->value("codigo", fiscald::CodigoDeEstado(estado_http))},
          {"campo", a->value("campo", json(nullptr))},
          {"id", id}});
    return Listo::Respondido;
  });
}

void ServidorCentral::Rutas() {
  http_.Get("/v1/openapi.json", [](const Request&, Response& res) {
    res.set_content(std::string(fiscald::DescripcionApi()), "application/json; charset=utf-8");
  });
  http_.Post(R"(/v1/tiendas/([^/]+)/impresoras/([^/]+)/documentos)",
             [this](const Request& req, Response& res) { Crear(req, res, true); });
  http_.Post(R"(/v1/tiendas/([^/]+)/impresoras/([^/]+)/trabajos)",
             [this](const Request& req, Response& res) { Crear(req, res, false); });

  http_.Get("/v1/trabajos", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    int limite;
    if (!Parametro(req, "limite", kMaxListado, 20, limite, 1))
      return Error(res, 400, codigo::kParametroInvalido,
                   "limite va de 1 a " + std::to_string(kMaxListado), "limite");
    Json(res, 200, {{"trabajos", diario_.Ultimos(req.get_param_value("tienda"), limite)}});
  });
  http_.Get(R"(/v1/trabajos/([^/]+))", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    int esperar;
    if (!Parametro(req, "esperar", fiscald::kMaxEspera, 0, esperar))
      return Error(res, 400, codigo::kParametroInvalido, "esperar va de 0 a 60 segundos",
                   "esperar");
    const std::string id = req.matches[1];
    // esperar 0 is a plain read and takes no wait slot.
    if (esperar == 0) {
      auto t = diario_.Trabajo(id);
      if (!t) return Error(res, 404, codigo::kTrabajoInexistente, "no existe el trabajo " + id);
      return Json(res, 200, *t);
    }
    Esperar(id, esperar, res, Terminado);
  });

  // With a reader of the body, never called: a DELETE carries none, and
  // cpp-httplib would otherwise wait for one to the end of the connection
  // when it has no Content-Length.
  http_.Delete(R"(/v1/trabajos/([^/]+))", [this](const Request& req, Response& res,
                                                 const httplib::ContentReader&) {
    int esperar;
    auto t = Objetivo(req, res, esperar);
    if (!t) return;
    const std::string id = req.matches[1];
    const std::string e = (*t)["estado"];
    // Cancelling an already cancelled job answers 200 again, so a repeated DELETE succeeds. Any
    // state other than en cola gives 409.
    if (e == "cancelado") return Json(res, 200, *t);
    if (e != estado::kEnCola)
      return Error(res, 409, codigo::kTrabajoEmpezado, "el trabajo ya empezo: esta " + e);
    Accionar(id, {{"accion", "cancelar"}}, esperar, res,
             [](const json& j) { return estado::Final(j["estado"]); });
  });
  // A catch-all DELETE, also with a body reader, so other paths get a 404 error response.
  http_.Delete(".*", [](const Request& req, Response& res, const httplib::ContentReader&) {
    Error(res, 404, "no existe " + req.path);
  });

  http_.Post(R"(/v1/trabajos/([^/]+)/resolver)", [this](const Request& req, Response& res) {
    int esperar;
    auto t = Objetivo(req, res, esperar);
    if (!t) return;
    const std::string id = req.matches[1];
    bool impreso;
    json numero;
    std::string error, campo;
    if (!fiscald::LeerResolucion(req.body, impreso, numero, error, campo))
      return Error(res, 400, codigo::kCuerpoInvalido, error, campo);
    const std::string e = (*t)["estado"];
    // Only an incierto job can be resolved.
    if (e != estado::kIncierto)
      return Error(res, 409, codigo::kTrabajoNoIncierto,
                   "solo se resuelve un trabajo incierto, y este esta " + e);
    // The number goes as the person gave it; the till, which knows its
    // printer, adds what the printer said when the person gave none.
    json accion = {{"accion", "resolver"}, {"impreso", impreso}};
    if (!numero.is_null()) accion["numero"] = numero;
    Accionar(id, accion, esperar, res,
             [](const json& j) { return j["estado"] != estado::kIncierto; });
  });

  http_.Get("/v1/tiendas", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    Json(res, 200, Flota());
  });

  http_.Get("/metrics", [this](const Request& req, Response& res) {
    if (!Autorizado(req, res)) return;
    std::ostringstream m;
    // 15 significant digits, so seconds since 1970 print in full and not in exponent form.
    m.precision(15);
    // Writes a series' HELP and TYPE lines.
    auto serie = [&](const char* nombre, const char* tipo, const char* ayuda) {
      m << "# HELP " << nombre << " " << ayuda << "\n# TYPE " << nombre << " " << tipo << "\n";
    };
    serie("fiscalcentral_conectado", "gauge", "1 si fiscalcentral esta conectado al broker.");
    m << "fiscalcentral_conectado " << (enlace_.Conectado() ? 1 : 0) << "\n";
    serie("fiscalcentral_resultados_sin_trabajo_total", "counter",
          "Resultados de claves que el diario no conoce.");
    m << "fiscalcentral_resultados_sin_trabajo_total " << enlace_.ResultadosSinTrabajo() << "\n";
    const auto conteos = diario_.Conteos();
    serie("fiscalcentral_trabajos", "gauge", "Trabajos del diario por caja, impresora y estado.");
    for (const auto& c : conteos)
      m << "fiscalcentral_trabajos{tienda=\"" << Etiqueta(c.tienda) << "\",impresora=\""
        << Etiqueta(c.impresora) << "\",estado=\"" << c.estado << "\"} " << c.cantidad << "\n";
    serie("fiscalcentral_sin_resultado_segundos", "gauge",
          "Antiguedad del trabajo mas viejo que aun espera el resultado de su caja.");
    // The age of the oldest job is written only for the en cola counts.
    for (const auto& c : conteos)
      if (c.estado == estado::kEnCola)
        m << "fiscalcentral_sin_resultado_segundos{tienda=\"" << Etiqueta(c.tienda)
          << "\",impresora=\"" << Etiqueta(c.impresora) << "\"} " << c.mas_antiguo << "\n";
    const auto tiendas = enlace_.Tiendas();
    serie("fiscalcentral_tienda_en_linea", "gauge", "1 si la caja dice estar en linea.");
    for (const auto& [nombre, t] : tiendas)
      m << "fiscalcentral_tienda_en_linea{tienda=\"" << Etiqueta(nombre) << "\"} "
        << (Texto(t.servicio, "estado") == "en_linea" ? 1 : 0) << "\n";
    serie("fiscalcentral_tienda_hora_segundos", "gauge",
          "Hora (segundos desde 1970) del ultimo estado que la caja publico.");
    // Only tills with a parseable hora get a sample.
    for (const auto& [nombre, t] : tiendas)
      if (auto h = HoraDe(t))
        m << "fiscalcentral_tienda_hora_segundos{tienda=\"" << Etiqueta(nombre) << "\"} " << *h
          << "\n";
    struct Indicador {
      const char* nombre;
      const char* ayuda;
      std::function<std::optional<long long>(const json&)> valor;
    };
    // Each indicator maps a printer's state to a value, or to nothing to leave the printer out.
    // Only the last, through fiscald::Dia, can give nothing.
    const Indicador indicadores[] = {
        {"fiscalcentral_impresora_lista", "1 si la impresora responde.",
         [](const json& i) { return Texto(i, "estado") == "sin_conexion" ? 0 : 1; }},
        {"fiscalcentral_impresora_sin_papel", "1 si la impresora dice que falta papel.",
         [](const json& i) { return Texto(i, "papel") == "agotado" ? 1 : 0; }},
        {"fiscalcentral_impresora_papel_bajo", "1 si la impresora dice que queda poco papel.",
         [](const json& i) { return Texto(i, "papel") == "bajo" ? 1 : 0; }},
        {"fiscalcentral_impresora_cierre_z_pendiente", "1 si la impresora pide el cierre Z.",
         [](const json& i) { return Verdad(i, "cierre_z_pendiente") ? 1 : 0; }},
        {"fiscalcentral_impresora_inciertos", "Trabajos inciertos que esperan a una persona.",
         [](const json& i) { return Numero(i, "inciertos"); }},
        {"fiscalcentral_impresora_en_cola", "Trabajos en la cola de la caja.",
         [](const json& i) { return Numero(i, "en_cola"); }},
        {"fiscalcentral_impresora_ultimo_cierre_z_dia",
         "Dia (dias desde 1970) del ultimo cierre Z, por la fecha de la impresora.",
         [](const json& i) { return fiscald::Dia(Texto(i, "ultimo_cierre_z")); }},
    };
    // Each series gets its HELP and TYPE once, before all of its samples.
    for (const Indicador& x : indicadores) {
      serie(x.nombre, "gauge", x.ayuda);
      for (const auto& [nombre, t] : tiendas)
        for (const auto& [imp, i] : t.impresoras)
          if (auto v = x.valor(i))
            m << x.nombre << "{tienda=\"" << Etiqueta(nombre) << "\",impresora=\"" << Etiqueta(imp)
              << "\"} " << *v << "\n";
    }
    res.set_content(m.str(), "text/plain; version=0.0.4; charset=utf-8");
  });

  // The head office's page.
  fiscald::ServirPagina(http_);
}

json ServidorCentral::Flota() {
  auto tiendas = enlace_.Tiendas();
  std::map<std::string, std::map<std::string, long long>> trabajos;
  for (const auto& c : diario_.Conteos()) {
    trabajos[c.tienda][c.estado] += c.cantidad;
    // try_emplace adds an empty Tienda only for a till missing from the states.
    tiendas.try_emplace(c.tienda);  // a till jobs were sent to, never heard from
  }
  const auto ahora = fiscald::Segundos(fiscald::Ahora());
  json lista = json::array();
  for (const auto& [nombre, t] : tiendas) {
    std::vector<std::string> problemas = Problemas(t);
    const auto hora = HoraDe(t);
    // A till still saying en_linea whose newest stamp is more than 300 s old is stale: a stamp at
    // 10:00:00 checked at 10:05:01 adds this problem.
    if (hora && ahora && *ahora - *hora > kEstadoViejo && Texto(t.servicio, "estado") == "en_linea")
      problemas.push_back("la caja no publica su estado desde " + Texto(t.servicio, "hora"));
    json impresoras = json::array();
    for (const auto& [imp, i] : t.impresoras) {
      // A copy of the printer's state with its name added.
      json j = i;
      j["impresora"] = imp;
      impresoras.push_back(j);
    }
    lista.push_back(
        {{"tienda", nombre},
         {"estado",
          Texto(t.servicio, "estado").empty() ? json(nullptr) : json(Texto(t.servicio, "estado"))},
         {"version",
          t.servicio.is_object() ? t.servicio.value("version", json(nullptr)) : json(nullptr)},
         {"recibido", t.recibido.empty() ? json(nullptr) : json(t.recibido)},
         {"impresoras", impresoras},
         {"trabajos", trabajos[nombre]},
         {"problemas", problemas}});
  }
  // Problems first, then by name.
  std::stable_sort(lista.begin(), lista.end(), [](const json& a, const json& b) {
    // The map yields tills in name order and the sort is stable, so this only moves tills with
    // problems to the front and keeps name order within each group.
    return a["problemas"].size() > 0 && b["problemas"].empty();
  });
  // The broker's url and connection state; problema is null when empty.
  return {{"tiendas", lista},
          {"broker",
           {{"url", config_.broker.broker},
            {"conectado", enlace_.Conectado()},
            {"problema", enlace_.Problema().empty() ? json(nullptr) : json(enlace_.Problema())}}}};
}

}  // namespace fiscalcentral
