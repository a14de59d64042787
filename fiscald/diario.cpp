/*
 * Keeps each printer's jobs in a SQLite journal. trabajos holds each job's body and state; ordenes
 * holds every order started and ended within a job, by 1-based position. resultados_central holds
 * the results owed to the central broker, and conteos holds per-state counts kept by triggers. A
 * job moves through Agregar (en cola), Tomar (imprimiendo), EmpezarOrden and TerminarOrden.
 * Incierto or Recuperar leave it incierto with consultar set until AnotarConsulta, Asentar or
 * Resolver act on it. Each writer after construction locks mutex_ and picks the sync level with
 * Sincronizar before opening a Transaccion. Commits made at NORMAL stay pending until Asegurar.
 */
#include "fiscald/diario.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "fiscald/estados.h"
#include "fiscald/trabajo_api.h"

namespace fiscald {

// A transaction whose commit, when the journal is not synchronous then,
// is not on disk yet (Asegurar).
class Diario::Transaccion : public fiscald::Transaccion {
 public:
  explicit Transaccion(Diario& diario) : fiscald::Transaccion(diario.db_), diario_(diario) {}
  void Confirmar() {
    fiscald::Transaccion::Confirmar();
    // Under NORMAL the commit leaves work for Asegurar. Under FULL the log was synced with every
    // earlier commit in it, so nothing is pending.
    diario_.sin_asegurar_ = !diario_.sincrono_;
  }

 private:
  Diario& diario_;
};

namespace {

namespace et = estado_trabajo;

// A JSON text the journal stored; a row that does not read is the
// journal's error, not the caller's.
json Leer(const std::string& texto) {
  // Parsing without exceptions lets an unreadable row raise ErrorDiario, carrying its first 80
  // characters, instead of a JSON parse error.
  json j = json::parse(texto, nullptr, false);
  if (j.is_discarded()) throw ErrorDiario("diario: una fila ilegible: " + texto.substr(0, 80));
  return j;
}

// IF NOT EXISTS leaves an existing journal's tables untouched, which is why later columns go
// through Columna. DeberResultado's ON CONFLICT relies on resultados_central.trabajo being UNIQUE,
// and refusals, whose trabajo is NULL, never conflict with each other.
constexpr const char* kEsquema = R"(
CREATE TABLE IF NOT EXISTS trabajos (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  impresora TEXT NOT NULL,
  clave TEXT NOT NULL,
  cuerpo TEXT NOT NULL,
  estado TEXT NOT NULL,
  creado TEXT NOT NULL,
  terminado TEXT,
  incierto TEXT,
  consultar INTEGER NOT NULL DEFAULT 0,
  resuelto TEXT,
  antes TEXT,
  mensaje TEXT,
  huella TEXT,
  paso TEXT,
  vence TEXT,
  UNIQUE (impresora, clave)
);
CREATE INDEX IF NOT EXISTS trabajos_cola ON trabajos (impresora, estado, seq);
CREATE INDEX IF NOT EXISTS trabajos_clave ON trabajos (clave);
CREATE TABLE IF NOT EXISTS ordenes (
  trabajo TEXT NOT NULL,
  posicion INTEGER NOT NULL,
  orden INTEGER NOT NULL,
  empezada TEXT NOT NULL,
  terminada TEXT,
  resultado TEXT,
  PRIMARY KEY (trabajo, posicion)
);
CREATE TABLE IF NOT EXISTS resultados_central (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  impresora TEXT NOT NULL,
  clave TEXT NOT NULL,
  trabajo TEXT UNIQUE,
  rechazo TEXT,
  publicado TEXT
);
)";

// How many jobs each printer has in each state, kept by the journal with
// every change of a job: what /metrics and the printers' list read, at any
// size of the journal. A journal written before it gets it filled once.
constexpr const char* kConteos = R"(
CREATE TABLE conteos (
  impresora TEXT NOT NULL,
  estado TEXT NOT NULL,
  cantidad INTEGER NOT NULL,
  PRIMARY KEY (impresora, estado)
) WITHOUT ROWID;
INSERT INTO conteos SELECT impresora, estado, COUNT(*) FROM trabajos GROUP BY impresora, estado;
CREATE TRIGGER conteos_alta AFTER INSERT ON trabajos BEGIN
  INSERT INTO conteos VALUES (NEW.impresora, NEW.estado, 1)
    ON CONFLICT (impresora, estado) DO UPDATE SET cantidad = cantidad + 1;
END;
CREATE TRIGGER conteos_cambio AFTER UPDATE OF estado ON trabajos
WHEN OLD.estado != NEW.estado BEGIN
  UPDATE conteos SET cantidad = cantidad - 1
    WHERE impresora = OLD.impresora AND estado = OLD.estado;
  INSERT INTO conteos VALUES (NEW.impresora, NEW.estado, 1)
    ON CONFLICT (impresora, estado) DO UPDATE SET cantidad = cantidad + 1;
END;
CREATE TRIGGER conteos_baja AFTER DELETE ON trabajos BEGIN
  UPDATE conteos SET cantidad = cantidad - 1
    WHERE impresora = OLD.impresora AND estado = OLD.estado;
END;
)";

// ArmarTrabajo reads these by index, from 0 (id) to 10 (paso), so this order and those indexes
// change together.
constexpr const char* kColumnasTrabajo =
    "id, impresora, clave, cuerpo, estado, creado, terminado, incierto, resuelto, mensaje, paso";

}  // namespace

Diario::Diario(const std::string& ruta) {
  db_.Abrir(ruta);
  // Waits up to 5000 ms on a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_.db, 5000);
  try {
    // WAL keeps readers off the writer's way; FULL makes a commit reach
    // the disk before it returns, NORMAL only the log (see Sincronizar).
    db_.Ejecutar("PRAGMA journal_mode=WAL");
    db_.Ejecutar("PRAGMA synchronous=FULL");
    db_.Ejecutar(kEsquema);
    // A journal written before these columns existed.
    Columna("antes", "TEXT");
    Columna("mensaje", "TEXT");
    Columna("huella", "TEXT");
    Columna("paso", "TEXT");
    Columna("vence", "TEXT");
    bool con_conteos;
    {
      Sentencia s(db_, "SELECT 1 FROM sqlite_master WHERE name = 'conteos'");
      con_conteos = s.Paso();
    }
    if (!con_conteos) {
      // The table, its starting counts and its triggers are committed together, so conteos never
      // exists without them.
      Transaccion t(*this);
      db_.Ejecutar(kConteos);
      t.Confirmar();
    }
  } catch (...) {
    // Diario's destructor never runs for a constructor that throws, so the connection is closed
    // here before rethrowing.
    db_.Cerrar();
    throw;
  }
}

Diario::~Diario() = default;

void Diario::Columna(const char* nombre, const char* tipo) {
  Sentencia s(db_, "SELECT 1 FROM pragma_table_info('trabajos') WHERE name = ?");
  s.Texto(1, nombre);
  if (s.Paso()) return;
  db_.Ejecutar((std::string("ALTER TABLE trabajos ADD COLUMN ") + nombre + " " + tipo).c_str());
}

void Diario::Sincronizar(bool si) {
  if (si == sincrono_) return;
  Sentencia(db_, si ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL").Correr();
  sincrono_ = si;
}

void Diario::Asegurar() {
  std::lock_guard l(mutex_);
  if (!sin_asegurar_) return;
  // What a commit under synchronous=FULL does before it returns: the log
  // reaches the disk, with every commit in it. Without an open log (WAL
  // could not be used) SQLite has synced each commit already.
  sqlite3_file* log = nullptr;
  if (sqlite3_file_control(db_.db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
      log && log->pMethods && log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) != SQLITE_OK)
    throw ErrorDiario("diario: no se pudo llevar el registro al disco");
  // Cleared only after a successful sync; a throw leaves it set, so the next call syncs again.
  sin_asegurar_ = false;
}

// Turns every job left imprimiendo into incierto with consultar = 1, so the printer is asked about
// the job instead of printing it again. Returns how many jobs changed.
int Diario::Recuperar() {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  Sentencia s(db_, "SELECT id FROM trabajos WHERE estado = ?");
  s.Texto(1, et::kImprimiendo);
  // All ids are read before the first UPDATE, so the SELECT is finished before the rows it read
  // change.
  std::vector<std::string> ids;
  while (s.Paso()) ids.push_back(s.Col(0));
  for (const std::string& id : ids) {
    // The order that had started and not ended, if one had.
    Sentencia o(db_,
                "SELECT posicion, orden FROM ordenes WHERE trabajo = ? AND terminada IS NULL "
                "ORDER BY posicion DESC LIMIT 1");
    o.Texto(1, id);
    json inc = {{"motivo", "el servicio se detuvo durante el trabajo"},
                {"orden", nullptr},
                {"posicion", nullptr}};
    // With no order started and left unended, orden and posicion stay null in the stored doubt.
    if (o.Paso()) inc["posicion"] = o.ColEntero(0), inc["orden"] = o.ColEntero(1);
    Sentencia u(db_,
                "UPDATE trabajos SET estado = ?, terminado = ?, incierto = ?, consultar = 1 "
                "WHERE id = ?");
    u.Texto(1, et::kIncierto).Texto(2, Ahora()).Texto(3, inc.dump()).Texto(4, id).Paso();
  }
  t.Confirmar();
  return static_cast<int>(ids.size());
}

// Takes no lock; Previo and Agregar hold mutex_. On any match it writes the found job's id into
// `id`. With no job under the key it returns nothing and leaves `id` as it was.
std::optional<Diario::Alta> Diario::BuscarClave(const std::string& impresora,
                                                const std::string& clave, const std::string& huella,
                                                std::string& id) {
  // A job stored without a huella is compared by its body. A journal of
  // before keys were the service's may hold one key on two printers: this
  // printer's job is the one.
  Sentencia s(db_,
              "SELECT id, COALESCE(huella, cuerpo), impresora = ? FROM trabajos WHERE clave = ? "
              "ORDER BY impresora = ? DESC LIMIT 1");
  s.Texto(1, impresora).Texto(2, clave).Texto(3, impresora);
  if (!s.Paso()) return std::nullopt;
  id = s.Col(0);
  // Col(2) is SQLite's 1 or 0 for impresora = ?, read as text.
  if (s.Col(2) != "1") return Alta::OtraImpresora;
  return s.Col(1) == huella ? Alta::Repetido : Alta::OtroCuerpo;
}

std::optional<Diario::Alta> Diario::Previo(const std::string& impresora, const std::string& clave,
                                           const std::string& huella, std::string& id) {
  std::lock_guard l(mutex_);
  return BuscarClave(impresora, clave, huella, id);
}

Diario::Alta Diario::Agregar(const std::string& impresora, const std::string& clave,
                             const std::string& cuerpo, std::string& id, const std::string& huella,
                             bool sincronizar, bool para_central, const std::string& vence) {
  std::lock_guard l(mutex_);
  // A job the broker waits on is committed at FULL even when the caller did not ask for it.
  Sincronizar(sincronizar || para_central);
  Transaccion t(*this);
  // Without a huella the body itself is compared, just as BuscarClave falls back to cuerpo for
  // rows stored without one.
  if (auto previo = BuscarClave(impresora, clave, huella.empty() ? cuerpo : huella, id)) {
    // A repeat arriving through the broker sets the existing job's result to be published again.
    // Other outcomes write nothing and return without committing.
    if (*previo == Alta::Repetido && para_central) {
      DeberResultado(id);
      t.Confirmar();
    }
    return *previo;
  }
  Sentencia i(db_,
              "INSERT INTO trabajos (id, impresora, clave, cuerpo, estado, creado, huella, vence) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  i.Texto(1, id).Texto(2, impresora).Texto(3, clave).Texto(4, cuerpo).Texto(5, et::kEnCola);
  i.Texto(6, Ahora());
  // An empty huella or vence is stored as NULL, which BuscarClave's COALESCE and VencerEnCola
  // treat as absent.
  huella.empty() ? i.Nulo(7) : i.Texto(7, huella);
  vence.empty() ? i.Nulo(8) : i.Texto(8, vence);
  i.Paso();
  if (para_central) DeberResultado(id);
  t.Confirmar();
  return Alta::Nuevo;
}

std::optional<TrabajoTomado> Diario::Tomar(const std::string& impresora, const json& antes,
                                           int& vencidos) {
  std::lock_guard l(mutex_);
  // Reset first, so it reads 0 on every early return.
  vencidos = 0;
  {
    // A printer asks after each job and every second while idle: with
    // nothing queued, no write transaction.
    Sentencia hay(db_, "SELECT 1 FROM trabajos WHERE impresora = ? AND estado = ? LIMIT 1");
    hay.Texto(1, impresora).Texto(2, et::kEnCola);
    if (!hay.Paso()) return std::nullopt;
  }
  Sincronizar(true);
  Transaccion t(*this);
  // A job that waited past its time (the printer busy) ends here, in the
  // commit that would have started it: it never reaches the printer.
  vencidos = VencerEnCola(impresora);
  Sentencia s(db_,
              "SELECT id, cuerpo FROM trabajos WHERE impresora = ? AND estado = ? "
              "ORDER BY seq LIMIT 1");
  s.Texto(1, impresora).Texto(2, et::kEnCola);
  if (!s.Paso()) {
    // Commits only when expiries changed rows; if every queued job had expired, they are the only
    // change.
    if (vencidos > 0) t.Confirmar();
    return std::nullopt;
  }
  TrabajoTomado tomado{s.Col(0), Leer(s.Col(1))};
  const json& ordenes = tomado.pedido.value("ordenes", json());
  // The first order must be readable, because the same commit records it as started at position 1.
  if (!ordenes.is_array() || ordenes.empty() || !ordenes[0].value("orden", json()).is_number())
    throw ErrorDiario("diario: el trabajo " + tomado.id + " no tiene ordenes legibles");
  Sentencia u(db_, "UPDATE trabajos SET estado = ?, antes = ? WHERE id = ?");
  // antes is what PorConsultar hands back with the job if it becomes a doubt.
  u.Texto(1, et::kImprimiendo).Texto(2, antes.dump()).Texto(3, tomado.id).Paso();
  AnotarInicio(tomado.id, 1, ordenes[0]["orden"].get<int>());
  t.Confirmar();
  return tomado;
}

// Runs inside the caller's transaction. ?2 serves as both terminado and the limit, and vence is
// compared with Ahora() as text, so both need the same sortable format. sqlite3_changes counts
// this UPDATE's rows only, not those of the triggers.
int Diario::VencerEnCola(const std::string& impresora) {
  Sentencia v(db_,
              "UPDATE trabajos SET estado = ?1, terminado = ?2, "
              "mensaje = 'el trabajo vencio el ' || vence || ' sin imprimirse' "
              "WHERE impresora = ?3 AND estado = ?4 AND vence IS NOT NULL AND vence <= ?2");
  v.Texto(1, et::kVencido).Texto(2, Ahora()).Texto(3, impresora).Texto(4, et::kEnCola).Correr();
  return sqlite3_changes(db_.db);
}

int Diario::Vencer(const std::string& impresora) {
  std::lock_guard l(mutex_);
  {
    // Asked every few seconds while a printer is off: a write only when
    // there is something to end.
    Sentencia hay(db_,
                  "SELECT 1 FROM trabajos WHERE impresora = ? AND estado = ? AND vence IS NOT "
                  "NULL AND vence <= ? LIMIT 1");
    hay.Texto(1, impresora).Texto(2, et::kEnCola).Texto(3, Ahora());
    if (!hay.Paso()) return 0;
  }
  Sincronizar(true);
  Transaccion t(*this);
  const int n = VencerEnCola(impresora);
  t.Confirmar();
  return n;
}

void Diario::AnotarInicio(const std::string& id, int posicion, int orden) {
  // Positions are 1-based, as Tomar starts at 1, and the primary key allows one row per job and
  // position.
  Sentencia s(db_, "INSERT INTO ordenes (trabajo, posicion, orden, empezada) VALUES (?, ?, ?, ?)");
  s.Texto(1, id).Entero(2, posicion).Entero(3, orden).Texto(4, Ahora()).Paso();
}

void Diario::AnotarFin(const std::string& id, int posicion, const json& resultado) {
  Sentencia s(db_,
              "UPDATE ordenes SET terminada = ?, resultado = ? WHERE trabajo = ? AND posicion = ?");
  s.Texto(1, Ahora()).Texto(2, resultado.dump()).Texto(3, id).Entero(4, posicion).Paso();
}

void Diario::EmpezarOrden(const std::string& id, int posicion, int orden,
                          const std::optional<Fin>& anterior) {
  std::lock_guard l(mutex_);
  // Where the job stands, nothing more: a power cut that loses it leaves
  // the job incierto all the same, never run again.
  Sincronizar(false);
  Transaccion t(*this);
  // Ending the previous order and starting the next share one commit, so the journal never shows
  // both orders open at once.
  if (anterior) AnotarFin(id, anterior->posicion, anterior->resultado);
  AnotarInicio(id, posicion, orden);
  t.Confirmar();
}

void Diario::TerminarOrden(const std::string& id, int posicion, const json& resultado,
                           std::string_view estado, const std::string& mensaje,
                           const std::string& paso) {
  std::lock_guard l(mutex_);
  // Only a commit that ends the job, with estado given, runs at FULL; ending just an order runs at
  // NORMAL.
  Sincronizar(!estado.empty());
  Transaccion t(*this);
  AnotarFin(id, posicion, resultado);
  if (!estado.empty()) {
    Sentencia u(
        db_, "UPDATE trabajos SET estado = ?, terminado = ?, mensaje = ?, paso = ? WHERE id = ?");
    u.Texto(1, estado).Texto(2, Ahora());
    mensaje.empty() ? u.Nulo(3) : u.Texto(3, mensaje);
    paso.empty() ? u.Nulo(4) : u.Texto(4, paso);
    u.Texto(5, id).Paso();
  }
  t.Confirmar();
}

void Diario::Incierto(const std::string& id, const json& incierto, const std::optional<Fin>& fin) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  if (fin) AnotarFin(id, fin->posicion, fin->resultado);
  // consultar = 1 puts the job on PorConsultar's list for the printer to be asked.
  Sentencia u(db_,
              "UPDATE trabajos SET estado = ?, terminado = ?, incierto = ?, consultar = 1 "
              "WHERE id = ?");
  u.Texto(1, et::kIncierto).Texto(2, Ahora()).Texto(3, incierto.dump()).Texto(4, id).Paso();
  t.Confirmar();
}

std::vector<Duda> Diario::PorConsultar(const std::string& impresora) {
  std::lock_guard l(mutex_);
  Sentencia s(db_,
              "SELECT id, cuerpo, antes FROM trabajos WHERE impresora = ? AND consultar = 1 "
              "ORDER BY seq");
  s.Texto(1, impresora);
  std::vector<Duda> dudas;
  while (s.Paso()) {
    // A NULL antes becomes null json. empezadas lists every order started, ended or not, in
    // position order.
    Duda d{s.Col(0), Leer(s.Col(1)), s.EsNulo(2) ? json() : Leer(s.Col(2)), {}};
    Sentencia o(db_, "SELECT orden FROM ordenes WHERE trabajo = ? ORDER BY posicion");
    o.Texto(1, d.id);
    while (o.Paso()) d.empezadas.push_back(static_cast<int>(o.ColEntero(0)));
    dudas.push_back(std::move(d));
  }
  return dudas;
}

void Diario::AnotarEnIncierto(const std::string& id, const json& respuesta) {
  Sentencia s(db_, "SELECT incierto FROM trabajos WHERE id = ?");
  s.Texto(1, id);
  if (!s.Paso()) return;
  // json::update overwrites the keys the answer repeats and keeps the rest. Clearing consultar
  // takes the job off PorConsultar's list. A missing job is skipped.
  json inc = s.EsNulo(0) ? json::object() : Leer(s.Col(0));
  inc.update(respuesta);
  Sentencia u(db_, "UPDATE trabajos SET incierto = ?, consultar = 0 WHERE id = ?");
  u.Texto(1, inc.dump()).Texto(2, id).Paso();
}

void Diario::AnotarConsulta(const std::string& id, const json& respuesta) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  AnotarEnIncierto(id, respuesta);
  t.Confirmar();
}

void Diario::Asentar(const std::string& id, const json& respuesta, bool impreso,
                     const std::string& mensaje, const json& comprobante,
                     const std::optional<Fin>& fin) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  if (fin) AnotarFin(id, fin->posicion, fin->resultado);
  // The answer is merged and consultar cleared even if the job is no longer incierto; only the
  // state change below is guarded.
  AnotarEnIncierto(id, respuesta);
  const json resuelto = {{"impreso", impreso},
                         {"cuando", Ahora()},
                         {"por", "servicio"},
                         {"ultimo_comprobante", comprobante}};
  Sentencia u(db_,
              "UPDATE trabajos SET estado = ?, resuelto = ?, mensaje = ? "
              "WHERE id = ? AND estado = ?");
  // Matching only incierto keeps a job already settled another way from being overwritten.
  u.Texto(1, impreso ? et::kHecho : et::kFallido).Texto(2, resuelto.dump()).Texto(3, mensaje);
  u.Texto(4, id).Texto(5, et::kIncierto).Paso();
  t.Confirmar();
}

std::optional<std::string> Diario::Estado(const std::string& id) {
  std::lock_guard l(mutex_);
  std::string estado;
  if (!LeerEstado(id, estado)) return std::nullopt;
  return estado;
}

bool Diario::LeerEstado(const std::string& id, std::string& estado) {
  Sentencia s(db_, "SELECT estado FROM trabajos WHERE id = ?");
  s.Texto(1, id);
  if (!s.Paso()) return false;
  estado = s.Col(0);
  return true;
}

// Only a queued job can be cancelled, and cancelling one already cancelled reports Hecho again.
// `estado` returns the job's state, which is cancelado after success. Refusals return without
// committing.
Diario::Cambio Diario::Cancelar(const std::string& id, std::string& estado) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  if (!LeerEstado(id, estado)) return Cambio::NoExiste;
  if (estado == et::kCancelado) return Cambio::Hecho;
  if (estado != et::kEnCola) return Cambio::OtroEstado;
  Sentencia u(db_, "UPDATE trabajos SET estado = ?, terminado = ? WHERE id = ?");
  u.Texto(1, et::kCancelado).Texto(2, Ahora()).Texto(3, id).Paso();
  t.Confirmar();
  estado = et::kCancelado;
  return Cambio::Hecho;
}

Diario::Cambio Diario::Resolver(const std::string& id, bool impreso, const json& numero,
                                std::string& estado) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  if (!LeerEstado(id, estado)) return Cambio::NoExiste;
  if (estado != et::kIncierto) return Cambio::OtroEstado;
  Sentencia c(db_, "SELECT consultar FROM trabajos WHERE id = ?");
  c.Texto(1, id);
  // While the printer is still to be asked (consultar != 0), a manual settling is refused.
  if (c.Paso() && c.ColEntero(0) != 0) return Cambio::Consultando;
  estado = impreso ? et::kHecho : et::kFallido;
  // Having no "por" key is what makes CierreResuelto credit this to "persona".
  json resuelto = {{"impreso", impreso}, {"cuando", Ahora()}};
  // The number a document's job shows, as the printer's answer would.
  if (impreso && numero.is_number_integer()) resuelto["ultimo_comprobante"] = numero;
  Sentencia u(db_, "UPDATE trabajos SET estado = ?, resuelto = ?, consultar = 0 WHERE id = ?");
  u.Texto(1, estado).Texto(2, resuelto.dump()).Texto(3, id).Paso();
  t.Confirmar();
  return Cambio::Hecho;
}

// Expects a row selected with kColumnasTrabajo. Only orders with a stored result are included, in
// position order, so an order still open is absent.
json Diario::ArmarTrabajo(Sentencia& f) {
  FilaTrabajo fila;
  fila.id = f.Col(0);
  fila.impresora = f.Col(1);
  fila.clave = f.Col(2);
  fila.estado = f.Col(4);
  fila.creado = f.Col(5);
  if (!f.EsNulo(6)) fila.terminado = f.Col(6);
  if (!f.EsNulo(9)) fila.mensaje = f.Col(9);
  if (!f.EsNulo(10)) fila.paso = f.Col(10);
  fila.pedido = Leer(f.Col(3));
  if (!f.EsNulo(7)) fila.incierto = Leer(f.Col(7));
  if (!f.EsNulo(8)) fila.resuelto = Leer(f.Col(8));
  Sentencia o(db_,
              "SELECT resultado FROM ordenes WHERE trabajo = ? AND resultado IS NOT NULL "
              "ORDER BY posicion");
  o.Texto(1, fila.id);
  while (o.Paso()) fila.resultados.push_back(Leer(o.Col(0)));
  return TrabajoApi(fila);
}

std::optional<json> Diario::Trabajo(const std::string& id) {
  std::lock_guard l(mutex_);
  Sentencia s(db_,
              (std::string("SELECT ") + kColumnasTrabajo + " FROM trabajos WHERE id = ?").c_str());
  s.Texto(1, id);
  if (!s.Paso()) return std::nullopt;
  return ArmarTrabajo(s);
}

std::vector<json> Diario::Ultimos(const std::string& impresora, int limite) {
  std::lock_guard l(mutex_);
  Sentencia s(db_, (std::string("SELECT ") + kColumnasTrabajo +
                    " FROM trabajos WHERE ?1 = '' OR impresora = ?1 ORDER BY seq DESC LIMIT ?2")
                       .c_str());
  // An empty impresora (?1 = '') lists every printer's jobs, newest first.
  s.Texto(1, impresora).Entero(2, limite);
  std::vector<json> v;
  while (s.Paso()) v.push_back(ArmarTrabajo(s));
  return v;
}

std::optional<long long> Diario::UltimoNumero(const std::string& impresora, const std::string& tipo,
                                              const std::string& letra) {
  // Only the newest hecho job of this tipo and letra is looked at, and a missing letra matches ''.
  // If neither its last ended order's result nor its resuelto holds a number, the result is empty,
  // with no older job tried.
  std::lock_guard l(mutex_);
  // The newest ended document of the kind whose number is known: its
  // closing's answer, or the number a settled doubt gave.
  Sentencia s(db_,
              "SELECT COALESCE((SELECT json_extract(o.resultado, '$.ultimo_comprobante') "
              "FROM ordenes o WHERE o.trabajo = t.id AND o.resultado IS NOT NULL "
              "ORDER BY o.posicion DESC LIMIT 1), json_extract(t.resuelto, "
              "'$.ultimo_comprobante')) FROM trabajos t WHERE t.impresora = ?1 AND t.estado = ?2 "
              "AND json_extract(t.cuerpo, '$.documento.tipo') = ?3 "
              "AND COALESCE(json_extract(t.cuerpo, '$.documento.letra'), '') = ?4 "
              "ORDER BY t.seq DESC LIMIT 1");
  s.Texto(1, impresora).Texto(2, et::kHecho).Texto(3, tipo).Texto(4, letra);
  if (!s.Paso() || s.EsNulo(0)) return std::nullopt;
  return s.ColEntero(0);
}

// Returns jobs newer than `desde`, plus every job still en cola, imprimiendo or incierto whatever
// its seq. A caller passing the highest seq it has seen still sees unfinished jobs change.
std::vector<Diario::Vistazo> Diario::Cambiantes(long long desde) {
  std::lock_guard l(mutex_);
  Sentencia s(db_,
              "SELECT seq, id, impresora, estado FROM trabajos "
              "WHERE seq > ?1 OR estado IN (?2, ?3, ?4) ORDER BY seq");
  s.Entero(1, desde).Texto(2, et::kEnCola).Texto(3, et::kImprimiendo).Texto(4, et::kIncierto);
  std::vector<Vistazo> v;
  while (s.Paso()) v.push_back({s.ColEntero(0), s.Col(1), s.Col(2), s.Col(3)});
  return v;
}

namespace {

// Results not yet sent as they are: a refusal never sent, a job ended in
// a state the broker does not have. ?1 to ?5, the final states.
constexpr const char* kPorPublicar =
    "FROM resultados_central r LEFT JOIN trabajos t ON t.id = r.trabajo "
    "WHERE (r.trabajo IS NULL AND r.publicado IS NULL) OR "
    "(t.estado IN (?1, ?2, ?3, ?4, ?5) AND (r.publicado IS NULL OR r.publicado != t.estado))";

}  // namespace

// Binds ?1 to ?5 of kPorPublicar. Incierto counts as final there, so an incierto job is sent once
// as such and again after it is settled.
Sentencia& Diario::Finales(Sentencia& s) {
  return s.Texto(1, et::kHecho)
      .Texto(2, et::kFallido)
      .Texto(3, et::kIncierto)
      .Texto(4, et::kCancelado)
      .Texto(5, et::kVencido);
}

// Upsert: the first call inserts the job's row, and a later one sets publicado back to NULL so the
// current state is sent again. An unknown id inserts nothing.
void Diario::DeberResultado(const std::string& id) {
  Sentencia s(db_,
              "INSERT INTO resultados_central (impresora, clave, trabajo) "
              "SELECT impresora, clave, id FROM trabajos WHERE id = ? "
              "ON CONFLICT (trabajo) DO UPDATE SET publicado = NULL");
  s.Texto(1, id).Paso();
}

void Diario::AnotarResultado(const std::string& id) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  DeberResultado(id);
  t.Confirmar();
}

void Diario::AnotarRechazo(const std::string& impresora, const std::string& clave,
                           const json& cuerpo) {
  std::lock_guard l(mutex_);
  Sincronizar(true);
  Transaccion t(*this);
  // trabajo stays NULL, and a UNIQUE column accepts many NULLs, so each refusal is its own row.
  Sentencia s(db_, "INSERT INTO resultados_central (impresora, clave, rechazo) VALUES (?, ?, ?)");
  s.Texto(1, impresora).Texto(2, clave).Texto(3, cuerpo.dump()).Paso();
  t.Confirmar();
}

std::vector<Diario::Resultado> Diario::PorPublicar(int limite) {
  std::lock_guard l(mutex_);
  Sentencia s(db_,
              (std::string("SELECT r.seq, r.impresora, r.clave, r.trabajo, r.rechazo, t.estado ") +
               kPorPublicar + " ORDER BY r.seq LIMIT ?6")
                  .c_str());
  Finales(s).Entero(6, limite);
  std::vector<Resultado> v;
  std::vector<std::string> trabajos;
  while (s.Paso()) {
    // A row without trabajo is a refusal: its state is kRechazado and its body is the stored
    // refusal.
    const bool rechazo = s.EsNulo(3);
    v.push_back({s.ColEntero(0), s.Col(1), s.Col(2),
                 rechazo ? std::string(estado_central::kRechazado) : s.Col(5),
                 rechazo ? Leer(s.Col(4)) : json()});
    trabajos.push_back(rechazo ? "" : s.Col(3));
  }
  // A job's body is its API form from Trabajo, or null json if the job row is gone.
  for (size_t i = 0; i < v.size(); ++i)
    if (!trabajos[i].empty()) v[i].cuerpo = Trabajo(trabajos[i]).value_or(json());
  return v;
}

void Diario::Publicado(long long seq, const std::string& estado) {
  std::lock_guard l(mutex_);
  // Lost with a power cut, the result is only sent again.
  Sincronizar(false);
  Transaccion t(*this);
  // An incierto result is kept and marked, so once the job is settled its state differs from
  // publicado and kPorPublicar lists it again.
  if (estado == et::kIncierto) {
    Sentencia s(db_, "UPDATE resultados_central SET publicado = ? WHERE seq = ?");
    s.Texto(1, estado).Entero(2, seq).Paso();
  } else {
    // Only if the job is still in that state: a result sent as it was a
    // moment ago is sent again as it is now.
    Sentencia s(db_,
                "DELETE FROM resultados_central WHERE seq = ?1 AND (trabajo IS NULL OR "
                "(SELECT estado FROM trabajos WHERE id = trabajo) = ?2)");
    // A row sent as hecho is deleted only if the job is still hecho. Refusals, which have no
    // trabajo, are deleted outright.
    s.Entero(1, seq).Texto(2, estado).Paso();
  }
  t.Confirmar();
}

long long Diario::SinPublicar() {
  std::lock_guard l(mutex_);
  Sentencia s(db_, (std::string("SELECT COUNT(*) ") + kPorPublicar).c_str());
  Finales(s).Paso();
  return s.ColEntero(0);
}

std::vector<Diario::Conteo> Diario::Conteos() {
  std::lock_guard l(mutex_);
  // A state whose count fell to 0 keeps its row, hence cantidad > 0.
  Sentencia s(db_,
              "SELECT impresora, estado, cantidad FROM conteos WHERE cantidad > 0 "
              "ORDER BY impresora, estado");
  std::vector<Conteo> v;
  while (s.Paso()) v.push_back({s.Col(0), s.Col(1), s.ColEntero(2)});
  return v;
}

long long Diario::EnCola(const std::string& impresora) {
  std::lock_guard l(mutex_);
  // Reads the trigger-kept count, so the cost does not grow with the journal. No row means 0.
  Sentencia s(db_, "SELECT cantidad FROM conteos WHERE impresora = ? AND estado = ?");
  s.Texto(1, impresora).Texto(2, et::kEnCola);
  return s.Paso() ? s.ColEntero(0) : 0;
}

long long Diario::Depurar(int dias) {
  // The jobs are walked by their order of arrival, a slice at a time, each
  // slice its own short transaction: a sale waits for one slice at most.
  // Past the first job that arrived after the limit, none ended before it.
  constexpr long long kTramo = 1000;
  long long desde = 0, borrados = 0;
  for (;;) {
    // The lock is taken per slice, so other callers run between slices.
    std::lock_guard l(mutex_);
    std::string limite;
    {
      // The limit has the 'YYYY-MM-DDTHH:MM:SS.sssZ' form and is compared as text with terminado
      // and creado.
      Sentencia s(db_, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', 'now', ?)");
      s.Texto(1, "-" + std::to_string(dias) + " days").Paso();
      limite = s.Col(0);
    }
    // Lost with a power cut, a removal is only made again.
    Sincronizar(false);
    Transaccion t(*this);
    // Incierto jobs, and any job still owed to the central broker, are never removed.
    const std::string viejos =
        "FROM trabajos WHERE seq > ?1 AND seq <= ?2 AND estado IN (?3, ?4, ?5, ?7) "
        "AND terminado < ?6 "
        "AND NOT EXISTS (SELECT 1 FROM resultados_central r WHERE r.trabajo = trabajos.id)";
    for (const std::string& sql :
         {"DELETE FROM ordenes WHERE trabajo IN (SELECT id " + viejos + ")", "DELETE " + viejos}) {
      Sentencia d(db_, sql);
      d.Entero(1, desde).Entero(2, desde + kTramo);
      d.Texto(3, et::kHecho).Texto(4, et::kFallido).Texto(5, et::kCancelado).Texto(6, limite);
      d.Texto(7, et::kVencido);
      d.Correr();
    }
    // sqlite3_changes64 reports the last DELETE only, so borrados counts jobs, not their orders.
    borrados += sqlite3_changes64(db_.db);
    t.Confirmar();
    desde += kTramo;
    Sentencia sigue(db_, "SELECT creado FROM trabajos WHERE seq > ? ORDER BY seq LIMIT 1");
    sigue.Entero(1, desde);
    // Stops when no job follows the slice, or when the next one arrived at or after the limit.
    if (!sigue.Paso() || sigue.Col(0) >= limite) return borrados;
  }
}

}  // namespace fiscald
