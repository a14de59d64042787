// The journal of fiscald: every job and every order it ran, in an SQLite
// database in WAL mode with synchronous commits, so that what a method
// wrote is on disk when it returns. A job is written before the service
// answers for it; an order's start before it reaches the driver and its
// end after. One connection, one caller at a time.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fiscald {

using nlohmann::json;

struct ErrorDiario : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A job taken from the queue: its id and the request as stored.
struct TrabajoTomado {
  std::string id;
  json pedido;
};

// The time now as ISO 8601 UTC with milliseconds.
std::string Ahora();

class Diario {
 public:
  explicit Diario(const std::string& ruta);  // throws ErrorDiario
  ~Diario();
  Diario(const Diario&) = delete;
  Diario& operator=(const Diario&) = delete;

  // At start: every job begun and not ended becomes incierto, waiting for
  // its printer to say what it holds. Returns how many.
  int Recuperar();

  enum class Alta { Nuevo, Repetido, OtroCuerpo };
  // A new job, or the one that already has this key on this printer
  // (Repetido when its body is the same, OtroCuerpo when not). `id` is the
  // new id on the way in and the job's id on the way out.
  Alta Agregar(const std::string& impresora, const std::string& clave, const std::string& cuerpo,
               std::string& id);

  // The oldest queued job of the printer, now imprimiendo, with the start
  // of its first order written in the same commit.
  std::optional<TrabajoTomado> Tomar(const std::string& impresora);
  // The end of an order that ended well, written with the start of the
  // next one: one commit, one wait for the disk.
  struct Fin {
    int posicion;
    json resultado;
  };
  void EmpezarOrden(const std::string& id, int posicion, int orden,
                    const std::optional<Fin>& anterior = std::nullopt);
  // The order's outcome; with `estado`, the job ends in the same commit.
  void TerminarOrden(const std::string& id, int posicion, const json& resultado,
                     const std::optional<std::string>& estado = std::nullopt);
  // The job cannot be known: `incierto` says why; the printer's answer is
  // added by AnotarConsulta.
  void Incierto(const std::string& id, const json& incierto);

  // Uncertain jobs of the printer still waiting for its answer.
  std::vector<std::string> PorConsultar(const std::string& impresora);
  void AnotarConsulta(const std::string& id, const json& respuesta);

  enum class Cambio { Hecho, NoExiste, OtroEstado };
  // en_cola -> cancelado (a cancelled job stays so).
  Cambio Cancelar(const std::string& id, std::string& estado);
  // incierto -> hecho or fallido.
  Cambio Resolver(const std::string& id, bool impreso, std::string& estado);

  // The whole job as the API shows it.
  std::optional<json> Trabajo(const std::string& id);
  // The latest jobs, newest first; all printers when `impresora` is empty.
  std::vector<json> Ultimos(const std::string& impresora, int limite);

  struct Conteo {
    std::string impresora, estado;
    long long cantidad;
  };
  std::vector<Conteo> Conteos();
  long long EnCola(const std::string& impresora);

 private:
  class Sentencia;
  void Ejecutar(const char* sql);
  bool LeerEstado(const std::string& id, std::string& estado);
  void AnotarInicio(const std::string& id, int posicion, int orden);
  void AnotarFin(const std::string& id, int posicion, const json& resultado);
  json ArmarTrabajo(Sentencia& fila);

  sqlite3* db_ = nullptr;
  std::recursive_mutex mutex_;
};

}  // namespace fiscald
