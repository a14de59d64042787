// The HTTP side of fiscalcentral: a till's API with the till in the path
// (/v1/tiendas/{tienda}/impresoras/{impresora}/...), jobs and their
// actions carried through the broker, the fleet's state, /metrics and the
// head office's page.
#pragma once

#include <httplib.h>

#include <atomic>
#include <functional>
#include <string>

#include "central/configuracion_central.h"
#include "central/diario_central.h"
#include "central/enlace.h"
#include "fiscald/web.h"

namespace fiscalcentral {

class ServidorCentral {
 public:
  ServidorCentral(const ConfigFiscalCentral& config, DiarioCentral& diario, Enlace& enlace,
                  Senal& senal);
  int Escuchar(std::string& error);
  void Servir() { http_.listen_after_bind(); }
  void Parar();

  // Where a wait stands: not yet, the job is the answer, or answered.
  enum class Listo { No, Trabajo, Respondido };

 private:
  void Rutas();
  bool Autorizado(const httplib::Request& req, httplib::Response& res);
  void Crear(const httplib::Request& req, httplib::Response& res, bool documento);
  // Answers once `listo` says so, or with the job's state (202) when
  // `segundos` pass.
  void Esperar(const std::string& id, int segundos, httplib::Response& res,
               const std::function<Listo(const json&, httplib::Response&)>& listo);
  // The job an action names, with its ?esperar; nothing when answered.
  std::optional<json> Objetivo(const httplib::Request& req, httplib::Response& res, int& esperar);
  // An action for the till (resolver, cancelar), answered from its result.
  void Accionar(const std::string& id, json accion, int segundos, httplib::Response& res,
                const std::function<bool(const json&)>& hecha);
  json Flota();

  const ConfigFiscalCentral& config_;
  DiarioCentral& diario_;
  Enlace& enlace_;
  Senal& senal_;
  fiscald::ServidorHttp http_;
  std::atomic<int> esperas_{0};
  std::atomic<bool> parando_{false};
};

}  // namespace fiscalcentral
