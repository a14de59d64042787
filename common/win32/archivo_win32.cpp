// File operations of profile files on Windows.
#include <windows.h>

#include <cstdio>
#include <random>
#include <string>

#include "common/archivo.h"

namespace fiscal {

// The line ending this platform's profile files use.
const std::string_view kFinDeLinea = "\r\n";

namespace {

HANDLE Manejador(intptr_t m) { return reinterpret_cast<HANDLE>(m); }

// The value of an environment variable, empty when it is not set.
std::string Variable(const char* nombre) {
  // GetEnvironmentVariableA returns the length without the terminator when the value fits, or the
  // size it needs, terminator included, when it does not.
  std::string valor(MAX_PATH, '\0');
  DWORD n = GetEnvironmentVariableA(nombre, valor.data(), static_cast<DWORD>(valor.size()));
  if (n >= valor.size()) {  // too small: n is the size needed, terminator included
    valor.resize(n);
    n = GetEnvironmentVariableA(nombre, valor.data(), static_cast<DWORD>(valor.size()));
  }
  // A missing variable returns 0 and gives an empty result. If the value grew between the two
  // calls, n is still too big and the result is also empty.
  valor.resize(n < valor.size() ? n : 0);
  return valor;
}

bool EscribirTodo(HANDLE h, std::string_view datos, OVERLAPPED* posicion) {
  // One WriteFile per call: the profile writes are small.
  DWORD escritos = 0;
  // WriteFile takes a DWORD count, so a larger view fails instead of being cut short.
  if (datos.size() > MAXDWORD) return false;
  if (!WriteFile(h, datos.data(), static_cast<DWORD>(datos.size()), &escritos, posicion))
    return false;
  return escritos == datos.size();
}

// Splits a 64-bit file offset into the two DWORD halves that positioned reads and writes on a
// synchronous handle take.
OVERLAPPED En(uint64_t posicion) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(posicion);
  o.OffsetHigh = static_cast<DWORD>(posicion >> 32);
  return o;
}

// Creates a new temporary file beside `ruta`; a name left by a killed
// writer is skipped.
HANDLE CrearTemporal(const std::string& ruta, std::string& temporal) {
  // Seeded once per process from random_device mixed with the process id.
  static std::mt19937_64 azar{std::random_device{}() ^ GetCurrentProcessId()};
  for (int intento = 0; intento < 100; ++intento) {
    char sufijo[48];
    // A name such as "<ruta>.1234.<16 hex digits>~": the process id, then a random number.
    std::snprintf(sufijo, sizeof sufijo, ".%lu.%016llx~", GetCurrentProcessId(),
                  static_cast<unsigned long long>(azar()));
    temporal = ruta + sufijo;
    HANDLE h = CreateFileA(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only ERROR_FILE_EXISTS tries another name, up to 100 times; any other failure returns
    // INVALID_HANDLE_VALUE at once.
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

bool FirmaDeManejador(HANDLE h, FirmaArchivo& firma) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  firma.dispositivo = info.dwVolumeSerialNumber;
  // The volume serial number and the 64-bit file index identify the file; its size and last-write
  // time show whether it changed.
  firma.indice = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  firma.tamanio = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  firma.modificado =
      static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace

std::string RutaPerfilPorDefecto() {
  std::string base = Variable("APPDATA");
  if (base.empty()) base = Variable("USERPROFILE");
  if (base.empty()) base = ".";
  // One trailing separator is dropped, so "C:\Users\x\" gives "C:\Users\x\drvfiscal\fiscal.ini".
  if (base.back() == '\\' || base.back() == '/') base.pop_back();
  return base + "\\drvfiscal\\fiscal.ini";
}

// FAT volumes keep the modification time in steps of 2 seconds.
const int64_t kResolucionFirma = 2 * 10'000'000;

int64_t InstanteDeFirma() {
  FILETIME t{};
  GetSystemTimeAsFileTime(&t);
  // In 100-nanosecond units since 1601, the same units as the last-write time in a signature.
  return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

bool FirmaDeArchivo(const std::string& ruta, FirmaArchivo& firma) {
  // Opened for its attributes only: no read access is needed.
  HANDLE h = CreateFileA(ruta.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool bien = FirmaDeManejador(h, firma);
  CloseHandle(h);
  return bien;
}

Lectura LeerArchivo(const std::string& ruta, std::string& contenido) {
  contenido.clear();
  HANDLE h = CreateFileA(ruta.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // Only a missing file or folder is Inexistente; any other failure to open, such as denied
    // access, is Fallida.
    bool falta = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    return falta ? Lectura::Inexistente : Lectura::Fallida;
  }
  char bloque[65536];
  bool bien = true;
  for (;;) {
    DWORD leidos = 0;
    // Reads 64 KiB blocks until ReadFile reports 0 bytes at the end of the file. An error drops
    // everything read so far.
    if (!ReadFile(h, bloque, sizeof bloque, &leidos, nullptr)) bien = false;
    if (!bien || leidos == 0) break;
    contenido.append(bloque, leidos);
  }
  CloseHandle(h);
  if (!bien) contenido.clear();
  return bien ? Lectura::Leido : Lectura::Fallida;
}

bool ReemplazarArchivo(const std::string& ruta, std::string_view contenido) {
  std::string temporal;
  HANDLE h = CrearTemporal(ruta, temporal);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Empty content writes nothing and leaves an empty file.
  bool bien = contenido.empty() || EscribirTodo(h, contenido, nullptr);
  bien = bien && FlushFileBuffers(h);
  // CloseHandle comes first in the expression, so the handle is closed even when writing or
  // flushing failed.
  bien = CloseHandle(h) && bien;
  // The data is flushed before the rename, so the name never points to a partly written file.
  // WRITE_THROUGH makes the move return only once it is on disk.
  if (bien && MoveFileExA(temporal.c_str(), ruta.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // On any failure the temporary file is removed and ruta keeps its old content.
  DeleteFileA(temporal.c_str());
  return false;
}

void CrearCarpeta(const std::string& ruta) {
  // Creates each ancestor folder from the shortest prefix up, ignoring failures for folders that
  // already exist. For example, "C:\a\b" creates "C:\a" and then "C:\a\b", skipping "C:" at i ==
  // 2.
  for (size_t i = 1; i <= ruta.size(); ++i) {
    if (i == ruta.size() || ruta[i] == '\\' || ruta[i] == '/') {
      if (i == 2 && ruta[1] == ':') continue;  // the drive itself
      CreateDirectoryA(ruta.substr(0, i).c_str(), nullptr);
    }
  }
}

bool ArchivoAbierto::Abrir(const std::string& ruta) {
  // Opening again first closes any earlier handle; -1 marks that no handle is held.
  Cerrar();
  HANDLE h = CreateFileA(ruta.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  manejador_ = reinterpret_cast<intptr_t>(h);
  return true;
}

void ArchivoAbierto::Cerrar() {
  if (manejador_ != -1) CloseHandle(Manejador(manejador_));
  manejador_ = -1;
}

bool ArchivoAbierto::Firma(FirmaArchivo& firma) {
  return manejador_ != -1 && FirmaDeManejador(Manejador(manejador_), firma);
}

bool ArchivoAbierto::LeerEn(uint64_t posicion, char* destino, size_t cantidad) {
  // ReadFile takes a DWORD count, so a larger request fails.
  if (manejador_ == -1 || cantidad > MAXDWORD) return false;
  OVERLAPPED o = En(posicion);
  DWORD leidos = 0;
  if (!ReadFile(Manejador(manejador_), destino, static_cast<DWORD>(cantidad), &leidos, &o))
    return false;
  // A read that stops at the end of the file returns fewer bytes and counts as a failure.
  return leidos == cantidad;
}

bool ArchivoAbierto::EscribirEn(uint64_t posicion, std::string_view datos) {
  if (manejador_ == -1) return false;
  OVERLAPPED o = En(posicion);
  return EscribirTodo(Manejador(manejador_), datos, &o);
}

bool ArchivoAbierto::Anexar(std::string_view datos) {
  if (manejador_ == -1) return false;
  // An offset of all ones writes at the end of the file.
  OVERLAPPED o{};
  o.Offset = 0xFFFFFFFF;
  o.OffsetHigh = 0xFFFFFFFF;
  return EscribirTodo(Manejador(manejador_), datos, &o);
}

}  // namespace fiscal
