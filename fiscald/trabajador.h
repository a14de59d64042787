// The worker: a process of its own per printer that loads the driver
// library, works in the printer's folder and runs one order at a time for
// the service. They speak JSON lines over two pipes (Proceso):
//   -> {"orden": 218, "textos": ["Cafe", null, ...]}        (UTF-8)
//      with "entre_trabajos": true on an order that no job's document is
//      open across (a job's first, a question between jobs): only then does
//      the worker take a changed parameter file;
//   <- {"error": false, "mensaje": "", "resultado": "", "ultimo_comprobante": null,
//       "totales": null, "comprobante_impresora": 12}
// Its first line says whether the library loaded: {"listo": true} or
// {"fallo": "..."}. It ends when its pipe closes, and with the service.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fiscald/configuracion.h"
#include "fiscald/plataforma/proceso.h"

namespace fiscald {

using nlohmann::json;

// The program's own side: `fiscald --trabajador ...` runs this.
int MainTrabajador(int argc, char** argv);

// The service's side: one worker process.
class ProcesoTrabajador {
 public:
  ProcesoTrabajador(std::string ejecutable, const ConfigImpresora& config);
  ~ProcesoTrabajador();

  // Starts the process and waits for its first line; false, with the
  // reason, when it did not start or could not load the library. Must be
  // called from a thread that lives as long as the worker should: the
  // worker dies when that thread ends.
  bool Lanzar(std::string& error);
  // Runs one order; nothing when the worker died meanwhile, or did not
  // answer within the longest time an order may take (then it is killed).
  std::optional<json> Correr(const json& pedido);
  // Whether the process is still there (reaps it when not).
  bool Vivo();
  // Closes its pipe and waits for it to end.
  void Terminar();
  long Pid() const { return proceso_.Pid(); }
  // How the last worker ended, in words ("senal 9", "estado 1").
  const std::string& Final() const { return final_; }

 private:
  void Recoger(bool esperar);
  bool LeerLinea(std::string& linea);

  std::string ejecutable_;
  ConfigImpresora config_;
  Proceso proceso_;
  std::string pendiente_;  // bytes read past the last line
  std::string final_;
  int plazo_s_;  // the longest wait for an answer, in seconds
};

}  // namespace fiscald
