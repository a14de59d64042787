// One printer of the service: a thread that keeps its worker process
// alive, takes the printer's queued jobs from the journal one at a time
// and runs their orders through the worker, writing each order's start
// and end in the journal. HTTP threads only read its state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fiscald/configuracion.h"
#include "fiscald/consulta.h"
#include "fiscald/diario.h"
#include "fiscald/estados.h"
#include "fiscald/novedades.h"
#include "fiscald/trabajador.h"

namespace fiscald {

// Order counts and durations, for /metrics.
struct Metricas {
  static constexpr double kLimites[] = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60};
  std::map<std::pair<int, bool>, long long> ordenes;  // (order, error) -> count
  std::vector<long long> cubetas = std::vector<long long>(std::size(kLimites), 0);
  long long cantidad = 0;
  double suma = 0;
};

struct EstadoImpresora {
  std::string_view estado = estado_impresora::kSinConexion;
  std::optional<long long> ultimo_comprobante;
  // Known from its answer when asked and from the jobs' openings, closings
  // and cancels; unknown at first.
  std::optional<bool> documento_abierto;
  std::optional<std::string> ultima_respuesta;
  pid_t trabajador = -1;
  std::string problema;  // why it is sin_conexion
  // The printer's last warning ("Poco papel para comprobantes"), kept
  // until another one replaces it or a status query shows none.
  std::string aviso;
  // The day awaits its Z closing: no document opens until it is made.
  bool cierre_z_pendiente = false;
  // normal, bajo or agotado (estados.h): what the printer's last answer
  // that spoke of it said.
  std::string_view papel = papel::kNormal;
};

class Impresora {
 public:
  Impresora(const ConfigImpresora& config, Diario& diario, Novedades& novedades,
            const std::string& ejecutable);
  ~Impresora();
  const ConfigImpresora& Config() const { return config_; }

  void Arrancar();
  // A job was queued or cancelled.
  void Despertar();
  // Takes no more jobs; the one it runs goes on.
  void Parar();
  // Parar, then waits for the job it runs to end.
  void Detener();

  EstadoImpresora Estado();
  Metricas LeerMetricas();

 private:
  void Bucle();
  bool Esperar(std::chrono::steady_clock::duration tiempo);
  // Asks the printer what it holds; settles or fills the uncertain jobs
  // that wait for it. False when the worker died.
  bool Consultar();
  std::optional<Lectura> Leer();
  // While the printer says its paper is out or low, and its status query
  // tells the paper, it is asked again every so often while idle: paper
  // put back shows without a job. False when the worker died.
  bool VigilarPapel();
  // Settles a doubt by the printer's evidence, or leaves it to a person;
  // false when the document the job left open could not be cancelled.
  bool Dirimir(const Duda& duda, const Lectura& lectura);
  // `entre_trabajos`: no job's document is open across this order.
  std::optional<json> Correr(int orden, const json& textos = json::array(),
                             bool entre_trabajos = true);
  // Runs the job's orders in turn; returns the state it ended in.
  std::string_view CorrerTrabajo(const TrabajoTomado& t);
  // One order of a job, counted and followed; nothing when the worker died
  // under it, the job then left incierto.
  std::optional<json> OrdenDelTrabajo(const std::string& id, int posicion, int orden,
                                      const json& textos, bool entre_trabajos);
  // Undoes with `orden` the document a job opened, at `posicion`, after
  // the order that ended at `anterior`: the job ends fallido with
  // `mensaje`, and `paso` when it is a document's.
  std::string_view Cancelar(const std::string& id, int posicion, int orden,
                            const Diario::Fin& anterior, std::string mensaje,
                            const std::string& paso);
  // The job cut by the worker's death or a lost line: incierto until the
  // printer says what it holds, and the printer out of use until then.
  std::string_view Cortado(const std::string& id, const json& incierto,
                           const std::optional<Diario::Fin>& fin = std::nullopt);
  // What an order that ended tells of the printer: its document and numbers.
  void Seguir(int orden, const json& respuesta);
  // The printer's state after an answer; the order's count and duration.
  void Anotar(const json& respuesta);
  void Medir(const json& respuesta, int orden);
  void FueraDeUso(const std::string& problema);
  // Under mutex_: the printer's problem, logged once when it begins and
  // once when it ends, not at every attempt.
  void Problema(std::string problema);
  bool Parando();

  ConfigImpresora config_;
  Diario& diario_;
  Novedades& novedades_;
  ProcesoTrabajador trabajador_;
  std::thread hilo_;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool detener_ = false;
  bool despierta_ = false;
  EstadoImpresora estado_;
  // The printer's last numbers as known to the service, kept with each job
  // it takes; null when a job may have changed them in a way not known.
  json numeros_;
  Metricas metricas_;
  std::chrono::steady_clock::time_point vigilado_;  // the paper's last idle query
};

}  // namespace fiscald
