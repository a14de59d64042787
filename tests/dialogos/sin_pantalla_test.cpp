// A process without a display: the console operator answers, nothing exits
// the process, nothing waits for a person and the editors open nothing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/edicion_parametros.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/posix/modulo_ventanas.h"
#include "tests/soporte/carpeta_temporal.h"

namespace {

// Before anything asks for the operator.
const bool kSinPantalla = (unsetenv("DISPLAY"), true);

TEST(SinPantalla, ElOperadorEsElDeConsola) {
  ASSERT_TRUE(kSinPantalla);
  EXPECT_EQ(nullptr, fiscal::CargarOperadorVentanas());
  EXPECT_EQ(&fiscal::OperadorDeConsola(), &fiscal::OperadorDelSistema());
  EXPECT_EQ(fiscal::Respuesta::No,
            fiscal::OperadorDelSistema().Mostrar({.texto = "Seguir?|Otra linea",
                                                  .titulo = "AVISO",
                                                  .botones = fiscal::Botones::SiNo,
                                                  .defecto = fiscal::Respuesta::No}));
}

TEST(SinPantalla, ElEditorNoSeAbreYNadaSeGraba) {
  prueba::CarpetaTemporal carpeta;
  fiscal::ReiniciarDriver();
  ASSERT_EQ(&fiscal::OperadorDeConsola(), &fiscal::ElOperador());
  LP_EDITARPARAMETROS();
  EXPECT_FALSE(std::filesystem::exists(carpeta.En("drvfiscal/fiscal.ini")));
  // A call that needs parameters fails instead of asking for ever.
  LP_ErrorMostrar = 0;
  LP_IMPRIMIR(200);
  EXPECT_EQ(1, LP_Error);
  EXPECT_STREQ("Falta definir los parametros de impresion", LP_ErrorMensaje);
  fiscal::ReiniciarDriver();
}

// The title editor needs a screen before anything else: without one it
// says so at once, and no port is opened, so nothing reaches a printer.
TEST(SinPantalla, ElEditorDeTitulosInformaYNoEnviaNada) {
  prueba::CarpetaTemporal carpeta;
  fiscal::ReiniciarDriver();
  fiscal::AsignarFijo(LP_ParametrosLeidos, "11/12/26 10:00:00");
  int canales = 0;
  const fiscal::FabricaCanales previa = fiscal::Estado().entorno.crear_canal;
  fiscal::Estado().entorno.crear_canal = [&] {
    ++canales;
    return previa();
  };
  LP_ErrorMostrar = 0;
  LP_EDITARTITULOS();
  EXPECT_EQ(1, LP_Error);
  EXPECT_STREQ("No hay pantalla para mostrar el editor de titulos", LP_ErrorMensaje);
  EXPECT_EQ(0, canales);
  fiscal::Estado().entorno.crear_canal = previa;
  fiscal::ReiniciarDriver();
}

}  // namespace
