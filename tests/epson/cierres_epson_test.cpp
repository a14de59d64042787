// The X and Z closings: the commands sent, the window, LP_Resultado and the
// closings log "CIERRES.LOG", on a scripted printer and on the simulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"
#include "tests/epson/guion_ordenes_epson.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

using prueba::Contestacion;
using prueba::TramaEnviada;

// This relative path is both read and written in the working directory.
// CierreRechazadoSeAnotaConNumeroCero deletes the file between cases.
constexpr const char* kLog = "CIERRES.LOG";

std::string Leer(const char* seccion, const std::string& clave) {
  // The "(falta)" default makes a missing key show up plainly in a failed comparison.
  return fiscal::LeerPerfil(kLog, seccion, clave, "(falta)");
}

std::string Archivo() {
  // The file is read in binary so line endings are compared exactly as written.
  std::ifstream f(kLog, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

size_t Veces(const std::string& texto, const std::string& buscado) {
  size_t n = 0;
  // The search resumes at p + 1, so overlapping matches are also counted.
  for (size_t p = texto.find(buscado); p != std::string::npos; p = texto.find(buscado, p + 1)) ++n;
  return n;
}

std::string Resultado() {
  // LP_Resultado is a fixed-size char array. The whole array is viewed and SinBlancosFinales trims
  // the end before comparing.
  return std::string(
      fiscal::SinBlancosFinales(std::string_view(LP_Resultado, sizeof LP_Resultado)));
}

// These are the eleven fields of a closing answer. kDetalle7 is the same fields numbered 01 to 11,
// each written as "|NN=value".
const std::vector<std::string> kCierre7 = {
    "7", "0", "1", "2", "10", "3", "45", "000000012345", "000000002145", "000000000000", "12"};
const std::string kDetalle7 =
    "|01=7|02=0|03=1|04=2|05=10|06=3|07=45|08=000000012345|09=000000002145|10=000000000000|11=12";

class CierresEpson : public prueba::OrdenesEpsonGuionadas {
 protected:
  void SetUp() override {
    OrdenesEpsonGuionadas::SetUp();
    contestar = [this](const TramaEnviada& t) {
      // Only the closing command '9' gets the scripted answer; every other command, such as the
      // footer lines, gets an empty one.
      if (t.codigo == '9') return cierre;
      return Contestacion{};
    };
  }
  // Status 0x0600 is the success case. Tests change cierre between orders to vary the answer.
  Contestacion cierre{0, 0x0600, kCierre7};
};

TEST_F(CierresEpson, CierreZCompleto) {
  LP_ResultadoMostrar = 1;
  Ordenar(207);
  ASSERT_EQ(0, LP_Error) << Mensaje();
  EXPECT_EQ((std::vector<std::string>{"]|11|DEL", "]|12|DEL", "]|13|DEL", "9|Z|P"}), Enviadas());
  EXPECT_EQ((std::vector<std::string>{"progreso abierto", "progreso cerrado"}), operador.eventos);
  ASSERT_EQ(1u, operador.ventanas.size());
  EXPECT_EQ("Resultado del cierre Z", operador.ventanas[0].titulo);
  EXPECT_EQ(11u, operador.ventanas[0].filas.size());
  EXPECT_EQ("Numero de cierre", operador.ventanas[0].filas[0].etiqueta);
  EXPECT_EQ(kDetalle7, Resultado());

  EXPECT_EQ("Z/00007 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
  EXPECT_EQ(kDetalle7, Leer("Ultimo cierre", "Detalle"));
  EXPECT_EQ(kDetalle7, Leer("Historial", "Z/00007 11/12/26 10:30:15"));
  // The log must begin with the Ultimo cierre section, with Titulo written before Detalle.
  EXPECT_EQ(0u, Archivo().find("[Ultimo cierre]\nTitulo=Z/00007 11/12/26 10:30:15\nDetalle="));
}

TEST_F(CierresEpson, SinVentanaIgualAnota) {
  LP_ResultadoMostrar = 0;
  // Order 206 is the X closing. It is logged even when no window is shown.
  Ordenar(206);
  ASSERT_EQ(0, LP_Error) << Mensaje();
  EXPECT_EQ("9|X|P", Enviadas().back());
  EXPECT_TRUE(operador.ventanas.empty());
  EXPECT_EQ(kDetalle7, Resultado());
  EXPECT_EQ("X/00007 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
}

TEST_F(CierresEpson, XLuegoZ) {
  Ordenar(206);
  // The second closing has number 8 at minute 45. Both keys appear once, under a single Historial
  // section.
  cierre.campos[0] = "8";
  reloj.ahora.minuto = 45;
  Ordenar(207);
  EXPECT_EQ("Z/00008 11/12/26 10:45:15", Leer("Ultimo cierre", "Titulo"));
  const std::string a = Archivo();
  EXPECT_EQ(1u, Veces(a, "\nX/00007 11/12/26 10:30:15="));
  EXPECT_EQ(1u, Veces(a, "\nZ/00008 11/12/26 10:45:15="));
  EXPECT_EQ(1u, Veces(a, "[Historial]"));
}

TEST_F(CierresEpson, MismoCierreEnElMismoSegundoReemplaza) {
  Ordenar(207);
  cierre.campos[1] = "5";
  Ordenar(207);
  const std::string a = Archivo();
  // The same key written again replaces its value instead of adding a second history entry.
  EXPECT_EQ(2u, Veces(a, "Z/00007 11/12/26 10:30:15"));  // Titulo and one history key
  EXPECT_EQ(Resultado(), Leer("Historial", "Z/00007 11/12/26 10:30:15"));
  EXPECT_NE(std::string::npos, Resultado().find("|02=5|"));
}

TEST_F(CierresEpson, DetalleDe250Caracteres) {
  // Eleven fields of 30 characters would give 374 characters of detail. LP_Resultado keeps 255 of
  // them and the log detail keeps 250.
  for (auto& c : cierre.campos) c = std::string(30, 'n');
  cierre.campos[0] = "00007" + std::string(25, 'n');
  Ordenar(207);
  EXPECT_EQ(255u, Resultado().size());
  EXPECT_EQ(Resultado().substr(0, 250), Leer("Ultimo cierre", "Detalle"));
}

TEST_F(CierresEpson, LineaDePieRechazadaNoDetieneElCierre) {
  contestar = [this](const TramaEnviada& t) {
    if (Legible(t) == "]|12|DEL") return Contestacion{0, prueba::kComandoDesconocido, {}};
    return t.codigo == '9' ? cierre : Contestacion{};
  };
  Ordenar(207);
  EXPECT_EQ(0, LP_Error) << Mensaje();
  EXPECT_EQ("9|Z|P", Enviadas().back());
  EXPECT_EQ("Z/00007 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
}

// Every closing order is recorded. One the printer refused, or never
// answered, carries closing number 00000 and the text LP_Resultado held,
// which the failure left as it was.
TEST_F(CierresEpson, CierreRechazadoSeAnotaConNumeroCero) {
  const struct {
    const char* nombre;
    Contestacion respuesta;
  } casos[] = {
      {"rechazado", {0, 0x0600 | 0x0020 | 0x8000, {}}},
      {"campo con error", {0, prueba::kCampoInvalido, {"Campo con error: 1"}}},
      {"sin respuesta", {0, 0x0600, kCierre7, true}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Deleting the log means each case reads only its own entry.
    std::remove(kLog);
    operador.eventos.clear();
    fiscal::AsignarFijo(LP_Resultado, "|01=T|02=B");
    cierre = c.respuesta;
    LP_ResultadoMostrar = 1;
    Ordenar(207);
    EXPECT_EQ(1, LP_Error);
    EXPECT_EQ((std::vector<std::string>{"progreso abierto", "progreso cerrado"}), operador.eventos);
    EXPECT_TRUE(operador.ventanas.empty());
    EXPECT_EQ("|01=T|02=B", Resultado());
    EXPECT_EQ("Z/00000 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
    EXPECT_EQ("|01=T|02=B", Leer("Ultimo cierre", "Detalle"));
    EXPECT_EQ("|01=T|02=B", Leer("Historial", "Z/00000 11/12/26 10:30:15"));
  }
}

// A closing the printer made although its status words report an error
// keeps its number in the title; its detail is what LP_Resultado holds,
// which the failure left as it was, so the log and LP_Resultado agree.
TEST_F(CierresEpson, CierreHechoConErrorAnotaElResultadoQueQuedo) {
  const std::vector<std::string> casos[] = {
      {"126", "0", "0"}, {"126", "1", "", "", "", "", "", "", "", "", "", "", "X"}};
  for (const auto& campos : casos) {
    SCOPED_TRACE(campos.size());
    fiscal::AsignarFijo(LP_Resultado, "|01=T|02=B");
    // The first field, "126", still becomes the title number even though the status reports an
    // error.
    cierre = {0, 0x0601 | 0x8000, campos};  // fiscal memory error
    Ordenar(207);
    EXPECT_EQ(1, LP_Error);
    EXPECT_EQ("|01=T|02=B", Resultado());
    EXPECT_EQ("Z/00126 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
    EXPECT_EQ("|01=T|02=B", Leer("Ultimo cierre", "Detalle"));
    EXPECT_EQ("|01=T|02=B", Leer("Historial", "Z/00126 11/12/26 10:30:15"));
  }
}

class CierresSimulador : public prueba::PruebaConSimulador {
 protected:
  void SetUp() override {
    PruebaConSimulador::SetUp();
    // Windows are turned off so that no dialog is shown while the simulator runs, and first
    // contact must succeed before any test.
    LP_ErrorMostrar = 0;
    LP_ResultadoMostrar = 0;
    ASSERT_NO_FATAL_FAILURE(PrimerContacto());
  }
};

// The simulated printer works on each closing and sends keep-alives
// before its answer.
TEST_F(CierresSimulador, XYZConMantenimiento) {
  LP_IMPRIMIR(206);
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  LP_IMPRIMIR(207);
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  // Each closing is three footer commands followed by '9'. The titles are 25 characters long, as
  // in "Z/00001 dd/mm/yy hh:mm:ss". At least two wait entries in the simulator's log show the
  // keep-alives.
  EXPECT_EQ("]]]9]]]9", Codigos());
  EXPECT_EQ(0u, Resultado().find("|01=1|02=0|"));
  const std::string titulo = Leer("Ultimo cierre", "Titulo");
  EXPECT_EQ(25u, titulo.size());
  EXPECT_EQ(0u, titulo.find("Z/00001 "));
  EXPECT_EQ(Resultado(), Leer("Historial", titulo));
  EXPECT_EQ(1u, Veces(Archivo(), "\nX/00001 "));
  EXPECT_NE(std::string::npos, sim->TextoRollo().find("CIERRE \"Z\""));
  size_t esperas = 0;
  for (const auto& e : sim->Diario()) esperas += e.tipo == "espera";
  EXPECT_GE(esperas, 2u);
}

}  // namespace
