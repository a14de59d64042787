// What each failure of the line or the printer looks like to a host: every
// fault of the simulated printer crossed with the kinds of order, for both
// drivers. Each case states the error and its message, how long the call
// may wait on the driver's clock, that the port is free for the next call,
// and how many times the item or the closing reached the paper. The same
// table is the one in docs/host.md; a test keeps the two alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/soporte/reloj_de_esperas.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

// The four kinds of order a case is about: a status query, an item, the close of a ticket and a Z
// closing. Each one is named by NombreClase, judged by the command in CodigoDeClase, and run by
// Ejecutar.
enum class Clase { kEstado, kItem, kCierre, kCierreZ };

// One case of the matrix. In kCeldas, each fault appears with all four classes for each driver.
struct Celda {
  // Text appended after "fault-command <code>; " in the Fallar call of the test. The value
  // "hangup" also makes the test build a new simulator before the follow-up call.
  const char* falla;  // in the simulator's words
  Clase clase;
  // Only rows equal to kEsteDriver run in a build, but TablaReadme prints the rows of both
  // drivers.
  const char* driver;  // "epson" or "hasar"
  // Compared exactly with LP_Error. In the table it is 0 (the fault was recovered) or 1.
  int error;           // LP_Error after the call
  // LP_ErrorMensaje begins with this; what may follow is the status words
  // as bits that every status report ends with.
  const char* mensaje;
  // Checked in hundredths against the clock of reloj_esperas. For example, 31 allows up to 3100
  // hundredths, while 0 allows no advance at all; TablaReadme prints 0 as "none".
  int espera_s;  // the most the call takes on the driver's clock
  // Compared with EnPapel, which also returns -1 for the status class, so status rows match only
  // with -1.
  int en_papel;  // times the item or closing reached the roll; -1 for the status order
};

// clang-format off
const Celda kCeldas[] = {
    {"nak 1", Clase::kEstado, "epson", 0, "", 0, -1},
    {"nak 1", Clase::kItem, "epson", 0, "", 0, 1},
    {"nak 1", Clase::kCierre, "epson", 0, "", 0, 1},
    {"nak 1", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"bad-bcc 1", Clase::kEstado, "epson", 0, "", 0, -1},
    {"bad-bcc 1", Clase::kItem, "epson", 0, "", 0, 1},
    {"bad-bcc 1", Clase::kCierre, "epson", 0, "", 0, 1},
    {"bad-bcc 1", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"bad-seq 1", Clase::kEstado, "epson", 0, "", 0, -1},
    {"bad-seq 1", Clase::kItem, "epson", 0, "", 0, 1},
    {"bad-seq 1", Clase::kCierre, "epson", 0, "", 0, 1},
    {"bad-seq 1", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"bad-cmd 1", Clase::kEstado, "epson", 0, "", 0, -1},
    {"bad-cmd 1", Clase::kItem, "epson", 0, "", 0, 1},
    {"bad-cmd 1", Clase::kCierre, "epson", 0, "", 0, 1},
    {"bad-cmd 1", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"buffer-full 1", Clase::kEstado, "epson", 0, "", 0, -1},
    {"buffer-full 1", Clase::kItem, "epson", 0, "", 0, 1},
    {"buffer-full 1", Clase::kCierre, "epson", 0, "", 0, 1},
    {"buffer-full 1", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"garbage 4142", Clase::kEstado, "epson", 0, "", 0, -1},
    {"garbage 4142", Clase::kItem, "epson", 0, "", 0, 1},
    {"garbage 4142", Clase::kCierre, "epson", 0, "", 0, 1},
    {"garbage 4142", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"keepalives 0.1,0.5", Clase::kEstado, "epson", 0, "", 0, -1},
    {"keepalives 0.1,0.5", Clase::kItem, "epson", 0, "", 0, 1},
    {"keepalives 0.1,0.5", Clase::kCierre, "epson", 0, "", 0, 1},
    {"keepalives 0.1,0.5", Clase::kCierreZ, "epson", 0, "", 0, 1},
    {"silence 1", Clase::kEstado, "epson", 1, "Error en la comunicacion con impresora| 30\"", 31, -1},
    {"silence 1", Clase::kItem, "epson", 1, "Error en la comunicacion con impresora| 30\"", 31, 0},
    {"silence 1", Clase::kCierre, "epson", 1, "Error en la comunicacion con impresora| 30\"", 31, 0},
    {"silence 1", Clase::kCierreZ, "epson", 1, "Error en la comunicacion con impresora| 30\"", 31, 0},
    {"cut", Clase::kEstado, "epson", 0, "", 31, -1},
    {"cut", Clase::kItem, "epson", 0, "", 31, 1},
    {"cut", Clase::kCierre, "epson", 0, "", 31, 1},
    {"cut", Clase::kCierreZ, "epson", 0, "", 31, 1},
    {"hangup", Clase::kEstado, "epson", 1, "Error al leer el puerto|Codigo=5", 0, -1},
    {"hangup", Clase::kItem, "epson", 1, "Error al leer el puerto|Codigo=5", 0, 1},
    {"hangup", Clase::kCierre, "epson", 1, "Error al leer el puerto|Codigo=5", 0, 1},
    {"hangup", Clase::kCierreZ, "epson", 1, "Error al leer el puerto|Codigo=5", 0, 1},
    {"paper out", Clase::kEstado, "epson", 0, "", 0, -1},
    {"paper out", Clase::kItem, "epson", 1, "Falta papel en impresora|", 0, 0},
    {"paper out", Clase::kCierre, "epson", 1, "Falta papel en impresora|", 0, 0},
    {"paper out", Clase::kCierreZ, "epson", 1, "Falta papel en impresora|", 0, 0},
    {"offline", Clase::kEstado, "epson", 0, "", 0, -1},
    {"offline", Clase::kItem, "epson", 1, "Impresora fuera de linea|", 0, 0},
    {"offline", Clase::kCierre, "epson", 1, "Impresora fuera de linea|", 0, 0},
    {"offline", Clase::kCierreZ, "epson", 1, "Impresora fuera de linea|", 0, 0},
    {"printer-error", Clase::kEstado, "epson", 0, "", 0, -1},
    {"printer-error", Clase::kItem, "epson", 1, "Error en la impresora|", 0, 0},
    {"printer-error", Clase::kCierre, "epson", 1, "Error en la impresora|", 0, 0},
    {"printer-error", Clase::kCierreZ, "epson", 1, "Error en la impresora|", 0, 0},
    {"fiscal-memory full", Clase::kEstado, "epson", 1, "Memoria fiscal llena|", 0, -1},
    {"fiscal-memory full", Clase::kItem, "epson", 1, "Memoria fiscal llena|", 0, 0},
    {"fiscal-memory full", Clase::kCierre, "epson", 1, "Memoria fiscal llena|", 0, 0},
    {"fiscal-memory full", Clase::kCierreZ, "epson", 1, "Memoria fiscal llena|", 0, 0},
    {"nak 1", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"nak 1", Clase::kItem, "hasar", 0, "", 0, 1},
    {"nak 1", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"nak 1", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"bad-bcc 1", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"bad-bcc 1", Clase::kItem, "hasar", 0, "", 0, 1},
    {"bad-bcc 1", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"bad-bcc 1", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"bad-seq 1", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"bad-seq 1", Clase::kItem, "hasar", 0, "", 0, 1},
    {"bad-seq 1", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"bad-seq 1", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"bad-cmd 1", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"bad-cmd 1", Clase::kItem, "hasar", 0, "", 0, 1},
    {"bad-cmd 1", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"bad-cmd 1", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"buffer-full 1", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"buffer-full 1", Clase::kItem, "hasar", 0, "", 0, 1},
    {"buffer-full 1", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"buffer-full 1", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"garbage 4142", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"garbage 4142", Clase::kItem, "hasar", 0, "", 0, 1},
    {"garbage 4142", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"garbage 4142", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"keepalives 0.1,0.5", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"keepalives 0.1,0.5", Clase::kItem, "hasar", 0, "", 0, 1},
    {"keepalives 0.1,0.5", Clase::kCierre, "hasar", 0, "", 0, 1},
    {"keepalives 0.1,0.5", Clase::kCierreZ, "hasar", 0, "", 0, 1},
    {"silence 1", Clase::kEstado, "hasar", 1, "Error en la comunicacion con impresora||INTENTO=1 PTO-TimeOut 30\"", 31, -1},
    {"silence 1", Clase::kItem, "hasar", 1, "Error en la comunicacion con impresora||INTENTO=1 PTO-TimeOut 30\"", 31, 0},
    {"silence 1", Clase::kCierre, "hasar", 1, "Error en la comunicacion con impresora||INTENTO=1 PTO-TimeOut 30\"", 31, 0},
    {"silence 1", Clase::kCierreZ, "hasar", 1, "Error en la comunicacion con impresora||INTENTO=1 PTO-TimeOut 30\"", 31, 0},
    {"cut", Clase::kEstado, "hasar", 0, "", 31, -1},
    {"cut", Clase::kItem, "hasar", 0, "", 31, 1},
    {"cut", Clase::kCierre, "hasar", 0, "", 31, 1},
    {"cut", Clase::kCierreZ, "hasar", 0, "", 31, 1},
    {"hangup", Clase::kEstado, "hasar", 1, "Error al leer el puerto|Codigo=5", 0, -1},
    {"hangup", Clase::kItem, "hasar", 1, "Error al leer el puerto|Codigo=5", 0, 1},
    {"hangup", Clase::kCierre, "hasar", 1, "Error al leer el puerto|Codigo=5", 0, 1},
    {"hangup", Clase::kCierreZ, "hasar", 1, "Error al leer el puerto|Codigo=5", 0, 1},
    {"paper out", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"paper out", Clase::kItem, "hasar", 1, "Falta papel para auditoria|Falta papel para comprobantes|", 0, 0},
    {"paper out", Clase::kCierre, "hasar", 1, "Falta papel para auditoria|Falta papel para comprobantes|", 0, 0},
    {"paper out", Clase::kCierreZ, "hasar", 1, "Falta papel para auditoria|Falta papel para comprobantes|", 0, 0},
    {"offline", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"offline", Clase::kItem, "hasar", 1, "Impresora fuera de linea|", 0, 0},
    {"offline", Clase::kCierre, "hasar", 1, "Impresora fuera de linea|", 0, 0},
    {"offline", Clase::kCierreZ, "hasar", 1, "Impresora fuera de linea|", 0, 0},
    {"printer-error", Clase::kEstado, "hasar", 0, "", 0, -1},
    {"printer-error", Clase::kItem, "hasar", 1, "Error en la impresora|", 0, 0},
    {"printer-error", Clase::kCierre, "hasar", 1, "Error en la impresora|", 0, 0},
    {"printer-error", Clase::kCierreZ, "hasar", 1, "Error en la impresora|", 0, 0},
    {"fiscal-memory full", Clase::kEstado, "hasar", 1, "Memoria fiscal llena|", 0, -1},
    {"fiscal-memory full", Clase::kItem, "hasar", 1, "Memoria fiscal llena|", 0, 0},
    {"fiscal-memory full", Clase::kCierre, "hasar", 1, "Memoria fiscal llena|", 0, 0},
    {"fiscal-memory full", Clase::kCierreZ, "hasar", 1, "Memoria fiscal llena|", 0, 0},
};
// clang-format on

const char* NombreClase(Clase c) {
  // Labels used in the docs table and in the trace of a failing case; the number in brackets is
  // the LP_IMPRIMIR code that Ejecutar sends.
  switch (c) {
    case Clase::kEstado: return "status (200)";
    case Clase::kItem: return "item (218)";
    case Clase::kCierre: return "close (224)";
    case Clase::kCierreZ: return "Z closing (207)";
  }
  // Reached only by a value outside the four enumerators, since the switch covers all of them.
  return "";
}

// The printer command an order class is judged by; the faults wait for it.
const char* CodigoDeClase(Clase c) {
  // These codes go both into the fault text, so the simulator applies the fault to that command,
  // and into the test names built by NombreDeCelda.
  switch (c) {
    case Clase::kEstado: return "2A";
    case Clase::kItem: return "42";
    case Clase::kCierre: return "45";
    case Clase::kCierreZ: return "39";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

// A text as a cell of a Markdown table.
std::string EnTabla(std::string_view t) {
  // Puts a backslash before each '|', so a message such as "Error al leer el puerto|Codigo=5"
  // stays in one Markdown cell as "Error al leer el puerto\|Codigo=5".
  std::string r;
  for (char c : t) {
    if (c == '|') r += '\\';
    r += c;
  }
  return r;
}

// Builds the exact text that TablaAlDia looks for in docs/host.md, one row per entry of kCeldas in
// order. Any change to kCeldas, NombreClase or this format must be copied into the doc, or that
// test fails.
std::string TablaReadme() {
  std::string r =
      "| Fault | Order | Driver | LP_Error | Message | Wait (driver's clock) | On paper |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const Celda& c : kCeldas) {
    // The message cell stays empty for rows without an error; otherwise it holds the escaped
    // message in backticks.
    std::string mensaje = c.error ? "`" + EnTabla(c.mensaje) + "`" : "";
    // A message ending in "|" is followed by the status bits in the real call. For example, "Falta
    // papel en impresora|" becomes "`Falta papel en impresora\|` + status bits".
    if (c.error && std::string_view(c.mensaje).ends_with("|")) mensaje += " + status bits";
    // A wait of 0 prints "none" and 31 prints "≤ 31 s"; an en_papel of -1 prints "-".
    r += "| " + std::string(c.falla) + " | " + NombreClase(c.clase) + " | drv" + c.driver + " | " +
         std::to_string(c.error) + " | " + mensaje + " | " +
         (c.espera_s ? "≤ " + std::to_string(c.espera_s) + " s" : "none") + " | " +
         (c.en_papel < 0 ? "-" : std::to_string(c.en_papel)) + " |\n";
  }
  return r;
}

#if defined(DRVFISCAL_DRIVER_hasar)
// Picked at compile time: a build with DRVFISCAL_DRIVER_hasar runs the hasar rows.
constexpr const char* kEsteDriver = "hasar";
#else
// Any other build runs the epson rows.
constexpr const char* kEsteDriver = "epson";
#endif

// Copies the rows of this build's driver in table order; these become the parameters of the suite.
std::vector<Celda> CeldasDelDriver() {
  std::vector<Celda> r;
  for (const Celda& c : kCeldas)
    if (std::string_view(c.driver) == kEsteDriver) r.push_back(c);
  return r;
}

// Runs one row of kCeldas per test: it prepares the order, injects the fault, runs the order, and
// then checks that a plain status call goes through with no wait.
class MatrizDeFallas : public prueba::PruebaConSimulador,
                       public ::testing::WithParamInterface<Celda> {
 protected:
  // The base SetUp runs first, because the lines after it use sim.
  void SetUp() override {
    PruebaConSimulador::SetUp();
    LP_ErrorMostrar = 0;
    // Points the library's clock and channel factory at reloj_esperas, so that Centesimas measures
    // how long a call waited on the driver's clock rather than in real time.
    fiscal::Entorno& e = fiscal::Estado().entorno;
    e.reloj = &reloj_esperas;
    e.crear_canal = reloj_esperas.Fabrica();
    reloj_esperas.Vigilar(sim->sim());
  }

  // The order the case is about, after the orders that lead up to it.
  void Preparar(Clase c) {
    // A status query and a Z closing need no earlier orders. An item needs an open ticket, and a
    // close also needs an item and a payment.
    if (c == Clase::kEstado || c == Clase::kCierreZ) return;
#if defined(DRVFISCAL_DRIVER_hasar)
    // Each step must succeed; SinError stops the case through the ASSERT_NO_FATAL_FAILURE in the
    // test, before any fault is set.
    LP_IMPRIMIR(216);
    SinError("216");
    if (c == Clase::kItem) return;
    LP_IMPRIMIR(218, "Pan", nullptr, nullptr, nullptr, "1", "10", nullptr, "21");
    SinError("218");
    LP_IMPRIMIR(222, "Efectivo", "10");
    SinError("222");
#else
    // The epson build passes empty strings where hasar passes null, plus the extra fields its call
    // takes.
    LP_IMPRIMIR(216, "", "", "", "", "", "", "", "", "", "", "", "x");
    SinError("216");
    if (c == Clase::kItem) return;
    LP_IMPRIMIR(218, "Pan", "", "", "", "1", "10", "", "21", "", "", "T");
    SinError("218");
    LP_IMPRIMIR(222, "Efectivo", "10");
    SinError("222");
#endif
  }
  // Sends only the order under test; the test then reads its outcome from LP_Error and
  // LP_ErrorMensaje.
  static void Ejecutar(Clase c) {
    switch (c) {
      case Clase::kEstado: LP_IMPRIMIR(200); break;
#if defined(DRVFISCAL_DRIVER_hasar)
      case Clase::kItem:
        // "Yerba" differs from the "Pan" of Preparar, so EnPapel counts only the item of this
        // call.
        LP_IMPRIMIR(218, "Yerba", nullptr, nullptr, nullptr, "1", "10", nullptr, "21");
        break;
#else
      case Clase::kItem:
        LP_IMPRIMIR(218, "Yerba", "", "", "", "1", "10", "", "21", "", "", "T");
        break;
#endif
      case Clase::kCierre: LP_IMPRIMIR(224); break;
      case Clase::kCierreZ: LP_IMPRIMIR(207); break;
    }
  }
  // Counts how many times the order's own text is on the roll. Preparar opens one ticket, so a
  // close that printed once gives 1, and one that printed twice gives 2.
  int EnPapel(Clase c) const {
    switch (c) {
      case Clase::kEstado: return -1;
      case Clase::kItem: return static_cast<int>(sim->VecesEnRollo("Yerba"));
      case Clase::kCierre: return static_cast<int>(sim->VecesEnRollo("Comprobante Nro."));
      case Clase::kCierreZ: return static_cast<int>(sim->VecesEnRollo("CIERRE \"Z\""));
    }
    return -1;
  }

  // Owns the clock and channel factory that SetUp installs; Vigilar is called again whenever sim
  // is replaced.
  prueba::RelojDeEsperas reloj_esperas;
};

TEST_P(MatrizDeFallas, Celda) {
  const Celda& c = GetParam();
  // The first contact with the printer happens before any fault, so the fault hits only the order
  // under test.
  ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  ASSERT_NO_FATAL_FAILURE(Preparar(c.clase));
  // For example, the epson item row with "nak 1" sends "fault-command 42; nak 1".
  sim->Fallar(std::string("fault-command ") + CodigoDeClase(c.clase) + "; " + c.falla);

  // The wait is measured in hundredths on the driver's clock, around this single call.
  const int64_t antes = reloj_esperas.Centesimas();
  Ejecutar(c.clase);
  const int64_t espera = reloj_esperas.Centesimas() - antes;
  // Error, message and paper count are read right after the call, before the recovery below makes
  // more calls.
  const int error = LP_Error;
  const std::string mensaje = LP_ErrorMensaje;
  const int en_papel = EnPapel(c.clase);

  // Shows what the case actually gave, in the same order as a row, so a changed case can be
  // compared with its row.
  std::string visto = "{\"" + std::string(c.falla) + "\", " + NombreClase(c.clase) + ", " +
                      c.driver + ", " + std::to_string(error) + ", \"" + mensaje + "\", " +
                      std::to_string(espera) + " cs, " + std::to_string(en_papel) + "}";
  SCOPED_TRACE(visto);
  EXPECT_EQ(c.error, error);
  // The message must begin with the row's text. Anything after it may only be status bits starting
  // with "|I :", and only in an error; a row with error 0 needs an empty message.
  EXPECT_TRUE(mensaje.starts_with(c.mensaje)) << mensaje;
  const std::string_view resto = std::string_view(mensaje).substr(
      std::min(mensaje.size(), std::string_view(c.mensaje).size()));
  EXPECT_TRUE(resto.empty() || (c.error && resto.starts_with("|I :"))) << mensaje;
  // With espera_s 0, any advance of the clock during the call fails the case.
  EXPECT_LE(espera, c.espera_s * 100);
  EXPECT_EQ(c.en_papel, en_papel);

  // The port is free and the line in step: with the printer mended (or, after
  // a hang-up, a printer on a new line), the next call works at once.
  if (std::string_view(c.falla) == "hangup") {
    // After a hang-up the old line is unusable, so a new simulator is connected on the port from
    // the parameters, and the clock is made to watch it.
    sim = std::make_unique<prueba::SimuladorConectado>(prueba::ConfiguracionDePrueba());
    sim->Conectar(fiscal::Param().LP_ImpresoraPuerto);
    reloj_esperas.Vigilar(sim->sim());
  }
  // Clears the fault for every command and puts paper, line state and fiscal memory back to
  // normal.
  sim->Fallar("fault-command any; paper normal; online; fiscal-memory normal");
  while (sim->sim().EnSilencio()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The follow-up status call must succeed and leave the clock where it was. A port still held, or
  // a line out of step, would show up as an error or as a wait.
  const int64_t antes_siguiente = reloj_esperas.Centesimas();
  LP_IMPRIMIR(200);
  EXPECT_EQ(0, LP_Error) << "la llamada siguiente: " << LP_ErrorMensaje;
  EXPECT_EQ(antes_siguiente, reloj_esperas.Centesimas()) << "la llamada siguiente espero";
}

// How a failing cell is named in the test's output.
void PrintTo(const Celda& c, std::ostream* os) {
  *os << "drv" << c.driver << ", " << c.falla << ", " << NombreClase(c.clase);
}

// Turns every character that is not a letter or digit into '_'. For example, "keepalives 0.1,0.5"
// with an item gives "keepalives_0_1_0_5_42"; since each fault and class pair appears only once
// per driver, names stay unique.
std::string NombreDeCelda(const ::testing::TestParamInfo<Celda>& i) {
  std::string r = std::string(i.param.falla) + "_" + CodigoDeClase(i.param.clase);
  for (char& ch : r)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return r;
}

// Instantiates only the rows of this build's driver.
INSTANTIATE_TEST_SUITE_P(Fallas, MatrizDeFallas, ::testing::ValuesIn(CeldasDelDriver()),
                         NombreDeCelda);

// docs/host.md holds the table of every case of both drivers, as the cases
// above state it.
TEST(MatrizDeFallasEnReadme, TablaAlDia) {
  // The file is read in binary, so its bytes, including the UTF-8 "≤", are compared exactly as
  // stored.
  std::ifstream f(DRVFISCAL_DIR_FUENTES "/docs/host.md", std::ios::binary);
  ASSERT_TRUE(f) << "docs/host.md";
  const std::string readme((std::istreambuf_iterator<char>(f)), {});
  const std::string tabla = TablaReadme();
  // The table must appear in the doc as one exact substring; the failure message prints the
  // expected text.
  EXPECT_NE(std::string::npos, readme.find(tabla))
      << "docs/host.md needs this table under \"What failures look like\":\n"
      << tabla;
}

}  // namespace
