// What the service needs of the system, with a POSIX and a Win32 side:
// its own path, one service per journal, the request to end (signals,
// Ctrl+C, the service manager), where its data lives by default, and the
// address helpers of the sockets API.
//
// Inside the service every text is UTF-8, paths included; each call to the
// system converts at this seam (on Windows, the wide calls), so that a
// folder in any language works. The driver libraries alone take paths in
// the ANSI code page (RutaParaDriver).
#pragma once

#ifdef _WIN32
#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fiscald::plataforma {

// A UTF-8 path as the system's path, and back: std::filesystem takes UTF-8
// only as char8_t (a plain char string is the ANSI code page on Windows).
inline std::filesystem::path Ruta(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}
inline std::string Utf8(const std::filesystem::path& ruta) {
  const std::u8string s = ruta.u8string();
  return std::string(s.begin(), s.end());
}

// The program's arguments in UTF-8 (Windows gives argv in the ANSI code
// page, which cannot carry every name); on Windows its console then shows
// UTF-8 too.
std::vector<std::string> Argumentos(int argc, char** argv);

// A path as the driver libraries take it: their interface is the ANSI
// code page (Windows-1252). False when the path has a character that
// code page lacks; elsewhere the path as it is.
bool RutaParaDriver(const std::string& utf8, std::string& ansi);

// Reads a whole file; false when it cannot.
inline bool LeerArchivo(const std::string& ruta, std::string& contenido) {
  std::ifstream f(Ruta(ruta), std::ios::binary);
  if (!f) return false;
  contenido.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

#ifdef _WIN32
// UTF-8 to the UTF-16 of the wide calls, and back. A byte that is not
// UTF-8 becomes U+FFFD, as does an unpaired surrogate going back.
std::wstring Ancho(std::string_view utf8);
std::string DeAncho(std::wstring_view ancho);
#endif

// The running program's full path.
std::string Ejecutable();

// Takes the lock that says a service owns this journal, for the life of
// the process; false when another process holds it or it cannot be made.
bool TomarDiario(const std::string& diario);

// Before any thread starts: from here on the request to end (SIGTERM,
// SIGINT or SIGHUP; Ctrl+C or the console closing; the service manager's
// stop) is only seen by EsperarFin.
void PrepararFin();
// Blocks until the service is asked to end; says by what.
std::string EsperarFin();
// Asks it to end from inside the process (the service manager's handler).
void PedirFin();

// Where the service's messages go (standard error), and the line that
// says where it listens (standard output); under Windows' service manager
// both are fiscald.log, as a service has no standard streams.
FILE* Registro();
FILE* Salida();

// The folder of the journal when the configuration names none: beside the
// configuration on POSIX, %ProgramData%\drvfiscal on Windows.
std::string CarpetaDeDatos(const std::string& carpeta_configuracion);

// Why the address cannot be listened on, as the system says it, with what
// to do when another program holds the port.
std::string PorQueNoEscucha(const std::string& host, int puerto);

// A socket's error code as the system says it (errno on POSIX; on
// Windows the sockets' own codes, which libmosquitto also leaves in errno).
std::string ErrorDeRed(int codigo);

// Cuts a connection another library owns, both ways, without closing it:
// its next read fails and the library drops the connection itself.
void CortarConexion(int socket);

// Whether the process may read (or write) the file or folder.
bool Legible(const std::string& ruta);
bool Escribible(const std::string& ruta);

// The driver library's file name for a family ("epson"): libdrvepson.so.1
// or drvepson.dll.
std::string ArchivoDriver(const std::string& familia);

// Windows' service manager (elsewhere each says so and gives 2). The
// service runs `fiscald --servicio --config ARCHIVO`, which calls
// CorrerComoServicio: `servir` runs under the manager's control, with its
// messages in fiscald.log of CarpetaDeDatos, and its stop is PedirFin.
int InstalarServicio(const std::string& ejecutable, const std::string& configuracion);
int QuitarServicio();
int CorrerComoServicio(const std::function<int()>& servir);

}  // namespace fiscald::plataforma
