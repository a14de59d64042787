// Two threads of one host calling the library at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/lp_fiscal.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

class DosHilos : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
  }
};

size_t Veces(std::string_view texto, std::string_view parte) {
  size_t n = 0;
  for (size_t i = texto.find(parte); i != std::string_view::npos; i = texto.find(parte, i + 1)) ++n;
  return n;
}

// Tickets in one thread, status queries in the other: each call runs whole
// before another starts, so the printer gets whole documents, nothing is
// sent twice and every item is on the roll once.
TEST_F(DosHilos, TiquesYConsultasALaVez) {
  constexpr int kTiques = 4, kItems = 2, kConsultas = 30;
  std::thread consultas([] {
    for (int i = 0; i < kConsultas; ++i) LP_IMPRIMIR(200);
  });
  for (int t = 0; t < kTiques; ++t) {
    LP_IMPRIMIR(216);
    for (int i = 0; i < kItems; ++i) {
      const std::string item = "Articulo " + std::to_string(t) + "-" + std::to_string(i);
      LP_IMPRIMIR(218, item.c_str(), nullptr, nullptr, nullptr, "1", "10", nullptr, "21");
    }
    LP_IMPRIMIR(224);
  }
  consultas.join();

  const std::string codigos = sim->Codigos();
  EXPECT_EQ(size_t{kTiques}, Veces(codigos, "@")) << codigos;  // one opening each
  EXPECT_EQ(size_t{kTiques * kItems}, Veces(codigos, "B")) << codigos;
  EXPECT_EQ(size_t{kTiques}, Veces(codigos, "E")) << codigos;
  EXPECT_LE(size_t{kConsultas}, Veces(codigos, "*")) << codigos;
  const std::string rollo = sim->TextoRollo();
  for (int t = 0; t < kTiques; ++t)
    for (int i = 0; i < kItems; ++i) {
      const std::string item = "Articulo " + std::to_string(t) + "-" + std::to_string(i);
      EXPECT_EQ(1u, Veces(rollo, item)) << item << "\n" << rollo;
    }
}

}  // namespace
