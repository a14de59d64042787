// A driver library as a host loads it: by path at run time, its exported
// names bound by name. Shared by fiscalhost and fiscald's worker, with the
// two things every host does to the variables: naming the parameter file
// ("FIL:" in LP_Resultado) and reading a packed amount.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

class Biblioteca {
 public:
  // Loads the library; Cargada() says whether it did, Error() why not.
  // The path in the system's narrow encoding (argv's).
  explicit Biblioteca(const std::string& ruta);
  // The path as the system holds it (wide on Windows): a folder in any
  // language.
  explicit Biblioteca(const std::filesystem::path& ruta);
  // The variables live inside the library: nothing may read them after this.
  ~Biblioteca();
  Biblioteca(const Biblioteca&) = delete;
  Biblioteca& operator=(const Biblioteca&) = delete;

  bool Cargada() const { return manejador_ != nullptr; }
  // "no se pudo cargar RUTA: ..." or "RUTA no exporta NOMBRE".
  const std::string& Error() const { return error_; }

  // The address of an exported name; null, with Error() naming it, when
  // the library lacks it.
  void* Simbolo(const char* nombre);
  template <class T>
  T* Variable(const char* nombre) {
    return static_cast<T*>(Simbolo(nombre));
  }

 private:
  Biblioteca(std::string ruta, void* manejador);
  std::string ruta_, error_;
  void* manejador_ = nullptr;
};

// The prefix of LP_Resultado that names the parameter file for the next call.
inline constexpr std::string_view kPrefijoParametros = "FIL:";

// Copies a text into a fixed-width variable, blank-padded.
void AsignarFijo(char* destino, size_t ancho, std::string_view texto);

// Names the parameter file the driver reads at its next call: "FIL:" and
// the path in LP_Resultado (255 characters).
void NombrarParametros(char* resultado, const std::string& archivo);

// A packed decimal amount (6 bytes) as "-1234.50": two decimals, a sign
// only when negative.
std::string Importe(const unsigned char* decimal);

}  // namespace host
