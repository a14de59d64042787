// The journal of fiscalcentral: every job sent to a till and what the till
// answered, in SQLite (WAL, synchronous commits). A job is written, on
// disk, before head office answers for it; it waits here, sent again, until
// its till's result comes, and ends with one final state only.
//
// States: en_cola (on its way: no result yet), incierto (the till cannot
// tell; a person settles it), and the final ones: hecho, fallido,
// cancelado, vencido (the till got it past its expiry and never printed
// it) and rechazado (the till refused the message).
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fiscald/sqlite.h"

namespace fiscalcentral {

using nlohmann::json;

namespace estado {
inline constexpr const char* kEnCola = "en_cola";
inline constexpr const char* kIncierto = "incierto";
inline constexpr const char* kVencido = "vencido";
inline constexpr const char* kRechazado = "rechazado";
// A state no result changes any more.
bool Final(const std::string& e);
}  // namespace estado

class DiarioCentral {
 public:
  explicit DiarioCentral(const std::string& ruta);  // throws std::runtime_error
  ~DiarioCentral();
  DiarioCentral(const DiarioCentral&) = delete;
  DiarioCentral& operator=(const DiarioCentral&) = delete;

  enum class Alta { Nuevo, Repetido, OtroCuerpo };
  // A new job with its message for the till (`mensaje`, with "clave" and
  // "vence"), or the one this key already made for that printer, compared
  // by `pedido` (the request's body). `id` is the job's id on the way out.
  Alta Agregar(const std::string& tienda, const std::string& impresora, const std::string& clave,
               const std::string& pedido, const json& mensaje, std::string& id);

  // The job as the API shows it: the till's last result (its job) with
  // head office's id, state and till.
  std::optional<json> Trabajo(const std::string& id);
  std::optional<std::string> Estado(const std::string& id);
  std::vector<json> Ultimos(const std::string& tienda, int limite);

  // What waits for a till: jobs without a result and actions without an
  // answer, as the topic's tail and the message to publish.
  struct Envio {
    std::string id, tienda, impresora, topico;  // topico: "trabajos" or "acciones"
    json mensaje;
  };
  // All of them, or only one till's.
  std::vector<Envio> Pendientes(const std::string& tienda = {});

  // A till's result for a key. Returns the job's id when it was ours (a
  // state kept, or an answer to an action); empty otherwise. A final state
  // is never replaced.
  std::string AnotarResultado(const std::string& tienda, const std::string& impresora,
                              const std::string& clave, const json& resultado);

  // An action for the till (resolver, cancelar), sent until it answers.
  void Accion(const std::string& id, const json& accion);
  // The till's answer to the last action, if it came: {"codigo", "error"}.
  std::optional<json> RespuestaAccion(const std::string& id);

  struct Conteo {
    std::string tienda, impresora, estado;
    long long cantidad;
    double mas_antiguo;  // seconds since the oldest of them was accepted
  };
  std::vector<Conteo> Conteos();

 private:
  fiscald::BaseSqlite db_;
  std::mutex mutex_;
};

}  // namespace fiscalcentral
