// The [Central] section of fiscald.ini: how this till reaches head office's
// MQTT broker. Built on every platform, with or without the MQTT client, so
// that a build without it says so instead of ignoring the section.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#ifdef FISCALD_CON_CENTRAL
#  include <mosquitto.h>
#endif

#include "common/archivo.h"
#include "fiscald/central.h"
#include "fiscald/configuracion.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

#ifdef FISCALD_CON_CENTRAL
int Credenciales(mosquitto* m, const ConfigCentral& c) {
  int rc = MOSQ_ERR_SUCCESS;
  if (!c.usuario.empty())
    rc = mosquitto_username_pw_set(m, c.usuario.c_str(),
                                   c.clave.empty() ? nullptr : c.clave.c_str());
  if (rc == MOSQ_ERR_SUCCESS && c.tls)
    rc = mosquitto_tls_set(m, c.ca.empty() ? nullptr : c.ca.c_str(),
                           c.ca.empty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
  return rc;
}

// A client built without TLS answers so whatever it is given; one with it
// refuses a call without a client.
bool CentralConTls() {
  return mosquitto_tls_set(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) !=
         MOSQ_ERR_NOT_SUPPORTED;
}

namespace {

std::string Recortar(std::string t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
  size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  return t.substr(i);
}

// A level of a topic: no separators or wildcards of MQTT in it.
bool Nivel(const std::string& n) {
  return !n.empty() && n.size() <= 64 && std::all_of(n.begin(), n.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

// "mqtt://host:1883", "mqtts://host", "mqtt://[::1]:1883".
bool LeerBroker(const std::string& url, ConfigCentral& c) {
  std::string resto;
  if (url.rfind("mqtt://", 0) == 0) {
    resto = url.substr(7);
    c.tls = false;
    c.puerto = 1883;
  } else if (url.rfind("mqtts://", 0) == 0) {
    resto = url.substr(8);
    c.tls = true;
    c.puerto = 8883;
  } else {
    return false;
  }
  if (!resto.empty() && resto.back() == '/') resto.pop_back();
  std::string puerto;
  if (!resto.empty() && resto[0] == '[') {
    const size_t cierre = resto.find(']');
    if (cierre == std::string::npos) return false;
    c.host = resto.substr(1, cierre - 1);
    puerto = resto.substr(cierre + 1);
  } else {
    const size_t dos = resto.rfind(':');
    c.host = resto.substr(0, dos);
    if (dos != std::string::npos) puerto = resto.substr(dos);
  }
  if (c.host.empty() || c.host.find_first_of("/@ ") != std::string::npos) return false;
  if (puerto.empty()) return true;
  if (puerto[0] != ':' || puerto.size() < 2 || puerto.size() > 6 ||
      !std::all_of(puerto.begin() + 1, puerto.end(), ::isdigit))
    return false;
  c.puerto = std::stoi(puerto.substr(1));
  return c.puerto > 0 && c.puerto <= 65535;
}

}  // namespace

bool LeerCentral(const std::vector<std::pair<std::string, std::string>>& claves,
                 const std::string& base, ConfigCentral& c, std::string& error) {
  namespace fs = std::filesystem;
  auto falla = [&](const std::string& clave, const std::string& que) {
    error = clave + ": " + que;
    return false;
  };
  auto absoluta = [&](const std::string& ruta) {
    const fs::path p = plataforma::Ruta(ruta);
    return plataforma::Utf8((p.is_absolute() ? p : plataforma::Ruta(base) / p).lexically_normal());
  };
  std::string archivo_clave;
  for (const auto& [clave, valor] : claves) {
    const std::string k = Minusculas(clave);
    if (k == "broker") {
      c.broker = valor;
      if (!LeerBroker(valor, c))
        return falla(clave, "se espera mqtt://HOST:PUERTO o mqtts://HOST:PUERTO");
    } else if (k == "tienda") {
      if (!Nivel(valor))
        return falla(clave, "el nombre de la caja lleva letras, cifras, '-', '_' o '.' (hasta 64)");
      c.tienda = valor;
    } else if (k == "usuario") {
      c.usuario = valor;
    } else if (k == "clave") {
      c.clave = valor;
    } else if (k == "archivoclave") {
      archivo_clave = absoluta(valor);
    } else if (k == "ca") {
      if (!valor.empty()) c.ca = absoluta(valor);
    } else if (k == "prefijo") {
      // Levels joined by '/', none empty, no wildcards.
      std::string nivel;
      for (char ch : valor + "/") {
        if (ch != '/') {
          nivel += ch;
          continue;
        }
        if (!Nivel(nivel))
          return falla(clave, "niveles de letras, cifras, '-', '_' o '.' separados por '/'");
        nivel.clear();
      }
      c.prefijo = valor;
    } else {
      return falla(clave, "clave desconocida");
    }
  }
  if (c.broker.empty()) return falla("Broker", "falta: mqtt://HOST:1883 o mqtts://HOST:8883");
  if (c.tienda.empty()) return falla("Tienda", "falta: el nombre de esta caja en los topicos");
  if (!archivo_clave.empty()) {
    if (!c.clave.empty()) return falla("ArchivoClave", "va Clave o ArchivoClave, no las dos");
    std::string contenido;
    if (!plataforma::LeerArchivo(archivo_clave, contenido))
      return falla("ArchivoClave", "no se puede leer " + archivo_clave);
    c.clave = Recortar(contenido);
  }
  if (!c.clave.empty() && c.usuario.empty()) return falla("Usuario", "falta, si hay clave");
  // Without TLS in the client the link does not start, and says why.
  if (!c.ca.empty() && CentralConTls()) {
    if (!c.tls) return falla("CA", "solo sirve con mqtts://");
    std::string contenido;
    if (!plataforma::LeerArchivo(c.ca, contenido)) return falla("CA", "no se puede leer " + c.ca);
  }
  return true;
}

#else  // without an MQTT client: the section is taken, and said to be unused

bool LeerCentral(const std::vector<std::pair<std::string, std::string>>&, const std::string&,
                 ConfigCentral&, std::string&) {
  return true;
}

// Local printing never waits for head office: the till starts, and says
// at every start what it lacks.
std::unique_ptr<Central> ArrancarCentral(const Configuracion& config, Diario&, Novedades&,
                                         std::vector<std::unique_ptr<Impresora>>&) {
  if (config.central)
    std::fprintf(plataforma::Registro(),
                 "fiscald: central: este fiscald se compilo sin cliente MQTT (libmosquitto): la "
                 "seccion [Central] no se usa; las impresoras imprimen igual\n");
  return nullptr;
}

#endif

}  // namespace fiscald
