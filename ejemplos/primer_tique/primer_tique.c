/* primer_tique: a host written in C prints its first ticket.
 *
 *   primer_tique PARAMETER_FILE
 *
 * Names the parameter file with "FIL:", asks the printer for its status
 * (order 200), then prints a ticket: open it (216), one item (218), the
 * payment (222) and the close (224). Prints the ticket's number and total;
 * on an error, the driver's message, and exits with 1. */
#include <stdio.h>
#include <string.h>

#include "lp_fiscal.h"

/* Runs one order with the first `n` of its texts; the rest are omitted. */
static int imprimir(int16_t orden, int n, const char *const *textos) {
  const char *a[22] = {0};
  int i;
  for (i = 0; i < n && i < 22; ++i) a[i] = textos[i];
  LP_IMPRIMIR(orden, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11],
              a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21]);
  if (LP_Error) fprintf(stderr, "orden %d: %s\n", orden, LP_ErrorMensaje);
  return LP_Error;
}

/* The length of a blank-padded text without its trailing blanks. */
static int sin_blancos(const char *texto, int ancho) {
  while (ancho > 0 && texto[ancho - 1] == ' ') --ancho;
  return ancho;
}

int main(int argc, char **argv) {
  /* Argument 12 of the opening is the document kind: T, a ticket. */
  static const char *const abrir[] = {"", "", "", "", "", "", "", "", "", "", "", "T"};
  /* Description, quantity (5), unit price (6), VAT rate (8), kind (11). */
  static const char *const item[] = {"Yerba", "", "", "", "2", "150.50", "", "21", "", "", "T"};
  static const char *const pago[] = {"Efectivo", "301.00"};
  static const char *const cerrar[] = {"Gracias por su compra"};
  size_t largo;

  if (argc != 2 || (largo = strlen(argv[1])) > 200) {
    fprintf(stderr, "uso: primer_tique ARCHIVO_DE_PARAMETROS\n");
    return 2;
  }
  /* The parameter file, taken by the next call; blanks fill the rest. */
  memset(LP_Resultado, ' ', sizeof LP_Resultado);
  memcpy(LP_Resultado, "FIL:", 4);
  memcpy(LP_Resultado + 4, argv[1], largo);
  LP_ErrorMostrar = 0; /* errors in LP_Error and LP_ErrorMensaje only, no box */

  if (imprimir(200, 0, NULL)) return 1;
  printf("impresora %.*s, fiscalizada %d\n",
         sin_blancos(LP_SerieImpresora, (int)sizeof LP_SerieImpresora), LP_SerieImpresora,
         LP_Fiscalizada);
  if (imprimir(216, 12, abrir) || imprimir(218, 11, item) || imprimir(222, 2, pago) ||
      imprimir(224, 1, cerrar))
    return 1;
  printf("tique %ld, total %.2f\n", (long)LP_UltimoComprobante,
         lp_decimal_a_centesimos(LP_UltimoTotal) / 100.0);
  return 0;
}
