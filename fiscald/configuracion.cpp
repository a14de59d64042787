/*
 * Turns the service's configuration file into a Configuracion. LeerConfiguracion reads the whole
 * file, drops a leading byte-order mark, refuses text that is not UTF-8, and splits the rest into
 * sections with SeccionesPerfil. It hands [Servicio] to LeerServicio, [Central] to LeerCentral and
 * each [Impresora NAME] to its own loop, stopping at the first fault with a message that names the
 * section and the key. Printer folders are resolved only after every section is read, because
 * their default lies beside the journal, which [Servicio] may set later. NombreCanonico,
 * EsLoopback and HostPropio compare host names the same way when a request's Host is checked
 * against the loaded configuration.
 */
#include "fiscald/configuracion.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "common/archivo.h"
#include "common/perfil.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace fs = std::filesystem;

namespace {

// The trailing space is part of the prefix, so the printer's name starts after it; below, only
// this prefix is lowercased for the comparison.
constexpr std::string_view kPrefijoImpresora = "Impresora ";
// The placeholder of the installed example: a token anyone can read.
constexpr std::string_view kTokenDeEjemplo = "cambie-este-secreto-por-uno-largo";

// Paths relative to the folder of the configuration file.
std::string Absoluta(const fs::path& base, const std::string& ruta) {
  const fs::path p = plataforma::Ruta(ruta);
  // lexically_normal folds "." and ".." without touching the disk: base /etc/fiscald with ruta
  // ../datos/x.db gives /etc/datos/x.db, while an absolute ruta ignores the base.
  return plataforma::Utf8((p.is_absolute() ? p : base / p).lexically_normal());
}

// The line of the first byte that is not UTF-8; 0 when all of it is.
int LineaNoUtf8(std::string_view t) {
  int linea = 1;
  for (size_t i = 0; i < t.size();) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b == '\n') ++linea;
    // The length of the sequence and the range of its second byte, which
    // rules out overlong forms, surrogates and values past U+10FFFF.
    size_t n = 1;
    unsigned char min = 0x80, max = 0xBF;
    // Lead bytes C0, C1 and F5 upward, and a continuation byte standing first, fall through to the
    // b >= 0x80 branch and fail at once.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      if (b == 0xE0) min = 0xA0;
      if (b == 0xED) max = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) min = 0x90;
      if (b == 0xF4) max = 0x8F;
    } else if (b >= 0x80) {
      return linea;
    }
    for (size_t k = 1; k < n; ++k) {
      // Past the end of the text a continuation reads as 0, below every allowed range, so a
      // sequence cut short by the end fails on its own line.
      const auto c = i + k < t.size() ? static_cast<unsigned char>(t[i + k]) : 0;
      // Only the second byte gets the narrowed range; later bytes need 80 to BF. Example: ED A0 80
      // fails at the second byte, since A0 is above the 9F limit set for ED.
      if (c < (k == 1 ? min : 0x80) || c > (k == 1 ? max : 0xBF)) return linea;
    }
    i += n;
  }
  return 0;
}

// The name becomes a folder name beside the journal when Carpeta is not given, hence the narrow
// character set and the refusal of "." and "..".
bool NombreValido(const std::string& n) {
  return !n.empty() && n.size() <= 64 &&
         std::all_of(n.begin(), n.end(),
                     [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
                              c == '.';
                     }) &&
         n != "." && n != "..";
}

// The driver libraries by name: installed beside the program (bin and its
// lib folder) or in the build tree (the drivers at its top, the program in
// build/fiscald).
std::string BibliotecaDe(const std::string& familia, const std::string& ejecutable) {
  const fs::path dir = plataforma::Ruta(ejecutable).parent_path();
  const std::string archivo = plataforma::ArchivoDriver(familia);
  // The two places are tried in order; the first readable file wins, and an empty result means
  // neither place has it.
  for (const char* relativa : {FISCALD_DIR_BIBLIOTECAS, ".."}) {
    const std::string p = plataforma::Utf8((dir / relativa / archivo).lexically_normal());
    if (plataforma::Legible(p)) return p;
  }
  return {};
}

// "127.0.0.1:8620", "[::1]:8620", "localhost:8620", or just a port.
bool LeerEscuchar(const std::string& valor, std::string& host, int& puerto) {
  std::string resto;
  // With brackets the host is what lies between them and the port must follow the ']' directly;
  // without them the last ':' splits, so "localhost:8620" gives host localhost and port 8620.
  if (!valor.empty() && valor[0] == '[') {
    size_t cierre = valor.find(']');
    if (cierre == std::string::npos) return false;
    host = valor.substr(1, cierre - 1);
    resto = valor.substr(cierre + 1);
  } else {
    size_t dos = valor.rfind(':');
    if (dos == std::string::npos) return false;
    host = valor.substr(0, dos);
    resto = valor.substr(dos);
  }
  // resto keeps its ':' so that stray text between ']' and ':', or a ':' with no digits after it,
  // is refused here.
  if (host.empty() || resto.size() < 2 || resto[0] != ':') return false;
  resto.erase(0, 1);
  // At most five digits keeps stoi from overflowing; the range test then refuses values such as
  // 70000.
  if (resto.size() > 5 || !std::all_of(resto.begin(), resto.end(), ::isdigit)) return false;
  puerto = std::stoi(resto);
  return puerto >= 0 && puerto <= 65535;  // 0: any free port
}

// The values of a list key, separated by commas or blanks.
std::vector<std::string> Lista(const std::string& valor) {
  std::vector<std::string> lista;
  std::string v;
  // The appended comma flushes the last value, and runs of separators yield no empty entries, so
  // "a, b,,c" gives a, b and c.
  for (char ch : valor + ",") {
    if (ch == ',' || ch == ' ' || ch == '\t') {
      if (!v.empty()) lista.push_back(std::move(v));
      v.clear();
    } else {
      v += ch;
    }
  }
  return lista;
}

// A VAT rate in percent, "10.5": up to two whole digits and two decimals,
// in hundredths.
std::optional<int64_t> TasaIva(const std::string& t) {
  // Worked values: "10.5" gives 10*100 + 50 = 1050, "7" gives 700, "0.25" gives 25; a single
  // decimal is padded with a zero so it counts tenths. "10." and "123" are refused.
  const size_t punto = t.find('.');
  const std::string entero = t.substr(0, punto);
  const std::string decimales = punto == std::string::npos ? "" : t.substr(punto + 1);
  auto digitos = [](const std::string& s) { return std::all_of(s.begin(), s.end(), ::isdigit); };
  if (entero.empty() || entero.size() > 2 || decimales.size() > 2 || !digitos(entero) ||
      !digitos(decimales) || (punto != std::string::npos && decimales.empty()))
    return std::nullopt;
  return std::stoll(entero) * 100 +
         (decimales.empty() ? 0 : std::stoll((decimales + "0").substr(0, 2)));
}

}  // namespace

std::string Minusculas(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::string NombreCanonico(std::string nombre) {
  nombre = Minusculas(std::move(nombre));
  // Brackets go only when something lies between them, and a lone "." is kept: "[::1]" becomes
  // "::1" and "Caja1.Local." becomes "caja1.local".
  if (nombre.size() > 2 && nombre.front() == '[' && nombre.back() == ']')
    nombre = nombre.substr(1, nombre.size() - 2);
  if (nombre.size() > 1 && nombre.back() == '.') nombre.pop_back();  // the root's dot
  return nombre;
}

bool EsLoopback(const std::string& host) {
  const std::string h = NombreCanonico(host);
  constexpr std::string_view kLocal = ".localhost";
  if (h == "localhost" ||
      (h.size() > kLocal.size() && h.compare(h.size() - kLocal.size(), kLocal.size(), kLocal) == 0))
    return true;
  in_addr v4;
  in6_addr v6;
  if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return inet_pton(AF_INET6, h.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool HostPropio(const Configuracion& config, std::string host) {
  const size_t corchete = host.rfind(']');
  const size_t dos = host.rfind(':');
  // A port follows the last ':' unless that is inside an IPv6 address.
  if (dos != std::string::npos &&
      (corchete == std::string::npos ? host.find(':') == dos : dos > corchete))
    host.erase(dos);
  host = NombreCanonico(host);
  if (host.empty()) return false;
  if (EsLoopback(host)) return true;
  if (std::find(config.nombres.begin(), config.nombres.end(), host) != config.nombres.end())
    return true;
  // The address it listens on, unless that stands for every address.
  const std::string escucha = NombreCanonico(config.host);
  in_addr v4;
  in6_addr v6;
  const bool comodin =
      (inet_pton(AF_INET, escucha.c_str(), &v4) == 1 && v4.s_addr == 0) ||
      (inet_pton(AF_INET6, escucha.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6));
  return !comodin && host == escucha;
}

bool LeerServicio(const std::vector<std::pair<std::string, std::string>>& claves,
                  const std::string& base, Configuracion& config, std::string& clave_mala,
                  std::string& error) {
  // Records the key as written and the reason, for the caller to build its message, and returns
  // false for the caller to return.
  auto falla = [&](const std::string& clave, const std::string& que) {
    clave_mala = clave;
    error = que;
    return false;
  };
  // Keys are taken in order and the first fault stops the loop; a repeated Escuchar, Token or
  // Diario overwrites, while Origenes and Nombres append.
  for (const auto& [clave, valor] : claves) {
    const std::string c = Minusculas(clave);
    if (c == "escuchar") {
      if (!LeerEscuchar(valor, config.host, config.puerto))
        return falla(clave, "se espera DIRECCION:PUERTO, como 127.0.0.1:8620");
    } else if (c == "token") {
      if (valor == kTokenDeEjemplo)
        return falla(clave,
                     "es el del ejemplo, que cualquiera conoce: ponga un secreto largo propio "
                     "(openssl rand -hex 32 da uno)");
      config.token = valor;
    } else if (c == "origenes") {
      for (std::string o : Lista(valor)) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (o.rfind("http://", 0) != 0 && o.rfind("https://", 0) != 0)
          return falla(clave, "el origen \"" + o + "\" no empieza con http(s)://");
        while (o.size() > 1 && o.back() == '/') o.pop_back();
        config.origenes.push_back(o);
      }
    } else if (c == "nombres") {
      for (std::string n : Lista(valor)) {
        // A name with ':' passes only when it is a whole IPv6 address, its brackets having been
        // dropped by NombreCanonico; a '/' or a leftover '[' is refused.
        n = NombreCanonico(n);
        in6_addr v6;
        if (n.find('/') != std::string::npos || n.find('[') != std::string::npos ||
            (n.find(':') != std::string::npos && inet_pton(AF_INET6, n.c_str(), &v6) != 1))
          return falla(clave,
                       "\"" + n + "\" no es un nombre: va sin esquema ni puerto, como caja1.local");
        config.nombres.push_back(n);
      }
    } else if (c == "diario") {
      if (valor.empty()) return falla(clave, "falta el archivo");
      // The value is taken relative to the configuration file's folder and replaces the default
      // journal set by LeerConfiguracion.
      config.diario = Absoluta(plataforma::Ruta(base), valor);
    } else if (c == "conservardias") {
      // Five digits at most keeps stoi in range; 0 is refused here, although 0 in the struct keeps
      // every job, which is what leaving the key out gives.
      const bool numero =
          !valor.empty() && valor.size() <= 5 && std::all_of(valor.begin(), valor.end(), ::isdigit);
      if (!numero || std::stoi(valor) < 1)
        return falla(clave,
                     "se esperan los dias enteros que se guarda cada trabajo terminado, "
                     "de 1 en adelante (sin la clave se guardan todos)");
      config.conservar_dias = std::stoi(valor);
    } else {
      return falla(clave, "clave desconocida");
    }
  }
  return true;
}

bool LeerConfiguracion(const std::string& archivo, const std::string& ejecutable,
                       Configuracion& config, std::string& error) {
  std::string contenido;
  if (!plataforma::LeerArchivo(archivo, contenido)) {
    error = archivo + ": no se puede leer";
    return false;
  }
  // UTF-8, with or without the mark Notepad puts first.
  constexpr std::string_view kMarcaUtf8 = "\xEF\xBB\xBF";
  // Only a mark at the very start is dropped, so those three bytes do not precede the first line
  // when the sections are parsed.
  if (contenido.starts_with(kMarcaUtf8)) contenido.erase(0, kMarcaUtf8.size());
  if (const int linea = LineaNoUtf8(contenido)) {
    error = archivo + ": la linea " + std::to_string(linea) +
            " no esta en UTF-8: grabe el archivo como UTF-8 (en el Bloc de notas, Guardar como, "
            "Codificacion UTF-8)";
    return false;
  }
  // Relative paths in every section resolve against this absolute folder, whatever the current
  // directory later becomes.
  const fs::path base = fs::absolute(plataforma::Ruta(archivo)).parent_path();
  auto falla = [&](const std::string& seccion, const std::string& clave, const std::string& que) {
    error = archivo + ": [" + seccion + "]" + (clave.empty() ? "" : " " + clave) + ": " + que;
    return false;
  };

  const auto secciones = fiscal::SeccionesPerfil(contenido);
  // Starting from defaults leaves nothing from an earlier read in config; the journal then
  // defaults to trabajos.db in the data folder for this base.
  config = Configuracion{};
  config.diario =
      Absoluta(plataforma::Ruta(plataforma::CarpetaDeDatos(plataforma::Utf8(base))), "trabajos.db");
  std::map<std::string, std::string> carpetas;  // printer by folder, to find two sharing one

  for (const auto& s : secciones) {
    if (Minusculas(s.nombre) == "servicio") {
      std::string clave, que;
      if (!LeerServicio(s.claves, plataforma::Utf8(base), config, clave, que))
        return falla(s.nombre, clave, que);
    } else if (Minusculas(s.nombre) == "central") {
      std::string que;
      // A second [Central] fails before emplace runs, thanks to the short-circuit, and gets the
      // fixed message because que is still empty.
      if (config.central ||
          !LeerCentral(s.claves, plataforma::Utf8(base), config.central.emplace(), que))
        return falla(s.nombre, "", que.empty() ? "hay dos secciones [Central]" : que);
    } else if (Minusculas(s.nombre.substr(0, kPrefijoImpresora.size())) == "impresora ") {
      ConfigImpresora imp;
      imp.nombre = s.nombre.substr(kPrefijoImpresora.size());
      while (!imp.nombre.empty() && imp.nombre[0] == ' ') imp.nombre.erase(0, 1);
      if (!NombreValido(imp.nombre))
        return falla(s.nombre, "",
                     "el nombre de la impresora lleva letras, cifras, '-', '_' o '.' (hasta 64)");
      std::string carpeta;
      for (const auto& [clave, valor] : s.claves) {
        const std::string c = Minusculas(clave);
        if (c == "driver") {
          imp.driver = valor;
        } else if (c == "parametros") {
          if (!valor.empty()) imp.parametros = Absoluta(base, valor);
        } else if (c == "numero") {
          if (valor.size() > 1) return falla(s.nombre, clave, "es un solo caracter o nada");
          imp.numero = valor;
        } else if (c == "carpeta") {
          carpeta = valor;
        } else if (c == "tasasiva") {
          for (const std::string& t : Lista(valor)) {
            const std::optional<int64_t> tasa = TasaIva(t);
            if (!tasa)
              return falla(s.nombre, clave,
                           "\"" + t + "\" no es una tasa: un porcentaje de 0 a 99.99, como 10.5");
            imp.tasas_iva.push_back(*tasa);
          }
        } else {
          return falla(s.nombre, clave, "clave desconocida");
        }
      }
      const std::string d = Minusculas(imp.driver);
      // These checks run once all keys of the section are read, so the order of keys inside a
      // section does not matter.
      if (imp.driver.empty()) return falla(s.nombre, "Driver", "falta: epson, hasar o una ruta");
      if (d == "epson" || d == "hasar") {
        imp.familia = d == "epson" ? Familia::Epson : Familia::Hasar;
        // Stored in lower case, so "EPSON" and "epson" load the same library.
        imp.driver = d;
        imp.biblioteca = BibliotecaDe(d, ejecutable);
        if (imp.biblioteca.empty())
          return falla(s.nombre, "Driver",
                       "no se encuentra la biblioteca " + plataforma::ArchivoDriver(d));
      } else if (imp.driver.find_first_of("/\\.") == std::string::npos) {
        // A name, not a path: most likely a typo of one of the two.
        return falla(s.nombre, "Driver",
                     "\"" + imp.driver +
                         "\" no es un driver: se espera epson, hasar o la ruta de "
                         "una biblioteca");
      } else {
        imp.biblioteca = Absoluta(base, imp.driver);
        if (!plataforma::Legible(imp.biblioteca))
          return falla(s.nombre, "Driver", "no existe " + imp.biblioteca);
        // A library of our own build says its protocol in its name.
        const std::string archivo_lib =
            Minusculas(plataforma::Utf8(plataforma::Ruta(imp.biblioteca).filename()));
        // A path whose file name holds neither word keeps Desconocida; if it holds both, Hasar,
        // tested last, wins.
        if (archivo_lib.find("epson") != std::string::npos) imp.familia = Familia::Epson;
        if (archivo_lib.find("hasar") != std::string::npos) imp.familia = Familia::Hasar;
      }
      if (!imp.parametros.empty() && !plataforma::Legible(imp.parametros))
        return falla(s.nombre, "Parametros", "no se puede leer " + imp.parametros);
      // The driver reads it itself, and takes its name in the ANSI code page.
      if (std::string ansi; !plataforma::RutaParaDriver(imp.parametros, ansi))
        return falla(s.nombre, "Parametros",
                     "el driver no puede abrir " + imp.parametros +
                         ": su nombre lleva letras que la pagina de codigos de Windows no tiene; "
                         "use una carpeta con otro nombre");
      // Compared ignoring case, the same way section and key names are compared.
      for (const auto& otra : config.impresoras)
        if (Minusculas(otra.nombre) == Minusculas(imp.nombre))
          return falla(s.nombre, "", "otra seccion tiene el mismo nombre");
      imp.carpeta = carpeta;  // resolved below, once the journal is known
      config.impresoras.push_back(std::move(imp));
    } else {
      return falla(s.nombre, "",
                   "seccion desconocida (se esperan [Servicio], [Impresora NOMBRE] y [Central])");
    }
  }
  // Checked only after all sections, so the order of sections in the file does not matter.
  if (config.impresoras.empty()) {
    error = archivo + ": no hay ninguna seccion [Impresora NOMBRE]";
    return false;
  }
  // Also checked after all sections, so Escuchar and Token may come in either order.
  if (!EsLoopback(config.host) && config.token.empty())
    return falla("Servicio", "Token",
                 "hace falta para escuchar en " + config.host + ", que no es local");

  const fs::path dir_diario = plataforma::Ruta(config.diario).parent_path();
  for (auto& imp : config.impresoras) {
    const std::string seccion = "Impresora " + imp.nombre;
    // By default a folder named after the printer beside the journal; an explicit Carpeta is
    // relative to the configuration file.
    imp.carpeta =
        imp.carpeta.empty() ? Absoluta(dir_diario, imp.nombre) : Absoluta(base, imp.carpeta);
    const fs::path carpeta = plataforma::Ruta(imp.carpeta);
    std::error_code e;
    // The creation error is not tested by itself; is_directory and Escribible decide whether the
    // folder can be used, so an existing folder passes.
    fs::create_directories(carpeta, e);
    if (!fs::is_directory(carpeta, e) || !plataforma::Escribible(imp.carpeta))
      return falla(seccion, "Carpeta", "no se puede usar la carpeta " + imp.carpeta);
    // Each worker keeps its logs in its folder: two printers cannot share one.
    auto [otra, nueva] = carpetas.emplace(plataforma::Utf8(fs::canonical(carpeta, e)), imp.nombre);
    if (!nueva) return falla(seccion, "Carpeta", "es la misma de la impresora " + otra->second);
  }
  return true;
}

}  // namespace fiscald
