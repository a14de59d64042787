// The HTTP side of fiscald: the /v1 API, /metrics, /salud and the shop's
// page. Handlers only read and write the journal and wake the printers;
// no HTTP thread ever calls a driver.
#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "fiscald/central.h"
#include "fiscald/configuracion.h"
#include "fiscald/diario.h"
#include "fiscald/eventos.h"
#include "fiscald/impresora.h"
#include "fiscald/web.h"

namespace fiscald {

class Servidor {
 public:
  Servidor(const Configuracion& config, Diario& diario, Novedades& novedades,
           std::vector<std::unique_ptr<Impresora>>& impresoras);
  // Binds the address; returns the port (a free one when the
  // configuration says 0), or -1 with the reason.
  int Escuchar(std::string& error);
  // Serves until Parar().
  void Servir();
  void Parar();
  // The link with head office, shown in /v1/impresoras and /metrics.
  void ConCentral(Central* central) { central_ = central; }

 private:
  void Rutas();
  Impresora* Buscar(const std::string& nombre);
  bool Autorizado(const httplib::Request& req, httplib::Response& res) {
    return fiscald::Autorizado(config_, req, res);
  }

  // A printer as /v1/impresoras lists it.
  nlohmann::json EstadoDe(Impresora& impresora);

  // What every request that makes a job carries: the printer, the
  // Idempotency-Key and ?esperar. False when it was answered.
  bool Alta(const httplib::Request& req, httplib::Response& res, Impresora*& imp,
            std::string& clave, int& esperar);
  // The answer to a request that made a job or met the one its key made.
  void Responder(Diario::Alta alta, const std::string& id, const std::string& clave, int esperar,
                 httplib::Response& res);
  // A job of orders; a job of a document's orders.
  void Crear(const httplib::Request& req, httplib::Response& res);
  void CrearDocumento(const httplib::Request& req, httplib::Response& res);
  void EsperarTrabajo(const std::string& id, int segundos, httplib::Response& res);
  // GET /v1/eventos: the stream of changes, bounded as a long poll.
  void Transmitir(const httplib::Request& req, httplib::Response& res);

  const Configuracion& config_;
  Diario& diario_;
  Novedades& novedades_;
  std::vector<std::unique_ptr<Impresora>>& impresoras_;
  ServidorHttp http_;
  std::atomic<int> esperas_{0};  // long polls under way
  std::atomic<bool> parando_{false};
  Central* central_ = nullptr;
  Eventos eventos_;
};

}  // namespace fiscald
