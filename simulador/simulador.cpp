/*
 * Serves the printer's side of a serial line on a thread of its own. Iniciar opens the line (a new
 * pseudo-terminal or a named device, with an optional symbolic link swapped into place) and starts
 * Correr, which pulls bytes through Siguiente into the decoder and hands each result to Atender.
 * Good frames reach AtenderTrama, which takes this frame's share of the pending faults under
 * mutex_fallas_. It then fakes a NAK or a silence, or runs the command (or repeats the last answer
 * for a repeated sequence), before sending keep-alives, the Hasar ACK and the answer with any
 * corruption. The byte counters and esperando_ let another thread tell when the printer is idle,
 * and Detener must end the thread before the line is released.
 */
#include "simulador/simulador.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace simulador {

using std::chrono::milliseconds;
using Reloj = std::chrono::steady_clock;

namespace {

// Puts a new block check after the ETX of an answer whose bytes changed.
void RehacerSuma(std::string& r) {
  // The answer must hold an ETX followed by four check bytes; anything shorter is left as it is.
  // The check is computed over everything up to and including ETX and replaces exactly those four
  // bytes, so only the changed byte is wrong in the frame.
  size_t etx = r.find(static_cast<char>(kETX));
  if (etx == std::string::npos || r.size() < etx + 5) return;
  r.replace(etx + 1, 4, SumaBloque(r.substr(0, etx + 1)));
}

}  // namespace

// config_ is declared before impresora_, so it is already filled when the printer is built from
// it; the starting faults go in through CambiarFallas, under the same lock the line thread takes.
Simulador::Simulador(Configuracion c)
    : config_(std::move(c)), impresora_(config_.protocolo, config_.modelo) {
  impresora_.CambiarCondiciones(config_.condiciones);
  impresora_.RolloEnArchivo(config_.rollo);
  diario_.Archivo(config_.diario);
  CambiarFallas([&](Fallas& f) { f = config_.fallas; });
}

Simulador::~Simulador() { Detener(); }

bool Simulador::AbrirLinea(std::string& error) {
  // A blank device means a fresh pseudo-terminal.
  linea_ = config_.dispositivo.empty() ? Linea::AbrirPty(error)
                                       : Linea::AbrirDispositivo(config_.dispositivo, error);
  if (!linea_) return false;
  linea_->FijarBaudios(config_.baudios);
  if (config_.enlace.empty()) return true;
  // A new link put in place of the old in one step: a host never finds
  // the path half made.
  const std::string nuevo = config_.enlace + ".nuevo";
  // A temporary link left over from an earlier run would make symlink fail, so it goes first;
  // rename then replaces any existing link in a single step.
  unlink(nuevo.c_str());
  if (symlink(linea_->RutaEsclavo().c_str(), nuevo.c_str()) != 0 ||
      rename(nuevo.c_str(), config_.enlace.c_str()) != 0) {
    error = config_.enlace + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool Simulador::Desenchufar(double segundos) {
  diario_.Anotar({0,
                  "tx",
                  "linea",
                  {},
                  -1,
                  -1,
                  {},
                  -1,
                  -1,
                  "desenchufada por " + std::to_string(segundos) + " s"});
  // Hanging up, removing the link and throwing away unread bytes and the decoder's partial frame
  // is what a pulled cable does: nothing read before it survives.
  linea_->Colgar();
  if (!config_.enlace.empty()) unlink(config_.enlace.c_str());
  entrada_.clear();
  decodificador_.Reiniciar();
  // For example, 2.5 s waits 2500 ms, checked every 20 ms.
  const auto hasta = Reloj::now() + milliseconds(static_cast<long>(segundos * 1000));
  // Back at once when told (end-keepalives), as a held answer would go.
  soltar_ = false;
  // Ends early on Detener or SoltarRespuesta.
  while (!detener_ && !soltar_ && Reloj::now() < hasta)
    std::this_thread::sleep_for(milliseconds(20));
  std::string error;
  // Reopening makes a new line and repoints the link; if that fails, the simulator stops and says
  // why in the journal.
  if (!AbrirLinea(error)) {
    diario_.Anotar({0, "tx", "linea", {}, -1, -1, {}, -1, -1, "no volvio: " + error});
    detener_ = true;
    return false;
  }
  diario_.Anotar({0, "tx", "linea", {}, -1, -1, {}, -1, -1, "enchufada"});
  return true;
}

bool Simulador::Iniciar(std::string& error) {
  if (!AbrirLinea(error)) return false;
  if (!config_.pendiente.empty()) {
    // The pending bytes are written before the thread starts, so they are on the line before
    // anything is answered; the journal notes them after the write.
    Escribir(config_.pendiente);
    diario_.Anotar({0, "tx", "basura", config_.pendiente, -1, -1, {}, -1, -1, "ya en la linea"});
  }
  hilo_ = std::thread([this] { Correr(); });
  return true;
}

void Simulador::Detener() {
  // Set first, so the loops in Correr, Esperar, EsperarAck and Desenchufar all end; the thread is
  // joined before linea_ is reset because it still uses the line. The destructor calls this again,
  // and a second call finds the thread already joined.
  detener_ = true;
  if (hilo_.joinable()) hilo_.join();
  linea_.reset();
  if (!config_.enlace.empty()) unlink(config_.enlace.c_str());
}

const std::string& Simulador::Ruta() const {
  // A static empty string, so the returned reference stays valid when there is neither a link nor
  // a line.
  static const std::string vacia;
  if (!config_.enlace.empty()) return config_.enlace;
  return linea_ ? linea_->RutaEsclavo() : vacia;
}

void Simulador::CambiarFallas(const std::function<void(Fallas&)>& cambio) {
  std::lock_guard<std::mutex> l(mutex_fallas_);
  cambio(fallas_);
}

Fallas Simulador::LeerFallas() const {
  std::lock_guard<std::mutex> l(mutex_fallas_);
  return fallas_;
}

void Simulador::OlvidarUltimaRespuesta() {
  std::lock_guard<std::mutex> l(mutex_ultima_);
  hay_ultima_ = false;
}

bool Simulador::Siguiente(uint8_t& b, milliseconds espera) {
  // The line is read only when every byte already read has been handled, waiting at most `espera`.
  // A negative count means the line is gone and stops the simulator; zero means nothing came in
  // time.
  if (entrada_.empty()) {
    uint8_t buf[512];
    int n = linea_->Leer(buf, sizeof buf, espera);
    if (n < 0) {
      diario_.Anotar({0, "rx", "linea", {}, -1, -1, {}, -1, -1, "linea cerrada"});
      detener_ = true;
      return false;
    }
    if (n == 0) return false;
    // Busy from the first byte on, before the count says it was taken.
    esperando_ = false;
    leidos_ += static_cast<uint64_t>(n);
    entrada_.insert(entrada_.end(), buf, buf + n);
  }
  b = entrada_.front();
  entrada_.pop_front();
  return true;
}

void Simulador::Correr() {
  std::string ignorados;
  while (!detener_) {
    uint8_t b;
    // esperando_ is true only while nothing read is left unhandled; Siguiente clears it as soon as
    // new bytes arrive.
    if (entrada_.empty()) esperando_ = true;
    if (!Siguiente(b, milliseconds(50))) {
      // Bytes that arrive during a silence are gathered in ignorados and journaled as one event
      // once the silence is over, either on an idle poll like this one or just before the next
      // byte is decoded.
      if (!ignorados.empty() && Reloj::now() >= silencio_hasta_.load()) {
        diario_.Anotar({0, "rx", "ignorado", ignorados, -1, -1, {}, -1, -1, "silencio"});
        ignorados.clear();
      }
      continue;
    }
    if (Reloj::now() < silencio_hasta_.load()) {
      ignorados.push_back(static_cast<char>(b));
      continue;
    }
    if (!ignorados.empty()) {
      diario_.Anotar({0, "rx", "ignorado", ignorados, -1, -1, {}, -1, -1, "silencio"});
      ignorados.clear();
    }
    if (auto r = decodificador_.Empujar(b)) Atender(*r);
  }
  terminado_ = true;
}

bool Simulador::Escribir(std::string_view bytes) {
  // Counted before they go: a host that has them must find them counted.
  escritos_ += bytes.size();
  return linea_->Escribir(bytes);
}

bool Simulador::Enviar(const std::string& bytes, const std::string& tipo, const std::string& nota) {
  // The journal gets the bytes before they are written, and a second event when the write fails.
  diario_.Anotar({0, "tx", tipo, bytes, -1, -1, {}, -1, -1, nota});
  bool ok = Escribir(bytes);
  if (!ok)
    diario_.Anotar({0, "tx", "linea", {}, -1, -1, {}, -1, -1, "no se pudo escribir " + tipo});
  return ok;
}

void Simulador::Atender(const Recibido& r) {
  Evento e{0, "rx", {}, r.bytes, -1, -1, {}, -1, -1, r.motivo};
  switch (r.tipo) {
    case Recibido::Tipo::Suelto: e.tipo = "suelto"; break;
    case Recibido::Tipo::Descarte: e.tipo = "descarte"; break;
    case Recibido::Tipo::TramaMala: e.tipo = "trama_mala"; break;
    case Recibido::Tipo::Trama:
      e.tipo = "trama";
      e.secuencia = r.trama.secuencia;
      e.codigo = r.trama.codigo;
      e.campos = r.trama.campos;
      break;
  }
  // Consecutive stray bytes (the host's ACKs, echoes) are noted one by one:
  // they are few and tests look for them.
  diario_.Anotar(e);
  // A frame that failed its checks is answered with a NAK. Stray and discarded bytes are only
  // journaled.
  if (r.tipo == Recibido::Tipo::TramaMala) {
    Enviar(std::string(1, static_cast<char>(kNAK)), "nak", r.motivo);
  } else if (r.tipo == Recibido::Tipo::Trama) {
    AtenderTrama(r.trama, r.bytes);
  }
}

void Simulador::AtenderTrama(const Trama& t, const std::string& bytes) {
  (void)bytes;
  Fallas f;
  {
    std::lock_guard<std::mutex> l(mutex_fallas_);
    // One frame takes one step of the fault list. With codigo set, frames of other codes pass
    // untouched and codigo is never cleared. Then saltar frames run normally, then each NAK takes
    // one frame, and a silence takes its whole length at once. Only after that do the remaining
    // faults act on one frame. Example: codigo 0x2A, saltar 1, nak 2: the first 0x2A frame runs,
    // the next two get NAK, and the fourth carries the other faults.
    if (fallas_.codigo >= 0 && fallas_.codigo != t.codigo) {
      // The faults wait for their command.
    } else if (fallas_.saltar > 0) {
      --fallas_.saltar;
    } else if (fallas_.nak > 0) {
      --fallas_.nak;
      f.nak = 1;
    } else if (fallas_.silencio > 0) {
      f.silencio = fallas_.silencio;
      fallas_.silencio = 0;
    } else {
      // f copies every fault, so this frame still sees the counters and one-shot faults that are
      // lowered or cleared just below.
      f = fallas_;
      auto bajar = [](int& n) {
        if (n > 0) --n;
      };
      bajar(fallas_.suma_erronea);
      bajar(fallas_.secuencia_erronea);
      bajar(fallas_.codigo_erroneo);
      bajar(fallas_.buffer_lleno);
      fallas_.espera_cada = fallas_.espera_durante = 0;
      fallas_.cortar = fallas_.colgar = false;
      fallas_.desenchufar = 0;
      fallas_.basura.clear();
      fallas_.rechazar_campo = 0;
    }
  }
  if (f.nak) {
    Enviar(std::string(1, static_cast<char>(kNAK)), "nak", "falla pedida");
    return;
  }
  if (f.silencio > 0) {
    // For example, 1.5 s of silence sets the deadline 1500 ms ahead; until then Correr ignores
    // every byte, so the host's resends go unanswered too.
    silencio_hasta_ = Reloj::now() + milliseconds(static_cast<long>(f.silencio * 1000));
    diario_.Anotar({0,
                    "tx",
                    "silencio",
                    {},
                    -1,
                    -1,
                    {},
                    -1,
                    -1,
                    "sin respuesta por " + std::to_string(f.silencio) + " s"});
    return;
  }
  // Counted only for frames that get an answer, not for NAK or silence.
  ++atendidas_;

  std::string respuesta, nota;
  int trabajo_ms = 0;
  {
    std::lock_guard<std::mutex> l(mutex_ultima_);
    // A repeated sequence gets the stored bytes again without running the command a second time.
    if (hay_ultima_ && t.secuencia == ultima_secuencia_) {
      respuesta = ultima_respuesta_;
      nota = "repetida: no se ejecuta";
    }
  }
  if (respuesta.empty()) {
    // The status is read but the command is not run and not stored as the last answer, so a resend
    // with the same sequence does run it.
    if (f.buffer_lleno > 0) {
      uint16_t impresora, fiscal;
      impresora_.EstadoActual(impresora, fiscal);
      respuesta = ArmarRespuesta(t.secuencia, t.esc, t.codigo, impresora | kImpresoraBufferLleno,
                                 fiscal, {});
      nota = "buffer lleno: no se ejecuta";
    } else {
      // The refusal is armed in the printer just before it runs this command.
      if (f.rechazar_campo > 0) impresora_.RechazarCampo(f.rechazar_campo);
      Respuesta r = impresora_.Ejecutar(t);
      respuesta = ArmarRespuesta(t.secuencia, t.esc, t.codigo, r.impresora, r.fiscal, r.campos);
      trabajo_ms = r.trabajo_ms;
      std::lock_guard<std::mutex> l(mutex_ultima_);
      hay_ultima_ = true;
      ultima_secuencia_ = t.secuencia;
      ultima_respuesta_ = respuesta;
    }
  }

  // On Hasar the ACK, with 0xA1 before it when configured, goes out before any keep-alive or
  // answer.
  if (config_.protocolo == Protocolo::Hasar) {
    if (config_.byte_a1) Enviar(std::string(1, '\xA1'), "a1");
    Enviar(std::string(1, static_cast<char>(kACK)), "ack");
  }
  if (f.espera_durante > 0) {
    // Cleared first, so a release ordered earlier cannot cut these keep-alives short.
    soltar_ = false;
    Esperar(
        static_cast<int>(f.espera_durante * 1000),
        f.espera_cada > 0 ? static_cast<int>(f.espera_cada * 1000) : config_.intervalo_espera_ms,
        /*hasta_soltar=*/true);
  }
  // Keep-alives for the command's own working time, which the printer reports.
  Esperar(trabajo_ms, config_.intervalo_espera_ms);
  // The command has run, but its answer is never sent.
  if (f.desenchufar > 0) {
    Desenchufar(f.desenchufar);
    return;
  }

  // Faults on the answer.
  size_t pos_codigo = t.esc ? 3 : 2;
  if (f.secuencia_erronea > 0) {
    // The sequence is stepped by one and wraps 0x7E to 0x21; for example 0x20 becomes 0x21. The
    // check is then redone, so only the sequence is wrong.
    respuesta[1] = static_cast<char>(respuesta[1] == 0x7E ? 0x21 : respuesta[1] + 1);
    RehacerSuma(respuesta);
    nota += (nota.empty() ? "" : "; ") + std::string("secuencia erronea");
  }
  if (f.codigo_erroneo > 0) {
    // Flips the lowest bit, so 0x2A becomes 0x2B.
    respuesta[pos_codigo] = static_cast<char>(respuesta[pos_codigo] ^ 0x01);
    RehacerSuma(respuesta);
    nota += (nota.empty() ? "" : "; ") + std::string("codigo erroneo");
  }
  if (f.suma_erronea > 0) {
    char& ultimo = respuesta.back();
    // The last check character becomes '1' if it was '0', and '0' otherwise; the check is not
    // redone.
    ultimo = ultimo == '0' ? '1' : '0';
    nota += (nota.empty() ? "" : "; ") + std::string("suma de bloque erronea");
  }
  if (!f.basura.empty()) Enviar(f.basura, "basura", "antes del STX");
  if (f.cortar || f.colgar) {
    // For example, a 21-byte answer sends only its first 10 bytes.
    std::string mitad = respuesta.substr(0, respuesta.size() / 2);
    Enviar(mitad, "corte", "respuesta cortada a la mitad");
    if (f.colgar) {
      // Give the host time to read the half answer: a hang-up drops what
      // is still queued.
      std::this_thread::sleep_for(milliseconds(300));
      diario_.Anotar({0, "tx", "linea", {}, -1, -1, {}, -1, -1, "colgada"});
      linea_->Colgar();
      // After a hang-up the line thread stops for good; nothing reopens the line.
      detener_ = true;
    }
    return;
  }
  EnviarRespuesta(respuesta, t, nota);
}

void Simulador::AnotarRespuesta(const std::string& bytes, const std::string& nota) {
  Evento e{0, "tx", "respuesta", bytes, -1, -1, {}, -1, -1, nota};
  Trama leida;
  std::string motivo;
  // The answer is parsed again only to fill the journal. Its first two fields are the printer and
  // fiscal status in hex, and the rest are the answer's own fields.
  if (LeerTrama(bytes, leida, motivo)) {
    e.secuencia = leida.secuencia;
    e.codigo = leida.codigo;
    if (leida.campos.size() >= 2) {
      // The "0" in front keeps stoul from throwing on an empty field, which then reads as 0.
      e.impresora = static_cast<int>(std::stoul("0" + leida.campos[0], nullptr, 16) & 0xFFFF);
      e.fiscal = static_cast<int>(std::stoul("0" + leida.campos[1], nullptr, 16) & 0xFFFF);
      e.campos.assign(leida.campos.begin() + 2, leida.campos.end());
    }
  }
  // Journaled before it goes out, so that whoever reads the journal once
  // the host has the answer finds it there.
  diario_.Anotar(std::move(e));
  if (!Escribir(bytes))
    diario_.Anotar({0, "tx", "linea", {}, -1, -1, {}, -1, -1, "no se pudo escribir la respuesta"});
}

void Simulador::EnviarRespuesta(std::string respuesta, const Trama& t, const std::string& nota) {
  (void)t;
  AnotarRespuesta(respuesta, nota);
  // Epson has no acknowledgement: one send ends it.
  if (config_.protocolo != Protocolo::Hasar) return;
  // Hasar: the host acknowledges the answer; without it the answer goes again.
  for (int i = 0; i < config_.reenvios && !detener_; ++i) {
    if (EsperarAck()) return;
    AnotarRespuesta(respuesta, "reenvio sin ACK del host");
  }
  if (!EsperarAck())
    diario_.Anotar(
        {0, "tx", "sin_ack", {}, -1, -1, {}, -1, -1, "el host no confirmo la respuesta"});
}

bool Simulador::EsperarAck() {
  auto limite = Reloj::now() + milliseconds(config_.espera_ack_ms);
  while (!detener_) {
    auto resta = std::chrono::duration_cast<milliseconds>(limite - Reloj::now());
    if (entrada_.empty()) {
      // Time is up only when nothing is waiting either: this thread may
      // run late on a busy machine, after the host's ACK came in time.
      uint8_t b;
      // Reads wait at most 50 ms, so detener_ is checked often; the clamp keeps a wait that is
      // already past due at zero instead of negative.
      if (!Siguiente(b, std::clamp(resta, milliseconds(0), milliseconds(50)))) {
        if (resta.count() <= 0) return false;
        continue;
      }
      // Put back, so the checks below see it like any byte that was already waiting.
      entrada_.push_front(b);
    }
    uint8_t b = entrada_.front();
    if (b == kSTX) return true;  // the host moved on (or resends): its frame is handled next
    entrada_.pop_front();
    if (b == kACK) {
      diario_.Anotar(
          {0, "rx", "ack", std::string(1, static_cast<char>(b)), -1, -1, {}, -1, -1, {}});
      return true;
    }
    // Any other byte is skipped and noted, and the wait goes on.
    diario_.Anotar({0,
                    "rx",
                    "suelto",
                    std::string(1, static_cast<char>(b)),
                    -1,
                    -1,
                    {},
                    -1,
                    -1,
                    "esperando ACK"});
  }
  return false;
}

void Simulador::Esperar(int duracion_ms, int cada_ms, bool hasta_soltar) {
  // No work means no keep-alives at all.
  if (duracion_ms <= 0) return;
  // A zero or negative interval falls back to 500 ms.
  if (cada_ms <= 0) cada_ms = 500;
  // One keep-alive at once, then one every `cada_ms` while the work lasts
  // (or, for a fault, until an order lets the answer go).
  auto fin = Reloj::now() + milliseconds(duracion_ms);
  while (!detener_ && !(hasta_soltar && soltar_) && Reloj::now() < fin) {
    Enviar(std::string(1, static_cast<char>(config_.byte_espera)), "espera");
    Reloj::duration resta = fin - Reloj::now();
    std::this_thread::sleep_for(std::min<Reloj::duration>(resta, milliseconds(cada_ms)));
  }
}

}  // namespace simulador
