// The whole order path (host call, connection, commands, status checks,
// port closed) against the simulated printer on a pseudo-terminal, at real
// line speeds, beside the time its bytes need on the wire at that speed
// (ten bits a byte, counted from the simulator's journal). Each figure is
// a ratio taken in one run:
//   razon_pared_cable  wall time over wire time: what the driver adds to the line
//   razon_cpu_cable    the driver thread's CPU time over wire time
//   asignaciones_*     heap allocations of the driver thread
//   esperas_*          times the driver thread gave up the processor
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/asignaciones.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"
#include "common/texto.h"
#include "simulador/simulador.h"
#include "tests/simulador/anfitrion.h"

namespace {

#if defined(DRVFISCAL_DRIVER_hasar)
constexpr simulador::Protocolo kProtocolo = simulador::Protocolo::Hasar;
#else
constexpr simulador::Protocolo kProtocolo = simulador::Protocolo::Epson;
#endif

double CpuDelHiloMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times the driver thread gave up the processor (waits for the line).
double Esperas() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return static_cast<double>(r.ru_nvcsw + r.ru_nivcsw);
}

// A simulated printer at `baudios` that answers at once (no working time),
// the driver pointed at it through COM2 and past its first contact, in a
// folder of its own that is the current directory while it lives.
class Banco {
 public:
  Banco(benchmark::State& state, int baudios) : baudios_(baudios) {
    char plantilla[] = "/tmp/drvfiscal-bench-XXXXXX";
    carpeta_ = mkdtemp(plantilla);
    setenv("XDG_CONFIG_HOME", carpeta_.c_str(), 1);
    std::filesystem::current_path(carpeta_);
    simulador::Configuracion c;
    c.protocolo = kProtocolo;
    c.baudios = baudios;
    c.modelo.escala_trabajo = 0;
    sim_ = std::make_unique<simulador::Simulador>(c);
    std::string error;
    if (!sim_->Iniciar(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    fiscal::ReiniciarDriver();
    fiscal::EscribirPerfil("", "Puertos", "COM2", sim_->Ruta());
    fiscal::AsignarFijo(LP_ParametrosLeidos, "11/12/26 10:00:00");
    fiscal::Param().LP_ImpresoraConfig = std::to_string(baudios) + ",N,8,1";
    fiscal::Param().LP_TipoComprobante = "TQ";
    LP_ErrorMostrar = 0;
    LP_IMPRIMIR(200);  // first contact: the identity query, not measured
    if (LP_Error) {
      state.SkipWithError(LP_ErrorMensaje);
      return;
    }
    listo_ = true;
  }
  ~Banco() {
    sim_->Detener();
    fiscal::ReiniciarDriver();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(carpeta_);
  }
  bool Listo() const { return listo_; }
  simulador::Simulador& Sim() { return *sim_; }

  // Bytes both ways and frames from the host in the journal so far.
  void Contar(size_t& bytes, size_t& tramas) const {
    bytes = tramas = 0;
    for (const auto& e : sim_->diario().Eventos()) {
      bytes += e.bytes.size();
      if (e.dir == "rx" && e.tipo == "trama") ++tramas;
    }
  }
  double CableMs(size_t bytes) const {
    return 1000.0 * 10.0 * static_cast<double>(bytes) / baudios_;
  }

 private:
  int baudios_;
  std::string carpeta_;
  std::unique_ptr<simulador::Simulador> sim_;
  bool listo_ = false;
};

// Runs `cuerpo` once per iteration and reports, per iteration and per
// command, wall, wire and CPU time, their ratios and the allocations.
template <typename Cuerpo>
void Medir(benchmark::State& state, Banco& banco, const char* unidad, Cuerpo&& cuerpo) {
  size_t bytes_antes, tramas_antes;
  banco.Contar(bytes_antes, tramas_antes);
  double pared_ms = 0, cpu_ms = 0, esperas = 0;
  uint64_t asignaciones = 0;
  for (auto _ : state) {
    const auto inicio = std::chrono::steady_clock::now();
    const double cpu = CpuDelHiloMs();
    const double esp = Esperas();
    const uint64_t asig = conteo::Asignaciones();
    if (!cuerpo()) {
      state.SkipWithError(LP_ErrorMensaje);
      break;
    }
    asignaciones += conteo::Asignaciones() - asig;
    cpu_ms += CpuDelHiloMs() - cpu;
    esperas += Esperas() - esp;
    pared_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
                    .count();
  }
  size_t bytes, tramas;
  banco.Contar(bytes, tramas);
  bytes -= bytes_antes;
  tramas -= tramas_antes;
  const double n = static_cast<double>(state.iterations());
  const double cable_ms = banco.CableMs(bytes);
  const std::string u(unidad);
  state.counters["comandos_por_" + u] = static_cast<double>(tramas) / n;
  state.counters["bytes_por_" + u] = static_cast<double>(bytes) / n;
  state.counters["cable_ms_por_" + u] = cable_ms / n;
  state.counters["pared_ms_por_" + u] = pared_ms / n;
  state.counters["cpu_ms_por_" + u] = cpu_ms / n;
  state.counters["cpu_ms_por_comando"] = tramas ? cpu_ms / static_cast<double>(tramas) : 0;
  state.counters["razon_pared_cable"] = pared_ms / cable_ms;
  state.counters["razon_cpu_cable"] = cpu_ms / cable_ms;
  state.counters["esperas_por_" + u] = esperas / n;
  state.counters["asignaciones_por_" + u] = static_cast<double>(asignaciones) / n;
  state.counters["asignaciones_por_comando"] =
      tramas ? static_cast<double>(asignaciones) / static_cast<double>(tramas) : 0;
}

// Both line speeds, timed by the wall clock.
void Velocidades(benchmark::internal::Benchmark* b) {
  b->Arg(9600)->Arg(115200)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The status order: one command and its answer.
void OrdenDeEstado(benchmark::State& state) {
  Banco banco(state, static_cast<int>(state.range(0)));
  if (!banco.Listo()) return;
  Medir(state, banco, "orden", [] {
    LP_IMPRIMIR(200);
    return LP_Error == 0;
  });
}
BENCHMARK(OrdenDeEstado)->Apply(Velocidades);

// A ticket: open, ten items, one payment, close.
bool Tique() {
  LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "T");
  if (LP_Error) return false;
  for (int i = 1; i <= 10; ++i) {
    const std::string articulo = "Articulo " + std::to_string(i);
    LP_IMPRIMIR(218, articulo.c_str(), "", "", "", "1", "10.00", "", "21", "", "", "T");
    if (LP_Error) return false;
  }
  LP_IMPRIMIR(222, "Efectivo", "100.00");
  if (LP_Error) return false;
  LP_IMPRIMIR(224, "Gracias por su compra");
  return LP_Error == 0;
}

void TiqueCompleto(benchmark::State& state) {
  Banco banco(state, static_cast<int>(state.range(0)));
  if (!banco.Listo()) return;
  Medir(state, banco, "tique", Tique);
}
BENCHMARK(TiqueCompleto)->Apply(Velocidades)->MinTime(3);

// The least a host can do: the frames of one ticket as the driver sent
// them, each written in one piece, its answer read (and, on a Hasar line,
// acknowledged). What it measures beyond the wire is the simulator's own.
void ClienteMinimo(benchmark::State& state) {
  Banco banco(state, static_cast<int>(state.range(0)));
  if (!banco.Listo()) return;
  const size_t antes = banco.Sim().diario().Eventos().size();
  if (!Tique()) {
    state.SkipWithError(LP_ErrorMensaje);
    return;
  }
  std::vector<std::string> tramas;
  const auto eventos = banco.Sim().diario().Eventos();
  for (size_t i = antes; i < eventos.size(); ++i)
    if (eventos[i].dir == "rx" && eventos[i].tipo == "trama") tramas.push_back(eventos[i].bytes);
  prueba::Anfitrion host(banco.Sim().Ruta());
  if (!host.Abierto()) {
    state.SkipWithError("no se pudo abrir la linea");
    return;
  }
  Medir(state, banco, "tique", [&] {
    for (const std::string& t : tramas) {
      host.Escribir(t);
      if (!host.Leer(5000).completa()) return false;
      if (kProtocolo == simulador::Protocolo::Hasar) host.Escribir("\x06");
    }
    return true;
  });
}
BENCHMARK(ClienteMinimo)->Apply(Velocidades)->MinTime(3);

// What one wait costs the thread on this machine, with nothing to do
// around it: a thread sleeps for the given microseconds and wakes. The
// driver's CPU per order is about its waits (esperas_*) times this, plus
// its own work; on a virtual machine this cost is many times a bare one's.
void EsperaDelSistema(benchmark::State& state) {
  const auto espera = std::chrono::microseconds(state.range(0));
  double cpu_ms = 0;
  for (auto _ : state) {
    const double cpu = CpuDelHiloMs();
    timespec t{0, static_cast<long>(std::chrono::nanoseconds(espera).count())};
    nanosleep(&t, nullptr);
    cpu_ms += CpuDelHiloMs() - cpu;
  }
  state.counters["cpu_us_por_espera"] = 1000.0 * cpu_ms / static_cast<double>(state.iterations());
}
BENCHMARK(EsperaDelSistema)->Arg(100)->Arg(1000)->Arg(5000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
