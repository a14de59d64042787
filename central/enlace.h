// Head office's side of the broker: one persistent MQTT session
// ({Prefijo}/{Tienda} of [Broker], clean_session off) that sends the jobs
// and actions of the journal to the tills and takes their results and
// states. A result is acknowledged to the broker only once it is in the
// journal (libmosquitto writes the acknowledgement after the handler
// returns, as in the tills' link), so what arrives while head office is
// away waits at the broker, and what arrives while it dies comes again.
//
// A job without a result is published again, under the same key, at
// every connection, when its till comes back on line, and every
// `reenvio` seconds while its till is on line: the till's journal makes
// repeats harmless, and a queue the broker lost is rebuilt.
#pragma once

#include <mosquitto.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "central/diario_central.h"
#include "fiscald/configuracion.h"

namespace fiscalcentral {

// Wakes whoever waits for a job's change (?esperar, an action's answer).
class Senal {
 public:
  void Avisar();
  uint64_t Vista();
  // Until the next notice after `vista`, or `hasta`; false when `hasta` came.
  bool Esperar(uint64_t vista, std::chrono::steady_clock::time_point hasta);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t n_ = 0;
};

// A till as its retained messages tell it.
struct Tienda {
  json servicio = nullptr;                 // {prefix}/{tienda}/estado
  std::map<std::string, json> impresoras;  // {prefix}/{tienda}/{impresora}/estado
  std::string recibido;                    // when head office last heard from it
};

class Enlace {
 public:
  Enlace(const fiscald::ConfigCentral& config, int reenvio, DiarioCentral& diario, Senal& senal);
  ~Enlace();
  bool Arrancar(std::string& error);
  void Parar();

  // Publishes it now, when connected; later otherwise.
  void Enviar(const DiarioCentral::Envio& envio);
  bool Conectado();
  std::string Problema();
  std::map<std::string, Tienda> Tiendas();
  long long ResultadosSinTrabajo();

 private:
  void AlConectar(int rc);
  void AlDesconectar(int rc);
  void AlRecibir(const mosquitto_message* m);
  void Recibir(const std::string& topico, const std::string& cuerpo);
  void Reenviar();

  const fiscald::ConfigCentral config_;
  const std::chrono::seconds reenvio_;
  DiarioCentral& diario_;
  Senal& senal_;
  mosquitto* m_ = nullptr;
  std::thread reenviador_;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool conectado_ = false, parar_ = false, todo_ = false;
  std::string problema_ = "conectando";
  std::map<std::string, Tienda> tiendas_;
  std::map<std::string, bool> volvio_;  // tills that came on line, to send theirs
  std::map<std::string, std::chrono::steady_clock::time_point> enviado_;  // job id -> last sent
  long long sin_trabajo_ = 0;  // results for keys this journal does not know
};

}  // namespace fiscalcentral
