// File operations of profile files on POSIX systems.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "common/archivo.h"

namespace fiscal {

// New lines of a file that has no existing lines end with LF alone on this platform.
const std::string_view kFinDeLinea = "\n";

// Prefers XDG_CONFIG_HOME, then HOME with "/.config", then the current folder; with HOME set to
// "/home/u" and no XDG value this gives "/home/u/.config/drvfiscal/fiscal.ini".
std::string RutaPerfilPorDefecto() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    base = ".";
  }
  return base + "/drvfiscal/fiscal.ini";
}

namespace {

// write may take fewer bytes than offered, so the rest is sent again until none is left; an
// interrupted call is retried, while an error or a zero-byte write gives false.
bool EscribirTodo(int fd, std::string_view datos) {
  while (!datos.empty()) {
    ssize_t n = ::write(fd, datos.data(), datos.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "/x/y.ini" gives "/x", "/y.ini" gives "/", and "y.ini" gives "." so that a bare name is flushed
// in the current folder.
std::string Carpeta(const std::string& ruta) {
  size_t barra = ruta.find_last_of('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : ruta.substr(0, barra);
}

// Creates a new temporary file beside `ruta`, under a name no other writer
// picks at the same time (a forked process shares the generator's state,
// hence the process id; a name left by a killed writer is skipped).
int CrearTemporal(const std::string& ruta, std::string& temporal) {
  static std::mt19937_64 azar{std::random_device{}()};
  for (int intento = 0; intento < 100; ++intento) {
    char sufijo[48];
    std::snprintf(sufijo, sizeof sufijo, ".%ld.%016llx~", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(azar()));
    temporal = ruta + sufijo;
    int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name that already exists is worth another try; any other failure, or 100 taken names
    // in a row, gives -1.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The rename itself must reach the disk too: flush the folder.
void VolcarCarpeta(const std::string& ruta) {
  int fd = ::open(Carpeta(ruta).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace {
void LlenarFirma(const struct stat& st, FirmaArchivo& firma) {
  firma.dispositivo = static_cast<uint64_t>(st.st_dev);
  firma.indice = static_cast<uint64_t>(st.st_ino);
  firma.tamanio = static_cast<uint64_t>(st.st_size);
  // Nanoseconds since the epoch, on the same clock as InstanteDeFirma.
  firma.modificado = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}
}  // namespace

// Modification times follow the kernel's coarse clock (a tick of 1 to 10 ms).
const int64_t kResolucionFirma = 100'000'000;

// CLOCK_REALTIME is the clock that stamps st_mtim, so the two can be compared.
int64_t InstanteDeFirma() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool FirmaDeArchivo(const std::string& ruta, FirmaArchivo& firma) {
  struct stat st {};
  if (::stat(ruta.c_str(), &st) != 0) return false;
  LlenarFirma(st, firma);
  return true;
}

Lectura LeerArchivo(const std::string& ruta, std::string& contenido) {
  contenido.clear();
  int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file, or a path through something that is not a folder, counts as absent so that
  // readers get their default; any other failure is a read failure.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Lectura::Inexistente : Lectura::Fallida;
  struct stat st {};
  // The size only sizes the buffer; the loop reads to the end whatever the file holds by then.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) contenido.reserve(static_cast<size_t>(st.st_size));
  char bloque[65536];
  bool bien = true;
  for (;;) {
    ssize_t n = ::read(fd, bloque, sizeof bloque);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) bien = false;
    if (n <= 0) break;
    contenido.append(bloque, static_cast<size_t>(n));
  }
  ::close(fd);
  // A failed read never hands back part of a file.
  if (!bien) contenido.clear();
  return bien ? Lectura::Leido : Lectura::Fallida;
}

bool ReemplazarArchivo(const std::string& ruta, std::string_view contenido) {
  std::string temporal;
  int fd = CrearTemporal(ruta, temporal);
  if (fd < 0) return false;
  // The new file keeps the permissions of the one it replaces.
  struct stat st {};
  // A file that does not exist yet gets 0666 as the umask leaves it.
  if (::stat(ruta.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  // The data must be on disk before the rename, or a crash could leave the name pointing at an
  // empty file.
  bool bien = EscribirTodo(fd, contenido) && ::fsync(fd) == 0;
  bien = ::close(fd) == 0 && bien;
  // rename replaces the old file in one step; on any failure the temporary is removed and the old
  // file stays untouched.
  if (bien && ::rename(temporal.c_str(), ruta.c_str()) == 0) {
    VolcarCarpeta(ruta);
    return true;
  }
  ::unlink(temporal.c_str());
  return false;
}

void CrearCarpeta(const std::string& ruta) {
  // Creates every folder along the path, for example "/a" and then "/a/b" for "/a/b"; the first
  // character is skipped so that a leading "/" is not created, and folders that already exist only
  // make mkdir fail harmlessly.
  for (size_t i = 1; i <= ruta.size(); ++i) {
    if (i == ruta.size() || ruta[i] == '/') ::mkdir(ruta.substr(0, i).c_str(), 0777);
  }
}

// Opens read-write without creating, so a missing file fails, and manejador_ is left at -1 after a
// failed open.
bool ArchivoAbierto::Abrir(const std::string& ruta) {
  Cerrar();
  int fd = ::open(ruta.c_str(), O_RDWR | O_CLOEXEC);
  manejador_ = fd;
  return fd >= 0;
}

void ArchivoAbierto::Cerrar() {
  if (manejador_ >= 0) ::close(static_cast<int>(manejador_));
  manejador_ = -1;
}

bool ArchivoAbierto::Firma(FirmaArchivo& firma) {
  struct stat st {};
  if (manejador_ < 0 || ::fstat(static_cast<int>(manejador_), &st) != 0) return false;
  LlenarFirma(st, firma);
  return true;
}

bool ArchivoAbierto::LeerEn(uint64_t posicion, char* destino, size_t cantidad) {
  if (manejador_ < 0) return false;
  ssize_t n;
  do {
    n = ::pread(static_cast<int>(manejador_), destino, cantidad, static_cast<off_t>(posicion));
  } while (n < 0 && errno == EINTR);
  // A short read, such as one past the end of the file, is a failure.
  return n >= 0 && static_cast<size_t>(n) == cantidad;
}

bool ArchivoAbierto::EscribirEn(uint64_t posicion, std::string_view datos) {
  if (manejador_ < 0) return false;
  ssize_t n;
  do {
    n = ::pwrite(static_cast<int>(manejador_), datos.data(), datos.size(),
                 static_cast<off_t>(posicion));
  } while (n < 0 && errno == EINTR);
  return n >= 0 && static_cast<size_t>(n) == datos.size();
}

bool ArchivoAbierto::Anexar(std::string_view datos) {
  if (manejador_ < 0) return false;
  int fd = static_cast<int>(manejador_);
  // The data goes at the size the file has when the seek runs.
  if (::lseek(fd, 0, SEEK_END) < 0) return false;
  return EscribirTodo(fd, datos);
}

}  // namespace fiscal
