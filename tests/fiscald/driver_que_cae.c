/* A driver library that dies at its first order, as a driver with a fault
 * would: the worker that loads it is killed by a signal while the service
 * asks the printer its state. Exports what a worker looks for. */
#include <signal.h>
#include <stdint.h>

char LP_Resultado[255];
uint8_t LP_ResultadoMostrar, LP_Error, LP_ErrorMostrar;
char LP_ErrorMensaje[255];
int32_t LP_UltimoComprobante;
unsigned char LP_UltimoTotal[6], LP_UltimoNeto[6], LP_UltimoIva[6], LP_UltimoImpInterno[6],
    LP_UltimoPercepcion[6];
char LP_NumeroImpresora[1];
char LP_ParametrosLeidos[17];

void LP_IMPRIMIR(int16_t orden, const char* a1, const char* a2, const char* a3, const char* a4,
                 const char* a5, const char* a6, const char* a7, const char* a8, const char* a9,
                 const char* a10, const char* a11, const char* a12, const char* a13,
                 const char* a14, const char* a15, const char* a16, const char* a17,
                 const char* a18, const char* a19, const char* a20, const char* a21,
                 const char* a22) {
  (void)orden, (void)a1, (void)a2, (void)a3, (void)a4, (void)a5, (void)a6, (void)a7, (void)a8;
  (void)a9, (void)a10, (void)a11, (void)a12, (void)a13, (void)a14, (void)a15, (void)a16;
  (void)a17, (void)a18, (void)a19, (void)a20, (void)a21, (void)a22;
  raise(SIGSEGV);
}
