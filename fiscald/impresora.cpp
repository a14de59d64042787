#include "fiscald/impresora.h"

#include <algorithm>
#include <cstdio>

#include "common/ordenes.h"
#include "documento/documento.h"
#include "fiscald/consulta.h"
#include "fiscald/dictamen.h"
#include "fiscald/errores_driver.h"
#include "fiscald/pedido.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

using namespace std::chrono_literals;

namespace {

namespace ei = estado_impresora;
namespace et = estado_trabajo;

// The problem of a printer before its first answer: not yet a problem.
constexpr std::string_view kArrancando = "arrancando";
constexpr const char* kAbiertoAntes =
    "la impresora tiene un comprobante abierto que no cerró este servicio: anúlelo (orden 223) "
    "o ciérrelo antes de imprimir otro";

// What the API shows of an order's outcome.
json Resultado(const json& r) {
  return {{"orden", r.value("orden", 0)},
          {"error", r.value("error", true)},
          {"mensaje", r.value("mensaje", "")},
          {"resultado", r.value("resultado", "")},
          {"ultimo_comprobante", r.value("ultimo_comprobante", json(nullptr))},
          {"totales", r.value("totales", json(nullptr))}};
}

// An order of a document's job as the mapping gave it, with the steps
// that wait for the printer's answer.
documento::Orden OrdenDocumento(const json& o) {
  documento::Orden orden;
  orden.codigo = static_cast<int16_t>(o["orden"].get<int>());
  for (const json& t : o.value("textos", json::array()))
    orden.textos.push_back(t.is_string() ? std::optional(t.get<std::string>()) : std::nullopt);
  orden.paso = o.value("paso", "");
  orden.texto_del_total = o.value("texto_del_total", 0);
  if (o.contains("total_maximo")) orden.total_maximo = o["total_maximo"].get<std::string>();
  return orden;
}

// Whether the printer's answer to this order lists every warning its status
// holds, the paper's among them: Epson's status queries and Hasar's daily
// closings. Any other answer names the paper only when it stops the order.
bool DiceElPapel(Familia familia, int orden) {
  if (familia == Familia::Epson)
    return orden >= fiscal::kOrdenEstado && orden <= fiscal::kOrdenInformacion5;
  return familia == Familia::Hasar &&
         (orden == fiscal::kOrdenCierreX || orden == fiscal::kOrdenCierreZ);
}

// How often a printer short of paper is asked about it while idle.
constexpr auto kVigilarPapel = 10s;

json Textos(const documento::Orden& orden) {
  json textos = json::array();
  for (const auto& t : orden.textos) textos.push_back(t ? json(*t) : json(nullptr));
  return textos;
}

}  // namespace

Impresora::Impresora(const ConfigImpresora& config, Diario& diario, Novedades& novedades,
                     const std::string& ejecutable)
    : config_(config), diario_(diario), novedades_(novedades), trabajador_(ejecutable, config) {
  estado_.problema = kArrancando;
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

void Impresora::Parar() {
  {
    std::lock_guard l(mutex_);
    detener_ = true;
  }
  cv_.notify_all();
}

void Impresora::Detener() {
  Parar();
  if (hilo_.joinable()) hilo_.join();
}

bool Impresora::Parando() {
  std::lock_guard l(mutex_);
  return detener_;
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

void Impresora::FueraDeUso(const std::string& problema) {
  std::lock_guard l(mutex_);
  estado_.estado = ei::kSinConexion;
  Problema(problema);
}

void Impresora::Problema(std::string problema) {
  const bool habia = !estado_.problema.empty() && estado_.problema != kArrancando;
  if (!habia && !problema.empty() && problema != kArrancando)
    std::fprintf(plataforma::Registro(), "fiscald: %s: sin conexion: %s\n", config_.nombre.c_str(),
                 problema.c_str());
  else if (habia && problema.empty())
    std::fprintf(plataforma::Registro(), "fiscald: %s: vuelve a andar (tras: %s)\n",
                 config_.nombre.c_str(), estado_.problema.c_str());
  estado_.problema = std::move(problema);
}

void Impresora::Anotar(const json& r) {
  std::lock_guard l(mutex_);
  if (SinConexion(r)) {
    if (estado_.estado != ei::kImprimiendo) estado_.estado = ei::kSinConexion;
    Problema(r.value("mensaje", ""));
  } else {
    if (estado_.estado == ei::kSinConexion) estado_.estado = ei::kLista;
    Problema({});
    estado_.ultima_respuesta = Ahora();
    // A status query shows whatever warning stands: without one, none does.
    if (const std::string a = r.value("aviso", "");
        !a.empty() || r.value("orden", 0) == fiscal::kOrdenEstado)
      estado_.aviso = a;
    if (r.contains("comprobante_impresora") && r["comprobante_impresora"].is_number())
      estado_.ultimo_comprobante = r["comprobante_impresora"].get<long long>();
    // The paper by the printer's words ("Falta papel ...", "Poco papel
    // ..."); an answer that lists every warning and names none says it is
    // fine, and an order that printed says it is there.
    const int orden = r.value("orden", 0);
    const std::string palabras = r.value("aviso", "") + "\n" + r.value("mensaje", "");
    if (palabras.find("Falta papel") != std::string::npos)
      estado_.papel = papel::kAgotado;
    else if (palabras.find("Poco papel") != std::string::npos)
      estado_.papel = papel::kBajo;
    else if (DiceElPapel(config_.familia, orden) ||
             (estado_.papel == papel::kAgotado && !r.value("error", true) && !SoloConsulta(orden)))
      estado_.papel = papel::kNormal;
  }
  // The day awaits its Z closing while the driver says so; a document that
  // opens or a Z closing made says it no longer does.
  if (r.value("mensaje", "").find(kDebeCierreZ) != std::string::npos ||
      r.value("aviso", "").find(kDebeCierreZ) != std::string::npos) {
    estado_.cierre_z_pendiente = true;
  } else if (const int orden = r.value("orden", 0);
             !r.value("error", true) &&
             (orden == fiscal::kOrdenCierreZ || orden == fiscal::kOrdenAbrirComprobante ||
              orden == fiscal::kOrdenAbrirNoFiscal)) {
    estado_.cierre_z_pendiente = false;
  }
}

void Impresora::Medir(const json& r, int orden) {
  std::lock_guard l(mutex_);
  const bool error = r.value("error", true);
  ++metricas_.ordenes[{orden, error}];
  const double s = r.value("segundos", 0.0);
  for (size_t i = 0; i < std::size(Metricas::kLimites); ++i)
    if (s <= Metricas::kLimites[i]) ++metricas_.cubetas[i];
  ++metricas_.cantidad;
  metricas_.suma += s;
}

void Impresora::Seguir(int orden, const json& r) {
  if (SoloConsulta(orden)) return;
  const bool bien = !r.value("error", true);
  {
    std::lock_guard l(mutex_);
    if (bien && (orden == fiscal::kOrdenAbrirComprobante || orden == fiscal::kOrdenAbrirNoFiscal))
      estado_.documento_abierto = true;
    if (bien && (orden == fiscal::kOrdenCancelar || orden == fiscal::kOrdenCerrarComprobante ||
                 orden == fiscal::kOrdenCerrarNoFiscal))
      estado_.documento_abierto = false;
  }
  // Inside a document the numbers stay; a closing moves the one number that
  // was one less than the document's, when only one was. Anything else may
  // have moved them: the printer is asked again before the next job.
  if (bien && orden >= fiscal::kOrdenAbrirComprobante && orden <= fiscal::kOrdenPago) return;
  const json n = r.value("ultimo_comprobante", json());
  if (bien && orden == fiscal::kOrdenCerrarComprobante && n.is_number() && numeros_.is_object()) {
    std::vector<std::string> previos;
    for (const auto& [campo, v] : numeros_.items())
      if (!EsContadorDelDia(campo) && v.is_number() && v.get<long long>() + 1 == n.get<long long>())
        previos.push_back(campo);
    if (previos.size() == 1) {
      numeros_[previos[0]] = n;
      // One fiscal document more today.
      if (json& dia = numeros_[std::string(kDiaFiscales)]; dia.is_number())
        dia = dia.get<long long>() + 1;
      else
        numeros_.erase(std::string(kDiaFiscales));
      return;
    }
  }
  numeros_ = nullptr;
}

std::optional<json> Impresora::Correr(int orden, const json& textos, bool entre_trabajos) {
  json pedido = {{"orden", orden}, {"textos", textos}};
  if (entre_trabajos) pedido["entre_trabajos"] = true;
  return trabajador_.Correr(pedido);
}

std::optional<Lectura> Impresora::Leer() {
  // The last numbers and whether a document is open, as each family
  // answers them; a library of unknown family is only asked its status.
  std::optional<json> r, segunda;
  if (config_.familia == Familia::Desconocida) {
    r = Correr(fiscal::kOrdenEstado);
  } else {
    r = Correr(fiscal::kOrdenInformacion1);
    if (r && !r->value("error", true)) segunda = Correr(fiscal::kOrdenInformacion5);
  }
  if (!r || (config_.familia != Familia::Desconocida && !r->value("error", true) && !segunda))
    return std::nullopt;
  return LeerConsulta(config_.familia, *r, segunda);
}

bool Impresora::Dirimir(const Duda& d, const Lectura& l) {
  Evidencia e;
  e.familia = config_.familia;
  e.pedido = d.pedido;
  e.empezadas = d.empezadas;
  e.antes = d.antes;
  e.numeros = l.numeros;
  e.documento_abierto = l.respuesta["documento_abierto"];
  // Epson's one last number is of any kind: the journal knows the last of
  // the job's own kind from the printer's answers.
  if (const json& doc = d.pedido.value("documento", json());
      doc.is_object() && config_.familia == Familia::Epson) {
    const json letra = doc.value("letra", json());
    if (auto n = diario_.UltimoNumero(config_.nombre, doc.value("tipo", ""),
                                      letra.is_string() ? letra.get<std::string>() : ""))
      e.ultimo_conocido = *n;
  }
  Dictamen v = Dictaminar(e);
  std::optional<Diario::Fin> fin;
  if (v.veredicto == Dictamen::Veredicto::kAnular) {
    const int posicion = static_cast<int>(d.empezadas.size()) + 1;
    diario_.EmpezarOrden(d.id, posicion, v.orden);
    auto c = Correr(v.orden);
    if (!c) return false;
    Medir(*c, v.orden);
    Seguir(v.orden, *c);
    e.anulacion = *c;
    v = Dictaminar(e);
    if (v.veredicto == Dictamen::Veredicto::kSinAnular)
      diario_.TerminarOrden(d.id, posicion, Resultado(*c));
    else
      fin = Diario::Fin{posicion, Resultado(*c)};
  }
  json respuesta = l.respuesta;
  switch (v.veredicto) {
    case Dictamen::Veredicto::kSinAnular: FueraDeUso(v.mensaje); return false;
    case Dictamen::Veredicto::kImpreso:
    case Dictamen::Veredicto::kNoImpreso:
      if (e.anulacion) respuesta["anulado"] = true;
      diario_.Asentar(d.id, respuesta, v.veredicto == Dictamen::Veredicto::kImpreso, v.mensaje,
                      v.comprobante, fin);
      return true;
    default: diario_.AnotarConsulta(d.id, respuesta); return true;
  }
}

bool Impresora::VigilarPapel() {
  if (!DiceElPapel(config_.familia, fiscal::kOrdenEstado) || Estado().papel == papel::kNormal)
    return true;
  const auto ahora = std::chrono::steady_clock::now();
  if (ahora - vigilado_ < kVigilarPapel) return true;
  vigilado_ = ahora;
  const std::string_view antes = Estado().papel;
  // A question only: a document a host spreads over jobs may be open
  // across it, and the parameters stay as they are.
  auto r = Correr(fiscal::kOrdenEstado, json::array(), false);
  if (!r) return false;
  Anotar(*r);
  Medir(*r, fiscal::kOrdenEstado);
  if (Estado().papel != antes) novedades_.Notificar();
  return true;
}

bool Impresora::Consultar() {
  auto l = Leer();
  if (!l) return false;
  if (SinConexion(l->crudo)) {
    Anotar(l->crudo);
    return true;
  }
  const std::vector<Duda> dudas = diario_.PorConsultar(config_.nombre);
  // A doubt is settled only by a whole answer. A query the printer failed
  // (out of paper, the line lost between its two orders) is asked again,
  // later each time, the printer out of use meanwhile so that no job comes
  // between the doubt and its evidence.
  const bool completa =
      !l->crudo.value("error", true) &&
      (config_.familia == Familia::Desconocida || l->respuesta["documento_abierto"].is_boolean());
  if (!dudas.empty() && !completa) {
    FueraDeUso("la impresora no dijo lo que tiene (" + l->respuesta.value("mensaje", "") +
               "): se le vuelve a preguntar");
    return true;
  }
  numeros_ = l->numeros;
  {
    std::lock_guard lk(mutex_);
    const json& abierto = l->respuesta["documento_abierto"];
    if (abierto.is_boolean()) estado_.documento_abierto = abierto.get<bool>();
  }
  // Only the newest doubt can be settled by the numbers: any older one has
  // a job after it.
  for (size_t i = 0; i < dudas.size(); ++i) {
    if (i + 1 < dudas.size()) {
      diario_.AnotarConsulta(dudas[i].id, l->respuesta);
    } else if (!Dirimir(dudas[i], *l)) {
      novedades_.Notificar();
      return trabajador_.Vivo();
    }
  }
  // Only now the printer shows as answering: whoever sees it ready finds
  // its doubtful jobs settled or holding what it said.
  Anotar(l->crudo);
  novedades_.Notificar();
  return true;
}

std::string_view Impresora::Cortado(const std::string& id, const json& incierto,
                                    const std::optional<Diario::Fin>& fin) {
  // Out of use before the job shows incierto: whoever sees the doubt never
  // finds the printer ready for the next job.
  FueraDeUso("esperando que la impresora diga si imprimio el trabajo " + id);
  diario_.Incierto(id, incierto, fin);
  return et::kIncierto;
}

std::optional<json> Impresora::OrdenDelTrabajo(const std::string& id, int posicion, int orden,
                                               const json& textos, bool entre_trabajos) {
  auto r = Correr(orden, textos, entre_trabajos);
  if (!r) {
    Cortado(id, {{"motivo", "el proceso de la impresora termino durante el trabajo (" +
                                trabajador_.Final() + ")"},
                 {"orden", orden},
                 {"posicion", posicion}});
    return std::nullopt;
  }
  Anotar(*r);
  Medir(*r, orden);
  Seguir(orden, *r);
  return r;
}

std::string_view Impresora::Cancelar(const std::string& id, int posicion, int orden,
                                     const Diario::Fin& anterior, std::string mensaje,
                                     const std::string& paso) {
  // The cancel starts in the commit that ends the order before it.
  diario_.EmpezarOrden(id, posicion, orden, anterior);
  auto c = OrdenDelTrabajo(id, posicion, orden, json::array(), false);
  if (!c) return et::kIncierto;
  // The cancel did not reach the printer, or its answer was lost: the
  // document may still be open, and the printer settles the job when it
  // answers again.
  if (c->value("error", true) && SinConexion(*c))
    return Cortado(id,
                   {{"motivo", "no se pudo cancelar el documento: " + c->value("mensaje", "")},
                    {"orden", orden},
                    {"posicion", posicion}},
                   Diario::Fin{posicion, Resultado(*c)});
  // A document's job says when its document could not be undone.
  if (c->value("error", true) && !paso.empty())
    mensaje += "; no se pudo cancelar el documento: " + c->value("mensaje", "");
  diario_.TerminarOrden(id, posicion, Resultado(*c), et::kFallido, mensaje, paso);
  return et::kFallido;
}

std::string_view Impresora::CorrerTrabajo(const TrabajoTomado& t) {
  const json& ordenes = t.pedido["ordenes"];
  // A document's job: its orders wait for the printer's total where the
  // mapping says, and whatever fails once it is open cancels it with its
  // own order (223, or 227 for a non-fiscal document).
  const json& documento = t.pedido.value("documento", json());
  const bool es_documento = documento.is_object();
  const bool cancelar = AlFallar(t.pedido) == "cancelar";
  const int anular = OrdenParaAnular(t.pedido);
  bool abrio = false;  // a document this job opened is open
  // The end of the order that ended well, written with the next start.
  std::optional<Diario::Fin> anterior;
  for (size_t i = 0; i < ordenes.size(); ++i) {
    const int posicion = static_cast<int>(i) + 1;
    const int orden = ordenes[i]["orden"].get<int>();
    json textos = ordenes[i].value("textos", json::array());
    std::optional<documento::Orden> paso;
    if (es_documento) {
      paso = OrdenDocumento(ordenes[i]);
      std::string falla;
      if (!documento::CompletarTotal(*paso, anterior ? anterior->resultado : json(), falla)) {
        if (anterior && abrio && anular != 0)
          return Cancelar(t.id, posicion, anular, *anterior, falla, paso->paso);
        // Nothing to undo: the job fails at this order, which never ran.
        if (posicion > 1) diario_.EmpezarOrden(t.id, posicion, orden, anterior);
        diario_.TerminarOrden(t.id, posicion,
                              {{"orden", orden}, {"error", true}, {"mensaje", falla}}, et::kFallido,
                              falla, paso->paso);
        return et::kFallido;
      }
      textos = Textos(*paso);
    }
    // The journal took the start of the first order with the job.
    if (posicion > 1) diario_.EmpezarOrden(t.id, posicion, orden, anterior);
    auto r = OrdenDelTrabajo(t.id, posicion, orden, textos, posicion == 1);
    if (!r) return et::kIncierto;
    const Diario::Fin fin{posicion, Resultado(*r)};
    if (Dudoso(*r) && !SoloConsulta(orden))
      return Cortado(t.id,
                     {{"motivo", "se perdio la comunicacion con la impresora"},
                      {"orden", orden},
                      {"posicion", posicion}},
                     fin);
    if (!r->value("error", true)) {
      if (orden == fiscal::kOrdenAbrirComprobante ||
          (es_documento && orden == fiscal::kOrdenAbrirNoFiscal))
        abrio = true;
      if (orden == fiscal::kOrdenCancelar || orden == fiscal::kOrdenCerrarComprobante ||
          orden == fiscal::kOrdenCerrarNoFiscal)
        abrio = false;
      // Payments that fall short of the printer's total never reach it.
      if (paso) {
        if (auto cortos = documento::FallaDelTotal(*paso, fin.resultado))
          return Cancelar(t.id, posicion + 1, anular, fin, *cortos, paso->paso);
      }
      anterior = fin;
      continue;
    }

    std::string mensaje;
    if (Significado(*r) == SignificadoError::kCierreZ)
      mensaje = kDebeCierreZ;
    else if (orden == fiscal::kOrdenAbrirComprobante && RechazoPorEstado(*r))
      mensaje = kAbiertoAntes;
    // A document's job says which step failed and, at the top, why.
    const std::string nombre = paso ? paso->paso : "";
    if (paso && mensaje.empty()) mensaje = r->value("mensaje", "");
    if (!cancelar || !abrio || anular == 0) {
      diario_.TerminarOrden(t.id, posicion, fin.resultado, et::kFallido, mensaje, nombre);
      return et::kFallido;
    }
    // The document this job opened is not left open on the printer.
    return Cancelar(t.id, posicion + 1, anular, fin, mensaje, nombre);
  }
  diario_.TerminarOrden(t.id, anterior->posicion, anterior->resultado, et::kHecho);
  return et::kHecho;
}

void Impresora::Bucle() {
  auto pausa = 1s;  // between attempts while the worker or the printer fails
  auto esperar = [&](std::chrono::seconds tope) {
    const bool parar = Esperar(pausa);
    pausa = std::min<std::chrono::seconds>(pausa * 2, tope);
    return parar;
  };
  // While the printer cannot take jobs, those whose time runs out end.
  auto vencer = [&] {
    if (diario_.Vencer(config_.nombre) > 0) novedades_.Notificar();
  };
  bool consultar = true;
  std::string en_curso;  // the job running, should the journal fail under it
  std::string colgado;   // a job begun that the journal could not end
  while (!Parando()) {
    try {
      if (!colgado.empty()) {
        diario_.Incierto(colgado, {{"motivo", "el diario fallo durante el trabajo"},
                                   {"orden", nullptr},
                                   {"posicion", nullptr}});
        colgado.clear();
        consultar = true;
      }
      if (!trabajador_.Vivo()) {
        std::string error;
        if (!trabajador_.Lanzar(error)) {
          FueraDeUso(error);
          {
            std::lock_guard l(mutex_);
            estado_.trabajador = -1;
          }
          vencer();
          if (esperar(30s)) break;
          continue;
        }
        std::lock_guard l(mutex_);
        estado_.trabajador = trabajador_.Pid();
        consultar = true;
      }
      // Before a job, the printer's numbers must be known: they settle a
      // doubt should the job be cut.
      const bool sin_numeros = numeros_.is_null() && config_.familia != Familia::Desconocida &&
                               diario_.EnCola(config_.nombre) > 0;
      if (consultar || sin_numeros || Estado().estado == ei::kSinConexion) {
        if (!Consultar()) {
          const std::string error =
              "el proceso de la impresora termino al consultarla (" + trabajador_.Final() + ")";
          // Each death is logged: a worker that keeps dying is not one
          // standing problem but one crash after another.
          std::fprintf(plataforma::Registro(), "fiscald: %s: %s\n", config_.nombre.c_str(),
                       error.c_str());
          FueraDeUso(error);
          vencer();
          if (esperar(30s)) break;
          continue;
        }
        consultar = false;
        if (Estado().estado == ei::kSinConexion) {
          // Queued jobs wait for the printer to answer again.
          vencer();
          if (esperar(15s)) break;
          continue;
        }
      }
      pausa = 1s;
      // The printer is imprimiendo from the moment its job is: whoever sees
      // the job started never finds the printer idle.
      std::optional<TrabajoTomado> t;
      int vencidos;
      {
        std::lock_guard l(mutex_);
        if (detener_) break;
        t = diario_.Tomar(config_.nombre, numeros_.is_null() ? json::object() : numeros_, vencidos);
        if (t) estado_.estado = ei::kImprimiendo;
      }
      // Whoever follows the printer or the job learns that it started, or
      // that jobs that waited too long ended.
      if (t || vencidos > 0) novedades_.Notificar();
      if (t) {
        en_curso = t->id;
        const std::string_view final = CorrerTrabajo(*t);
        en_curso.clear();
        {
          std::lock_guard l(mutex_);
          if (estado_.estado == ei::kImprimiendo)
            estado_.estado = estado_.problema.empty() ? ei::kLista : ei::kSinConexion;
        }
        novedades_.Notificar();
        // After a doubt, the printer is asked what it holds.
        if (final == et::kIncierto) consultar = true;
        continue;
      }
      // Idle: the paper watched while it is short (a worker that died is
      // started again and the printer asked); wake for a new job, and now
      // and then to see the worker lives.
      if (!VigilarPapel()) {
        consultar = true;
        continue;
      }
      if (Esperar(1s)) break;
    } catch (const std::exception& e) {
      // The journal failed (a full disk, a row it cannot read): this
      // printer stops until it works again; the others go on.
      std::fprintf(plataforma::Registro(), "fiscald: %s: %s\n", config_.nombre.c_str(), e.what());
      if (!en_curso.empty()) colgado = en_curso;
      en_curso.clear();
      FueraDeUso(e.what());
      novedades_.Notificar();
      consultar = true;
      if (esperar(30s)) break;
    }
  }
  trabajador_.Terminar();
}

}  // namespace fiscald
