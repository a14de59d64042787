#include "fiscald/configuracion.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "common/archivo.h"
#include "common/perfil.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefijoImpresora = "Impresora ";
// The placeholder of the installed example: a token anyone can read.
constexpr std::string_view kTokenDeEjemplo = "cambie-este-secreto-por-uno-largo";

// Paths relative to the folder of the configuration file.
std::string Absoluta(const fs::path& base, const std::string& ruta) {
  fs::path p(ruta);
  return (p.is_absolute() ? p : base / p).lexically_normal().string();
}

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
  const fs::path dir = fs::path(ejecutable).parent_path();
  const std::string archivo = plataforma::ArchivoDriver(familia);
  for (const char* relativa : {FISCALD_DIR_BIBLIOTECAS, ".."}) {
    fs::path p = (dir / relativa / archivo).lexically_normal();
    if (plataforma::Legible(p.string())) return p.string();
  }
  return {};
}

// "127.0.0.1:8620", "[::1]:8620", "localhost:8620", or just a port.
bool LeerEscuchar(const std::string& valor, std::string& host, int& puerto) {
  std::string resto;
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
  if (host.empty() || resto.size() < 2 || resto[0] != ':') return false;
  resto.erase(0, 1);
  if (resto.size() > 5 || !std::all_of(resto.begin(), resto.end(), ::isdigit)) return false;
  puerto = std::stoi(resto);
  return puerto >= 0 && puerto <= 65535;  // 0: any free port
}

// The values of a list key, separated by commas or blanks.
std::vector<std::string> Lista(const std::string& valor) {
  std::vector<std::string> lista;
  std::string v;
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

}  // namespace

std::string Minusculas(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::string NombreCanonico(std::string nombre) {
  nombre = Minusculas(std::move(nombre));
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

bool LeerServicio(const std::vector<std::pair<std::string, std::string>>& claves,
                  const std::string& base, Configuracion& config, std::string& clave_mala,
                  std::string& error) {
  auto falla = [&](const std::string& clave, const std::string& que) {
    clave_mala = clave;
    error = que;
    return false;
  };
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
        if (o.rfind("http://", 0) != 0 && o.rfind("https://", 0) != 0)
          return falla(clave, "el origen \"" + o + "\" no empieza con http(s)://");
        while (o.size() > 1 && o.back() == '/') o.pop_back();
        config.origenes.push_back(o);
      }
    } else if (c == "nombres") {
      for (std::string n : Lista(valor)) {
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
      config.diario = Absoluta(fs::path(base), valor);
    } else {
      return falla(clave, "clave desconocida");
    }
  }
  return true;
}

bool LeerConfiguracion(const std::string& archivo, const std::string& ejecutable,
                       Configuracion& config, std::string& error) {
  std::string contenido;
  if (fiscal::LeerArchivo(archivo, contenido) != fiscal::Lectura::Leido) {
    error = archivo + ": no se puede leer";
    return false;
  }
  const fs::path base = fs::absolute(archivo).parent_path();
  auto falla = [&](const std::string& seccion, const std::string& clave, const std::string& que) {
    error = archivo + ": [" + seccion + "]" + (clave.empty() ? "" : " " + clave) + ": " + que;
    return false;
  };

  const auto secciones = fiscal::SeccionesPerfil(contenido);
  config = Configuracion{};
  config.diario = Absoluta(plataforma::CarpetaDeDatos(base.string()), "trabajos.db");
  std::map<std::string, std::string> carpetas;  // printer by folder, to find two sharing one

  for (const auto& s : secciones) {
    if (Minusculas(s.nombre) == "servicio") {
      std::string clave, que;
      if (!LeerServicio(s.claves, base.string(), config, clave, que))
        return falla(s.nombre, clave, que);
    } else if (Minusculas(s.nombre) == "central") {
      std::string que;
      if (config.central || !LeerCentral(s.claves, base.string(), config.central.emplace(), que))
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
        } else {
          return falla(s.nombre, clave, "clave desconocida");
        }
      }
      const std::string d = Minusculas(imp.driver);
      if (imp.driver.empty()) return falla(s.nombre, "Driver", "falta: epson, hasar o una ruta");
      if (d == "epson" || d == "hasar") {
        imp.familia = d == "epson" ? Familia::Epson : Familia::Hasar;
        imp.driver = d;
        imp.biblioteca = BibliotecaDe(d, ejecutable);
        if (imp.biblioteca.empty())
          return falla(s.nombre, "Driver",
                       "no se encuentra la biblioteca " + plataforma::ArchivoDriver(d));
      } else {
        imp.biblioteca = Absoluta(base, imp.driver);
        if (!plataforma::Legible(imp.biblioteca))
          return falla(s.nombre, "Driver", "no existe " + imp.biblioteca);
        // A library of our own build says its protocol in its name.
        const std::string archivo_lib = Minusculas(fs::path(imp.biblioteca).filename().string());
        if (archivo_lib.find("epson") != std::string::npos) imp.familia = Familia::Epson;
        if (archivo_lib.find("hasar") != std::string::npos) imp.familia = Familia::Hasar;
      }
      if (!imp.parametros.empty() && !plataforma::Legible(imp.parametros))
        return falla(s.nombre, "Parametros", "no se puede leer " + imp.parametros);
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
  if (config.impresoras.empty()) {
    error = archivo + ": no hay ninguna seccion [Impresora NOMBRE]";
    return false;
  }
  if (!EsLoopback(config.host) && config.token.empty())
    return falla("Servicio", "Token",
                 "hace falta para escuchar en " + config.host + ", que no es local");

  const fs::path dir_diario = fs::path(config.diario).parent_path();
  for (auto& imp : config.impresoras) {
    const std::string seccion = "Impresora " + imp.nombre;
    imp.carpeta = imp.carpeta.empty() ? (dir_diario / imp.nombre).lexically_normal().string()
                                      : Absoluta(base, imp.carpeta);
    std::error_code e;
    fs::create_directories(imp.carpeta, e);
    if (!fs::is_directory(imp.carpeta) || !plataforma::Escribible(imp.carpeta))
      return falla(seccion, "Carpeta", "no se puede usar la carpeta " + imp.carpeta);
    // Each worker keeps its logs in its folder: two printers cannot share one.
    auto [otra, nueva] = carpetas.emplace(fs::canonical(imp.carpeta).string(), imp.nombre);
    if (!nueva) return falla(seccion, "Carpeta", "es la misma de la impresora " + otra->second);
  }
  return true;
}

}  // namespace fiscald
