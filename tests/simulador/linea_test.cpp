// The paced line: no byte reaches the other end before the wire could have
// carried it, in either direction. (Only lower bounds: how late a byte
// comes depends on the machine.)
#include "simulador/linea.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

constexpr int kBaudios = 9600;
constexpr double kSegundosPorByte = 10.0 / kBaudios;

class LineaPautada : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    linea = simulador::Linea::AbrirPty(error);
    ASSERT_TRUE(linea) << error;
    linea->FijarBaudios(kBaudios);
    fd = open(linea->RutaEsclavo().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  void TearDown() override {
    if (fd >= 0) close(fd);
  }

  std::unique_ptr<simulador::Linea> linea;
  int fd = -1;
};

TEST_F(LineaPautada, NingunByteSaleAntesDeSuTiempo) {
  const std::string bytes(48, 'x');
  std::vector<double> llegadas;  // seconds from the start, one per byte
  const Reloj::time_point inicio = Reloj::now();
  // Two transmissions back to back: the second starts when the first ends.
  ASSERT_TRUE(linea->Escribir(bytes.substr(0, 24)));
  ASSERT_TRUE(linea->Escribir(bytes.substr(24)));
  while (llegadas.size() < bytes.size()) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0);
    char b[64];
    ssize_t n = read(fd, b, sizeof b);
    ASSERT_GT(n, 0);
    const double t = std::chrono::duration<double>(Reloj::now() - inicio).count();
    llegadas.insert(llegadas.end(), static_cast<size_t>(n), t);
  }
  for (size_t k = 1; k <= llegadas.size(); ++k)
    EXPECT_GE(llegadas[k - 1], k * kSegundosPorByte * 0.999) << "byte " << k;
}

TEST_F(LineaPautada, LoRecibidoSeEntregaCuandoTerminaDeLlegar) {
  const std::string bytes(32, 'y');
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
  const Reloj::time_point inicio = Reloj::now();
  size_t recibidos = 0;
  while (recibidos < bytes.size()) {
    uint8_t b[64];
    int n = linea->Leer(b, sizeof b, std::chrono::milliseconds(5000));
    ASSERT_GT(n, 0);
    recibidos += static_cast<size_t>(n);
    const double t = std::chrono::duration<double>(Reloj::now() - inicio).count();
    EXPECT_GE(t, recibidos * kSegundosPorByte * 0.999) << recibidos << " bytes";
  }
}

}  // namespace
