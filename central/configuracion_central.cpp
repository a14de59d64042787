/*
 * Reads central.ini into a ConfigFiscalCentral, starting from defaults (port 8630 and central.db
 * beside the file). It passes [Servicio] to fiscald's service reader. From [Broker] it takes out
 * Reenviar and Vence and hands the remaining keys to fiscald's central reader. An unknown section,
 * a second [Broker] or a bad value stops the read with a message naming the file, section and key.
 * A missing [Broker], or a non-loopback listener without a token, also fails.
 */
#include "central/configuracion_central.h"

#include <algorithm>
#include <filesystem>

#include "common/archivo.h"
#include "common/perfil.h"

namespace fiscalcentral {

using fiscald::Minusculas;

namespace {

// Whole seconds from 1 to `maximo`.
bool Segundos(const std::string& v, int maximo, int& valor) {
  // Digits only, so empty text, signs and spaces fail; at most seven digits keeps stoi within int.
  // For example, "0" fails the range check and "90" passes.
  if (v.empty() || v.size() > 7 || !std::all_of(v.begin(), v.end(), ::isdigit)) return false;
  valor = std::stoi(v);
  return valor >= 1 && valor <= maximo;
}

}  // namespace

bool LeerConfigCentral(const std::string& archivo, ConfigFiscalCentral& config,
                       std::string& error) {
  namespace fs = std::filesystem;
  std::string contenido;
  if (fiscal::LeerArchivo(archivo, contenido) != fiscal::Lectura::Leido) {
    error = archivo + ": no se puede leer";
    return false;
  }
  // Relative paths in the file are resolved against the file's own folder, not the current
  // directory.
  const fs::path base = fs::absolute(archivo).parent_path();
  auto falla = [&](const std::string& seccion, const std::string& clave, const std::string& que) {
    error = archivo + ": [" + seccion + "]" + (clave.empty() ? "" : " " + clave) + ": " + que;
    return false;
  };
  // Resets everything first, so fields left from an earlier call never survive into this one.
  config = ConfigFiscalCentral{};
  config.servicio.puerto = 8630;
  config.servicio.diario = (base / "central.db").lexically_normal().string();
  bool broker = false;
  for (const auto& s : fiscal::SeccionesPerfil(contenido)) {
    const std::string nombre = Minusculas(s.nombre);
    if (nombre == "servicio") {
      std::string clave, que;
      if (!fiscald::LeerServicio(s.claves, base.string(), config.servicio, clave, que))
        return falla(s.nombre, clave, que);
    } else if (nombre == "broker") {
      if (broker) return falla(s.nombre, "", "hay dos secciones [Broker]");
      broker = true;
      std::vector<std::pair<std::string, std::string>> claves;
      bool tienda = false;
      for (const auto& [clave, valor] : s.claves) {
        const std::string c = Minusculas(clave);
        if (c == "reenviar") {
          if (!Segundos(valor, 24 * 3600, config.reenviar))
            return falla(s.nombre, clave, "segundos, de 1 a 86400");
        } else if (c == "vence") {
          if (!Segundos(valor, kMaxVence, config.vence))
            return falla(s.nombre, clave, "segundos, de 1 a " + std::to_string(kMaxVence));
        } else {
          // Tienda is matched case-insensitively but kept with its original spelling; when it is
          // absent, "central" is added.
          tienda = tienda || c == "tienda";
          claves.emplace_back(clave, valor);
        }
      }
      if (!tienda) claves.emplace_back("Tienda", "central");
      std::string que;
      if (!fiscald::LeerCentral(claves, base.string(), config.broker, que))
        return falla(s.nombre, "", que);
    } else {
      return falla(s.nombre, "", "seccion desconocida (se esperan [Servicio] y [Broker])");
    }
  }
  if (!broker) {
    error = archivo + ": falta la seccion [Broker]";
    return false;
  }
  // A token is required only when the service listens on a non-loopback host.
  if (!fiscald::EsLoopback(config.servicio.host) && config.servicio.token.empty())
    return falla("Servicio", "Token",
                 "hace falta para escuchar en " + config.servicio.host + ", que no es local");
  return true;
}

}  // namespace fiscalcentral
