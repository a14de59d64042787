// The configuration file of fiscald, in the profile format of the drivers'
// parameter files: a [Servicio] section and one [Impresora NAME] section
// per printer. Relative paths are relative to the file.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct mosquitto;

namespace fiscald {

enum class Familia { Epson, Hasar, Desconocida };

struct ConfigImpresora {
  std::string nombre;
  std::string driver;      // as written: "epson", "hasar" or a path
  std::string biblioteca;  // the library to load, absolute
  Familia familia = Familia::Desconocida;
  std::string parametros;  // absolute, or empty: the default profile file
  std::string numero;      // LP_NumeroImpresora, blank or one character
  std::string carpeta;     // absolute
  // VAT rates an item may carry beside the country's (TasasIva=19, 8), in
  // hundredths of a percent.
  std::vector<int64_t> tasas_iva;
};

// The link with head office through an MQTT broker, from [Central].
struct ConfigCentral {
  std::string broker;  // as written: mqtt://host:1883 or mqtts://host:8883
  std::string host;
  int puerto = 1883;
  bool tls = false;
  std::string tienda;  // this till in the topics and the client id
  std::string usuario, clave;
  std::string ca;  // absolute, or empty: the system's certificates
  std::string prefijo = "drvfiscal";
};

struct Configuracion {
  std::string host = "127.0.0.1";
  int puerto = 8620;
  std::string token;
  std::vector<std::string> origenes;
  // Names besides the loopback ones that requests may carry in Host, in
  // lower case, without brackets.
  std::vector<std::string> nombres;
  std::string diario;  // absolute
  // Days a job that ended is kept in the journal; 0 keeps every job. The
  // printer's fiscal memory is the legal record, the journal the
  // service's memory of what it was asked.
  int conservar_dias = 0;
  std::vector<ConfigImpresora> impresoras;
  std::optional<ConfigCentral> central;
};

// The keys of a [Central] section, checked; false with the message of the
// first key at fault ("Broker: ...", naming the key). Relative paths are
// relative to `base`. Defined in central_config.cpp.
bool LeerCentral(const std::vector<std::pair<std::string, std::string>>& claves,
                 const std::string& base, ConfigCentral& central, std::string& error);

// The keys of a [Servicio] section (Escuchar, Token, Origenes, Nombres,
// Diario) into `config`; false with the key at fault and why. fiscald and
// fiscalcentral read the section alike.
bool LeerServicio(const std::vector<std::pair<std::string, std::string>>& claves,
                  const std::string& base, Configuracion& config, std::string& clave_mala,
                  std::string& error);

// The user, password and TLS of a [Central] section set on a libmosquitto
// client; libmosquitto's code. Defined in central_config.cpp, with the
// MQTT client only.
int Credenciales(mosquitto* cliente, const ConfigCentral& central);

// Reads and checks the file. Returns false with a message that names the
// file, section and key at fault. `ejecutable` is the path of this program,
// where the driver libraries are looked up relative to it.
bool LeerConfiguracion(const std::string& archivo, const std::string& ejecutable,
                       Configuracion& config, std::string& error);

// ASCII lower case: how the file's section and key names are compared.
std::string Minusculas(std::string t);

// A host name as names are compared: lower case, without the brackets of
// an IPv6 address or the root's final dot.
std::string NombreCanonico(std::string nombre);

// Whether the address or name is one of this machine's loopback ones:
// 127.0.0.0/8, ::1, localhost and the names under .localhost.
bool EsLoopback(const std::string& host);

// A page on another site can point its own name at this machine (DNS
// rebinding) and call the service as its own origin, past CORS and the
// browser's checks; the name it used stays in Host. Whether `host` (the
// Host header, port included) is one of this machine's names, the only
// ones served: the loopback ones, those in Nombres and the address the
// service listens on.
bool HostPropio(const Configuracion& config, std::string host);

}  // namespace fiscald
