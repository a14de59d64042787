// fiscalcentral: head office's side of a chain. Takes a till's API over
// HTTP with the till in the path, keeps every job in its journal, and
// carries jobs, results and the tills' states through the MQTT broker the
// tills' fiscald reach.
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "central/configuracion_central.h"
#include "central/diario_central.h"
#include "central/enlace.h"
#include "central/servidor_central.h"
#include "fiscald/plataforma/plataforma.h"

namespace {

// Printed to stdout for --help, and to stderr after the error for bad arguments.
constexpr const char* kUso =
    "uso: fiscalcentral --config ARCHIVO\n"
    "\n"
    "La central de una cadena: recibe por HTTP los mismos pedidos que el fiscald de una\n"
    "caja, con la caja en la ruta (/v1/tiendas/CAJA/impresoras/IMPRESORA/documentos), los\n"
    "guarda en su diario y los lleva a las cajas por el broker MQTT. El archivo:\n"
    "\n"
    "  [Servicio]\n"
    "  Escuchar=127.0.0.1:8630     (fuera de la maquina, solo con Token)\n"
    "  Token=un-secreto-largo\n"
    "  Diario=central.db\n"
    "\n"
    "  [Broker]\n"
    "  Broker=mqtts://broker.example:8883\n"
    "  Usuario=central\n"
    "  ArchivoClave=central.clave\n"
    "  Reenviar=60                 (segundos entre reenvios de un trabajo sin resultado)\n"
    "  Vence=86400                 (segundos de validez de un trabajo, si el pedido no dice)\n"
    "\n"
    "Estado de salida: 2 si la configuracion no sirve, 1 si no puede arrancar.\n";

// The order of steps matters. The journal lock is taken before the journal is opened, and the HTTP
// port is bound before the broker link starts. At the end, the HTTP server stops and its thread is
// joined before the link stops, so handlers that call Enviar have finished. Locals are destroyed
// in reverse order: servidor, then enlace, then diario.
int Servir(const fiscalcentral::ConfigFiscalCentral& config) {
  using namespace fiscalcentral;
  fiscald::plataforma::PrepararFin();
  // A second process on the same journal stops here with status 1.
  if (!fiscald::plataforma::TomarDiario(config.servicio.diario)) {
    std::fprintf(stderr, "fiscalcentral: otro proceso usa el diario %s\n",
                 config.servicio.diario.c_str());
    return 1;
  }
  try {
    DiarioCentral diario(config.servicio.diario);
    Senal senal;
    Enlace enlace(config.broker, config.reenviar, diario, senal);
    ServidorCentral servidor(config, diario, enlace, senal);
    std::string error;
    const int puerto = servidor.Escuchar(error);
    // Escuchar returns -1 on failure; both failures fill error.
    if (puerto < 0 || !enlace.Arrancar(error)) {
      std::fprintf(stderr, "fiscalcentral: %s\n", error.c_str());
      return 1;
    }
    std::thread http([&] { servidor.Servir(); });
    const std::string& host = config.servicio.host;
    const bool v6 = host.find(':') != std::string::npos;
    // The URL goes to stdout and is flushed, so whoever reads the pipe learns the real port,
    // including one chosen when the configured port is 0.
    std::printf("http://%s%s%s:%d\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "", puerto);
    std::fflush(stdout);
    // Blocks until the process is asked to end, and returns the reason.
    const std::string motivo = fiscald::plataforma::EsperarFin();
    std::fprintf(stderr, "fiscalcentral: %s: termina\n", motivo.c_str());
    servidor.Parar();
    http.join();
    enlace.Parar();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fiscalcentral: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string archivo;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUso, stdout);
      return 0;
    } else if (a == "--config" && i + 1 < argc) {
      archivo = argv[++i];
    } else {
      std::fprintf(stderr, "fiscalcentral: argumento desconocido: %s\n%s", argv[i], kUso);
      return 2;
    }
  }
  // There is no default file.
  if (archivo.empty()) {
    std::fprintf(stderr, "fiscalcentral: falta --config ARCHIVO\n%s", kUso);
    return 2;
  }
  fiscalcentral::ConfigFiscalCentral config;
  std::string error;
  // A bad configuration exits with 2, the same as bad arguments.
  if (!fiscalcentral::LeerConfigCentral(archivo, config, error)) {
    std::fprintf(stderr, "fiscalcentral: %s\n", error.c_str());
    return 2;
  }
  return Servir(config);
}
