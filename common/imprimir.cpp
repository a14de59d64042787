// The exported procedures: one order call from entry to return.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/conexion.h"
#include "common/driver.h"
#include "common/edicion_parametros.h"
#include "common/edicion_titulos.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/plataforma.h"
#include "common/puerto_serie.h"
#include "common/traza.h"

namespace fiscal {

// Every argument becomes exactly kAnchoArgumento characters: the slot is filled with blanks, then
// at most that many bytes of the host's text are copied over it, stopping at its NUL. A null
// pointer (an omitted argument) leaves the slot all blanks. Imprimir fills slots 1 to
// kArgumentosOrden.
void Argumentos::Asignar(int n, const char* texto) {
  std::string& b = (*this)[n];
  b.assign(kAnchoArgumento, ' ');
  if (texto) b.replace(0, strnlen(texto, kAnchoArgumento), texto, strnlen(texto, kAnchoArgumento));
}

// Searches the table in order and runs the first row whose code matches. An unknown code runs
// nothing and only shows the error.
void EjecutarDeTabla(std::span<const Orden> tabla, int16_t orden, Argumentos& argumentos) {
  for (const Orden& o : tabla) {
    if (o.codigo == orden) {
      o.ejecutar(argumentos);
      return;
    }
  }
  MostrarError("La orden indicada no es valida|Orden=" + std::to_string(orden));
}

namespace {

// The order is recorded and traced before the connection is opened, so it is logged even when the
// connection fails. When IniciarConexion sets LP_Error, the function returns before the order
// runs.
void Imprimir(int16_t orden, const char* const (&textos)[kArgumentosOrden]) {
  Argumentos argumentos;
  for (int n = 1; n <= kArgumentosOrden; ++n) argumentos.Asignar(n, textos[n - 1]);
  Estado().orden_en_curso = orden;

  if (kDriver.traza_orden_al_entrar && Param().LP_GenerarLog) TrazarOrden(orden, argumentos);
  IniciarConexion();
  if (LP_Error) return;
  EjecutarOrden(orden, argumentos);
  // The port named in the parameters is closed after every order that ran.
  CerrarPuerto(Param().LP_ImpresoraPuerto);
}

}  // namespace
}  // namespace fiscal

extern "C" {

LP_EXPORTA void LP_LLAMADA LP_IMPRIMIR(int16_t orden, const char* a1, const char* a2,
                                       const char* a3, const char* a4, const char* a5,
                                       const char* a6, const char* a7, const char* a8,
                                       const char* a9, const char* a10, const char* a11,
                                       const char* a12, const char* a13, const char* a14,
                                       const char* a15, const char* a16, const char* a17,
                                       const char* a18, const char* a19, const char* a20,
                                       const char* a21, const char* a22) {
  // Argument n of the order is textos[n - 1].
  const char* const textos[fiscal::kArgumentosOrden] = {a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,
                                                        a9,  a10, a11, a12, a13, a14, a15, a16,
                                                        a17, a18, a19, a20, a21, a22};
  // The object lives from here to the end of the procedure, so it spans the whole order, including
  // the connection and the closing of the port.
  fiscal::LlamadaExclusiva exclusiva;
  fiscal::Imprimir(orden, textos);
}

LP_EXPORTA void LP_LLAMADA LP_EDITARPARAMETROS(void) {
  fiscal::LlamadaExclusiva exclusiva;
  fiscal::EdicionParametros edicion;
  fiscal::ElOperador().EditarParametros(edicion);
}

LP_EXPORTA void LP_LLAMADA LP_EDITARTITULOS(void) {
  fiscal::LlamadaExclusiva exclusiva;
  fiscal::EditarTitulos();
}

}  // extern "C"
