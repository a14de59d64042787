#include "common/registro_cierres.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"
#include "common/texto.h"

namespace fiscal {

namespace {

constexpr std::string_view kArchivo = "CIERRES.LOG";
constexpr std::string_view kUltimo = "Ultimo cierre";
constexpr std::string_view kHistorial = "Historial";
constexpr size_t kAnchoDetalle = 250;

}  // namespace

std::string TituloCierre(char letra, int64_t numero) {
  const FechaHora ahora = ElReloj().Ahora();
  char t[64];
  std::snprintf(t, sizeof t, " %02d/%02d/%02d %02d:%02d:%02d", ahora.dia % 100, ahora.mes % 100,
                ahora.anio % 100, ahora.hora % 100, ahora.minuto % 100, ahora.segundo % 100);
  return std::string(1, letra) + "/" + EnteroFijo(numero, 5) + t;
}

void AnotarCierre(char letra) {
  const Enlace& en = ElEnlace();
  const int64_t numero = en.RespuestaValida ? LeerEntero(en.CamposRespuesta[0].Valor()) : 0;
  const bool hecho = numero > 0;
  // After a failure the window did not run and LP_Resultado keeps its
  // earlier text: the detail is that text, so the log and LP_Resultado agree.
  const std::string detalle(SinBlancosFinales(
      std::string_view(LP_Resultado, sizeof LP_Resultado).substr(0, kAnchoDetalle)));
  const std::string titulo = TituloCierre(letra, hecho ? numero : 0);
  bool grabado =
      EscribirPerfil(kArchivo, kUltimo, ClavesPerfil{{"Titulo", titulo}, {"Detalle", detalle}});
  // A title already in the history (same closing in the same second) is
  // replaced; a new one is appended without rewriting the history.
  constexpr std::string_view kFalta = "\x7F";
  if (LeerPerfil(kArchivo, kHistorial, titulo, kFalta) == kFalta)
    grabado = AnexarPerfil(kArchivo, kHistorial, titulo, detalle) && grabado;
  else
    grabado = EscribirPerfil(kArchivo, kHistorial, titulo, detalle) && grabado;
  if (!grabado) AvisarArchivoSinGrabar(kArchivo);
}

}  // namespace fiscal
