// A child process and the two pipes the service speaks to it over, with a
// POSIX and a Win32 side. The child dies with the service: on Linux with
// the thread that started it (PR_SET_PDEATHSIG), on Windows with the
// service process (a job object that kills its members when it closes,
// and the child's own watch on its parent).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fiscald {

class Proceso {
 public:
  Proceso() = default;
  ~Proceso();
  Proceso(const Proceso&) = delete;
  Proceso& operator=(const Proceso&) = delete;

  // Starts `ejecutable opcion CANAL args...`, where CANAL is what the
  // child gives to AbrirCanales.
  bool Lanzar(const std::string& ejecutable, const std::string& opcion,
              const std::vector<std::string>& args, std::string& error);
  bool Activo() const;
  long Pid() const { return pid_; }

  // Writes all of `datos`; false when the child is gone.
  bool Escribir(std::string_view datos);
  // Appends what the child wrote; Fin when it closed its end (or died),
  // Plazo when nothing came within `plazo`.
  enum class Lectura { Datos, Fin, Plazo };
  Lectura Leer(std::string& destino, std::chrono::milliseconds plazo);
  // Closes the pipe towards the child: it ends once it sees that.
  void CerrarEntrada();
  void Matar();
  // Whether it has ended, waiting for it when `esperar`; then its pipes
  // are closed and `final` says how it ended ("senal 9", "estado 1").
  bool Recoger(bool esperar, std::string& final);

 private:
  long pid_ = -1;
#ifdef _WIN32
  void* proceso_ = nullptr;  // HANDLE
  void* hacia_ = nullptr;
  void* desde_ = nullptr;
  void* evento_ = nullptr;  // for the overlapped reads
#else
  int hacia_ = -1, desde_ = -1;
#endif
  void Cerrar();
};

// The child's side: the two ends of the pipes, from CANAL. Standard output is left pointing at
// standard error, so that nothing else written there reaches the service.
bool AbrirCanales(const char* argumento, FILE*& entrada, FILE*& salida);

}  // namespace fiscald
