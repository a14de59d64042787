/* Stands in for fiscald.exe in the installer while the tree does not
   build it for Windows: appends its arguments, one call a line, to
   %ProgramData%\drvfiscal\suplente.txt, so that the stage sees how the
   installer and the uninstaller called it. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  const char* datos = getenv("ProgramData");
  char ruta[1024];
  snprintf(ruta, sizeof ruta, "%s\\drvfiscal\\suplente.txt", datos ? datos : "C:\\ProgramData");
  FILE* f = fopen(ruta, "ab"); /* LF line ends, for grep */
  if (!f) return 1;
  for (int i = 1; i < argc; i++) fprintf(f, "%s%s", argv[i], i + 1 < argc ? " " : "");
  fputc('\n', f);
  return fclose(f) == 0 ? 0 : 1;
}
