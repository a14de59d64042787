// The order that writes one title line (232), the same in both drivers but
// for the width of the line number: the text plain, or between an
// attribute byte and the end-of-attributes byte F0h; DEL erases the line.
#pragma once

#include "common/driver.h"

namespace fiscal {

// Writes title line argument 1 (sent with `cifras_linea` digits) with the
// text of argument 2; arguments 3 to 6, when they read above zero, ask for
// highlighted, double height, double width and underlined print. No marks:
// a refusal is an error.
void GrabarLineaTitulo(const Argumentos& a, int cifras_linea);

}  // namespace fiscal
