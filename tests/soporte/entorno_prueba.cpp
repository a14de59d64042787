/*
 * Splits the frames the driver wrote and runs the shared fixture. SetUp makes a folder, makes it
 * the current directory and XDG_CONFIG_HOME, resets the driver and plugs in the fake clock, the
 * scripted operator and the scripted port's factory. TearDown resets the driver again, puts back
 * the system clock, operator and channel factory, returns to the previous directory and deletes
 * the folder. Tramas feeds every write that starts with STX through DesarmarTrama, and
 * ProbarEsperados checks the byte counts the reader announced against the port's recorded reads.
 */
#include "tests/soporte/entorno_prueba.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "common/puerto_serie.h"
#include "common/texto.h"

namespace prueba {

TramaEnviada DesarmarTrama(std::string_view b) {
  TramaEnviada t;
  t.bruta = b;
  size_t etx = b.find('\x03');
  // A frame without STX, without ETX or under three bytes comes back with only `bruta` set and
  // every other member at its default.
  if (b.size() < 3 || b[0] != '\x02' || etx == std::string_view::npos) return t;
  t.secuencia = static_cast<uint8_t>(b[1]);
  size_t i = 2;
  if (b[i] == '\x1b') {
    t.esc = true;
    ++i;
  }
  t.codigo = static_cast<uint8_t>(b[i++]);
  std::string_view resto = b.substr(i, etx - i);
  // Each field begins with an FS and runs to the next FS or to the ETX: "\x1cA\x1cB" gives "A",
  // then the rest "\x1cB" gives "B" and leaves nothing.
  while (!resto.empty() && resto[0] == '\x1c') {
    resto.remove_prefix(1);
    size_t fin = resto.find('\x1c');
    t.campos.emplace_back(resto.substr(0, fin));
    resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin);
  }
  return t;
}

void EntornoPrueba::SetUp() {
  char plantilla[] = "/tmp/drvfiscal-prueba-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(plantilla));
  carpeta = plantilla;
  carpeta_anterior_ = std::filesystem::current_path();
  std::filesystem::current_path(carpeta);
  setenv("XDG_CONFIG_HOME", carpeta.c_str(), 1);
  // The driver is reset before the fakes go in, so the test starts from a freshly loaded state.
  fiscal::ReiniciarDriver();
  fiscal::Entorno& e = fiscal::Estado().entorno;
  e.reloj = &reloj;
  e.operador = &operador;
  e.crear_canal = puerto.Fabrica();
  fiscal::AsignarFijo(LP_ParametrosLeidos, "11/12/26 10:00:00");
}

void EntornoPrueba::TearDown() {
  // The driver is reset while the fakes are still installed; only then are the system clock,
  // operator and factory restored.
  fiscal::ReiniciarDriver();
  fiscal::Entorno& e = fiscal::Estado().entorno;
  e.reloj = &fiscal::RelojDelSistema();
  e.operador = &fiscal::OperadorDelSistema();
  e.crear_canal = fiscal::CrearCanalDelSistema;
  std::filesystem::current_path(carpeta_anterior_);
  std::error_code ignorado;
  // Removal errors are ignored so teardown never fails a test.
  std::filesystem::remove_all(carpeta, ignorado);
}

void EntornoPrueba::AbrirPuertoGuionado() {
  fiscal::AbrirPuerto(fiscal::Param().LP_ImpresoraPuerto, 1024, 1024);
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
}

std::vector<TramaEnviada> EntornoPrueba::Tramas() const {
  std::vector<TramaEnviada> r;
  for (const auto& w : puerto.escrituras) {
    // Writes that do not begin with STX are not frames and are skipped.
    if (!w.empty() && w[0] == '\x02') r.push_back(DesarmarTrama(w));
  }
  return r;
}

void ProbarEsperados(PuertoGuionado& puerto, const ComandoContestado& ejecutar) {
  // After the STX: the sequence, the code and two status words, ETX and
  // the block check.
  constexpr size_t kReglaDeLaTrama = 15;
  const std::vector<std::string> dos = {"SIM-0000123", "C"}, tres = {"SIM-0000123", "C", "mas"};
  size_t mas_corta = 0;  // the shortest answer so far
  struct Caso {
    const char* nombre;
    std::vector<std::string> campos;
  };
  const Caso casos[] = {{"la primera", dos},
                        {"otra igual", dos},
                        {"una mas larga", tres},
                        {"una mas corta que todas", {}},
                        {"otra tan corta", {}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    puerto.lecturas.clear();
    const size_t largo = ejecutar(c.campos);
    // The first answer must be awaited by the frame rule right after its STX; each later one by
    // the shortest answer so far minus its STX: after a 40-byte answer, 39.
    const size_t tras_stx = mas_corta == 0 ? kReglaDeLaTrama : mas_corta - 1;
    bool visto_stx = false;
    for (const PuertoGuionado::Lectura& l : puerto.lecturas) {
      // With all but one byte still pending, this is the read that comes right after the STX.
      if (l.pendientes == largo - 1) {
        visto_stx = true;
        EXPECT_EQ(tras_stx, l.esperados) << "tras el STX";
      }
      // A shorter answer than any before is awaited as long as those once.
      if (mas_corta == 0 || largo >= mas_corta) {
        EXPECT_LE(l.esperados, std::max<size_t>(l.pendientes, 1));
      }
      // No read may await zero bytes.
      EXPECT_GE(l.esperados, 1u);
    }
    EXPECT_TRUE(visto_stx);
    if (mas_corta == 0 || largo < mas_corta) mas_corta = largo;
  }
}

}  // namespace prueba
