#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "fiscald/plataforma/plataforma.h"
#include "fiscald/plataforma/proceso.h"

namespace fiscald {

namespace {

std::string ErrorDe(const char* que) {
  return std::string(que) + ": codigo " + std::to_string(GetLastError());
}

// Every worker belongs to one job object, which kills them when its last
// handle closes: when the service ends, however it ends.
HANDLE Trabajo() {
  static HANDLE trabajo = [] {
    HANDLE t = CreateJobObjectA(nullptr, nullptr);
    if (t) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION l{};
      l.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      SetInformationJobObject(t, JobObjectExtendedLimitInformation, &l, sizeof l);
    }
    return t;
  }();
  return trabajo;
}

// Inheritable handles are inherited by every process started while they
// exist: two printers starting workers at once would each hold the
// other's pipes. One start at a time.
std::mutex& Arranques() {
  static std::mutex m;
  return m;
}

std::string Citado(const std::string& a) {
  // The command line's quoting, as the C runtime reads it back.
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string r = "\"";
  size_t barras = 0;
  for (char c : a) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    r.append(c == '"' ? barras * 2 + 1 : barras, '\\');
    barras = 0;
    r += c;
  }
  r.append(barras * 2, '\\');
  return r + "\"";
}

std::string Numero(HANDLE h) { return std::to_string(reinterpret_cast<uintptr_t>(h)); }

}  // namespace

Proceso::~Proceso() {
  if (pid_ < 0) return;
  std::string final;
  CerrarEntrada();
  Recoger(true, final);
}

bool Proceso::Lanzar(const std::string& ejecutable, const std::string& opcion,
                     const std::vector<std::string>& args, std::string& error) {
  static std::atomic<unsigned> serie{0};
  std::lock_guard l(Arranques());
  // Towards the service, a named pipe: its end can be read with a limit
  // of time (overlapped), which an anonymous pipe cannot.
  const std::string nombre = "\\\\.\\pipe\\fiscald-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++serie);
  HANDLE desde = CreateNamedPipeA(
      nombre.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr);
  if (desde == INVALID_HANDLE_VALUE) {
    error = ErrorDe("CreateNamedPipe");
    return false;
  }
  SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
  HANDLE escribe =
      CreateFileA(nombre.c_str(), GENERIC_WRITE, 0, &heredable, OPEN_EXISTING, 0, nullptr);
  HANDLE lee = nullptr, hacia = nullptr, padre = nullptr;
  HANDLE evento = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto soltar = [&] {
    for (HANDLE h : {desde, escribe, lee, hacia, padre, evento})
      if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  };
  if (escribe == INVALID_HANDLE_VALUE || !evento) {
    error = ErrorDe("CreateFile");
    soltar();
    return false;
  }
  if (!CreatePipe(&lee, &hacia, &heredable, 0) ||
      !SetHandleInformation(hacia, HANDLE_FLAG_INHERIT, 0) ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &padre,
                       SYNCHRONIZE, TRUE, 0)) {
    error = ErrorDe("CreatePipe");
    soltar();
    return false;
  }

  // CANAL: the child's ends and the service itself, to watch.
  std::string linea = Citado(ejecutable);
  for (const std::string& a : {opcion, Numero(lee) + "," + Numero(escribe) + "," + Numero(padre)})
    linea.append(1, ' ').append(Citado(a));
  for (const std::string& a : args) linea.append(1, ' ').append(Citado(a));
  // Its standard error is the service's (the console, or the log of the
  // service); its own group, so that Ctrl+C reaches the service alone.
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  HANDLE errores = nullptr;
  if (HANDLE e = GetStdHandle(STD_ERROR_HANDLE); e && e != INVALID_HANDLE_VALUE)
    DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &errores, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  si.StartupInfo.hStdError = errores;
  // It inherits these handles and no other: not the sockets of the
  // service, which Windows makes inheritable.
  HANDLE heredados[4] = {lee, escribe, padre, errores};
  const DWORD n_heredados = errores ? 4 : 3;
  SIZE_T tamano = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &tamano);
  std::vector<char> lista(tamano);
  auto* atributos = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(lista.data());
  DWORD extendido = 0;
  if (tamano && InitializeProcThreadAttributeList(atributos, 1, 0, &tamano)) {
    if (UpdateProcThreadAttribute(atributos, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, heredados,
                                  n_heredados * sizeof(HANDLE), nullptr, nullptr)) {
      si.lpAttributeList = atributos;
      extendido = EXTENDED_STARTUPINFO_PRESENT;
    }
  }
  const DWORD consola = GetConsoleWindow() ? CREATE_NEW_PROCESS_GROUP : CREATE_NO_WINDOW;
  PROCESS_INFORMATION pi{};
  // Wide: the program's folder and the arguments (paths) may be in any
  // language.
  std::wstring linea_ancha = plataforma::Ancho(linea);
  const BOOL creado = CreateProcessW(plataforma::Ancho(ejecutable).c_str(), linea_ancha.data(),
                                     nullptr, nullptr, TRUE, CREATE_SUSPENDED | consola | extendido,
                                     nullptr, nullptr, &si.StartupInfo, &pi);
  if (si.lpAttributeList) DeleteProcThreadAttributeList(atributos);
  for (HANDLE h : {lee, escribe, padre, errores})
    if (h) CloseHandle(h);
  lee = escribe = padre = nullptr;
  if (!creado) {
    error = ErrorDe("CreateProcess");
    soltar();
    return false;
  }
  if (Trabajo()) AssignProcessToJobObject(Trabajo(), pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  proceso_ = pi.hProcess;
  pid_ = static_cast<long>(pi.dwProcessId);
  hacia_ = hacia;
  desde_ = desde;
  evento_ = evento;
  return true;
}

bool Proceso::Activo() const { return pid_ >= 0; }

bool Proceso::Escribir(std::string_view datos) {
  for (size_t hecho = 0; hecho < datos.size();) {
    DWORD n = 0;
    if (!hacia_ ||
        !WriteFile(hacia_, datos.data() + hecho, static_cast<DWORD>(datos.size() - hecho), &n,
                   nullptr) ||
        n == 0)
      return false;
    hecho += n;
  }
  return true;
}

Proceso::Lectura Proceso::Leer(std::string& destino, std::chrono::milliseconds plazo) {
  char buf[4096];
  OVERLAPPED o{};
  o.hEvent = evento_;
  ResetEvent(evento_);
  DWORD n = 0;
  if (!ReadFile(desde_, buf, sizeof buf, &n, &o)) {
    const DWORD e = GetLastError();
    if (e != ERROR_IO_PENDING) return Lectura::Fin;  // ERROR_BROKEN_PIPE: it closed its end
    const auto ms = plazo.count() < 0 ? 0 : plazo.count();
    if (WaitForSingleObject(evento_, ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(ms)) !=
        WAIT_OBJECT_0) {
      CancelIo(desde_);
      // The read may have ended while it was being cancelled.
      if (!GetOverlappedResult(desde_, &o, &n, TRUE) || n == 0) return Lectura::Plazo;
    } else if (!GetOverlappedResult(desde_, &o, &n, FALSE)) {
      return Lectura::Fin;
    }
  }
  if (n == 0) return Lectura::Fin;
  destino.append(buf, n);
  return Lectura::Datos;
}

void Proceso::CerrarEntrada() {
  if (hacia_) CloseHandle(hacia_);
  hacia_ = nullptr;
}

void Proceso::Matar() {
  if (proceso_) TerminateProcess(proceso_, 9);
}

bool Proceso::Recoger(bool esperar, std::string& final) {
  if (pid_ < 0) return true;
  if (WaitForSingleObject(proceso_, esperar ? INFINITE : 0) != WAIT_OBJECT_0) return false;
  DWORD codigo = 0;
  GetExitCodeProcess(proceso_, &codigo);
  char texto[32];
  // A crash ends it with the exception's code, such as 0xC0000005.
  std::snprintf(texto, sizeof texto, codigo >= 0xC0000000u ? "excepcion 0x%08lX" : "estado %lu",
                static_cast<unsigned long>(codigo));
  final = texto;
  Cerrar();
  return true;
}

void Proceso::Cerrar() {
  pid_ = -1;
  CerrarEntrada();
  for (void** h : {&proceso_, &desde_, &evento_}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

bool AbrirCanales(const char* argumento, FILE*& entrada, FILE*& salida) {
  uintptr_t lee = 0, escribe = 0, padre = 0;
  if (std::sscanf(argumento, "%zu,%zu,%zu", &lee, &escribe, &padre) != 3) return false;
  // Dies with the service: a thread waits for the service to end and ends
  // this process then, whatever it was doing.
  HANDLE h = reinterpret_cast<HANDLE>(padre);
  if (WaitForSingleObject(h, 0) != WAIT_TIMEOUT) return false;
  std::thread([h] {
    WaitForSingleObject(h, INFINITE);
    TerminateProcess(GetCurrentProcess(), 1);
  }).detach();
  const int a = _open_osfhandle(static_cast<intptr_t>(lee), _O_RDONLY | _O_BINARY);
  const int b = _open_osfhandle(static_cast<intptr_t>(escribe), _O_WRONLY | _O_BINARY);
  if (a < 0 || b < 0) return false;
  entrada = _fdopen(a, "rb");
  salida = _fdopen(b, "wb");
  _dup2(_fileno(stderr), _fileno(stdout));
  return entrada && salida;
}

}  // namespace fiscald
