// The one way failures are reported: a Spanish message recorded in
// LP_Error and LP_ErrorMensaje and, while the host wants it, shown to the
// operator in an "ERROR" box.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/lp_fiscal.h"

namespace fiscal {

// Records `mensaje` as the error of the last step; a blank message clears
// the error instead. "|" in a message breaks its lines.
void MostrarError(std::string_view mensaje);

// A notice in an "AVISO" box with an information icon; never touches the
// error state.
void MostrarAviso(std::string_view texto);

// Tells the operator, the first time after the library is loaded, that the
// log file `archivo` (in the current directory) cannot be written, so what
// it should record is lost. A warning: the error state and the order stay
// as they are.
void AvisarArchivoSinGrabar(std::string_view archivo);

// While it lives, errors are recorded but not shown (a retry the operator
// need not see); LP_ErrorMostrar is what it was afterwards.
class ErroresCallados {
 public:
  ErroresCallados() : antes_(LP_ErrorMostrar) { LP_ErrorMostrar = 0; }
  ~ErroresCallados() { LP_ErrorMostrar = antes_; }
  ErroresCallados(const ErroresCallados&) = delete;
  ErroresCallados& operator=(const ErroresCallados&) = delete;

 private:
  uint8_t antes_;
};

}  // namespace fiscal
