/* A host linked against a driver library asks for the title editor, with
 * the parameter file (named with "FIL:", the only argument) mapping the
 * printer's port to a device that does not exist, and prints the message
 * it is left with. The windowed operator of the module tries the printer
 * connection first and fails on the port; the console operator says at
 * once that there is no screen. Which one answered tells whether the
 * driver loaded the module. */
#include <stdio.h>
#include <string.h>

#include "lp_fiscal.h"

int main(int argc, char **argv) {
  size_t largo;
  if (argc != 2) return 2;
  largo = strlen(argv[1]);
  if (largo > 200) return 2;
  memset(LP_Resultado, ' ', sizeof LP_Resultado);
  memcpy(LP_Resultado, "FIL:", 4);
  memcpy(LP_Resultado + 4, argv[1], largo);
  LP_ErrorMostrar = 0;
  LP_EDITARTITULOS();
  printf("LP_Error=%d LP_ErrorMensaje=\"%.254s\"\n", LP_Error, LP_ErrorMensaje);
  return 0;
}
