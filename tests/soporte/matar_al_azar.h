// Kills a writer in the middle of its work, over and over, and checks what
// each kill leaves on disk.
//
// The child writes in rounds and reports the number of every finished round
// on a pipe. The kill never comes before the first report, however slow the
// machine (a fork under the sanitizers can take longer than a round): the
// parent times one whole round from two reports, then kills at a random
// moment inside a later one. So each kill lands inside a write, and the
// checks can ask for the progress the child reported.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

namespace prueba {

namespace detalle {

// Waits up to `espera_ms` for the next report of the child; false when
// none came or the child ended.
inline bool EsperarInforme(int fd, int64_t& numero, int espera_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int listos = ::poll(&p, 1, espera_ms);
    if (listos < 0 && errno == EINTR) continue;
    if (listos <= 0) return false;
    ssize_t n = ::read(fd, &numero, sizeof numero);
    if (n < 0 && errno == EINTR) continue;
    return n == static_cast<ssize_t>(sizeof numero);
  }
}

// Takes the reports already in the pipe; `numero` ends as the last one.
inline void TomarInformes(int fd, int64_t& numero) {
  while (EsperarInforme(fd, numero, 0)) {
  }
}

// A writer that makes no progress for a minute is a failure, not something
// to wait for forever.
constexpr int kSinAvanceMs = 60'000;

}  // namespace detalle

// `escribir()` makes one round and returns its number (growing from round
// to round, also across children); `verificar(informado)` checks the files
// after a kill, knowing that round `informado` was finished.
template <typename Escritor, typename Verificador>
void MatarAlAzar(int veces, Escritor escribir, Verificador verificar) {
  using Reloj = std::chrono::steady_clock;
  std::mt19937 azar(12345);
  std::uniform_real_distribution<double> fraccion(0.0, 1.0);
  for (int i = 0; i < veces; ++i) {
    int tubo[2];
    ASSERT_EQ(0, ::pipe2(tubo, O_CLOEXEC));
    pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      ::close(tubo[0]);
      // A full pipe must never stop the writer: the parent needs only the
      // reports it reads, and the last one it finds.
      ::fcntl(tubo[1], F_SETFL, O_NONBLOCK);
      for (;;) {
        int64_t numero = escribir();
        (void)!::write(tubo[1], &numero, sizeof numero);
      }
    }
    ::close(tubo[1]);
    // The first report, then one whole round timed from a report that was
    // not already waiting in the pipe.
    int64_t informado = 0;
    bool avanza = detalle::EsperarInforme(tubo[0], informado, detalle::kSinAvanceMs);
    detalle::TomarInformes(tubo[0], informado);
    const Reloj::time_point primero = Reloj::now();
    avanza = avanza && detalle::EsperarInforme(tubo[0], informado, detalle::kSinAvanceMs);
    const Reloj::duration ronda = Reloj::now() - primero;
    if (avanza) std::this_thread::sleep_for(ronda * fraccion(azar));
    ::kill(hijo, SIGKILL);
    int estado = 0;
    ::waitpid(hijo, &estado, 0);
    detalle::TomarInformes(tubo[0], informado);
    ::close(tubo[0]);
    ASSERT_TRUE(avanza) << "the writer stopped before its second round (kill " << i << ")";
    ASSERT_TRUE(WIFSIGNALED(estado));
    verificar(informado);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace prueba
