// The link with head office: an MQTT broker that each till reaches with an
// outgoing connection ([Central] in fiscald.ini). Under {Prefijo}/{Tienda}:
//   {impresora}/trabajos            <- jobs, QoS 1, a persistent session:
//       {"clave": K, "documento": {...}} or {"clave": K, "ordenes": [...],
//       "al_fallar": ...}, the bodies of HTTP with K as the Idempotency-Key
//   {impresora}/resultados/{K}      -> the job as GET /v1/trabajos/{id}
//       gives it, when it ends and again when a doubt is settled; a refused
//       message's {"estado": "rechazado", "error": ...} (without a usable
//       key, on {impresora}/resultados)
//   {impresora}/estado              -> retained, the printer on each change
//   estado                          -> retained, en_linea; sin_servicio as
//       the last will and at a clean stop
// A job's message is acknowledged to the broker only after the job is in
// the journal; results wait in the journal until the broker acknowledges
// them. The client runs on threads of its own: a broker that cannot be
// reached never holds a printer or an HTTP request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fiscald/configuracion.h"
#include "fiscald/diario.h"
#include "fiscald/impresora.h"

namespace fiscald {

struct EstadoCentral {
  std::string broker;
  bool conectado = false;
  std::string problema;  // why it is not connected
  long long sin_publicar = 0;
};

class Central {
 public:
  virtual ~Central() = default;
  virtual EstadoCentral Estado() = 0;
  // Sends what it can for a moment, says sin_servicio and disconnects.
  virtual void Parar() = 0;
};

// The link when the configuration has [Central], connecting in the
// background; nothing otherwise (and always on a build without the MQTT
// client, which says the section goes unused). A link that cannot start
// (mqtts:// or a CA on a client without TLS, say) never connects and says
// why in its state and the log: the service starts and prints all the same.
std::unique_ptr<Central> ArrancarCentral(const Configuracion& config, Diario& diario,
                                         Novedades& novedades,
                                         std::vector<std::unique_ptr<Impresora>>& impresoras);

// Whether this build's MQTT client speaks TLS (mqtts://, CA): Debian's
// libmosquitto does, fiscald.exe's does not (Debian has no OpenSSL for
// mingw). Defined with the client only, in central_config.cpp.
bool CentralConTls();

}  // namespace fiscald
