/*
 * Runs head office's MQTT session on libmosquitto's network thread, plus one thread of its own
 * that resends jobs. Arrancar routes the three libmosquitto callbacks back to this Enlace through
 * the userdata pointer, starts the async connect and the loop, and only then starts Reenviar.
 * Recibir splits each incoming topic into levels: results go into the journal and wake Senal
 * waiters, and states update tiendas_. Every shared flag and map lives under mutex_, and cv_ wakes
 * Reenviar on a connection, a till coming back on line, or Parar.
 */
#include "central/enlace.h"

#include <sys/socket.h>

#include <cstdio>
#include <vector>

#include "fiscald/hora.h"

namespace fiscalcentral {

namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;
// Keepalive seconds handed to mosquitto_connect_async.
constexpr int kKeepAlive = 30;

// Splits at each '/' and keeps empty levels: "a//b" gives {"a","","b"}, an empty topic gives one
// empty level, and a trailing '/' adds an empty last level.
std::vector<std::string> Niveles(const std::string& t) {
  std::vector<std::string> r(1);
  for (char c : t) {
    if (c == '/')
      r.emplace_back();
    else
      r.back() += c;
  }
  return r;
}

}  // namespace

// The counter rises under the lock and the waiters are woken after it is released. Esperar tests
// the counter, not the wakeup, so a notice that falls between Vista and Esperar is not lost.
void Senal::Avisar() {
  {
    std::lock_guard l(mutex_);
    ++n_;
  }
  cv_.notify_all();
}

// A caller reads this before it looks at the journal, so any change made after that look leaves n_
// different from the value it holds.
uint64_t Senal::Vista() {
  std::lock_guard l(mutex_);
  return n_;
}

bool Senal::Esperar(uint64_t vista, Reloj::time_point hasta) {
  std::unique_lock l(mutex_);
  // The predicate absorbs spurious wakeups, and wait_until returns its last value: true means n_
  // moved past vista, false means hasta passed with no notice.
  return cv_.wait_until(l, hasta, [&] { return n_ != vista; });
}

Enlace::Enlace(const fiscald::ConfigCentral& config, int reenvio, DiarioCentral& diario,
               Senal& senal)
    : config_(config), reenvio_(reenvio), diario_(diario), senal_(senal) {}

// Parar runs first, so the resend thread and the network loop have both stopped before the client
// is freed.
Enlace::~Enlace() {
  Parar();
  if (m_) mosquitto_destroy(m_);
}

bool Enlace::Arrancar(std::string& error) {
  mosquitto_lib_init();
  // The client id is prefix/tienda and clean_session is false, so the broker keeps the
  // subscriptions and queued QoS 1 messages across restarts. this becomes the userdata that every
  // callback casts back.
  m_ = mosquitto_new((config_.prefijo + "/" + config_.tienda).c_str(), false, this);
  if (!m_) {
    error = "no se pudo crear el cliente MQTT";
    return false;
  }
  mosquitto_connect_callback_set(
      m_, [](mosquitto*, void* yo, int rc) { static_cast<Enlace*>(yo)->AlConectar(rc); });
  mosquitto_disconnect_callback_set(
      m_, [](mosquitto*, void* yo, int rc) { static_cast<Enlace*>(yo)->AlDesconectar(rc); });
  mosquitto_message_callback_set(m_, [](mosquitto*, void* yo, const mosquitto_message* m) {
    static_cast<Enlace*>(yo)->AlRecibir(m);
  });
  // Results of a whole day may wait at the broker: take them as fast as
  // the journal writes them.
  mosquitto_int_option(m_, MOSQ_OPT_RECEIVE_MAXIMUM, 1000);
  // Up to 1000 outgoing QoS 1 publishes may be unacknowledged at once.
  mosquitto_max_inflight_messages_set(m_, 1000);
  // Reconnect delays start at 1 second and grow exponentially up to 30.
  mosquitto_reconnect_delay_set(m_, 1, 30, true);
  int rc = fiscald::Credenciales(m_, config_);
  if (rc != MOSQ_ERR_SUCCESS) {
    error = std::string("cliente MQTT: ") + mosquitto_strerror(rc);
    return false;
  }
  // A broker away at the start is tried again by libmosquitto's own loop.
  rc = mosquitto_connect_async(m_, config_.host.c_str(), config_.puerto, kKeepAlive);
  // A failed first connect is only recorded in problema_, not returned as an error, because the
  // loop started next keeps retrying.
  if (rc != MOSQ_ERR_SUCCESS) {
    std::lock_guard l(mutex_);
    problema_ = std::string("sin conexion con el broker: ") + mosquitto_strerror(rc);
  }
  // All callbacks run on this loop thread, which is why AlConectar, AlDesconectar and AlRecibir
  // take mutex_.
  rc = mosquitto_loop_start(m_);
  if (rc != MOSQ_ERR_SUCCESS) {
    error = std::string("cliente MQTT: ") + mosquitto_strerror(rc);
    return false;
  }
  // Started last, and only after every earlier step succeeded.
  reenviador_ = std::thread([this] { Reenviar(); });
  return true;
}

void Enlace::Parar() {
  {
    std::lock_guard l(mutex_);
    // Makes a second call a no-op, such as the destructor's call after an explicit Parar.
    if (parar_) return;
    parar_ = true;
  }
  cv_.notify_all();
  // The resend thread is joined before the disconnect, so nothing is published on a client that is
  // being torn down.
  if (reenviador_.joinable()) reenviador_.join();
  if (m_) {
    mosquitto_disconnect(m_);
    // false: waits for the loop thread to finish after the disconnect instead of forcing it to
    // stop.
    mosquitto_loop_stop(m_, false);
  }
}

bool Enlace::Conectado() {
  std::lock_guard l(mutex_);
  return conectado_;
}

std::string Enlace::Problema() {
  std::lock_guard l(mutex_);
  return problema_;
}

// Returns a copy, so callers read it without holding mutex_.
std::map<std::string, Tienda> Enlace::Tiendas() {
  std::lock_guard l(mutex_);
  return tiendas_;
}

long long Enlace::ResultadosSinTrabajo() {
  std::lock_guard l(mutex_);
  return sin_trabajo_;
}

void Enlace::Enviar(const DiarioCentral::Envio& e) {
  // The topic is prefix/tienda/impresora/topico; with prefix "p" a job for till t1, printer i1
  // goes to "p/t1/i1/trabajos".
  const std::string topico = config_.prefijo + "/" + e.tienda + "/" + e.impresora + "/" + e.topico;
  // Compact dump, and invalid UTF-8 is replaced instead of throwing.
  const std::string texto = e.mensaje.dump(-1, ' ', false, json::error_handler_t::replace);
  // Not connected: it goes at the next connection, with the rest.
  if (mosquitto_publish(m_, nullptr, topico.c_str(), static_cast<int>(texto.size()), texto.data(),
                        1, false) != MOSQ_ERR_SUCCESS)
    return;
  // enviado_ is stamped only after a successful publish, and Reenviar measures reenvio_ from this
  // stamp.
  std::lock_guard l(mutex_);
  enviado_[e.id] = Reloj::now();
}

void Enlace::AlConectar(int rc) {
  if (rc != 0) {
    std::lock_guard l(mutex_);
    problema_ = std::string("el broker rechazo la conexion: ") + mosquitto_connack_string(rc);
    std::fprintf(stderr, "fiscalcentral: %s: %s\n", config_.broker.c_str(), problema_.c_str());
    return;
  }
  const std::string p = config_.prefijo + "/";
  // Results at QoS 1: they wait at the broker while head office is away.
  // States at QoS 0: retained, the last one of each comes at every
  // subscription, and a day of them is not queued.
  for (const std::string t : {"+/+/resultados/+", "+/+/resultados"})
    mosquitto_subscribe(m_, nullptr, (p + t).c_str(), 1);
  for (const std::string t : {"+/estado", "+/+/estado"})
    mosquitto_subscribe(m_, nullptr, (p + t).c_str(), 0);
  {
    std::lock_guard l(mutex_);
    conectado_ = true;
    problema_.clear();
    todo_ = true;
  }
  std::fprintf(stderr, "fiscalcentral: %s: conectado como %s%s\n", config_.broker.c_str(),
               p.c_str(), config_.tienda.c_str());
  // Notified after the lock is released, once Reenviar's wait condition holds.
  cv_.notify_all();
}

void Enlace::AlDesconectar(int rc) {
  std::lock_guard l(mutex_);
  conectado_ = false;
  // rc 0 is a disconnect asked for by Parar, and it leaves problema_ unchanged.
  if (rc != 0) problema_ = "se perdio la conexion con el broker; reintenta";
}

void Enlace::AlRecibir(const mosquitto_message* m) {
  const std::string topico = m->topic;
  // payloadlen is clamped at 0 before the size_t cast, and the body may contain NUL bytes.
  const std::string cuerpo(static_cast<const char*>(m->payload),
                           static_cast<size_t>(std::max(0, m->payloadlen)));
  try {
    Recibir(topico, cuerpo);
  } catch (const std::exception& e) {
    // Not in the journal: not acknowledged. The acknowledgement queued
    // dies with the connection, and the broker sends the result again.
    std::fprintf(stderr, "fiscalcentral: resultado sin guardar: %s\n", e.what());
    shutdown(mosquitto_socket(m_), SHUT_RDWR);
  }
}

void Enlace::Recibir(const std::string& topico, const std::string& cuerpo) {
  // Skips "prefix/". A topic no longer than that carries no level.
  const size_t largo = config_.prefijo.size() + 1;
  if (topico.size() <= largo) return;
  const std::vector<std::string> n = Niveles(topico.substr(largo));
  // An empty body, as when a retained message is cleared, becomes null instead of failing. Parsing
  // without exceptions marks bad JSON as discarded.
  json j = cuerpo.empty() ? json(nullptr) : json::parse(cuerpo, nullptr, false);
  if (j.is_discarded()) {
    std::fprintf(stderr, "fiscalcentral: %s: no es JSON\n", topico.c_str());
    return;
  }
  // tienda/impresora/resultados/clave. AnotarResultado returns the job id for that key, or an
  // empty string when the journal has no such job.
  if (n.size() == 4 && n[2] == "resultados") {
    if (!j.is_object()) return;
    const std::string id = diario_.AnotarResultado(n[0], n[1], n[3], j);
    if (id.empty()) {
      std::lock_guard l(mutex_);
      ++sin_trabajo_;
    } else {
      std::lock_guard l(mutex_);
      // A job that has its result drops its send stamp.
      enviado_.erase(id);
    }
    // Wakes HTTP waits in both cases.
    senal_.Avisar();
    return;
  }
  if (n.size() == 3 && n[2] == "resultados") {
    std::fprintf(stderr, "fiscalcentral: %s rechazo un mensaje sin clave: %s\n", n[0].c_str(),
                 cuerpo.c_str());
    return;
  }
  // Both state branches change tiendas_ or volvio_, so the rest of the method holds mutex_.
  std::lock_guard l(mutex_);
  if (n.size() == 2 && n[1] == "estado") {
    Tienda& t = tiendas_[n[0]];
    // antes records whether the till was already on line. Only a change from any other state to
    // en_linea queues the till's jobs, so repeated retained states trigger no resend.
    const bool antes = t.servicio.is_object() && t.servicio.value("estado", "") == "en_linea";
    t.servicio = j;
    t.recibido = fiscald::Ahora();
    if (!antes && j.is_object() && j.value("estado", "") == "en_linea") {
      volvio_[n[0]] = true;
      cv_.notify_all();
    }
  } else if (n.size() == 3 && n[2] == "estado") {
    Tienda& t = tiendas_[n[0]];
    // A null state, from a cleared retained message, removes the printer.
    if (j.is_null())
      t.impresoras.erase(n[1]);
    else
      t.impresoras[n[1]] = j;
    t.recibido = fiscald::Ahora();
  }
}

// Sends what waits: everything at a connection, a till's own when it comes
// back on line, and each job again when its till is on line and no result
// came for `reenvio_`.
void Enlace::Reenviar() {
  // mutex_ stays held except while the journal is read and messages are published, because Enviar
  // takes mutex_ itself.
  std::unique_lock l(mutex_);
  while (!parar_) {
    // Wakes at least once a second even without a notice, so reenvio_ timeouts get checked.
    cv_.wait_for(l, 1s, [&] { return parar_ || (conectado_ && (todo_ || !volvio_.empty())); });
    if (parar_) return;
    if (!conectado_) continue;
    // Both requests are taken and cleared under the lock, so a connection or return that arrives
    // during a pass is handled on the next one. clear() follows the move because a moved-from
    // map's state is unspecified.
    const bool todo = todo_;
    todo_ = false;
    auto volvieron = std::move(volvio_);
    volvio_.clear();
    l.unlock();
    try {
      for (const auto& e : diario_.Pendientes()) {
        bool enviar = todo || volvieron.count(e.tienda);
        if (!enviar) {
          std::lock_guard g(mutex_);
          auto t = tiendas_.find(e.tienda);
          const bool en_linea = t != tiendas_.end() && t->second.servicio.is_object() &&
                                t->second.servicio.value("estado", "") == "en_linea";
          auto v = enviado_.find(e.id);
          // A job is due when its till says en_linea and the job is unsent since start, or was
          // last sent reenvio_ ago. With reenvio_ at 60 s and the job sent at t with no result, it
          // goes again on the first pass after t+60.
          enviar = en_linea && (v == enviado_.end() || Reloj::now() - v->second >= reenvio_);
        }
        if (enviar) Enviar(e);
      }
    } catch (const std::exception& e) {
      // A journal error ends only this pass, and the loop goes on.
      std::fprintf(stderr, "fiscalcentral: %s\n", e.what());
    }
    l.lock();
  }
}

}  // namespace fiscalcentral
