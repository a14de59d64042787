// The entries of a profile file, read independently of the reader under
// test: section by section, the first occurrence of each key, values
// without trailing blanks.
#pragma once

#include <map>
#include <string>

namespace prueba {

using EntradasPorSeccion = std::map<std::string, std::map<std::string, std::string>>;

inline EntradasPorSeccion EntradasPerfil(const std::string& texto) {
  EntradasPorSeccion r;
  std::string seccion;
  size_t pos = 0;
  while (pos < texto.size()) {
    size_t fin = texto.find('\n', pos);
    if (fin == std::string::npos) fin = texto.size();
    std::string linea = texto.substr(pos, fin - pos);
    pos = fin + 1;
    if (!linea.empty() && linea[0] == '[') {
      seccion = linea.substr(1, linea.find(']') - 1);
    } else if (size_t igual = linea.find('='); igual != std::string::npos) {
      std::string valor = linea.substr(igual + 1);
      valor.erase(valor.find_last_not_of(' ') + 1);
      r[seccion].emplace(linea.substr(0, igual), valor);
    }
  }
  return r;
}

}  // namespace prueba
