// fiscald: the local print service. Takes whole documents over HTTP and
// JSON, queues them per printer in a journal, and runs them through the
// driver libraries, one worker process per printer.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fiscald/central.h"
#include "fiscald/configuracion.h"
#include "fiscald/diario.h"
#include "fiscald/impresora.h"
#include "fiscald/plataforma/plataforma.h"
#include "fiscald/servidor.h"
#include "fiscald/trabajador.h"

namespace {

constexpr const char* kUso =
    "uso: fiscald --config ARCHIVO\n"
    "     fiscald --instalar-servicio --config ARCHIVO    (Windows: lo registra como servicio)\n"
    "     fiscald --quitar-servicio                       (Windows)\n"
    "\n"
    "Servicio local de impresion fiscal: recibe comprobantes enteros por HTTP y JSON,\n"
    "los encola por impresora en un diario y los imprime con drvepson o drvhasar, sin\n"
    "perder ni repetir ninguno. El archivo de configuracion:\n"
    "\n"
    "  [Servicio]\n"
    "  Escuchar=127.0.0.1:8620     (fuera de la maquina, solo con Token)\n"
    "  Token=un-secreto-largo      (Authorization: Bearer en cada pedido a /v1)\n"
    "  Origenes=http://localhost:3000\n"
    "  Nombres=caja1.local         (nombres de esta maquina en Host, ademas de localhost)\n"
    "  Diario=trabajos.db\n"
    "  ConservarDias=              (dias que queda cada trabajo terminado; sin la clave, todos)\n"
    "\n"
    "  [Impresora caja1]\n"
    "  Driver=epson                (epson, hasar o la ruta de una biblioteca)\n"
    "  Parametros=caja1.ini        (archivo de parametros del driver)\n"
    "  Numero=                     (LP_NumeroImpresora)\n"
    "  Carpeta=caja1               (donde van CIERRES.LOG y fiscal.log)\n"
    "\n"
    "  [Central]                   (opcional: trabajos y estados por un broker MQTT)\n"
    "  Broker=mqtt://central.example:1883\n"
    "  Tienda=sucursal12-caja1\n"
    "\n";

// What this build has for [Central], then the exit statuses.
std::string Uso() {
  std::string uso = kUso;
#ifdef FISCALD_CON_CENTRAL
  uso += fiscald::CentralConTls()
             ? "Esta compilacion tiene cliente MQTT (libmosquitto) para [Central], con TLS\n"
               "(mqtts://).\n"
             : "Esta compilacion tiene cliente MQTT (libmosquitto) para [Central], sin TLS: solo\n"
               "mqtt://. Con mqtts:// o CA no se conecta (lo dice al arrancar y en su estado) y\n"
               "las impresoras imprimen igual.\n";
#else
  uso +=
      "Esta compilacion no tiene cliente MQTT: [Central] no se usa (se avisa al arrancar)\n"
      "y las impresoras imprimen igual.\n";
#endif
  return uso + "Estado de salida: 2 si la configuracion no sirve, 1 si no puede arrancar.\n";
}

// The service, until it is asked to end.
// Removes from the journal the jobs older than ConservarDias: at the start
// and every hour, on a thread of its own, until it is destroyed.
class Depuracion {
 public:
  Depuracion(fiscald::Diario& diario, int dias) {
    if (dias > 0) hilo_ = std::thread([this, &diario, dias] { Correr(diario, dias); });
  }
  ~Depuracion() {
    {
      std::lock_guard l(mutex_);
      fin_ = true;
    }
    cv_.notify_all();
    if (hilo_.joinable()) hilo_.join();
  }

 private:
  void Correr(fiscald::Diario& diario, int dias) {
    std::unique_lock l(mutex_);
    while (!fin_) {
      l.unlock();
      try {
        if (const long long n = diario.Depurar(dias); n > 0)
          std::fprintf(fiscald::plataforma::Registro(),
                       "fiscald: %lld trabajo(s) de mas de %d dia(s) salen del diario\n", n, dias);
      } catch (const std::exception& e) {
        std::fprintf(fiscald::plataforma::Registro(), "fiscald: %s\n", e.what());
      }
      l.lock();
      cv_.wait_for(l, std::chrono::hours(1), [&] { return fin_; });
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool fin_ = false;
  std::thread hilo_;
};

int Servir(const fiscald::Configuracion& config, const std::string& ejecutable) {
  fiscald::plataforma::PrepararFin();
  // One service per journal: a second one would run the same jobs.
  if (!fiscald::plataforma::TomarDiario(config.diario)) {
    std::fprintf(fiscald::plataforma::Registro(),
                 "fiscald: otro fiscald usa el diario %s (o no se puede abrir %s.lock)\n",
                 config.diario.c_str(), config.diario.c_str());
    return 1;
  }

  try {
    fiscald::Diario diario(config.diario);
    if (int n = diario.Recuperar(); n > 0)
      std::fprintf(fiscald::plataforma::Registro(),
                   "fiscald: %d trabajo(s) interrumpido(s) quedan inciertos\n", n);

    fiscald::Novedades novedades;
    std::vector<std::unique_ptr<fiscald::Impresora>> impresoras;
    for (const auto& c : config.impresoras)
      impresoras.push_back(std::make_unique<fiscald::Impresora>(c, diario, novedades, ejecutable));

    fiscald::Servidor servidor(config, diario, novedades, impresoras);
    std::string error;
    const int puerto = servidor.Escuchar(error);
    if (puerto < 0) {
      std::fprintf(fiscald::plataforma::Registro(), "fiscald: %s\n", error.c_str());
      return 1;
    }
    for (auto& i : impresoras) i->Arrancar();
    // Head office, when [Central] says so: connects in the background.
    auto central = fiscald::ArrancarCentral(config, diario, novedades, impresoras);
    servidor.ConCentral(central.get());
    Depuracion depuracion(diario, config.conservar_dias);
    std::thread http([&] { servidor.Servir(); });
    const bool v6 = config.host.find(':') != std::string::npos;
    std::fprintf(fiscald::plataforma::Salida(), "http://%s%s%s:%d\n", v6 ? "[" : "",
                 config.host.c_str(), v6 ? "]" : "", puerto);
    std::fflush(fiscald::plataforma::Salida());

    const std::string motivo = fiscald::plataforma::EsperarFin();
    std::fprintf(fiscald::plataforma::Registro(),
                 "fiscald: %s: termina tras los trabajos en curso\n", motivo.c_str());
    servidor.Parar();
    http.join();
    // Every printer stops taking jobs first; then each finishes its own.
    for (auto& i : impresoras) i->Parar();
    for (auto& i : impresoras) i->Detener();
    // Last, so that the jobs that just ended reach head office.
    if (central) central->Parar();
  } catch (const std::exception& e) {
    std::fprintf(fiscald::plataforma::Registro(), "fiscald: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc_sistema, char** argv_sistema) {
  // UTF-8 from here on, whatever the system's code page.
  std::vector<std::string> args = fiscald::plataforma::Argumentos(argc_sistema, argv_sistema);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  if (argc > 1 && std::string_view(argv[1]) == "--trabajador")
    return fiscald::MainTrabajador(argc, argv.data());

  std::string archivo;
  bool instalar = false, quitar = false, servicio = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(Uso().c_str(), stdout);
      return 0;
    } else if (a == "--config" && i + 1 < argc) {
      archivo = argv[++i];
    } else if (a == "--instalar-servicio") {
      instalar = true;
    } else if (a == "--quitar-servicio") {
      quitar = true;
    } else if (a == "--servicio") {
      servicio = true;
    } else {
      std::fprintf(stderr, "fiscald: argumento desconocido: %s\n%s", argv[i], Uso().c_str());
      return 2;
    }
  }
  if (quitar) return fiscald::plataforma::QuitarServicio();
  if (archivo.empty()) {
    std::fprintf(stderr, "fiscald: falta --config ARCHIVO\n%s", Uso().c_str());
    return 2;
  }
  const std::string ejecutable = fiscald::plataforma::Ejecutable();
  auto leer = [&](fiscald::Configuracion& config) {
    std::string error;
    if (fiscald::LeerConfiguracion(archivo, ejecutable, config, error)) return true;
    std::fprintf(fiscald::plataforma::Registro(), "fiscald: %s\n", error.c_str());
    return false;
  };
  fiscald::Configuracion config;
  // Under the service manager, what goes wrong is said in its log.
  if (servicio)
    return fiscald::plataforma::CorrerComoServicio(
        [&] { return leer(config) ? Servir(config, ejecutable) : 2; });
  if (instalar) {
    // Only a configuration the service can run: a service registered with
    // one it cannot would fail at every start, with nobody told.
    if (!leer(config)) {
      std::fprintf(stderr, "fiscald: el servicio no se registra hasta corregir la configuracion\n");
      return 2;
    }
    return fiscald::plataforma::InstalarServicio(ejecutable, archivo);
  }
  if (!leer(config)) return 2;
  return Servir(config, ejecutable);
}
