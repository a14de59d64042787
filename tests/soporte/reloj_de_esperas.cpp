#include "tests/soporte/reloj_de_esperas.h"

#include <memory>
#include <string_view>

namespace prueba {

namespace {

using Real = std::chrono::steady_clock;

// The real wait of a read that finds nothing, whatever time-outs the
// driver asked for.
constexpr uint32_t kEsperaRealMs = 20;
// Empty reads in a row that find the printer busy for this long: the
// counts went astray, and time goes on regardless rather than never.
constexpr auto kAtascada = std::chrono::seconds(10);

}  // namespace

// The system's device under the driver's time-outs, read with short waits.
class RelojDeEsperas::Canal final : public fiscal::CanalSerie {
 public:
  explicit Canal(RelojDeEsperas& reloj) : reloj_(reloj), canal_(fiscal::CrearCanalDelSistema()) {}

  uint32_t Abrir(std::string_view dispositivo) override {
    uint32_t r = canal_->Abrir(dispositivo);
    // Opening drops what the printer had sent: none of it is awaited.
    if (r == 0 && reloj_.sim_) reloj_.leidos_ = reloj_.sim_->BytesEscritos();
    reloj_.ocupada_desde_ = {};
    return r;
  }
  uint32_t DimensionarColas(uint32_t e, uint32_t s) override {
    return canal_->DimensionarColas(e, s);
  }
  uint32_t LeerTiempos(fiscal::TiemposPuerto& t) override { return canal_->LeerTiempos(t); }
  uint32_t GrabarTiempos(const fiscal::TiemposPuerto& t) override {
    tiempos_ = t;
    fiscal::TiemposPuerto reales = t;
    reales.lectura_por_byte = 0;
    reales.lectura_constante = kEsperaRealMs;
    return canal_->GrabarTiempos(reales);
  }
  uint32_t LeerLinea() override { return canal_->LeerLinea(); }
  uint32_t ArmarLinea(std::string_view modo) override { return canal_->ArmarLinea(modo); }
  uint32_t GrabarLinea() override { return canal_->GrabarLinea(); }

  uint32_t Leer(uint8_t* destino, size_t cantidad, size_t& leidos) override {
    uint32_t r = canal_->Leer(destino, cantidad, leidos);
    if (r != 0) return r;
    reloj_.leidos_ += leidos;
    if (leidos > 0) reloj_.ocupada_desde_ = {};
    if (leidos == 0)
      reloj_.LecturaVacia((static_cast<int64_t>(tiempos_.lectura_por_byte) * cantidad +
                           tiempos_.lectura_constante) /
                          10);
    return 0;
  }
  uint32_t Escribir(const uint8_t* origen, size_t cantidad, size_t& escritos) override {
    uint32_t r = canal_->Escribir(origen, cantidad, escritos);
    reloj_.escritos_ += escritos;
    return r;
  }
  void Cerrar() override { canal_->Cerrar(); }

 private:
  RelojDeEsperas& reloj_;
  std::unique_ptr<fiscal::CanalSerie> canal_;
  fiscal::TiemposPuerto tiempos_;
};

void RelojDeEsperas::Vigilar(simulador::Simulador& sim) {
  sim_ = &sim;
  escritos_ = 0;
  leidos_ = sim.BytesEscritos();
}

fiscal::FabricaCanales RelojDeEsperas::Fabrica() {
  return [this] { return std::make_unique<Canal>(*this); };
}

bool RelojDeEsperas::LineaQuieta() const {
  if (!sim_) return true;
  // In this order: a count that includes the driver's last byte, then the
  // printer idle, then all it wrote meanwhile.
  const uint64_t tomados = sim_->BytesLeidos();
  const bool esperando = sim_->Esperando();
  const uint64_t enviados = sim_->BytesEscritos();
  return esperando && tomados == escritos_ && enviados <= leidos_;
}

void RelojDeEsperas::LecturaVacia(int64_t cs) {
  if (LineaQuieta()) {
    ocupada_desde_ = {};
    centesimas_ += cs;
    return;
  }
  const auto ahora = Real::now();
  if (ocupada_desde_ == Real::time_point{}) ocupada_desde_ = ahora;
  if (ahora - ocupada_desde_ > kAtascada) centesimas_ += cs;
}

}  // namespace prueba
