/*
 * Stores head office's jobs in one SQLite table keyed by till, printer and client key, with every
 * method taking one mutex around its statements. Agregar makes or finds a job in state en_cola,
 * and Pendientes lists what must still be published to tills, both queued jobs and pending
 * actions. AnotarResultado takes a till's answer, either recording a state or clearing an action.
 * Accion sets an action and RespuestaAccion reads the till's reply to it. Trabajo, Ultimos, Estado
 * and Conteos are the read views.
 */
#include "central/diario_central.h"

#include <chrono>
#include <random>
#include <stdexcept>

#include "fiscald/hora.h"

namespace fiscalcentral {

namespace estado {
bool Final(const std::string& e) {
  return e == "hecho" || e == "fallido" || e == "cancelado" || e == kVencido || e == kRechazado;
}
}  // namespace estado

namespace {

// Wall-clock seconds as a double, stored in creado_s to order jobs and to compute ages.
double Segundos() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

using fiscald::Sentencia;

// Parses without exceptions; malformed text becomes a JSON null.
json Leer(const std::string& t) {
  json j = json::parse(t, nullptr, false);
  return j.is_discarded() ? json(nullptr) : j;
}

// Ids are "c" followed by 16 hex digits from one shared 64-bit generator seeded once, and the
// mutex guards that generator.
std::string NuevoId() {
  static std::mutex m;
  static std::mt19937_64 azar{std::random_device{}()};
  std::lock_guard l(m);
  char buf[24];
  std::snprintf(buf, sizeof buf, "c%016llx", static_cast<unsigned long long>(azar()));
  return buf;
}

// Armar reads these columns by position, so their order must match its indexes.
constexpr const char* kColumnas =
    "id, tienda, impresora, clave, estado, resultado, mensaje, accion, creado, actualizado";

// Starts from the till's stored result object, or an empty object, and writes head office's
// columns over it.
json Armar(Sentencia& s) {
  json j = Leer(s.Col(5));
  if (!j.is_object()) j = json::object();
  // The till's own id stays, under another name.
  if (j.contains("id")) j["id_caja"] = j["id"];
  const json mensaje = Leer(s.Col(6));
  j["id"] = s.Col(0);
  j["tienda"] = s.Col(1);
  j["impresora"] = s.Col(2);
  j["clave"] = s.Col(3);
  j["estado"] = s.Col(4);
  j["vence"] = mensaje.value("vence", "");
  j["creado_central"] = s.Col(8);
  j["actualizado_central"] = s.Col(9);
  // Null when no action waits; otherwise the name of the waiting action, such as "resolver".
  j["accion_pendiente"] = s.EsNulo(7) ? json(nullptr) : json(Leer(s.Col(7)).value("accion", ""));
  return j;
}

}  // namespace

// The busy timeout of 5000 ms waits for locks held by other connections. The UNIQUE constraint on
// (tienda, impresora, clave) backs Agregar's one-job-per-key rule.
DiarioCentral::DiarioCentral(const std::string& ruta) {
  db_.Abrir(ruta);
  sqlite3_busy_timeout(db_.db, 5000);
  db_.Ejecutar("PRAGMA journal_mode=WAL");
  db_.Ejecutar("PRAGMA synchronous=FULL");
  db_.Ejecutar(
      "CREATE TABLE IF NOT EXISTS trabajos ("
      " id TEXT PRIMARY KEY, tienda TEXT NOT NULL, impresora TEXT NOT NULL, clave TEXT NOT NULL,"
      " pedido TEXT NOT NULL, mensaje TEXT NOT NULL, estado TEXT NOT NULL, resultado TEXT,"
      " accion TEXT, respuesta_accion TEXT, creado TEXT NOT NULL, creado_s REAL NOT NULL,"
      " actualizado TEXT NOT NULL, UNIQUE (tienda, impresora, clave))");
  db_.Ejecutar("CREATE INDEX IF NOT EXISTS trabajos_estado ON trabajos (estado)");
}

DiarioCentral::~DiarioCentral() = default;

DiarioCentral::Alta DiarioCentral::Agregar(const std::string& tienda, const std::string& impresora,
                                           const std::string& clave, const std::string& pedido,
                                           const json& mensaje, std::string& id) {
  // The lookup and the insert run under one lock, so two requests with the same key in this
  // process cannot both insert.
  std::lock_guard l(mutex_);
  {
    Sentencia s(db_,
                "SELECT id, pedido FROM trabajos WHERE tienda = ? AND impresora = ? AND clave = ?");
    if (s.Texto(1, tienda).Texto(2, impresora).Texto(3, clave).Paso()) {
      id = s.Col(0);
      // For an existing key, the same body gives Repetido and a different one gives OtroCuerpo;
      // `id` is set in both cases.
      return s.Col(1) == pedido ? Alta::Repetido : Alta::OtroCuerpo;
    }
  }
  id = NuevoId();
  const std::string ahora = fiscald::Ahora();
  Sentencia s(db_,
              "INSERT INTO trabajos (id, tienda, impresora, clave, pedido, mensaje, estado, creado,"
              " creado_s, actualizado) VALUES (?, ?, ?, ?, ?, ?, 'en_cola', ?, ?, ?)");
  s.Texto(1, id).Texto(2, tienda).Texto(3, impresora).Texto(4, clave).Texto(5, pedido);
  s.Texto(6, mensaje.dump()).Texto(7, ahora).Real(8, Segundos()).Texto(9, ahora).Paso();
  return Alta::Nuevo;
}

std::optional<json> DiarioCentral::Trabajo(const std::string& id) {
  std::lock_guard l(mutex_);
  Sentencia s(db_, (std::string("SELECT ") + kColumnas + " FROM trabajos WHERE id = ?").c_str());
  if (!s.Texto(1, id).Paso()) return std::nullopt;
  return Armar(s);
}

std::optional<std::string> DiarioCentral::Estado(const std::string& id) {
  std::lock_guard l(mutex_);
  Sentencia s(db_, "SELECT estado FROM trabajos WHERE id = ?");
  if (!s.Texto(1, id).Paso()) return std::nullopt;
  return s.Col(0);
}

std::vector<json> DiarioCentral::Ultimos(const std::string& tienda, int limite) {
  std::lock_guard l(mutex_);
  // An empty tienda (?1 = '') selects every till; results are newest first by creado_s.
  Sentencia s(db_, (std::string("SELECT ") + kColumnas +
                    " FROM trabajos WHERE ?1 = '' OR tienda = ?1 ORDER BY creado_s DESC LIMIT ?2")
                       .c_str());
  s.Texto(1, tienda).Entero(2, limite);
  std::vector<json> r;
  while (s.Paso()) r.push_back(Armar(s));
  return r;
}

std::vector<DiarioCentral::Envio> DiarioCentral::Pendientes(const std::string& tienda) {
  std::lock_guard l(mutex_);
  // Queued jobs go to topic "trabajos" and pending actions to "acciones", merged by creation time
  // (column 6). A queued job that also has an action appears twice.
  Sentencia s(db_,
              "SELECT id, tienda, impresora, 'trabajos', mensaje, creado_s FROM trabajos"
              " WHERE estado = 'en_cola' AND (?1 = '' OR tienda = ?1)"
              " UNION ALL SELECT id, tienda, impresora, 'acciones', accion, creado_s FROM trabajos"
              " WHERE accion IS NOT NULL AND (?1 = '' OR tienda = ?1) ORDER BY 6");
  s.Texto(1, tienda);
  std::vector<Envio> r;
  while (s.Paso()) r.push_back({s.Col(0), s.Col(1), s.Col(2), s.Col(3), Leer(s.Col(4))});
  return r;
}

std::string DiarioCentral::AnotarResultado(const std::string& tienda, const std::string& impresora,
                                           const std::string& clave, const json& resultado) {
  std::lock_guard l(mutex_);
  std::string id, actual, accion;
  {
    Sentencia s(db_,
                "SELECT id, estado, accion FROM trabajos WHERE tienda = ? AND impresora = ? AND "
                "clave = ?");
    // An unknown key is not ours, so the result is ignored and an empty id is returned.
    if (!s.Texto(1, tienda).Texto(2, impresora).Texto(3, clave).Paso()) return {};
    id = s.Col(0);
    actual = s.Col(1);
    accion = s.EsNulo(2) ? "" : Leer(s.Col(2)).value("accion", "");
  }
  const std::string ahora = fiscald::Ahora();
  // A result carrying "accion" is a reply to an action: the action is cleared and the reply is
  // stored, with estado_http defaulting to 409.
  if (resultado.contains("accion")) {
    // The till's answer to an action it could not carry out.
    Sentencia s(db_,
                "UPDATE trabajos SET accion = NULL, respuesta_accion = ?, actualizado = ? WHERE id "
                "= ?");
    s.Texto(1, json{{"estado_http", resultado.value("estado_http", 409)},
                    {"codigo", resultado.value("codigo", "")},
                    {"error", resultado.value("error", "")}}
                   .dump())
        .Texto(2, ahora)
        .Texto(3, id)
        .Paso();
    return id;
  }
  const std::string nuevo = resultado.value("estado", "");
  // Only incierto or a final state is recorded; en_cola or any unknown state is ignored.
  if (nuevo != estado::kIncierto && !estado::Final(nuevo)) return {};
  // One final state: what comes after it (a repeated message's result)
  // changes nothing.
  if (estado::Final(actual)) return {};
  // The pending action is done when resolver gets any state but incierto, or when cancelar gets a
  // final state. For example, cancelar followed by incierto keeps the action, so it is sent again.
  const bool acabada = (accion == "resolver" && nuevo != estado::kIncierto) ||
                       (accion == "cancelar" && estado::Final(nuevo));
  Sentencia s(
      db_, acabada ? "UPDATE trabajos SET estado = ?, resultado = ?, actualizado = ?,"
                     " accion = NULL WHERE id = ?"
                   : "UPDATE trabajos SET estado = ?, resultado = ?, actualizado = ? WHERE id = ?");
  s.Texto(1, nuevo).Texto(2, resultado.dump()).Texto(3, ahora).Texto(4, id).Paso();
  return id;
}

// Replaces any pending action and clears the previous reply, so RespuestaAccion shows only the
// reply to this action.
void DiarioCentral::Accion(const std::string& id, const json& accion) {
  std::lock_guard l(mutex_);
  Sentencia s(
      db_, "UPDATE trabajos SET accion = ?, respuesta_accion = NULL, actualizado = ? WHERE id = ?");
  s.Texto(1, accion.dump()).Texto(2, fiscald::Ahora()).Texto(3, id).Paso();
}

std::optional<json> DiarioCentral::RespuestaAccion(const std::string& id) {
  std::lock_guard l(mutex_);
  Sentencia s(db_, "SELECT respuesta_accion FROM trabajos WHERE id = ?");
  // Returns nullopt both for an unknown id and for an action with no reply yet.
  if (!s.Texto(1, id).Paso() || s.EsNulo(0)) return std::nullopt;
  return Leer(s.Col(0));
}

std::vector<DiarioCentral::Conteo> DiarioCentral::Conteos() {
  std::lock_guard l(mutex_);
  Sentencia s(db_,
              "SELECT tienda, impresora, estado, count(*), min(creado_s) FROM trabajos"
              " GROUP BY tienda, impresora, estado");
  std::vector<Conteo> r;
  const double ahora = Segundos();
  // mas_antiguo is now minus the group's earliest creado_s; a group whose oldest job was made 90 s
  // ago gives 90.
  while (s.Paso())
    r.push_back({s.Col(0), s.Col(1), s.Col(2), s.ColEntero(3), ahora - s.ColReal(4)});
  return r;
}

}  // namespace fiscalcentral
