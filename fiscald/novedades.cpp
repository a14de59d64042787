/*
 * Notificar bumps a mutex-guarded counter and wakes all waiters; Esperar returns true once the
 * counter differs from the caller's last-seen value.
 */
#include "fiscald/novedades.h"

namespace fiscald {

void Novedades::Notificar() {
  {
    std::lock_guard l(mutex_);
    ++generacion_;
  }
  cv_.notify_all();
}

bool Novedades::Esperar(uint64_t visto, std::chrono::steady_clock::time_point hasta) {
  std::unique_lock l(mutex_);
  return cv_.wait_until(l, hasta, [&] { return generacion_ != visto; });
}

uint64_t Novedades::Generacion() {
  std::lock_guard l(mutex_);
  return generacion_;
}

}  // namespace fiscald
