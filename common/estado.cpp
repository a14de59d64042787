/*
 * Keeps the single driver state in a function-local static built with the system's services, and
 * rebuilds it on request while keeping those services.
 */
#include "common/estado.h"

#include "common/driver.h"
#include "common/exportadas.h"

namespace fiscal {

namespace {

Entorno EntornoDelSistema() {
  Entorno e;
  e.reloj = &RelojDelSistema();
  e.operador = &OperadorDelSistema();
  e.crear_canal = CrearCanalDelSistema;
  return e;
}

EstadoDriver NuevoEstado(Entorno entorno) {
  EstadoDriver e;
  e.parametros.LP_TipoLetra = kDriver.tipo_letra_inicial;
  e.entorno = std::move(entorno);
  return e;
}

}  // namespace

EstadoDriver& Estado() {
  // Built on the first call, with the system's clock, operator and channel factory.
  static EstadoDriver estado = NuevoEstado(EntornoDelSistema());
  return estado;
}

void ReiniciarDriver() {
  EstadoDriver& e = Estado();
  // Open channels are closed before the state is replaced. The entorno is moved into the new
  // state, so a test's fakes stay in place.
  for (auto& canal : e.puertos) {
    if (canal) canal->Cerrar();
  }
  e = NuevoEstado(std::move(e.entorno));
  ReiniciarExportadas();
}

namespace {
// The exported variables take their initial values when the library loads.
struct AlCargar {
  // Constructed as the library loads, so the exported variables hold their initial values before
  // any call.
  AlCargar() { ReiniciarExportadas(); }
} al_cargar;
}  // namespace

}  // namespace fiscal
