// What the service needs of the system, with a POSIX and a Win32 side:
// its own path, one service per journal, the request to end (signals,
// Ctrl+C, the service manager), where its data lives by default, and the
// address helpers of the sockets API.
#pragma once

#ifdef _WIN32
#  include <winsock2.h>
#  include <ws2tcpip.h>
#else
#  include <arpa/inet.h>
#endif

#include <cstdio>
#include <functional>
#include <string>

namespace fiscald::plataforma {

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
