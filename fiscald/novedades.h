// Novelties of the journal: a job ended, was settled or cancelled. Wakes
// whoever waits for one (the ?esperar requests, head office's results).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace fiscald {

class Novedades {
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

}  // namespace fiscald
