// The host developer's reference of every order code of both drivers: what
// each text means, its form, what a blank one means, what the order leaves
// in the exported variables, the messages it can end with and where the
// drivers differ. fiscalhost prints it (--ordenes) and writes
// docs/ordenes.md from it; a test keeps it, the document and the drivers'
// order tables alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fiscal {

// Which drivers know an order.
enum class DriversOrden { kAmbos, kSoloEpson };

struct TextoReferencia {
  const char* numeros;      // "1", "7-9"
  const char* significado;  // what it is
  const char* forma;        // how it is written and cut
  const char* blanco;       // what a blank (omitted) text means
};

struct ReferenciaOrden {
  int16_t codigo;
  const char* nombre;  // one line
  DriversOrden drivers;
  const char* descripcion;
  std::vector<TextoReferencia> textos;  // empty: the order takes none
  const char* deja;                     // exported variables left
  const char* mensajes;                 // its own messages
  const char* diferencias;              // Epson and Hasar
};

// Every order code, in ascending order.
std::span<const ReferenciaOrden> ReferenciaOrdenes();
// The entry of `codigo`, or null.
const ReferenciaOrden* BuscarReferencia(int16_t codigo);

// One entry as plain text, for the terminal.
std::string ReferenciaEnTexto(const ReferenciaOrden& r);
// The whole reference as the Markdown of docs/ordenes.md.
std::string ReferenciaEnMarkdown();

}  // namespace fiscal
