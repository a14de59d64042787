// The document's JSON, read with the text of each number as written.
#include <vector>

#include "documento/documento.h"

namespace documento {

namespace {

// Builds the JSON value from the parser's events and keeps, for every
// number with a fraction or an exponent, its text by its path.
class Lector {
 public:
  Lector(Documento& documento) : documento_(documento) {}

  bool null() { return Valor(nullptr); }
  bool boolean(bool b) { return Valor(b); }
  bool number_integer(json::number_integer_t n) { return Valor(n); }
  bool number_unsigned(json::number_unsigned_t n) { return Valor(n); }
  bool number_float(json::number_float_t n, const json::string_t& escrito) {
    documento_.numeros[RutaDelValor()] = escrito;
    return Valor(n);
  }
  bool string(json::string_t& s) { return Valor(std::move(s)); }
  bool binary(json::binary_t& b) { return Valor(json::binary(std::move(b))); }
  bool start_object(std::size_t) { return Abrir(json::object(), false); }
  bool start_array(std::size_t) { return Abrir(json::array(), true); }
  bool key(json::string_t& k) {
    niveles_.back().clave = k;
    return true;
  }
  bool end_object() { return Cerrar(); }
  bool end_array() { return Cerrar(); }
  bool parse_error(std::size_t posicion, const std::string&, const nlohmann::detail::exception&) {
    error_ = "el documento no es JSON valido (byte " + std::to_string(posicion) + ")";
    return false;
  }

  const std::string& Error() const { return error_; }

 private:
  struct Nivel {
    json* contenedor;
    bool lista;
    std::string ruta;
    size_t indice = 0;
    std::string clave;
  };

  // The path of the value that comes next: "items[1].precio".
  std::string RutaDelValor() const {
    if (niveles_.empty()) return "";
    const Nivel& n = niveles_.back();
    if (n.lista) return n.ruta + "[" + std::to_string(n.indice) + "]";
    return n.ruta.empty() ? n.clave : n.ruta + "." + n.clave;
  }

  // Where the next value goes. A container stays where it was put while it
  // is open: nothing is added to its parent until it closes.
  json* Colocar(json valor) {
    if (niveles_.empty()) {
      documento_.valor = std::move(valor);
      return &documento_.valor;
    }
    Nivel& n = niveles_.back();
    if (n.lista) {
      ++n.indice;
      n.contenedor->push_back(std::move(valor));
      return &n.contenedor->back();
    }
    json& lugar = (*n.contenedor)[n.clave];
    lugar = std::move(valor);
    return &lugar;
  }

  bool Valor(json valor) {
    Colocar(std::move(valor));
    return true;
  }

  bool Abrir(json vacio, bool lista) {
    std::string ruta = RutaDelValor();
    json* contenedor = Colocar(std::move(vacio));
    niveles_.push_back({contenedor, lista, std::move(ruta), 0, {}});
    return true;
  }

  bool Cerrar() {
    niveles_.pop_back();
    return true;
  }

  Documento& documento_;
  std::vector<Nivel> niveles_;
  std::string error_;
};

void AnotarNumeros(const json& valor, const std::string& ruta, Documento& documento) {
  if (valor.is_number_float()) {
    documento.numeros[ruta] = valor.dump();  // the shortest text that reads back the same
  } else if (valor.is_array()) {
    for (size_t i = 0; i < valor.size(); ++i)
      AnotarNumeros(valor[i], ruta + "[" + std::to_string(i) + "]", documento);
  } else if (valor.is_object()) {
    for (const auto& [clave, v] : valor.items())
      AnotarNumeros(v, ruta.empty() ? clave : ruta + "." + clave, documento);
  }
}

}  // namespace

bool LeerDocumento(std::string_view cuerpo, Documento& documento, std::string& error) {
  documento = {};
  Lector lector(documento);
  if (!json::sax_parse(cuerpo, &lector)) {
    error = lector.Error().empty() ? "el documento no es JSON valido" : lector.Error();
    documento = {};
    return false;
  }
  return true;
}

Documento DocumentoDeJson(json valor) {
  Documento documento;
  AnotarNumeros(valor, "", documento);
  documento.valor = std::move(valor);
  return documento;
}

}  // namespace documento
