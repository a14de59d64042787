#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fiscald/plataforma/plataforma.h"

namespace fiscald::plataforma {

namespace {

constexpr const wchar_t* kServicio = L"fiscald";
constexpr const wchar_t* kNombreVisible = L"drvfiscal: servicio de impresión fiscal (fiscald)";
constexpr const wchar_t* kDescripcion =
    L"Recibe comprobantes por HTTP en este equipo y los imprime en las impresoras fiscales, "
    L"sin perder ni repetir ninguno.";
// The one message of fiscald.exe's message table (mensajes.mc): the text
// as it is.
constexpr DWORD kEventoTexto = 1;
constexpr const wchar_t* kFuenteEventos =
    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\fiscald";

std::string Error() { return "codigo " + std::to_string(GetLastError()); }

// Set when the service is asked to end.
HANDLE Fin() {
  static HANDLE fin = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return fin;
}
const char* volatile motivo = "se pidio terminar";

BOOL WINAPI Consola(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      motivo = "Ctrl+C";
      SetEvent(Fin());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: the jobs in course are given
      // the few seconds Windows allows.
      motivo = "se cerro la consola";
      SetEvent(Fin());
      Sleep(4000);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

std::wstring Ancho(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring r(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), r.data(), n);
  return r;
}

std::string DeAncho(std::wstring_view ancho) {
  if (ancho.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, ancho.data(), static_cast<int>(ancho.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string r(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, ancho.data(), static_cast<int>(ancho.size()), r.data(), n,
                      nullptr, nullptr);
  return r;
}

std::vector<std::string> Argumentos(int argc, char** argv) {
  // The command line as it was written, not argv's ANSI copy; and what
  // the program writes on a console is UTF-8 too.
  SetConsoleOutputCP(CP_UTF8);
  int n = 0;
  wchar_t** anchos = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!anchos) return {argv, argv + argc};
  std::vector<std::string> r;
  for (int i = 0; i < n; ++i) r.push_back(DeAncho(anchos[i]));
  LocalFree(anchos);
  return r;
}

bool RutaParaDriver(const std::string& utf8, std::string& ansi) {
  const std::wstring w = Ancho(utf8);
  if (DeAncho(w) != utf8) return false;  // not UTF-8 to begin with
  ansi.clear();
  if (w.empty()) return true;
  // No "best fit": a character the code page lacks is refused, never
  // swapped for a look-alike that names another file.
  BOOL perdido = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(),
                                    static_cast<int>(w.size()), nullptr, 0, nullptr, &perdido);
  if (n <= 0 || perdido) return false;
  ansi.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()),
                      ansi.data(), n, nullptr, &perdido);
  return !perdido;
}

std::string Ejecutable() {
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return {};
  buf.resize(n);
  return DeAncho(buf);
}

bool TomarDiario(const std::string& diario) {
  // Opened with no sharing and never closed: a second service cannot open
  // it until this process ends, however it ends. The same name as the
  // journal's own, which SQLite opens from UTF-8.
  return CreateFileW(Ancho(diario + ".lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr) != INVALID_HANDLE_VALUE;
}

void PrepararFin() {
  Fin();
  SetConsoleCtrlHandler(Consola, TRUE);
}

std::string EsperarFin() {
  WaitForSingleObject(Fin(), INFINITE);
  return motivo;
}

void PedirFin() {
  motivo = "el administrador de servicios pidio parar";
  SetEvent(Fin());
}

namespace {
FILE* registro = nullptr;  // fiscald.log, under the service manager
}  // namespace

FILE* Registro() { return registro ? registro : stderr; }
FILE* Salida() { return registro ? registro : stdout; }

std::string CarpetaDeDatos(const std::string&) {
  // The shell's answer, the same for the service (LocalSystem) as for a
  // user, where the environment may differ.
  wchar_t datos[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, datos) != S_OK) {
    const DWORD n = GetEnvironmentVariableW(L"ProgramData", datos, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) wcscpy(datos, L"C:\\ProgramData");
  }
  return DeAncho(datos) + "\\drvfiscal";
}

std::string ErrorDeRed(int codigo) {
  wchar_t* mensaje = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(codigo), 0, reinterpret_cast<wchar_t*>(&mensaje), 0, nullptr);
  std::string texto = mensaje ? DeAncho(mensaje) : "error " + std::to_string(codigo);
  if (mensaje) LocalFree(mensaje);
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r' || texto.back() == '.'))
    texto.pop_back();
  return texto;
}

void CortarConexion(int socket) { shutdown(static_cast<SOCKET>(socket), SD_BOTH); }

std::string PorQueNoEscucha(const std::string& host, int puerto) {
  // The bind tried again, to learn the system's reason.
  addrinfo pista{}, *direcciones = nullptr;
  pista.ai_socktype = SOCK_STREAM;
  pista.ai_flags = AI_PASSIVE;
  if (getaddrinfo(host.c_str(), std::to_string(puerto).c_str(), &pista, &direcciones) != 0)
    return "no se entiende la direccion (codigo " + std::to_string(WSAGetLastError()) + ")";
  int codigo = 0;
  const SOCKET s = socket(direcciones->ai_family, SOCK_STREAM, 0);
  // As the service binds: no other program may share the port.
  BOOL exclusivo = TRUE;
  if (s != INVALID_SOCKET)
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusivo),
               sizeof exclusivo);
  if (s == INVALID_SOCKET ||
      bind(s, direcciones->ai_addr, static_cast<int>(direcciones->ai_addrlen)) != 0)
    codigo = WSAGetLastError();
  if (s != INVALID_SOCKET) closesocket(s);
  freeaddrinfo(direcciones);
  const std::string texto = ErrorDeRed(codigo) + " (codigo " + std::to_string(codigo) + ")";
  return codigo == WSAEADDRINUSE || codigo == WSAEACCES
             ? texto + ": otro programa ya escucha ahi (otro fiscald, o el servicio)"
             : texto;
}

bool Legible(const std::string& ruta) { return _waccess(Ancho(ruta).c_str(), 4) == 0; }
bool Escribible(const std::string& ruta) { return _waccess(Ancho(ruta).c_str(), 2) == 0; }

std::string ArchivoDriver(const std::string& familia) { return "drv" + familia + ".dll"; }

// ---- The service manager ----------------------------------------------

namespace {

struct Manejadores {
  SC_HANDLE manager = nullptr, servicio = nullptr;
  ~Manejadores() {
    if (servicio) CloseServiceHandle(servicio);
    if (manager) CloseServiceHandle(manager);
  }
};

int Falla(const std::string& que) {
  std::fprintf(Registro(), "fiscald: %s (%s)\n", que.c_str(), Error().c_str());
  return 1;
}

std::string Citado(const std::string& ruta) { return "\"" + ruta + "\""; }

// Stops the service, if it runs, and waits up to a minute for it.
bool Detener(SC_HANDLE servicio) {
  SERVICE_STATUS estado{};
  if (!ControlService(servicio, SERVICE_CONTROL_STOP, &estado) &&
      GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
    return false;
  for (int i = 0; i < 600; ++i) {
    if (!QueryServiceStatus(servicio, &estado) || estado.dwCurrentState == SERVICE_STOPPED)
      return true;
    Sleep(100);
  }
  return false;
}

SERVICE_STATUS_HANDLE estado_servicio = nullptr;
std::function<int()> servir_servicio;
int salida_servicio = 0;

void Informar(DWORD estado, DWORD salida = NO_ERROR, DWORD espera = 0) {
  SERVICE_STATUS s{};
  s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  s.dwCurrentState = estado;
  s.dwControlsAccepted =
      estado == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  // A service that ends with an error of its own: the manager's recovery
  // (restart) applies to it.
  s.dwWin32ExitCode = salida == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
  s.dwServiceSpecificExitCode = salida;
  s.dwWaitHint = espera;
  SetServiceStatus(estado_servicio, &s);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    // The jobs in course end first: a ticket is never cut on purpose.
    Informar(SERVICE_STOP_PENDING, NO_ERROR, 60000);
    PedirFin();
    return NO_ERROR;
  }
  return control == SERVICE_CONTROL_INTERROGATE ? NO_ERROR : ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI Principal(DWORD, wchar_t**) {
  estado_servicio = RegisterServiceCtrlHandlerExW(kServicio, Control, nullptr);
  if (!estado_servicio) return;
  Informar(SERVICE_START_PENDING, NO_ERROR, 10000);
  Informar(SERVICE_RUNNING);
  salida_servicio = servir_servicio();
  Informar(SERVICE_STOPPED, static_cast<DWORD>(salida_servicio));
}

}  // namespace

int InstalarServicio(const std::string& ejecutable, const std::string& configuracion) {
  const std::string configuracion_absoluta = Utf8(std::filesystem::absolute(Ruta(configuracion)));
  const std::string linea =
      Citado(ejecutable) + " --servicio --config " + Citado(configuracion_absoluta);
  const std::wstring linea_ancha = Ancho(linea);
  Manejadores m;
  m.manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_CONNECT);
  if (!m.manager)
    return Falla("no se puede abrir el administrador de servicios (hace falta ser administrador)");
  // LocalSystem reaches the COM ports; the service starts with Windows.
  m.servicio = CreateServiceW(m.manager, kServicio, kNombreVisible, SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              linea_ancha.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!m.servicio && GetLastError() == ERROR_SERVICE_EXISTS) {
    // Installed again (a new version, another configuration): updated.
    m.servicio = OpenServiceW(m.manager, kServicio, SERVICE_ALL_ACCESS);
    if (!m.servicio ||
        !ChangeServiceConfigW(m.servicio, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                              SERVICE_ERROR_NORMAL, linea_ancha.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr, kNombreVisible))
      return Falla("no se pudo actualizar el servicio fiscald");
  }
  if (!m.servicio) return Falla("no se pudo registrar el servicio fiscald");
  SERVICE_DESCRIPTIONW descripcion{const_cast<wchar_t*>(kDescripcion)};
  ChangeServiceConfig2W(m.servicio, SERVICE_CONFIG_DESCRIPTION, &descripcion);
  // After a failure it starts again after 5 s, and after 30 s at every
  // later failure (the manager repeats the last action); a day without
  // failures starts the count over.
  SC_ACTION acciones[2] = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 30000}};
  SERVICE_FAILURE_ACTIONSW fallas{};
  fallas.dwResetPeriod = 24 * 60 * 60;
  fallas.cActions = 2;
  fallas.lpsaActions = acciones;
  ChangeServiceConfig2W(m.servicio, SERVICE_CONFIG_FAILURE_ACTIONS, &fallas);
  SERVICE_FAILURE_ACTIONS_FLAG tambien_al_salir{TRUE};
  ChangeServiceConfig2W(m.servicio, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &tambien_al_salir);
  // Its messages' source in the event log, with the program's message table.
  HKEY fuente = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kFuenteEventos, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &fuente, nullptr) == ERROR_SUCCESS) {
    const std::wstring exe = Ancho(ejecutable);
    const DWORD tipos = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    RegSetValueExW(fuente, L"EventMessageFile", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(exe.c_str()),
                   static_cast<DWORD>((exe.size() + 1) * sizeof(wchar_t)));
    RegSetValueExW(fuente, L"TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tipos),
                   sizeof tipos);
    RegCloseKey(fuente);
  } else {
    // The service runs without it: its log still has every line.
    Falla("no se pudo registrar fiscald como origen del registro de eventos");
  }
  std::printf("servicio fiscald registrado: %s\narranca con Windows; ahora: sc start fiscald\n",
              linea.c_str());
  return 0;
}

int QuitarServicio() {
  Manejadores m;
  m.manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!m.manager)
    return Falla("no se puede abrir el administrador de servicios (hace falta ser administrador)");
  m.servicio = OpenServiceW(m.manager, kServicio, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (!m.servicio) {
    if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
      std::printf("el servicio fiscald no estaba registrado\n");
      return 0;
    }
    return Falla("no se puede abrir el servicio fiscald");
  }
  if (!Detener(m.servicio)) return Falla("el servicio fiscald no se detuvo");
  if (!DeleteService(m.servicio)) return Falla("no se pudo quitar el servicio fiscald");
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kFuenteEventos);
  std::printf("servicio fiscald detenido y quitado\n");
  return 0;
}

namespace {

// The service's log, fiscald.log in CarpetaDeDatos: every line the service
// and its workers write reaches it through one pipe, and one thread writes
// it with the time, so that lines never mix. Past kTamanoLog it becomes
// fiscald.log.1, the one before fiscald.log.2, and older ones go.
constexpr long long kTamanoLog = 1024 * 1024;
constexpr int kLogsViejos = 2;

// The Windows event log, under the source InstalarServicio registers:
// the start, the end and what goes wrong, told apart by the line's words.
WORD TipoDeEvento(const std::string& linea) {
  for (const char* bien : {"http://", "vuelve a andar", "termina tras los trabajos"})
    if (linea.find(bien) != std::string::npos) return EVENTLOG_INFORMATION_TYPE;
  return linea.rfind("fiscald: ", 0) == 0 ? EVENTLOG_ERROR_TYPE : 0;
}

class Bitacora {
 public:
  explicit Bitacora(std::wstring ruta) : ruta_(std::move(ruta)) {
    fuente_ = RegisterEventSourceW(nullptr, kServicio);
    Abrir();
  }
  ~Bitacora() {
    if (archivo_ != INVALID_HANDLE_VALUE) CloseHandle(archivo_);
    if (fuente_) DeregisterEventSource(fuente_);
  }

  // Reads the pipe until every writer closed it.
  void Bombear(HANDLE lee) {
    char bloque[4096];
    std::string pendiente;
    DWORD n = 0;
    while (ReadFile(lee, bloque, sizeof bloque, &n, nullptr) && n > 0) {
      pendiente.append(bloque, n);
      for (size_t fin; (fin = pendiente.find('\n')) != std::string::npos;) {
        std::string linea = pendiente.substr(0, fin);
        pendiente.erase(0, fin + 1);
        if (!linea.empty() && linea.back() == '\r') linea.pop_back();
        Escribir(linea);
      }
    }
    if (!pendiente.empty()) Escribir(pendiente);
  }

 private:
  void Abrir() {
    archivo_ = CreateFileW(ruta_.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  void Escribir(const std::string& linea) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char hora[32];
    std::snprintf(hora, sizeof hora, "%04u-%02u-%02u %02u:%02u:%02u ", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond);
    const std::string texto = hora + linea + "\r\n";
    DWORD escritos = 0;
    if (archivo_ != INVALID_HANDLE_VALUE)
      WriteFile(archivo_, texto.data(), static_cast<DWORD>(texto.size()), &escritos, nullptr);
    if (const WORD tipo = TipoDeEvento(linea); tipo && fuente_) {
      const std::wstring mensaje = Ancho(linea);
      const wchar_t* textos[] = {mensaje.c_str()};
      ReportEventW(fuente_, tipo, 0, kEventoTexto, nullptr, 1, 0, textos, nullptr);
    }
    LARGE_INTEGER tamano{};
    if (archivo_ != INVALID_HANDLE_VALUE && GetFileSizeEx(archivo_, &tamano) &&
        tamano.QuadPart > kTamanoLog)
      Rotar();
  }

  void Rotar() {
    CloseHandle(archivo_);
    for (int i = kLogsViejos; i >= 1; --i) {
      const std::wstring viejo = ruta_ + L"." + std::to_wstring(i);
      const std::wstring anterior = i == 1 ? ruta_ : ruta_ + L"." + std::to_wstring(i - 1);
      MoveFileExW(anterior.c_str(), viejo.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    Abrir();
  }

  std::wstring ruta_;
  HANDLE archivo_ = INVALID_HANDLE_VALUE;
  HANDLE fuente_ = nullptr;
};

}  // namespace

int CorrerComoServicio(const std::function<int()>& servir) {
  // Nobody reads a service's console: its messages go to its log, through
  // a pipe that is also its standard error and its workers'.
  const std::string carpeta = CarpetaDeDatos({});
  std::error_code e;
  std::filesystem::create_directories(Ruta(carpeta), e);
  // Never freed: its thread may outlive this function by a little, and
  // the system closes its handles with the process.
  auto* bitacora = new Bitacora(Ancho(carpeta + "\\fiscald.log"));
  HANDLE lee = nullptr, escribe = nullptr;
  HANDLE bombeado = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (CreatePipe(&lee, &escribe, nullptr, 64 * 1024)) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(escribe), _O_WRONLY | _O_BINARY);
    if (fd >= 0 && (registro = _fdopen(fd, "wb"))) {
      std::setvbuf(registro, nullptr, _IONBF, 0);
      SetStdHandle(STD_ERROR_HANDLE, escribe);
      _dup2(fd, _fileno(stderr));
    }
    std::thread([bitacora, lee, bombeado] {
      bitacora->Bombear(lee);
      SetEvent(bombeado);
    }).detach();
  } else {
    SetEvent(bombeado);
  }
  servir_servicio = servir;
  SERVICE_TABLE_ENTRYW tabla[] = {{const_cast<wchar_t*>(kServicio), Principal}, {nullptr, nullptr}};
  const int salida =
      StartServiceCtrlDispatcherW(tabla)
          ? salida_servicio
          : Falla("--servicio es para el administrador de servicios; a mano: fiscald --config");
  // The last lines reach the file: the pipe ends when its writers close it
  // (the workers ended with the printers).
  if (registro) {
    std::fclose(registro);
    registro = nullptr;
    _close(_fileno(stderr));
  }
  WaitForSingleObject(bombeado, 5000);
  return salida;
}

}  // namespace fiscald::plataforma
