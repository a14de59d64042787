// A log that cannot be written ("CIERRES.LOG", "fiscal.log") is not lost in
// silence: the operator hears of it the first time after the library is
// loaded, once per file, and the order's own result stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/registro_cierres.h"
#include "common/traza.h"
#include "tests/soporte/carpeta_temporal.h"

namespace {

struct Registro {
  const char* archivo;
  std::function<void()> anotar;
};

const Registro kRegistros[] = {
    {"CIERRES.LOG", [] { fiscal::AnotarCierre('Z'); }},
    {"fiscal.log",
     [] {
       fiscal::TrazarComando(0x2A,
                             "\x02!*\x1cN\x03"
                             "00BA");
       fiscal::TrazarCierre();
     }},
};

class RegistrosSinGrabar : public prueba::PruebaEnCarpeta {
 protected:
  void SetUp() override {
    PruebaEnCarpeta::SetUp();
    Cargar();
  }
  // The state of a freshly loaded library, logging on, with an error of
  // the order already reported.
  static void Cargar() {
    fiscal::ReiniciarDriver();
    fiscal::Param().LP_GenerarLog = 1;
    LP_NumeroImpresora[0] = '1';
    LP_ErrorMostrar = 0;
    fiscal::MostrarError("Error de la orden");
  }
  std::string Aviso(const char* archivo) const {
    return std::string("No se puede grabar el archivo ") + archivo +
           "|Carpeta=" + carpeta.Ruta().string() + "|Lo que debia registrar se pierde.";
  }
};

// Root may write anywhere: a folder that holds the file's name is what no
// one can write over.
TEST_F(RegistrosSinGrabar, UnAvisoPorArchivoYPorCarga) {
  for (const Registro& r : kRegistros) {
    SCOPED_TRACE(r.archivo);
    std::filesystem::create_directory(r.archivo);
    operador.cajas.clear();
    r.anotar();
    r.anotar();
    auto avisos = operador.Con("AVISO");
    ASSERT_EQ(1u, avisos.size());
    EXPECT_EQ(Aviso(r.archivo), avisos[0].texto);
    EXPECT_EQ(fiscal::Icono::Advertencia, avisos[0].icono);
    EXPECT_EQ(1, LP_Error);
    EXPECT_STREQ("Error de la orden", LP_ErrorMensaje);
    EXPECT_TRUE(std::filesystem::is_directory(r.archivo));

    // A new load of the library says it again, once.
    Cargar();
    operador.cajas.clear();
    r.anotar();
    r.anotar();
    EXPECT_EQ(1u, operador.Con("AVISO").size());
  }
  // Each file is told of by itself within one load.
  Cargar();
  operador.cajas.clear();
  for (const Registro& r : kRegistros) r.anotar();
  EXPECT_EQ(2u, operador.Con("AVISO").size());
}

TEST_F(RegistrosSinGrabar, UnArchivoQueSeGrabaNoAvisa) {
  for (const Registro& r : kRegistros) r.anotar();
  EXPECT_TRUE(operador.Con("AVISO").empty());
  EXPECT_TRUE(std::filesystem::is_regular_file("CIERRES.LOG"));
  EXPECT_TRUE(std::filesystem::is_regular_file("fiscal.log"));
}

}  // namespace
