#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fiscald/plataforma/plataforma.h"

namespace fiscald::plataforma {

namespace {

constexpr const char* kServicio = "fiscald";
constexpr const char* kNombreVisible = "drvfiscal: servicio de impresion fiscal (fiscald)";
constexpr const char* kDescripcion =
    "Recibe comprobantes por HTTP en este equipo y los imprime en las impresoras fiscales, "
    "sin perder ni repetir ninguno.";

std::string Error() { return "codigo " + std::to_string(GetLastError()); }

// Set when the service is asked to end.
HANDLE Fin() {
  static HANDLE fin = CreateEventA(nullptr, TRUE, FALSE, nullptr);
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

std::string Ejecutable() {
  char buf[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return {};
  return std::string(buf, n);
}

bool TomarDiario(const std::string& diario) {
  // Opened with no sharing and never closed: a second service cannot open
  // it until this process ends, however it ends.
  const std::string bloqueo = diario + ".lock";
  return CreateFileA(bloqueo.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr) != INVALID_HANDLE_VALUE;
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
  char datos[MAX_PATH] = "";
  if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, datos) != S_OK) {
    const char* entorno = std::getenv("ProgramData");
    std::snprintf(datos, sizeof datos, "%s", entorno && *entorno ? entorno : "C:\\ProgramData");
  }
  return std::string(datos) + "\\drvfiscal";
}

bool Legible(const std::string& ruta) { return _access(ruta.c_str(), 4) == 0; }
bool Escribible(const std::string& ruta) { return _access(ruta.c_str(), 2) == 0; }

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

void WINAPI Principal(DWORD, char**) {
  estado_servicio = RegisterServiceCtrlHandlerExA(kServicio, Control, nullptr);
  if (!estado_servicio) return;
  Informar(SERVICE_START_PENDING, NO_ERROR, 10000);
  Informar(SERVICE_RUNNING);
  salida_servicio = servir_servicio();
  Informar(SERVICE_STOPPED, static_cast<DWORD>(salida_servicio));
}

}  // namespace

int InstalarServicio(const std::string& ejecutable, const std::string& configuracion) {
  const std::string configuracion_absoluta = std::filesystem::absolute(configuracion).string();
  const std::string linea =
      Citado(ejecutable) + " --servicio --config " + Citado(configuracion_absoluta);
  Manejadores m;
  m.manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE | SC_MANAGER_CONNECT);
  if (!m.manager)
    return Falla("no se puede abrir el administrador de servicios (hace falta ser administrador)");
  // LocalSystem reaches the COM ports; the service starts with Windows.
  m.servicio = CreateServiceA(m.manager, kServicio, kNombreVisible, SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              linea.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!m.servicio && GetLastError() == ERROR_SERVICE_EXISTS) {
    // Installed again (a new version, another configuration): updated.
    m.servicio = OpenServiceA(m.manager, kServicio, SERVICE_ALL_ACCESS);
    if (!m.servicio ||
        !ChangeServiceConfigA(m.servicio, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                              SERVICE_ERROR_NORMAL, linea.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr, kNombreVisible))
      return Falla("no se pudo actualizar el servicio fiscald");
  }
  if (!m.servicio) return Falla("no se pudo registrar el servicio fiscald");
  SERVICE_DESCRIPTIONA descripcion{const_cast<char*>(kDescripcion)};
  ChangeServiceConfig2A(m.servicio, SERVICE_CONFIG_DESCRIPTION, &descripcion);
  // After a failure it starts again: at once, after 10 s, then every minute.
  SC_ACTION acciones[3] = {
      {SC_ACTION_RESTART, 1000}, {SC_ACTION_RESTART, 10000}, {SC_ACTION_RESTART, 60000}};
  SERVICE_FAILURE_ACTIONSA fallas{};
  fallas.dwResetPeriod = 24 * 60 * 60;
  fallas.cActions = 3;
  fallas.lpsaActions = acciones;
  ChangeServiceConfig2A(m.servicio, SERVICE_CONFIG_FAILURE_ACTIONS, &fallas);
  SERVICE_FAILURE_ACTIONS_FLAG tambien_al_salir{TRUE};
  ChangeServiceConfig2A(m.servicio, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &tambien_al_salir);
  std::printf("servicio fiscald registrado: %s\narranca con Windows; ahora: sc start fiscald\n",
              linea.c_str());
  return 0;
}

int QuitarServicio() {
  Manejadores m;
  m.manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!m.manager)
    return Falla("no se puede abrir el administrador de servicios (hace falta ser administrador)");
  m.servicio = OpenServiceA(m.manager, kServicio, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (!m.servicio) {
    if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) {
      std::printf("el servicio fiscald no estaba registrado\n");
      return 0;
    }
    return Falla("no se puede abrir el servicio fiscald");
  }
  if (!Detener(m.servicio)) return Falla("el servicio fiscald no se detuvo");
  if (!DeleteService(m.servicio)) return Falla("no se pudo quitar el servicio fiscald");
  std::printf("servicio fiscald detenido y quitado\n");
  return 0;
}

int CorrerComoServicio(const std::function<int()>& servir) {
  // Nobody reads a service's console: its messages go to its log.
  const std::string carpeta = CarpetaDeDatos({});
  std::error_code e;
  std::filesystem::create_directories(carpeta, e);
  const std::string log = carpeta + "\\fiscald.log";
  // Appended to by the service and its workers at once; the workers get
  // it as their standard error.
  HANDLE h = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const int fd = h == INVALID_HANDLE_VALUE
                     ? -1
                     : _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_APPEND);
  if (fd >= 0 && (registro = _fdopen(fd, "a"))) {
    std::setvbuf(registro, nullptr, _IONBF, 0);
    SetStdHandle(STD_ERROR_HANDLE, h);
  }
  servir_servicio = servir;
  SERVICE_TABLE_ENTRYA tabla[] = {{const_cast<char*>(kServicio), Principal}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherA(tabla))
    return Falla("--servicio es para el administrador de servicios; a mano: fiscald --config");
  return salida_servicio;
}

}  // namespace fiscald::plataforma
