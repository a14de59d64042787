// Settling a doubt: what the printer shows, after a job was cut, says of
// that job. A pure function from the evidence to a verdict; the printer's
// loop gathers the evidence and carries the verdict out.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fiscald {

using nlohmann::json;

struct Evidencia {
  json pedido;                 // the job as stored: its orders and document
  std::vector<int> empezadas;  // the orders it began, by position
  json antes;                  // the printer's numbers before its first order, or null
  json documento_abierto;      // whether the printer shows a document open now, or null
  json numeros;                // the printer's numbers now
  // The printer's answer to the cancel the service ran, once it did.
  std::optional<json> anulacion;
};

struct Dictamen {
  enum class Veredicto {
    kAnular,     // a document the job opened is open: cancel it with `orden`
    kImpreso,    // hecho: the document was closed, number `comprobante`
    kNoImpreso,  // fallido: the printer never closed it, or it was cancelled
    kSinAnular,  // the cancel failed: the doubt waits, the printer out of use
    kIncierto,   // no evidence: the job stays incierto, for a person
  } veredicto;
  int orden = 0;
  json comprobante;
  std::string mensaje;
};

Dictamen Dictaminar(const Evidencia& e);

}  // namespace fiscald
