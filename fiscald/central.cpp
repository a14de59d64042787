// The link with head office over libmosquitto (see central.h).
//
// When the broker gets the acknowledgement of a job's message matters: it
// must leave only once the job is in the journal. libmosquitto 2.0 calls
// send__puback before on_message (lib/handle_publish.c), but a client in
// threaded mode (mosquitto_threaded_set) only queues the packet there; the
// thread that runs mosquitto_loop writes it on its next turn, after
// on_message has returned. So on_message writes the job to the journal
// before it returns, and when the journal fails it cuts the connection: the
// queued acknowledgement dies with it (a reconnection drops the packets
// queued) and the broker sends the message again. A kill -9 inside
// on_message leaves it unacknowledged too. (Paho's C client is no better
// here: MQTTProtocol_handlePublishes sends the PUBACK of a QoS 1 message
// before the message reaches messageArrived, whose return value only
// decides whether the library offers it again locally.)
#include "fiscald/central.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "fiscald/alta.h"
#include "fiscald/cierres.h"
#include "fiscald/dictamen.h"
#include "fiscald/estados.h"
#include "fiscald/pedido.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

constexpr int kKeepAlive = 30;      // seconds between pings on an idle connection
constexpr int kLote = 100;          // results read from the journal at a time
constexpr auto kPausaMaxima = 30s;  // the longest wait between attempts to connect
constexpr auto kDespedida = 3s;     // at a stop, for the last acknowledgements
// A printer's state goes again after this long, with the time in it, so
// that head office tells a live state from a stale one.
constexpr auto kEstadoVigente = 60s;

// The date and time of the printer's last Z closing as it wrote them in
// its closings log ("Z/00123 24/10/13 18:12:04", its own clock):
// "2024-10-13T18:12:04"; null without one.
json UltimoCierreZ(const std::string& carpeta) {
  for (const json& c : LeerCierres(carpeta)) {
    const std::string t = c.value("titulo", "");
    int d, m, a, h, mi, se;
    if (t.empty() || t[0] != 'Z' ||
        std::sscanf(t.c_str(), "Z/%*d %2d/%2d/%2d %2d:%2d:%2d", &d, &m, &a, &h, &mi, &se) != 6)
      continue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "20%02d-%02d-%02dT%02d:%02d:%02d", a, m, d, h, mi, se);
    return buf;
  }
  return nullptr;
}

class CentralMqtt : public Central {
 public:
  CentralMqtt(const Configuracion& config, Diario& diario, Novedades& novedades,
              std::vector<std::unique_ptr<Impresora>>& impresoras)
      : config_(*config.central), diario_(diario), novedades_(novedades), impresoras_(impresoras) {
    base_ = config_.prefijo + "/" + config_.tienda;
    estado_.broker = config_.broker;
    estado_.problema = "conectando";
  }

  ~CentralMqtt() override {
    Parar();
    if (m_) mosquitto_destroy(m_);
  }

  bool Arrancar(std::string& error) {
    if ((config_.tls || !config_.ca.empty()) && !CentralConTls()) {
      error =
          "esta compilacion de fiscald no tiene TLS (su libmosquitto no trae OpenSSL) y no se "
          "conecta por mqtts:// ni con CA: use mqtt://, sin CA, hacia un tunel TLS en esta "
          "maquina (stunnel) o un broker en la red de la tienda";
      return false;
    }
    mosquitto_lib_init();
    // One client id per till, one persistent session: jobs sent while the
    // till is off wait at the broker.
    m_ = mosquitto_new((base_).c_str(), false, this);
    if (!m_) {
      error = "no se pudo crear el cliente MQTT";
      return false;
    }
    mosquitto_threaded_set(m_, true);
    mosquitto_connect_callback_set(
        m_, [](mosquitto*, void* yo, int rc) { static_cast<CentralMqtt*>(yo)->AlConectar(rc); });
    mosquitto_disconnect_callback_set(
        m_, [](mosquitto*, void* yo, int rc) { static_cast<CentralMqtt*>(yo)->AlDesconectar(rc); });
    mosquitto_publish_callback_set(
        m_, [](mosquitto*, void* yo, int mid) { static_cast<CentralMqtt*>(yo)->AlPublicar(mid); });
    mosquitto_subscribe_callback_set(
        m_, [](mosquitto*, void* yo, int mid, int cuantas, const int* concedidas) {
          static_cast<CentralMqtt*>(yo)->AlSuscribir(mid, cuantas, concedidas);
        });
    mosquitto_message_callback_set(m_, [](mosquitto*, void* yo, const mosquitto_message* m) {
      static_cast<CentralMqtt*>(yo)->AlRecibir(m);
    });
    const std::string adios = Servicio(estado_central::kSinServicio);
    int rc = mosquitto_will_set(m_, (base_ + "/estado").c_str(), static_cast<int>(adios.size()),
                                adios.data(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS) rc = Credenciales(m_, config_);
    if (rc != MOSQ_ERR_SUCCESS) {
      error = std::string("cliente MQTT: ") + mosquitto_strerror(rc);
      return false;
    }
    red_ = std::thread([this] { Red(); });
    publicador_ = std::thread([this] { Publicador(); });
    return true;
  }

  // Why a link that did not start never connects.
  void Detenida(const std::string& por_que) {
    std::lock_guard l(mutex_);
    estado_.problema = por_que;
  }

  EstadoCentral Estado() override {
    EstadoCentral e;
    {
      std::lock_guard l(mutex_);
      e = estado_;
    }
    e.sin_publicar = diario_.SinPublicar();
    return e;
  }

  void Parar() override {
    {
      std::lock_guard l(mutex_);
      if (parando_) return;
      parando_ = true;
    }
    novedades_.Notificar();
    if (publicador_.joinable()) publicador_.join();
    if (!red_.joinable()) return;
    // What ended last goes now; whatever the broker does not acknowledge
    // in time goes again after the next start.
    PublicarResultados();
    const auto hasta = Reloj::now() + kDespedida;
    {
      std::unique_lock l(mutex_);
      cv_.wait_until(l, hasta, [&] { return en_vuelo_.empty() || !estado_.conectado; });
    }
    int mid = 0;
    if (Conectado() &&
        Publicar(base_ + "/estado", Servicio(estado_central::kSinServicio), true, 0, {}, &mid)) {
      std::unique_lock l(mutex_);
      cv_.wait_until(l, hasta + kDespedida,
                     [&] { return !en_vuelo_.count(mid) || !estado_.conectado; });
    }
    {
      std::lock_guard l(mutex_);
      cerrar_ = true;
      // Time for the DISCONNECT to go; a connection still being made (a
      // broker that does not answer) is dropped then.
      cierre_ = Reloj::now() + kDespedida;
    }
    mosquitto_disconnect(m_);
    cv_.notify_all();
    red_.join();
  }

 private:
  std::string Servicio(std::string_view estado) const {
    return json{{"estado", estado},
                {"tienda", config_.tienda},
                {"version", FISCALD_VERSION},
                {"hora", Ahora()}}
        .dump();
  }

  std::string Topico(const std::string& impresora, const std::string& resto) const {
    return base_ + "/" + impresora + "/" + resto;
  }

  // Publishes at QoS 1 and follows its acknowledgement: `seq`, the row of
  // a result (0 for a state), is written down as sent once it comes.
  bool Publicar(const std::string& topico, const std::string& texto, bool retener,
                long long seq = 0, const std::string& estado = {}, int* id = nullptr) {
    int mid = 0;
    if (mosquitto_publish(m_, &mid, topico.c_str(), static_cast<int>(texto.size()), texto.data(), 1,
                          retener) != MOSQ_ERR_SUCCESS)
      return false;
    if (id) *id = mid;
    bool temprano;
    {
      std::lock_guard l(mutex_);
      if (seq != 0) enviados_[seq] = estado;
      temprano = tempranos_.erase(mid) > 0;
      if (!temprano) en_vuelo_[mid] = {seq, estado};
    }
    if (temprano && seq != 0) Publicado(seq, estado);
    return true;
  }

  bool Vencido() {
    std::lock_guard l(mutex_);
    return cerrar_ && Reloj::now() > cierre_;
  }

  bool Conectado() {
    std::lock_guard l(mutex_);
    return estado_.conectado;
  }

  // The thread of the connection: connects, runs libmosquitto's loop
  // (reads, callbacks, writes, pings) and reconnects with a growing pause.
  void Red() {
    bool primera = true;
    for (;;) {
      int rc = primera
                   ? mosquitto_connect_async(m_, config_.host.c_str(), config_.puerto, kKeepAlive)
                   : mosquitto_reconnect_async(m_);
      // A failed first attempt may not have kept the address: try it again.
      primera = primera && rc == MOSQ_ERR_INVAL;
      while (rc == MOSQ_ERR_SUCCESS && !Vencido()) rc = mosquitto_loop(m_, 500, 1);
      const int numero = errno;
      std::unique_lock l(mutex_);
      if (cerrar_) return;
      estado_.conectado = false;
      // A refusal said in the broker's answer stays as the reason. A
      // connection that ends before the broker answered is one it did not
      // take: Windows reports a refused connection so, not as an error.
      if (!rechazado_)
        estado_.problema =
            rc == MOSQ_ERR_CONN_LOST && !contesto_
                ? "sin conexion con el broker: se corto antes de que contestara (nada escucha en "
                  "ese puerto, o no es un broker MQTT)"
            : rc == MOSQ_ERR_CONN_LOST ? "se perdio la conexion con el broker"
            : rc == MOSQ_ERR_ERRNO
                ? "sin conexion con el broker: " + plataforma::ErrorDeRed(numero)
                : std::string("sin conexion con el broker: ") + mosquitto_strerror(rc);
      rechazado_ = false;
      contesto_ = false;
      // In the log once for each new reason, and at most every kPausaMaxima.
      if (estado_.problema != dicho_ || pausa_ == kPausaMaxima)
        std::fprintf(stderr, "fiscald: central %s: %s; reintenta en %lld s\n",
                     config_.broker.c_str(), estado_.problema.c_str(),
                     static_cast<long long>(pausa_.count()));
      dicho_ = estado_.problema;
      cv_.wait_for(l, pausa_, [&] { return cerrar_; });
      if (cerrar_) return;
      pausa_ = std::min<std::chrono::seconds>(pausa_ * 2, kPausaMaxima);
    }
  }

  void AlConectar(int rc) {
    if (rc != 0) {
      // The broker refused: a wrong user or password, a client id not
      // allowed. The loop ends and the next attempt waits.
      std::lock_guard l(mutex_);
      contesto_ = true;
      estado_.problema =
          std::string("el broker rechazo la conexion: ") + mosquitto_connack_string(rc);
      rechazado_ = true;
      return;
    }
    // Connected once the broker has granted the jobs' subscription.
    int mid = 0;
    const int rc_sub = mosquitto_subscribe(m_, &mid, Suscripcion().c_str(), 1);
    // Head office's actions on jobs it sent (cancel, settle).
    mosquitto_subscribe(m_, nullptr, (base_ + "/+/acciones").c_str(), 1);
    std::lock_guard l(mutex_);
    contesto_ = true;
    suscripcion_ = mid;
    estado_.problema = rc_sub == MOSQ_ERR_SUCCESS
                           ? "esperando que el broker acepte la suscripcion"
                           : std::string("no se pudo suscribir: ") + mosquitto_strerror(rc_sub);
  }

  std::string Suscripcion() const { return base_ + "/+/trabajos"; }

  void AlSuscribir(int mid, int cuantas, const int* concedidas) {
    {
      std::lock_guard l(mutex_);
      if (mid != suscripcion_) return;
    }
    // A refusal comes as 0x80 in place of the QoS granted.
    if (cuantas < 1 || concedidas[0] > 2) {
      {
        std::lock_guard l(mutex_);
        estado_.problema = "el broker rechazo la suscripcion a " + Suscripcion() +
                           ": sin ella no llega ningun trabajo (revise los permisos del broker)";
        rechazado_ = true;
      }
      // The loop ends; the next attempt waits, and says why.
      mosquitto_disconnect(m_);
      return;
    }
    Publicar(base_ + "/estado", Servicio(estado_central::kEnLinea), true);
    {
      std::lock_guard l(mutex_);
      estado_.conectado = true;
      estado_.problema.clear();
      dicho_.clear();
      pausa_ = 1s;
      // Every printer's state again. What was in flight stays so:
      // libmosquitto sends it again on this connection itself.
      estados_.clear();
    }
    std::fprintf(stderr, "fiscald: central %s: conectado como %s\n", config_.broker.c_str(),
                 base_.c_str());
    novedades_.Notificar();
  }

  void AlDesconectar(int rc) {
    (void)rc;  // the loop's own error says why
    std::lock_guard l(mutex_);
    estado_.conectado = false;
    cv_.notify_all();
  }

  void AlPublicar(int mid) {
    std::pair<long long, std::string> r;
    {
      std::lock_guard l(mutex_);
      auto i = en_vuelo_.find(mid);
      if (i == en_vuelo_.end()) {
        // Acknowledged before its publisher wrote it down.
        tempranos_.insert(mid);
        return;
      }
      r = i->second;
      en_vuelo_.erase(i);
    }
    cv_.notify_all();
    if (r.first != 0) Publicado(r.first, r.second);
  }

  void Publicado(long long seq, const std::string& estado) {
    try {
      diario_.Publicado(seq, estado);
    } catch (const std::exception& e) {
      // Sent again later: harmless.
      std::fprintf(stderr, "fiscald: central: %s\n", e.what());
    }
    std::lock_guard l(mutex_);
    enviados_.erase(seq);
  }

  void AlRecibir(const mosquitto_message* m) {
    // {base}/{impresora}/trabajos or {base}/{impresora}/acciones
    const std::string topico = m->topic;
    const std::string impresora =
        topico.substr(base_.size() + 1, topico.size() - base_.size() - 1 - 9);
    const std::string cuerpo(static_cast<const char*>(m->payload),
                             static_cast<size_t>(std::max(0, m->payloadlen)));
    try {
      if (topico.ends_with("/acciones"))
        Accion(impresora, cuerpo);
      else
        Recibir(impresora, cuerpo);
    } catch (const std::exception& e) {
      // Not in the journal: not acknowledged. The acknowledgement queued
      // dies with the connection, and the broker sends the message again.
      std::fprintf(stderr, "fiscald: central: trabajo de la central sin guardar: %s\n", e.what());
      plataforma::CortarConexion(mosquitto_socket(m_));
    }
    novedades_.Notificar();
  }

  // A job's message: its job in the journal, or its refusal.
  void Recibir(const std::string& impresora, const std::string& cuerpo) {
    // As an HTTP refusal is answered: the status by its name, "codigo"
    // the same code, "campo" the field at fault.
    auto rechazar = [&](const std::string& clave, int estado, const std::string& error,
                        const char* que = nullptr, const std::string& campo = "") {
      diario_.AnotarRechazo(impresora, clave,
                            {{"estado", estado_central::kRechazado},
                             {"impresora", impresora},
                             {"clave", clave.empty() ? json(nullptr) : json(clave)},
                             {"estado_http", estado},
                             {"codigo", que ? que : CodigoDeEstado(estado)},
                             {"campo", campo.empty() ? json(nullptr) : json(campo)},
                             {"error", error}});
    };
    if (cuerpo.size() > kMaxCuerpo) return rechazar("", 413, "el cuerpo pasa de 64 KiB");
    json m;
    std::string error;
    if (!LeerObjeto(cuerpo, {"clave", "documento", "ordenes", "al_fallar", "vence"}, m, error))
      return rechazar("", 400, error, codigo::kCuerpoInvalido);
    if (!m.contains("clave") || !m["clave"].is_string())
      return rechazar("", 400, "falta \"clave\", la clave de idempotencia del trabajo",
                      codigo::kFaltaClave, "clave");
    const std::string clave = m["clave"].get<std::string>();
    if (!ClaveDeTopico(clave, error))
      return rechazar("", 400, error, codigo::kClaveInvalida, "clave");
    auto imp = std::find_if(impresoras_.begin(), impresoras_.end(),
                            [&](const auto& i) { return i->Config().nombre == impresora; });
    if (imp == impresoras_.end())
      return rechazar(clave, 404, MensajeSinImpresora(impresora), codigo::kImpresoraInexistente);
    // When the job stops being good: refused now, or once the printer
    // would take it.
    std::string vence;
    if (m.contains("vence")) {
      if (!m["vence"].is_string() || !EsHoraIso(m["vence"].get<std::string>()))
        return rechazar(clave, 400, "\"vence\" es una hora UTC como 2026-12-14T21:15:00.000Z",
                        codigo::kCuerpoInvalido, "vence");
      vence = m["vence"].get<std::string>();
      m.erase("vence");
      std::string id;
      // A key the journal holds is its job whenever it comes again; a new
      // one past its time is refused and never printed.
      if (vence <= Ahora() && !diario_.Previo(impresora, clave, {}, id)) {
        diario_.AnotarRechazo(impresora, clave,
                              {{"estado", estado_trabajo::kVencido},
                               {"impresora", impresora},
                               {"clave", clave},
                               {"vence", vence},
                               {"error", "el trabajo vencio el " + vence + " sin imprimirse"}});
        return;
      }
    }
    NuevoTrabajo n;
    if (m.contains("documento")) {
      if (m.contains("ordenes") || m.contains("al_fallar"))
        return rechazar(clave, 400, "va \"documento\" u \"ordenes\", no los dos",
                        codigo::kCuerpoInvalido);
      n = AltaDocumento(diario_, **imp, clave, m["documento"].dump(), true, true, vence);
    } else {
      m.erase("clave");
      n = AltaPedido(diario_, **imp, clave, m.dump(), true, true, vence);
    }
    if (n.rechazo) return rechazar(clave, n.rechazo, n.error, n.codigo, n.campo);
    if (n.alta == Diario::Alta::OtroCuerpo)
      return rechazar(clave, 422, MensajeOtroCuerpo(clave), codigo::kClaveConOtroCuerpo);
    if (n.alta == Diario::Alta::OtraImpresora)
      return rechazar(clave, 422, MensajeOtraImpresora(clave, n.id), codigo::kClaveDeOtraImpresora);
  }

  // An action of head office on a job it sent: {"clave": K, "accion":
  // "cancelar"} or {"clave": K, "accion": "resolver", "impreso": B}. Done,
  // the job's new state goes as its result; refused, the answer goes on
  // the job's topic with the words and code of HTTP and the action's name.
  void Accion(const std::string& impresora, const std::string& cuerpo) {
    json m;
    std::string error;
    if (!LeerObjeto(cuerpo, {"clave", "accion", "impreso", "numero"}, m, error) ||
        !m.contains("clave") || !m["clave"].is_string() ||
        !ClaveDeTopico(m["clave"].get<std::string>(), error)) {
      std::fprintf(stderr, "fiscald: central: accion sin clave: %s\n", error.c_str());
      return;
    }
    const std::string clave = m["clave"].get<std::string>();
    const std::string accion = m.value("accion", "");
    auto responder = [&](int estado, const std::string& que, const char* que_codigo = nullptr) {
      diario_.AnotarRechazo(impresora, clave,
                            {{"accion", accion},
                             {"impresora", impresora},
                             {"clave", clave},
                             {"estado_http", estado},
                             {"codigo", que_codigo ? que_codigo : CodigoDeEstado(estado)},
                             {"error", que}});
    };
    std::string id, estado;
    if (!diario_.Previo(impresora, clave, {}, id))
      return responder(404, "la caja no tiene un trabajo de clave \"" + clave + "\"",
                       codigo::kTrabajoInexistente);
    Diario::Cambio cambio;
    if (accion == "cancelar") {
      cambio = diario_.Cancelar(id, estado);
      if (cambio == Diario::Cambio::OtroEstado || cambio == Diario::Cambio::Consultando)
        return responder(409, "el trabajo ya empezo: esta " + estado, codigo::kTrabajoEmpezado);
    } else if (accion == "resolver") {
      // The body of POST .../resolver, checked as it is there.
      json cuerpo_http = m;
      cuerpo_http.erase("clave");
      cuerpo_http.erase("accion");
      bool impreso;
      json numero;
      std::string campo;
      if (!LeerResolucion(cuerpo_http.dump(), impreso, numero, error, campo))
        return responder(400, error, codigo::kCuerpoInvalido);
      auto imp = std::find_if(impresoras_.begin(), impresoras_.end(),
                              [&](const auto& i) { return i->Config().nombre == impresora; });
      if (auto t = diario_.Trabajo(id))
        numero = NumeroResuelto(
            imp == impresoras_.end() ? Familia::Desconocida : (*imp)->Config().familia, *t, numero);
      cambio = diario_.Resolver(id, impreso, numero, estado);
      if (cambio == Diario::Cambio::OtroEstado)
        return responder(409, "solo se resuelve un trabajo incierto, y este esta " + estado,
                         codigo::kTrabajoNoIncierto);
      if (cambio == Diario::Cambio::Consultando)
        return responder(409,
                         "el servicio espera que la impresora diga si imprimio este trabajo: "
                         "se resuelve cuando responda, o queda para una persona",
                         codigo::kTrabajoEnConsulta);
    } else {
      return responder(400, "se espera \"accion\": \"cancelar\", o \"resolver\" con \"impreso\"",
                       codigo::kCuerpoInvalido);
    }
    diario_.AnotarResultado(id);
  }

  // Sends the results the journal holds that the broker lacks.
  void PublicarResultados() {
    if (!Conectado()) return;
    for (const Diario::Resultado& r : diario_.PorPublicar(kLote)) {
      {
        std::lock_guard l(mutex_);
        auto e = enviados_.find(r.seq);
        if (e != enviados_.end() && e->second == r.estado) continue;
      }
      const std::string topico =
          Topico(r.impresora, r.clave.empty() ? "resultados" : "resultados/" + r.clave);
      if (!Publicar(topico, r.cuerpo.dump(-1, ' ', false, json::error_handler_t::replace), false,
                    r.seq, r.estado))
        return;
    }
  }

  // Each printer's state, retained, when it changed.
  void PublicarEstados() {
    if (!Conectado()) return;
    std::map<std::string, long long> inciertos;
    for (const auto& c : diario_.Conteos())
      if (c.estado == estado_trabajo::kIncierto) inciertos[c.impresora] = c.cantidad;
    for (auto& i : impresoras_) {
      const EstadoImpresora e = i->Estado();
      const std::string& nombre = i->Config().nombre;
      json j = {{"impresora", nombre},
                {"estado", e.estado},
                {"en_cola", diario_.EnCola(nombre)},
                {"ultimo_comprobante", nullptr},
                {"aviso", e.aviso.empty() ? json(nullptr) : json(e.aviso)},
                {"problema", e.problema.empty() ? json(nullptr) : json(e.problema)},
                {"papel", e.papel},
                {"cierre_z_pendiente", e.cierre_z_pendiente},
                {"documento_abierto", nullptr},
                {"inciertos", inciertos[nombre]},
                {"ultimo_cierre_z", UltimoCierreZ(i->Config().carpeta)}};
      if (e.ultimo_comprobante) j["ultimo_comprobante"] = *e.ultimo_comprobante;
      if (e.documento_abierto) j["documento_abierto"] = *e.documento_abierto;
      const std::string texto = j.dump(-1, ' ', false, json::error_handler_t::replace);
      {
        std::lock_guard l(mutex_);
        auto& [anterior, cuando] = estados_[nombre];
        if (anterior == texto && Reloj::now() - cuando < kEstadoVigente) continue;
      }
      j["hora"] = Ahora();
      if (!Publicar(Topico(nombre, "estado"),
                    j.dump(-1, ' ', false, json::error_handler_t::replace), true))
        continue;
      std::lock_guard l(mutex_);
      estados_[nombre] = {texto, Reloj::now()};
    }
  }

  // Wakes at every notice (a job ended, a message taken, a connection) and
  // every second, for the printers' states.
  void Publicador() {
    for (;;) {
      const uint64_t visto = novedades_.Generacion();
      {
        std::lock_guard l(mutex_);
        if (parando_) return;
      }
      try {
        PublicarResultados();
        PublicarEstados();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "fiscald: central: %s\n", e.what());
      }
      novedades_.Esperar(visto, Reloj::now() + 1s);
    }
  }

  const ConfigCentral config_;
  Diario& diario_;
  Novedades& novedades_;
  std::vector<std::unique_ptr<Impresora>>& impresoras_;
  std::string base_;
  mosquitto* m_ = nullptr;
  std::thread red_, publicador_;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool parando_ = false;      // the publisher ends
  bool cerrar_ = false;       // the connection ends
  Reloj::time_point cierre_;  // by then at the latest
  bool rechazado_ = false;    // the broker refused this attempt
  bool contesto_ = false;     // the broker answered this attempt's CONNECT
  int suscripcion_ = 0;       // the message id of the jobs' subscription
  std::string dicho_;         // the reason last written to the log
  EstadoCentral estado_;
  std::chrono::seconds pausa_ = 1s;
  // Results sent on this connection and not acknowledged yet, by message
  // id: (row, state sent); row 0 for the service's own state.
  std::map<int, std::pair<long long, std::string>> en_vuelo_;
  std::set<int> tempranos_;
  std::map<long long, std::string> enviados_;  // row -> state sent on this connection
  // printer -> the state it last sent (without its time) and when
  std::map<std::string, std::pair<std::string, Reloj::time_point>> estados_;
};

}  // namespace

std::unique_ptr<Central> ArrancarCentral(const Configuracion& config, Diario& diario,
                                         Novedades& novedades,
                                         std::vector<std::unique_ptr<Impresora>>& impresoras) {
  if (!config.central) return nullptr;
  auto c = std::make_unique<CentralMqtt>(config, diario, novedades, impresoras);
  std::string error;
  // Local printing never waits for head office: a link that cannot start
  // stays as it is, its reason in the log and in the service's state.
  if (!c->Arrancar(error)) {
    c->Detenida(error);
    std::fprintf(stderr, "fiscald: central %s: %s; las impresoras imprimen igual\n",
                 config.central->broker.c_str(), error.c_str());
  }
  return c;
}

}  // namespace fiscald
