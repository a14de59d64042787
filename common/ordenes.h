// The order codes hosts pass to LP_IMPRIMIR; both drivers take the same.
#pragma once

#include <cstdint>

namespace fiscal {

// Every order code is a separate int16_t constant, so a host and both drivers compare plain
// numbers; changing a value here changes the number a host must send for that order.
constexpr int16_t kOrdenEstado = 200;
// 201 to 205: information shown in a window.
constexpr int16_t kOrdenInformacion1 = 201, kOrdenInformacion2 = 202, kOrdenInformacion3 = 203,
                  kOrdenInformacion4 = 204, kOrdenInformacion5 = 205;
// 206 follows directly after the five information codes 201 to 205.
constexpr int16_t kOrdenCierreX = 206;
constexpr int16_t kOrdenCierreZ = 207;
constexpr int16_t kOrdenInformeFechas = 208;
constexpr int16_t kOrdenInformeCierres = 209;
constexpr int16_t kOrdenComandoK = 210;
constexpr int16_t kOrdenAvanzarPapel = 211;
constexpr int16_t kOrdenFijarReloj = 212;
constexpr int16_t kOrdenMostrarReloj = 213;
constexpr int16_t kOrdenComandoLlave = 214;
constexpr int16_t kOrdenComandoBarra = 215;
constexpr int16_t kOrdenAbrirComprobante = 216;
constexpr int16_t kOrdenTextoFiscal = 217;
constexpr int16_t kOrdenItem = 218;
constexpr int16_t kOrdenSubtotal = 219;
constexpr int16_t kOrdenImpuesto = 220;
constexpr int16_t kOrdenAjuste = 221;
constexpr int16_t kOrdenPago = 222;
constexpr int16_t kOrdenCancelar = 223;
constexpr int16_t kOrdenCerrarComprobante = 224;
constexpr int16_t kOrdenAbrirNoFiscal = 225;
constexpr int16_t kOrdenTextoNoFiscal = 226;
constexpr int16_t kOrdenCerrarNoFiscal = 227;
constexpr int16_t kOrdenCuponTarjeta = 228;
constexpr int16_t kOrdenCuponObraSocial = 229;
// The code after 229 shown here is 231; 232 to 234 follow it in sequence.
constexpr int16_t kOrdenLeerReloj = 231;
constexpr int16_t kOrdenGrabarTitulo = 232;
constexpr int16_t kOrdenZonasDiseno1 = 233;
constexpr int16_t kOrdenZonasDiseno2 = 234;

}  // namespace fiscal
