// The Win32 seam of fiscald with names in any language: the conversions
// between UTF-8 and the wide calls, the paths handed to the drivers, and
// the files, the journal's lock and a worker's start under such names.
// Built with mingw-w64 and run under Wine (plataforma_win32.sh); prints
// each failure and ends with 1 if there was any.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fiscald/plataforma/plataforma.h"
#include "fiscald/plataforma/proceso.h"

namespace fs = std::filesystem;
using namespace fiscald;

namespace {

int fallas = 0;

void Comprobar(bool bien, const std::string& que) {
  if (!bien) {
    ++fallas;
    std::printf("FALLA: %s\n", que.c_str());
  }
}

// A folder name no single ANSI code page carries.
const std::string kCarpeta =
    "Dep\xC3\xB3sito \xC3\x91"
    "and\xC3\xBA \xE6\x97\xA5\xE6\x9C\xAC";

void Conversiones() {
  struct Caso {
    std::string utf8;
    std::wstring ancho;
  };
  const Caso casos[] = {
      {"", L""},
      {"caja1", L"caja1"},
      {"Dep\xC3\xB3sito", L"Dep\u00F3sito"},
      {"\xC3\x91"
       "and\xC3\xBA",
       L"\u00D1and\u00FA"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65E5\u672C"},
      {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
  };
  for (const auto& c : casos) {
    Comprobar(plataforma::Ancho(c.utf8) == c.ancho, "Ancho(" + c.utf8 + ")");
    Comprobar(plataforma::DeAncho(c.ancho) == c.utf8, "DeAncho(" + c.utf8 + ")");
    Comprobar(plataforma::Utf8(plataforma::Ruta(c.utf8)) == c.utf8, "Ruta y Utf8 de " + c.utf8);
  }
  // Windows-1252 bytes are not UTF-8: the replacement character, never a
  // silent other letter.
  Comprobar(plataforma::Ancho("Dep\xF3sito") == L"Dep\uFFFDsito",
            "Ancho de bytes que no son UTF-8");
}

void RutasParaDriver() {
  struct Caso {
    std::string utf8;
    bool cabe;
    std::string ansi;
  };
  // The ANSI code page of a Spanish (or English) Windows: 1252.
  const Caso casos[] = {
      {"C:\\drvfiscal\\caja1.ini", true, "C:\\drvfiscal\\caja1.ini"},
      {"C:\\Dep\xC3\xB3sito\\\xC3\x91"
       "and\xC3\xBA.ini",
       true,
       "C:\\Dep\xF3sito\\\xD1"
       "and\xFA.ini"},
      {"C:\\\xE6\x97\xA5\xE6\x9C\xAC\\caja1.ini", false, ""},
      // No "best fit": Greek omega is not taken for an O.
      {"C:\\\xCE\xA9mega\\caja1.ini", false, ""},
      {"C:\\Dep\xF3sito\\caja1.ini", false, ""},  // not UTF-8
  };
  Comprobar(GetACP() == 1252, "la pagina de codigos ANSI es " + std::to_string(GetACP()));
  for (const auto& c : casos) {
    std::string ansi;
    const bool cabe = plataforma::RutaParaDriver(c.utf8, ansi);
    Comprobar(cabe == c.cabe && (!cabe || ansi == c.ansi), "RutaParaDriver(" + c.utf8 + ")");
  }
}

void Archivos(const fs::path& base) {
  const fs::path carpeta = base / plataforma::Ruta(kCarpeta);
  std::error_code e;
  fs::create_directories(carpeta, e);
  Comprobar(!e, "no se pudo crear " + kCarpeta + ": " + e.message());
  const std::string diario = plataforma::Utf8(carpeta / plataforma::Ruta("trabajos \xC3\xB1.db"));
  Comprobar(plataforma::TomarDiario(diario), "TomarDiario en " + kCarpeta);
  // The lock has the journal's own name, not a garbled one.
  Comprobar(fs::exists(carpeta / L"trabajos \u00F1.db.lock"),
            "el bloqueo no es trabajos ñ.db.lock");
  Comprobar(!plataforma::TomarDiario(diario), "el diario se tomo dos veces");

  const std::string archivo = plataforma::Utf8(carpeta / L"fiscald.ini");
  {
    FILE* f = _wfopen(plataforma::Ancho(archivo).c_str(), L"wb");
    Comprobar(f != nullptr, "no se pudo crear " + archivo);
    if (f) std::fputs("[Servicio]\r\n", f), std::fclose(f);
  }
  std::string contenido;
  Comprobar(plataforma::LeerArchivo(archivo, contenido) && contenido == "[Servicio]\r\n",
            "LeerArchivo(" + archivo + ")");
  Comprobar(plataforma::Legible(archivo) && plataforma::Escribible(archivo),
            "Legible/Escribible(" + archivo + ")");
  Comprobar(!plataforma::Legible(archivo + ".falta"), "Legible de un archivo que no existe");
}

// The program copied into the folder and started as a worker is, with
// the folder's name as its argument: it must see both as they are.
void Trabajador(const fs::path& base) {
  const fs::path copia = base / plataforma::Ruta(kCarpeta) / L"prueba.exe";
  fs::copy_file(plataforma::Ruta(plataforma::Ejecutable()), copia,
                fs::copy_options::overwrite_existing);
  fiscald::Proceso p;
  std::string error, final;
  const std::string ejecutable = plataforma::Utf8(copia);
  Comprobar(p.Lanzar(ejecutable, "--hijo", {kCarpeta, ejecutable}, error), "Lanzar: " + error);
  p.CerrarEntrada();
  Comprobar(p.Recoger(true, final) && final == "estado 0",
            "el proceso no vio su ruta ni su argumento (" + final + ")");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = plataforma::Argumentos(argc, argv);
  if (args.size() == 5 && args[1] == "--hijo")
    return args[3] == kCarpeta && args[4] == plataforma::Ejecutable() ? 0 : 1;

  Conversiones();
  RutasParaDriver();
  std::error_code e;
  // At the root of C:, which every prefix has (its temporary folder may not exist yet).
  const fs::path base = L"C:\\fiscald-plataforma";
  fs::remove_all(base, e);
  Archivos(base);
  Trabajador(base);
  fs::remove_all(base, e);
  std::printf(fallas ? "plataforma_win32: %d falla(s)\n" : "plataforma_win32: bien\n", fallas);
  return fallas ? 1 : 0;
}
