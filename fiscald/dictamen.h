// Settling a doubt: what the printer shows, after a job was cut, says of
// that job. A pure function from the evidence to a verdict; the printer's
// loop gathers the evidence and carries the verdict out.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fiscald/configuracion.h"

namespace fiscald {

using nlohmann::json;

struct Evidencia {
  Familia familia = Familia::Desconocida;
  json pedido;                 // the job as stored: its orders and document
  std::vector<int> empezadas;  // the orders it began, by position
  // The printer's numbers before its first order and now, by the keys of
  // Lectura::numeros; null when unknown.
  json antes, numeros;
  json documento_abierto;  // whether the printer shows a document open now, or null
  // The last number of the job's kind and letter the journal knows from
  // the printer's own answers, or null.
  json ultimo_conocido;
  // The printer's answer to the cancel the service ran, once it did.
  std::optional<json> anulacion;
};

struct Dictamen {
  enum class Veredicto {
    kAnular,     // a document the job opened is open: cancel it with `orden`
    kImpreso,    // hecho: the document was closed, number `comprobante` when known
    kNoImpreso,  // fallido: the printer never closed it, or it was cancelled
    kSinAnular,  // the cancel failed: the doubt waits, the printer out of use
    kIncierto,   // no evidence: the job stays incierto, for a person
  } veredicto;
  int orden = 0;
  json comprobante;
  std::string mensaje;
};

Dictamen Dictaminar(const Evidencia& e);

// The number of a job a person settled as printed, from the job as the API
// shows it: `dicho`, the one the person read on the roll, when given;
// otherwise, for a document whose kind the printer's first last number
// counts, that number as the printer gave it when asked after the cut (no
// job ran between: the printer was out of use), which is the document's
// own if it printed. Null when neither is known.
json NumeroResuelto(Familia familia, const json& trabajo, const json& dicho);

// The key of Lectura::numeros that counts the documents of this kind and
// letter on a printer of this family; empty when none does.
std::string Contador(Familia familia, const std::string& tipo, const std::string& letra);

}  // namespace fiscald
