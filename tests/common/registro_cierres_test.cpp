// The closings log survives a kill at any moment: "Ultimo cierre" holds both
// keys of one closing, every "Historial" key is whole, and no closing that
// was recorded is lost.
#include "common/registro_cierres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"
#include "common/texto.h"
#include "tests/soporte/carpeta_temporal.h"
#include "tests/soporte/entradas_perfil.h"
#include "tests/soporte/matar_al_azar.h"

namespace {

using prueba::Contenido;

constexpr char kLog[] = "CIERRES.LOG";

// The detail of closing n: its number at both ends, a length that moves
// with it, so a cut one shows.
std::string Detalle(int64_t n) {
  return "|01=" + std::to_string(n) + "|02=" + std::string(static_cast<size_t>(n * 37 % 200), 'd') +
         "|" + std::to_string(n);
}

// The closing number of a title "Z/00042 11/12/26 10:30:15"; -1 when the
// title does not have that shape.
int64_t NumeroDeTitulo(const std::string& titulo) {
  int numero = -1, dia, mes, anio, hora, minuto, segundo;
  char fin;
  if (std::sscanf(titulo.c_str(), "Z/%5d %2d/%2d/%2d %2d:%2d:%2d%c", &numero, &dia, &mes, &anio,
                  &hora, &minuto, &segundo, &fin) != 7)
    return -1;
  return titulo.size() == 25 ? numero : -1;
}

class RegistroCierres : public prueba::PruebaEnCarpeta {};

TEST_F(RegistroCierres, UnaAnotacionInterrumpidaNoRompeElRegistro) {
  int64_t ultimo = 0;
  size_t en_historial = 0;
  prueba::MatarAlAzar(
      60,
      [n = int64_t{-1}]() mutable -> int64_t {
        // The next closing, as the printer would answer it; where the
        // killed child stopped is read once.
        if (n < 0) {
          const std::string titulo = fiscal::LeerPerfil(kLog, "Ultimo cierre", "Titulo", "");
          n = std::max<int64_t>(0, NumeroDeTitulo(titulo));
        }
        ++n;
        fiscal::Enlace& en = fiscal::ElEnlace();
        en.RespuestaValida = 1;
        en.CamposRespuesta[0] = std::to_string(n);
        LP_Error = 0;
        fiscal::AsignarFijo(LP_Resultado, Detalle(n));
        fiscal::AnotarCierre('Z');
        return n;
      },
      [&](int64_t informado) {
        auto entradas = prueba::EntradasPerfil(Contenido(kLog));
        // "Ultimo cierre": title and detail of one closing, not older than
        // the last one recorded.
        const auto& ultimo_cierre = entradas["Ultimo cierre"];
        ASSERT_EQ(2u, ultimo_cierre.size()) << Contenido(kLog);
        int64_t n = NumeroDeTitulo(ultimo_cierre.at("Titulo"));
        ASSERT_GE(n, std::max(ultimo, informado)) << ultimo_cierre.at("Titulo");
        ASSERT_EQ(Detalle(n), ultimo_cierre.at("Detalle"));
        ultimo = n;
        // "Historial": every key whole, the last finished closing there,
        // none of the earlier ones lost.
        const auto& historial = entradas["Historial"];
        ASSERT_GE(historial.size(), en_historial);
        en_historial = historial.size();
        bool informado_esta = false;
        for (const auto& [titulo, detalle] : historial) {
          int64_t k = NumeroDeTitulo(titulo);
          ASSERT_GT(k, 0) << titulo;
          ASSERT_LE(k, n) << titulo;
          ASSERT_EQ(Detalle(k), detalle) << titulo;
          informado_esta = informado_esta || k == informado;
        }
        ASSERT_TRUE(informado_esta) << "closing " << informado << " is missing";
      });
  EXPECT_GE(ultimo, 120);  // each child finished two closings at least
}

}  // namespace
