// The journal of fiscald: every job and every order it ran, in an SQLite
// database in WAL mode. What the promise never to print a sale twice rests
// on (a job accepted, a job taken with the printer's numbers before it, a
// job's end, a doubt settled) is a synchronous commit: on disk when the
// method returns. An order's start and end only say where a job stood:
// committed without waiting for the disk, which survives the death of the
// service though not a power cut (the next synchronous commit takes them
// along). A job is written before the service answers for it, and on disk
// by then; an order's start before it reaches the driver and its end
// after. One connection, one caller at a time; each statement is prepared
// once.
#pragma once

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fiscald/hora.h"
#include "fiscald/sqlite.h"

namespace fiscald {

using nlohmann::json;

// A job taken from the queue: its id and the request as stored.
struct TrabajoTomado {
  std::string id;
  json pedido;
};

// A job left incierto that waits for its printer's answer: what settling
// it by the printer's evidence needs.
struct Duda {
  std::string id;
  json pedido;
  json antes;                  // the printer's numbers before its first order, or null
  std::vector<int> empezadas;  // the orders begun, by position
};

class Diario {
 public:
  explicit Diario(const std::string& ruta);  // throws ErrorDiario
  ~Diario();
  Diario(const Diario&) = delete;
  Diario& operator=(const Diario&) = delete;

  // At start: every job begun and not ended becomes incierto, waiting for
  // its printer to say what it holds. Returns how many.
  int Recuperar();

  enum class Alta { Nuevo, Repetido, OtroCuerpo, OtraImpresora };
  // A new job, or the one that already has this key: a key is one sale
  // for the whole service. On this printer it is Repetido when its body is
  // the same, OtroCuerpo when not; on another, OtraImpresora. `id` is the
  // new id on the way in and the job's id on the way out. `huella`, when
  // given, is what a repeated key is compared by instead of the body: a
  // document's job stores the orders of the printer's parameters at the
  // time, and is the same job for the same document whatever they are now.
  // Without `sincronizar` a new job is not waited to the disk: the caller
  // calls Asegurar before it answers for the job; meanwhile the commit that
  // takes the job for the printer, synchronous, takes it along.
  // With `para_central`, the job's result is owed to head office, written
  // in the same commit (AnotarResultado), a repeated key's too. `vence`, a
  // UTC time as Ahora() writes it: a job still queued then never prints.
  Alta Agregar(const std::string& impresora, const std::string& clave, const std::string& cuerpo,
               std::string& id, const std::string& huella = {}, bool sincronizar = true,
               bool para_central = false, const std::string& vence = {});
  // The job that already has this key, compared by `huella` as Agregar
  // does; nothing when the key is new.
  std::optional<Alta> Previo(const std::string& impresora, const std::string& clave,
                             const std::string& huella, std::string& id);
  // Every commit made so far on disk: nothing to do when the last one was
  // synchronous, one wait for the disk otherwise.
  void Asegurar();

  // The oldest queued job of the printer, now imprimiendo, with the start
  // of its first order and `antes` (the printer's numbers before it, the
  // evidence that settles a doubt) written in the same commit. Queued jobs
  // past their `vence` end vencido on the way, never printed; `vencidos`
  // counts them.
  std::optional<TrabajoTomado> Tomar(const std::string& impresora, const json& antes,
                                     int& vencidos);
  // The same for a printer that cannot take jobs now (off, or out of use):
  // its queued jobs past their `vence` end vencido. Returns how many.
  int Vencer(const std::string& impresora);
  // The end of an order that ended well, written with the start of the
  // next one: one commit, one wait for the disk.
  struct Fin {
    int posicion;
    json resultado;
  };
  void EmpezarOrden(const std::string& id, int posicion, int orden,
                    const std::optional<Fin>& anterior = std::nullopt);
  // The order's outcome; with `estado`, the job ends in the same commit,
  // with `mensaje` when the shop needs more words than the order's, and
  // `paso`, the step of a document that failed.
  void TerminarOrden(const std::string& id, int posicion, const json& resultado,
                     std::string_view estado = {}, const std::string& mensaje = {},
                     const std::string& paso = {});
  // The job cannot be known: `incierto` says why; the printer's answer is
  // added by AnotarConsulta. With `fin`, the end of the order it stopped at,
  // in the same commit.
  void Incierto(const std::string& id, const json& incierto,
                const std::optional<Fin>& fin = std::nullopt);

  // Uncertain jobs of the printer still waiting for its answer.
  std::vector<Duda> PorConsultar(const std::string& impresora);
  // The printer's answer; the job stays incierto, for a person.
  void AnotarConsulta(const std::string& id, const json& respuesta);
  // The printer's answer settled the doubt: the job hecho or fallido, saying
  // why, with the end of the order the service ran for it (`fin`, the
  // cancel of the document it left open) in the same commit.
  void Asentar(const std::string& id, const json& respuesta, bool impreso,
               const std::string& mensaje, const json& comprobante,
               const std::optional<Fin>& fin = std::nullopt);

  enum class Cambio { Hecho, NoExiste, OtroEstado, Consultando };
  // en_cola -> cancelado (a cancelled job stays so).
  Cambio Cancelar(const std::string& id, std::string& estado);
  // incierto -> hecho or fallido, by a person; Consultando while the
  // service still waits for the printer's evidence on it. `numero`, the
  // printed document's number (NumeroResuelto), or null.
  Cambio Resolver(const std::string& id, bool impreso, const json& numero, std::string& estado);

  // The number of the printer's last document of this kind and letter
  // (blank: none), as the printer answered for a job of this service.
  std::optional<long long> UltimoNumero(const std::string& impresora, const std::string& tipo,
                                        const std::string& letra);

  // The whole job as the API shows it.
  std::optional<json> Trabajo(const std::string& id);
  // Only its state: what a wait for its end reads at each notice.
  std::optional<std::string> Estado(const std::string& id);
  // The latest jobs, newest first; all printers when `impresora` is empty.
  std::vector<json> Ultimos(const std::string& impresora, int limite);
  // Jobs newer than `desde` (a seq) and those whose state may still change
  // (en_cola, imprimiendo, incierto), oldest first: what a watcher of
  // changes reads at each notice.
  struct Vistazo {
    long long seq;
    std::string id, impresora, estado;
  };
  std::vector<Vistazo> Cambiantes(long long desde);

  // Results for head office (the broker), kept until the broker has
  // acknowledged them: a job's result follows the job, sent whenever it
  // ends in a state not sent yet (incierto, then hecho when settled); a
  // refused message's result is sent once. `clave` is empty for a message
  // that had none.
  struct Resultado {
    long long seq;
    std::string impresora, clave, estado;
    json cuerpo;
  };
  // A job asked for by head office (again, for a repeated key: its result
  // goes once more).
  void AnotarResultado(const std::string& id);
  void AnotarRechazo(const std::string& impresora, const std::string& clave, const json& cuerpo);
  // The oldest results to send, at most `limite`.
  std::vector<Resultado> PorPublicar(int limite);
  // The broker has `estado` of this result; a result that can change no
  // more leaves the table.
  void Publicado(long long seq, const std::string& estado);
  long long SinPublicar();

  struct Conteo {
    std::string impresora, estado;
    long long cantidad;
  };
  // Running figures, read without a scan of the jobs.
  std::vector<Conteo> Conteos();
  long long EnCola(const std::string& impresora);

  // Removes the jobs that ended (hecho, fallido, cancelado, vencido) more than
  // `dias` days ago, with their orders; a job incierto, or whose result
  // head office has not acknowledged, stays. Its key is forgotten with
  // it. Returns how many.
  long long Depurar(int dias);

 private:
  class Transaccion;
  void DeberResultado(const std::string& id);
  void Columna(const char* nombre, const char* tipo);
  // Whether the next commit waits for the disk.
  void Sincronizar(bool si);
  bool LeerEstado(const std::string& id, std::string& estado);
  std::optional<Alta> BuscarClave(const std::string& impresora, const std::string& clave,
                                  const std::string& huella, std::string& id);
  void AnotarEnIncierto(const std::string& id, const json& respuesta);
  void AnotarInicio(const std::string& id, int posicion, int orden);
  int VencerEnCola(const std::string& impresora);
  void AnotarFin(const std::string& id, int posicion, const json& resultado);
  json ArmarTrabajo(Sentencia& fila);
  // Binds the final states of a job to ?1 to ?5.
  static Sentencia& Finales(Sentencia& s);

  BaseSqlite db_;
  bool sincrono_ = true;
  bool sin_asegurar_ = false;  // a commit made without a sync is not on disk yet
  std::recursive_mutex mutex_;
};

}  // namespace fiscald
