// The changes of jobs and printers as numbered events, for GET /v1/eventos
// (Server-Sent Events). One watcher thread compares, at every notice of the
// printers and at least once a second, the jobs that may still change and
// each printer's state with what it saw last, and keeps the last kGuardados
// events; each stream reads from there, so that a client that lost its
// connection resumes after the last event it saw (Last-Event-ID). An event
// id is "<run>-<n>": the run is this process's start, so an id from an
// earlier run, or one older than the events kept, is answered with
// "reinicio" (read the state again) instead of with a gap.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fiscald/diario.h"
#include "fiscald/novedades.h"

namespace fiscald {

class Eventos {
 public:
  static constexpr size_t kGuardados = 2048;

  struct Evento {
    uint64_t numero;
    std::string tipo;  // "trabajo" or "impresora"
    json datos;
  };

  // `impresoras` gives every printer's state as /v1/impresoras lists it.
  Eventos(Diario& diario, Novedades& novedades, std::function<std::vector<json>()> impresoras);
  ~Eventos();
  Eventos(const Eventos&) = delete;
  Eventos& operator=(const Eventos&) = delete;

  // Starts and stops the watcher; Parar also wakes every stream.
  void Empezar();
  void Parar();
  bool Parado();

  // The number of the event a client last saw, from its id; nothing when
  // the stream cannot resume from there (another run, too old, not an id).
  std::optional<uint64_t> Reanudar(const std::string& ultimo);
  // Waits for an event numbered above `numero`, until `hasta` or Parar.
  void Esperar(uint64_t numero, std::chrono::steady_clock::time_point hasta);
  // The events numbered above `numero`; false when some of them are no
  // longer kept.
  bool Despues(uint64_t numero, std::vector<Evento>& eventos);
  uint64_t Ultimo();

  // An event as the stream writes it, with the id of `numero`.
  std::string Id(uint64_t numero) const;
  std::string Texto(const std::string& tipo, const json& datos, uint64_t numero) const;

  // One comparison now (the watcher's; tests call it by hand).
  void Revisar();

 private:
  void Publicar(const char* tipo, json datos);
  void Vigilar();

  Diario& diario_;
  Novedades& novedades_;
  std::function<std::vector<json>()> impresoras_;
  const std::string corrida_;  // this process's start, in the ids

  std::mutex mutex_;
  std::condition_variable hay_;
  std::deque<Evento> guardados_;
  uint64_t numero_ = 0;
  bool parado_ = false;

  // What the watcher saw last; only its thread touches them.
  bool primera_ = true;
  long long hasta_seq_ = 0;
  // job id -> (printer, state), for the jobs that may still change
  std::map<std::string, std::pair<std::string, std::string>> vivos_;
  std::map<std::string, std::string> impresoras_vistas_;  // name -> its state as JSON text
  std::thread vigia_;
};

}  // namespace fiscald
