// The closings log "CIERRES.LOG" in the current directory: the last daily
// closing order and the history of every closing order run from this
// computer, one key per closing. The drivers write it and never read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fiscal {

// "X/00123 24/10/13 18:12:04": the closing letter, the closing number in
// 5 digits, and the computer's date and time.
std::string TituloCierre(char letra, int64_t numero);

// Records the closing order just run: "Titulo" and "Detalle" of "Ultimo
// cierre", then the title's key in "Historial". Every closing order is
// recorded, so the log is an audit of the attempts. The title carries the
// closing number of a valid answer (00000 for a closing refused or never
// answered); the detail is the first 250 characters of LP_Resultado, which
// the information window filled from the answer of a closing that ended
// well, and which any failure leaves as the order found it.
void AnotarCierre(char letra);

}  // namespace fiscal
