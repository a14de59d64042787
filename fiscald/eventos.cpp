/*
 * Keeps a bounded, numbered log of job and printer changes. The watcher thread calls Revisar at
 * each notice or at least every second. Revisar compares each printer's JSON text and the
 * journal's changeable jobs with what it saw last, and Publicar appends the differences under
 * mutex_ and wakes the streams. Streams turn a client's last id into a number with Reanudar, then
 * read with Despues and wait with Esperar. The first Revisar, run by Empezar, only records what
 * exists.
 */
#include "fiscald/eventos.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "fiscald/estados.h"
#include "fiscald/plataforma/plataforma.h"

namespace fiscald {

namespace {

namespace et = estado_trabajo;

// The watcher looks at least this often: not every change of a printer or
// a job comes with a notice.
constexpr auto kMirada = std::chrono::seconds(1);

bool PuedeCambiar(std::string_view estado) {
  return estado == et::kEnCola || estado == et::kImprimiendo || estado == et::kIncierto;
}

// Builds the run's tag, the start time in milliseconds as lowercase hex; 1000 ms, for example,
// gives "3e8".
std::string Corrida() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(ms));
  return buf;
}

}  // namespace

Eventos::Eventos(Diario& diario, Novedades& novedades,
                 std::function<std::vector<json>()> impresoras)
    : diario_(diario),
      novedades_(novedades),
      impresoras_(std::move(impresoras)),
      corrida_(Corrida()) {}

Eventos::~Eventos() { Parar(); }

void Eventos::Empezar() {
  Revisar();
  vigia_ = std::thread([this] { Vigilar(); });
}

void Eventos::Parar() {
  {
    std::lock_guard l(mutex_);
    parado_ = true;
  }
  hay_.notify_all();
  novedades_.Notificar();
  if (vigia_.joinable()) vigia_.join();
}

bool Eventos::Parado() {
  std::lock_guard l(mutex_);
  return parado_;
}

void Eventos::Vigilar() {
  while (!Parado()) {
    // The generation is read before the look, so the wait that follows is given what the look
    // already covers.
    const uint64_t visto = novedades_.Generacion();
    try {
      Revisar();
    } catch (const std::exception& e) {
      // The journal failed; the printers say so, and the next look retries.
      std::fprintf(plataforma::Registro(), "fiscald: eventos: %s\n", e.what());
    }
    novedades_.Esperar(visto, std::chrono::steady_clock::now() + kMirada);
  }
}

void Eventos::Revisar() {
  for (json& i : impresoras_()) {
    const std::string nombre = i.value("nombre", "");
    std::string texto = i.dump();
    // A printer seen for the first time gets an empty entry here, which any state differs from.
    std::string& visto = impresoras_vistas_[nombre];
    if (visto == texto) continue;
    visto = std::move(texto);
    if (!primera_) Publicar("impresora", std::move(i));
  }
  std::set<std::string> leidos;
  for (const Diario::Vistazo& v : diario_.Cambiantes(hasta_seq_)) {
    hasta_seq_ = std::max(hasta_seq_, v.seq);
    leidos.insert(v.id);
    auto antes = vivos_.find(v.id);
    // A job not yet tracked counts as changed, so a job that is new and already hecho between two
    // looks is published once, as hecho.
    const bool cambio = antes == vivos_.end() || antes->second.second != v.estado;
    if (cambio && !primera_)
      Publicar("trabajo", {{"id", v.id}, {"impresora", v.impresora}, {"estado", v.estado}});
    if (PuedeCambiar(v.estado))
      vivos_[v.id] = {v.impresora, v.estado};
    else if (antes != vivos_.end())
      vivos_.erase(antes);
  }
  // A job that left the states that change, since the last look.
  for (auto it = vivos_.begin(); it != vivos_.end();) {
    if (leidos.count(it->first)) {
      ++it;
      continue;
    }
    // A tracked job absent from Cambiantes has left the changeable states. It is published only if
    // its stored state differs, and it is dropped either way.
    const std::optional<std::string> estado = diario_.Estado(it->first);
    if (estado && *estado != it->second.second)
      Publicar("trabajo",
               {{"id", it->first}, {"impresora", it->second.first}, {"estado", *estado}});
    it = vivos_.erase(it);
  }
  primera_ = false;
}

void Eventos::Publicar(const char* tipo, json datos) {
  {
    std::lock_guard l(mutex_);
    guardados_.push_back({++numero_, tipo, std::move(datos)});
    // numero_ keeps counting after the oldest event is dropped, so no number is reused.
    if (guardados_.size() > kGuardados) guardados_.pop_front();
  }
  hay_.notify_all();
}

std::optional<uint64_t> Eventos::Reanudar(const std::string& ultimo) {
  const size_t guion = ultimo.rfind('-');
  if (guion == std::string::npos || ultimo.compare(0, guion, corrida_) != 0) return std::nullopt;
  const std::string n = ultimo.substr(guion + 1);
  // Nineteen digits are always below 2^64, so stoull cannot overflow.
  if (n.empty() || n.size() > 19 || n.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const uint64_t visto = std::stoull(n);
  std::lock_guard l(mutex_);
  const uint64_t primero = guardados_.empty() ? numero_ + 1 : guardados_.front().numero;
  // With events 10 to 2057 kept, a client at 9 resumes and one at 8 does not. With none kept, only
  // numero_ itself passes.
  if (visto > numero_ || visto + 1 < primero) return std::nullopt;
  return visto;
}

void Eventos::Esperar(uint64_t numero, std::chrono::steady_clock::time_point hasta) {
  std::unique_lock l(mutex_);
  hay_.wait_until(l, hasta, [&] { return numero_ > numero || parado_; });
}

bool Eventos::Despues(uint64_t numero, std::vector<Evento>& eventos) {
  std::lock_guard l(mutex_);
  eventos.clear();
  for (const Evento& e : guardados_)
    if (e.numero > numero) eventos.push_back(e);
  // True when nothing was missed: no event followed `numero`, or the oldest kept event is at most
  // `numero` + 1.
  return numero_ == numero || (!guardados_.empty() && guardados_.front().numero <= numero + 1);
}

uint64_t Eventos::Ultimo() {
  std::lock_guard l(mutex_);
  return numero_;
}

std::string Eventos::Id(uint64_t numero) const { return corrida_ + "-" + std::to_string(numero); }

std::string Eventos::Texto(const std::string& tipo, const json& datos, uint64_t numero) const {
  // A compact dump keeps the data on one line, and invalid UTF-8 is replaced instead of throwing.
  return "event: " + tipo + "\nid: " + Id(numero) +
         "\ndata: " + datos.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

}  // namespace fiscald
