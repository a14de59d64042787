// central.ini: [Servicio] with the keys of fiscald's (Escuchar, Token,
// Origenes, Nombres, Diario) and [Broker] with those of fiscald's
// [Central] (Broker, Usuario, Clave, ArchivoClave, CA, Prefijo; Tienda is
// head office's own name in its client id, "central" when absent) and two
// of its own: Reenviar (seconds between sending a job again while its till
// is on line and no result came, 60) and Vence (a job's expiry in seconds
// when the request does not say, 86400).
#pragma once

#include <string>

#include "fiscald/configuracion.h"

namespace fiscalcentral {

struct ConfigFiscalCentral {
  fiscald::Configuracion servicio;
  fiscald::ConfigCentral broker;
  int reenviar = 60;
  int vence = 24 * 3600;
};

constexpr int kMaxVence = 30 * 24 * 3600;

bool LeerConfigCentral(const std::string& archivo, ConfigFiscalCentral& config, std::string& error);

}  // namespace fiscalcentral
