#include "tools/fiscald/impresora.h"

#include <algorithm>
#include <cstdio>

#include "common/ordenes.h"

namespace fiscald {

using namespace std::chrono_literals;

void Avisos::Notificar() {
  {
    std::lock_guard l(mutex_);
    ++generacion_;
  }
  cv_.notify_all();
}

bool Avisos::Esperar(uint64_t visto, std::chrono::steady_clock::time_point hasta) {
  std::unique_lock l(mutex_);
  return cv_.wait_until(l, hasta, [&] { return generacion_ != visto; });
}

uint64_t Avisos::Generacion() {
  std::lock_guard l(mutex_);
  return generacion_;
}

namespace {

// The printer did not get the order or its answer was lost: the port, the
// link, or parameters that were never saved.
bool SinConexion(const json& r) {
  if (!r.value("error", false)) return false;
  const std::string m = r.value("mensaje", "");
  return m.rfind("Error en la comunicacion", 0) == 0 || m.rfind("Falta definir", 0) == 0 ||
         (m.rfind("Error al ", 0) == 0 && m.find("puerto") != std::string::npos);
}

// Only the link failed while the order's command may have reached the
// printer: nobody knows whether it printed.
bool ComunicacionPerdida(const json& r) {
  return r.value("error", false) &&
         r.value("mensaje", "").rfind("Error en la comunicacion", 0) == 0;
}

// Orders that only ask: losing their answer leaves nothing in doubt.
bool SoloConsulta(int orden) {
  return (orden >= fiscal::kOrdenEstado && orden <= fiscal::kOrdenInformacion5) ||
         orden == fiscal::kOrdenMostrarReloj || orden == fiscal::kOrdenLeerReloj;
}

// Entry `n` of an answer list "|01=...|02=...", trimmed; empty when absent.
std::string Campo(const std::string& lista, int n) {
  char marca[8];
  std::snprintf(marca, sizeof marca, "|%02d=", n);
  size_t p = lista.find(marca);
  if (p == std::string::npos) return {};
  p += 4;
  size_t fin = lista.find('|', p);
  std::string v = lista.substr(p, fin == std::string::npos ? std::string::npos : fin - p);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  while (!v.empty() && v.front() == ' ') v.erase(0, 1);
  return v;
}

std::optional<long long> Numero(const std::string& t) {
  if (t.empty() || !std::all_of(t.begin(), t.end(), ::isdigit) || t.size() > 15)
    return std::nullopt;
  return std::stoll(t);
}

// What the API shows of an order's outcome.
json Resultado(const json& r) {
  return {{"orden", r.value("orden", 0)},
          {"error", r.value("error", true)},
          {"mensaje", r.value("mensaje", "")},
          {"resultado", r.value("resultado", "")},
          {"ultimo_comprobante", r.value("ultimo_comprobante", json(nullptr))},
          {"totales", r.value("totales", json(nullptr))}};
}

}  // namespace

Impresora::Impresora(const ConfigImpresora& config, Diario& diario, Avisos& avisos,
                     const std::string& ejecutable)
    : config_(config), diario_(diario), avisos_(avisos), trabajador_(ejecutable, config) {
  estado_.estado = "sin_conexion";
  estado_.problema = "arrancando";
}

Impresora::~Impresora() { Detener(); }

void Impresora::Arrancar() {
  hilo_ = std::thread([this] { Bucle(); });
}

void Impresora::Despertar() {
  {
    std::lock_guard l(mutex_);
    despierta_ = true;
  }
  cv_.notify_all();
}

void Impresora::Detener() {
  {
    std::lock_guard l(mutex_);
    detener_ = true;
  }
  cv_.notify_all();
  if (hilo_.joinable()) hilo_.join();
}

EstadoImpresora Impresora::Estado() {
  std::lock_guard l(mutex_);
  return estado_;
}

Metricas Impresora::LeerMetricas() {
  std::lock_guard l(mutex_);
  return metricas_;
}

// Waits for a new job, a stop, or the time given; true when stopping.
bool Impresora::Esperar(std::chrono::steady_clock::duration tiempo) {
  std::unique_lock l(mutex_);
  cv_.wait_for(l, tiempo, [&] { return detener_ || despierta_; });
  despierta_ = false;
  return detener_;
}

void Impresora::Anotar(const json& r, int orden) {
  std::lock_guard l(mutex_);
  if (SinConexion(r)) {
    if (estado_.estado != "imprimiendo") estado_.estado = "sin_conexion";
    estado_.problema = r.value("mensaje", "");
  } else {
    if (estado_.estado == "sin_conexion") estado_.estado = "lista";
    estado_.problema.clear();
    estado_.ultima_respuesta = Ahora();
    if (r.contains("comprobante_impresora") && r["comprobante_impresora"].is_number())
      estado_.ultimo_comprobante = r["comprobante_impresora"].get<long long>();
  }
  if (orden == 0) return;  // the service's own questions are not counted
  const bool error = r.value("error", true);
  ++metricas_.ordenes[{orden, error}];
  const double s = r.value("segundos", 0.0);
  for (size_t i = 0; i < std::size(Metricas::kLimites); ++i)
    if (s <= Metricas::kLimites[i]) ++metricas_.cubetas[i];
  ++metricas_.cantidad;
  metricas_.suma += s;
}

std::optional<json> Impresora::Correr(int orden, const json& textos) {
  return trabajador_.Correr({{"orden", orden}, {"textos", textos}});
}

bool Impresora::Consultar() {
  // The last number and whether a document is open, as each family
  // answers them; a library of unknown family is only asked its status.
  std::optional<json> r, documento;
  if (config_.familia == Familia::Desconocida) {
    r = Correr(fiscal::kOrdenEstado);
  } else {
    r = Correr(fiscal::kOrdenInformacion1);
    if (r && !r->value("error", true) && config_.familia == Familia::Epson)
      documento = Correr(fiscal::kOrdenInformacion5);
  }
  if (!r || (config_.familia == Familia::Epson && !r->value("error", true) && !documento))
    return false;
  if (SinConexion(*r)) {
    Anotar(*r, 0);
    return true;
  }

  json respuesta = {{"consultado", Ahora()},
                    {"documento_abierto", nullptr},
                    {"ultimo_comprobante", nullptr},
                    {"mensaje", r->value("mensaje", "")}};
  const std::string lista = r->value("resultado", "");
  if (!r->value("error", true)) {
    if (config_.familia == Familia::Desconocida) {
      respuesta["ultimo_comprobante"] = r->value("comprobante_impresora", json(nullptr));
    } else if (auto n = Numero(Campo(lista, 1))) {
      respuesta["ultimo_comprobante"] = *n;
    }
    if (config_.familia == Familia::Hasar) {
      // Field 4, the document status: zero when none is open.
      if (auto n = Numero(Campo(lista, 4))) respuesta["documento_abierto"] = *n != 0;
    } else if (documento && !documento->value("error", true)) {
      // Field 1, the kind of document in progress: "N" when none.
      const std::string tipo = Campo(documento->value("resultado", ""), 1);
      if (!tipo.empty()) respuesta["documento_abierto"] = tipo != "N";
      if (documento->value("mensaje", "") != "")
        respuesta["mensaje"] = documento->value("mensaje", "");
    }
  }
  for (const std::string& id : diario_.PorConsultar(config_.nombre))
    diario_.AnotarConsulta(id, respuesta);
  // Only now the printer shows as answering: whoever sees it ready finds
  // what it said in the jobs left in doubt.
  Anotar(*r, 0);
  avisos_.Notificar();
  return true;
}

void Impresora::CorrerTrabajo(const TrabajoTomado& t) {
  const json& ordenes = t.pedido["ordenes"];
  const bool cancelar = t.pedido.value("al_fallar", "detener") == "cancelar";
  bool documento_abierto = false;
  int posicion = 0;
  std::string final;
  // The end of the order that ended well, written with the next start.
  std::optional<Diario::Fin> pendiente;

  auto correr = [&](int orden, const json& textos) -> std::optional<json> {
    // The journal took the start of the first order with the job.
    if (++posicion > 1) diario_.EmpezarOrden(t.id, posicion, orden, pendiente);
    pendiente.reset();
    auto r = Correr(orden, textos);
    if (!r) {
      diario_.Incierto(t.id, {{"motivo", "el proceso de la impresora termino durante el trabajo (" +
                                             trabajador_.Final() + ")"},
                              {"orden", orden},
                              {"posicion", posicion}});
      final = "incierto";
      return std::nullopt;
    }
    Anotar(*r, orden);
    if (ComunicacionPerdida(*r) && !SoloConsulta(orden)) {
      diario_.TerminarOrden(t.id, posicion, Resultado(*r));
      diario_.Incierto(t.id, {{"motivo", "se perdio la comunicacion con la impresora"},
                              {"orden", orden},
                              {"posicion", posicion}});
      final = "incierto";
      return std::nullopt;
    }
    return r;
  };

  for (size_t i = 0; i < ordenes.size() && final.empty(); ++i) {
    const int orden = ordenes[i]["orden"].get<int>();
    auto r = correr(orden, ordenes[i].value("textos", json::array()));
    if (!r) break;
    if (!(*r)["error"].get<bool>()) {
      if (orden == fiscal::kOrdenAbrirComprobante) documento_abierto = true;
      if (orden == fiscal::kOrdenCancelar || orden == fiscal::kOrdenCerrarComprobante)
        documento_abierto = false;
      if (i + 1 < ordenes.size()) {
        pendiente = Diario::Fin{posicion, Resultado(*r)};
      } else {
        diario_.TerminarOrden(t.id, posicion, Resultado(*r), "hecho");
        final = "hecho";
      }
      continue;
    }
    final = "fallido";
    if (!cancelar || !documento_abierto) {
      diario_.TerminarOrden(t.id, posicion, Resultado(*r), final);
      break;
    }
    // The document this job opened is not left open on the printer.
    diario_.TerminarOrden(t.id, posicion, Resultado(*r));
    if (auto c = correr(fiscal::kOrdenCancelar, json::array()))
      diario_.TerminarOrden(t.id, posicion, Resultado(*c), "fallido");
  }
  {
    std::lock_guard l(mutex_);
    if (estado_.estado == "imprimiendo")
      estado_.estado = estado_.problema.empty() ? "lista" : "sin_conexion";
  }
  avisos_.Notificar();
}

void Impresora::Bucle() {
  auto pausa = 1s;  // between attempts while the worker or the printer fails
  bool consultar = true;
  for (;;) {
    {
      std::lock_guard l(mutex_);
      if (detener_) break;
    }
    if (!trabajador_.Vivo()) {
      std::string error;
      if (!trabajador_.Lanzar(error)) {
        std::fprintf(stderr, "fiscald: %s: %s\n", config_.nombre.c_str(), error.c_str());
        {
          std::lock_guard l(mutex_);
          estado_.estado = "sin_conexion";
          estado_.problema = error;
          estado_.trabajador = -1;
        }
        if (Esperar(pausa)) break;
        pausa = std::min<std::chrono::seconds>(pausa * 2, 30s);
        continue;
      }
      std::lock_guard l(mutex_);
      estado_.trabajador = trabajador_.Pid();
      consultar = true;
    }
    if (consultar || Estado().estado == "sin_conexion") {
      if (!Consultar()) continue;  // the worker died: start it again
      consultar = false;
      if (Estado().estado == "sin_conexion") {
        // Queued jobs wait for the printer to answer again.
        if (Esperar(pausa)) break;
        pausa = std::min<std::chrono::seconds>(pausa * 2, 15s);
        continue;
      }
    }
    pausa = 1s;
    // The printer is imprimiendo from the moment its job is: whoever sees
    // the job started never finds the printer idle.
    std::optional<TrabajoTomado> t;
    {
      std::lock_guard l(mutex_);
      t = diario_.Tomar(config_.nombre);
      if (t) estado_.estado = "imprimiendo";
    }
    if (t) {
      CorrerTrabajo(*t);
      const std::string final = diario_.Trabajo(t->id).value_or(json::object()).value("estado", "");
      // After a doubt, the printer is asked what it holds.
      if (final == "incierto") consultar = true;
      continue;
    }
    // Idle: wake for a new job, and now and then to see the worker lives.
    if (Esperar(1s)) break;
  }
  trabajador_.Terminar();
}

}  // namespace fiscald
