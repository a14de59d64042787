/*
 * Records errors in the exported LP_Error and LP_ErrorMensaje and shows errors and warnings
 * through the operator in use.
 */
#include "common/errores.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/texto.h"

namespace fiscal {

void MostrarError(std::string_view mensaje) {
  if (EsBlanco(mensaje)) {
    LP_Error = 0;
    std::memset(LP_ErrorMensaje, 0, sizeof LP_ErrorMensaje);
    return;
  }
  LP_Error = 1;
  // At most 254 bytes are kept and the rest of the array is zeroed, so the message always ends in
  // a NUL.
  size_t n = std::min(mensaje.size(), sizeof LP_ErrorMensaje - 1);
  std::memcpy(LP_ErrorMensaje, mensaje.data(), n);
  std::memset(LP_ErrorMensaje + n, 0, sizeof LP_ErrorMensaje - n);
  if (LP_ErrorMostrar != 0) {
    ElOperador().Mostrar(
        {.texto = std::string_view(LP_ErrorMensaje, n), .titulo = "ERROR", .icono = Icono::Error});
  }
}

void MostrarAviso(std::string_view texto) {
  ElOperador().Mostrar({.texto = texto, .titulo = "AVISO", .icono = Icono::Informacion});
}

void AvisarArchivoSinGrabar(std::string_view archivo) {
  std::vector<std::string>& avisados = Estado().archivos_sin_grabar;
  // Each file name is warned about once per driver state; ReiniciarDriver builds a fresh state, so
  // the warning can then come again.
  if (std::find(avisados.begin(), avisados.end(), archivo) != avisados.end()) return;
  avisados.emplace_back(archivo);
  std::error_code error;
  // With the error_code overload a failure gives an empty folder name instead of an exception.
  const std::string carpeta = std::filesystem::current_path(error).string();
  const std::string texto = "No se puede grabar el archivo " + std::string(archivo) +
                            "|Carpeta=" + carpeta + "|Lo que debia registrar se pierde.";
  ElOperador().Mostrar({.texto = texto, .titulo = "AVISO", .icono = Icono::Advertencia});
}

}  // namespace fiscal
