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

// How the drivers read a text, so that a host can check it before sending.
enum class ClaseTexto {
  kTexto,   // taken as written, cut to a length
  kNumero,  // read whole (LeerNumero): anything else in it ends the order
            // with "... no es un numero", before anything is sent
  kEntero,  // a number read from its start; what follows it is ignored
  kLetra,   // its first letter counts; another letter takes the default
};

// Which drivers read a text.
enum class LectoresTexto { kAmbos, kEpson, kHasar };

struct TextoReferencia {
  const char* numeros;      // "1", "7-9", "10, 11"
  const char* significado;  // what it is
  const char* forma;        // how it is written and cut
  const char* blanco;       // what a blank (omitted) text means
  ClaseTexto clase = ClaseTexto::kTexto;
  // For a number, its name in the service's messages: "precio unitario".
  const char* nombre = "";
  LectoresTexto lectores = LectoresTexto::kAmbos;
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
// The entry of text `numero` (from 1) of an order, or null when the order
// takes no such text.
const TextoReferencia* BuscarTexto(const ReferenciaOrden& orden, int numero);

// One entry as plain text, for the terminal.
std::string ReferenciaEnTexto(const ReferenciaOrden& r);
// The whole reference as the Markdown of docs/ordenes.md.
std::string ReferenciaEnMarkdown();

}  // namespace fiscal
