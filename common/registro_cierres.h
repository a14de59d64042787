// The closings log "CIERRES.LOG" in the current directory: the last daily
// closing order and the history of every closing order run from this
// computer, one key per closing. The drivers write it and never read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fiscal {

// "X/00123 24/10/13 18:12:04": the closing letter, the closing number in
// 5 digits, and the computer's date and time.
std::string TituloCierre(char letra, int64_t numero);

// Records the closing order just run: "Titulo" and "Detalle" of "Ultimo
// cierre", then the title's key in "Historial". Every closing order is
// recorded, so the log is an audit of the attempts:
// - a closing that ended well: its number and the first 250 characters of
//   LP_Resultado, which the information window filled from its answer;
// - a closing the printer made (its answer carries a closing number) but
//   whose status words reported an error: its number, and the detail built
//   from that answer with the driver's closing labels `etiquetas`, as the
//   window would have listed it;
// - a closing refused, or never answered: number 00000, which marks the
//   failure, and LP_Resultado as the order found it.
void AnotarCierre(char letra, std::span<const std::string_view> etiquetas);

}  // namespace fiscal
