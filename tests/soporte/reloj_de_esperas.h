// A fake clock for driver tests against the printer simulator that moves
// only while the driver waits on a quiet line: each read that finds no
// byte while the simulated printer has nothing left to say (every byte the
// driver wrote handled, every byte it sent read, no work under way) counts
// as the read's whole time-out. The line itself is read with short real
// waits, so a 30-second limit passes in a few dozen quick reads, and how
// fast the machine runs changes nothing: a slow printer is never taken for
// a silent one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "common/plataforma.h"
#include "simulador/simulador.h"

namespace prueba {

class RelojDeEsperas : public fiscal::Reloj {
 public:
  int64_t Centesimas() override { return centesimas_; }
  fiscal::FechaHora Ahora() override { return fiscal::RelojDelSistema().Ahora(); }

  // The printer whose line the devices of Fabrica() watch; the byte counts
  // start again.
  void Vigilar(simulador::Simulador& sim);
  // The system's serial devices, wrapped to move this clock.
  fiscal::FabricaCanales Fabrica();

 private:
  class Canal;
  // After a read that found nothing: whether the printer is idle too.
  bool LineaQuieta() const;
  // A read of `cs` hundredths found nothing.
  void LecturaVacia(int64_t cs);

  std::atomic<int64_t> centesimas_{1'000'000};
  simulador::Simulador* sim_ = nullptr;
  uint64_t escritos_ = 0;  // bytes the driver wrote to this printer
  uint64_t leidos_ = 0;    // bytes of the printer read or dropped by the driver
  // Since when the empty reads in a row have found the printer busy.
  std::chrono::steady_clock::time_point ocupada_desde_{};
};

}  // namespace prueba
