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

#include "tools/fiscald/configuracion.h"
#include "tools/fiscald/diario.h"
#include "tools/fiscald/trabajador.h"

namespace fiscald {

// Wakes whoever waits for a job to end (the ?esperar requests).
class Avisos {
 public:
  void Notificar();
  // Waits until the next notice or `hasta`; false when `hasta` came first.
  bool Esperar(uint64_t visto, std::chrono::steady_clock::time_point hasta);
  uint64_t Generacion();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t generacion_ = 0;
};

// Order counts and durations, for /metrics.
struct Metricas {
  static constexpr double kLimites[] = {0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60};
  std::map<std::pair<int, bool>, long long> ordenes;  // (order, error) -> count
  std::vector<long long> cubetas = std::vector<long long>(std::size(kLimites), 0);
  long long cantidad = 0;
  double suma = 0;
};

struct EstadoImpresora {
  std::string estado;  // "lista", "imprimiendo", "sin_conexion"
  std::optional<long long> ultimo_comprobante;
  std::optional<std::string> ultima_respuesta;
  pid_t trabajador = -1;
  std::string problema;  // why it is sin_conexion
};

class Impresora {
 public:
  Impresora(const ConfigImpresora& config, Diario& diario, Avisos& avisos,
            const std::string& ejecutable);
  ~Impresora();
  const ConfigImpresora& Config() const { return config_; }

  void Arrancar();
  // A job was queued or cancelled.
  void Despertar();
  // Ends after the job it runs.
  void Detener();

  EstadoImpresora Estado();
  Metricas LeerMetricas();

 private:
  void Bucle();
  bool Esperar(std::chrono::steady_clock::duration tiempo);
  // Asks the printer what it holds; fills the uncertain jobs that wait for
  // it. False when the worker died.
  bool Consultar();
  std::optional<json> Correr(int orden, const json& textos = json::array());
  void CorrerTrabajo(const TrabajoTomado& t);
  void Anotar(const json& respuesta, int orden);

  ConfigImpresora config_;
  Diario& diario_;
  Avisos& avisos_;
  ProcesoTrabajador trabajador_;
  std::thread hilo_;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool detener_ = false;
  bool despierta_ = false;
  EstadoImpresora estado_;
  Metricas metricas_;
};

}  // namespace fiscald
