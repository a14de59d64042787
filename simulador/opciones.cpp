/*
 * Turns command-line options and runtime orders into a Configuracion through one table that maps
 * each option name to whether it takes a value, a help text and an action that writes into the
 * configuration. LeerLineaDeOrdenes walks the program arguments, taking "--name value" or
 * "--name=value". AplicarOrden reads ';'-separated orders while the simulator runs: it starts from
 * the current conditions and model, applies the orders to a scratch configuration, then adds the
 * faults to the pending ones and replaces conditions and model. Ayuda prints the same table, so
 * help and parsing list the same names.
 */
#include "simulador/opciones.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace simulador {

namespace {

// Base 10; the whole text must be consumed and in range, so "12x" and "" both fail. An overflowing
// value comes back from strtol clamped and is then refused by the range check. `r` is written even
// when false is returned.
bool Entero(const std::string& v, long minimo, long maximo, long& r) {
  char* fin = nullptr;
  r = std::strtol(v.c_str(), &fin, 10);
  return !v.empty() && *fin == 0 && r >= minimo && r <= maximo;
}

// NaN fails `r >= 0` and infinity fails `r < 1e6`, so both are refused along with negatives.
bool Real(const std::string& v, double& r) {
  char* fin = nullptr;
  r = std::strtod(v.c_str(), &fin);
  return !v.empty() && *fin == 0 && r >= 0 && r < 1e6;
}

// Hexadecimal without a required prefix: "1F" gives 31. A value above FFFF, such as "10000", is
// refused; `r` is only written on success.
bool Palabra16(const std::string& v, uint16_t& r) {
  char* fin = nullptr;
  unsigned long n = std::strtoul(v.c_str(), &fin, 16);
  if (v.empty() || *fin != 0 || n > 0xFFFF) return false;
  r = static_cast<uint16_t>(n);
  return true;
}

using Accion = std::function<bool(Configuracion&, const std::string&)>;

// `con_valor` decides whether the next argument, or the next word of an order, is taken as the
// value; actions of options without a value ignore the string they get.
struct Opcion {
  bool con_valor;
  const char* ayuda;
  Accion accion;
};

// One action for any counter of Fallas, chosen by pointer to member; accepts 0 to 1000000.
Accion Contador(int Fallas::*campo) {
  return [campo](Configuracion& c, const std::string& v) {
    long n;
    if (!Entero(v, 0, 1000000, n)) return false;
    c.fallas.*campo = static_cast<int>(n);
    return true;
  };
}

// The value text is ignored; the field always gets the fixed `valor`.
Accion Bandera(bool Condiciones::*campo, bool valor) {
  return [campo, valor](Configuracion& c, const std::string&) {
    c.condiciones.*campo = valor;
    return true;
  };
}

// On bad hex the forced-bits word is left as it was and the option fails.
Accion Bits(uint16_t Condiciones::*campo) {
  return [campo](Configuracion& c, const std::string& v) {
    return Palabra16(v, c.condiciones.*campo);
  };
}

// A list of command codes in hexadecimal, added to or taken off the
// model's unknown commands.
Accion Codigos(bool desconocer) {
  // Each comma-separated code must be at most FF. On a bad code the option fails; codes already
  // handled changed only the scratch configuration, which both callers drop on failure. An empty
  // list changes nothing and succeeds.
  return [desconocer](Configuracion& c, const std::string& v) {
    std::stringstream ss(v);
    std::string cod;
    while (std::getline(ss, cod, ',')) {
      uint16_t n;
      if (!Palabra16(cod, n) || n > 0xFF) return false;
      if (desconocer)
        c.modelo.desconocidos.insert(static_cast<uint8_t>(n));
      else
        c.modelo.desconocidos.erase(static_cast<uint8_t>(n));
    }
    return true;
  };
}

// Built once on first call. Being a std::map, it also makes Ayuda list the options in alphabetical
// order.
const std::map<std::string, Opcion>& Tabla() {
  // clang-format off
  static const std::map<std::string, Opcion> tabla = {
      {"protocol", {true, "epson|hasar", [](Configuracion& c, const std::string& v) {
         // Any other word is refused and the protocol stays as it was.
         if (v != "epson" && v != "hasar") return false;
         c.protocolo = v == "epson" ? Protocolo::Epson : Protocolo::Hasar;
         return true;
       }}},
      {"device", {true, "PATH  serve this device instead of a new pseudo-terminal",
                  [](Configuracion& c, const std::string& v) { c.dispositivo = v; return !v.empty(); }}},
      {"baud", {true, "N  pace the line at N baud (default: no pacing)",
                [](Configuracion& c, const std::string& v) {
                  // 0 is allowed and means no pacing.
                  long n;
                  if (!Entero(v, 0, 4000000, n)) return false;
                  c.baudios = static_cast<int>(n);
                  return true;
                }}},
      {"journal", {true, "FILE  journal of the line, JSON lines",
                   [](Configuracion& c, const std::string& v) { c.diario = v; return true; }}},
      {"link", {true, "PATH  a symbolic link to the line, printed instead of its path; it "
                      "follows the line when --unplug brings it back",
                [](Configuracion& c, const std::string& v) { c.enlace = v; return true; }}},
      {"roll", {true, "FILE  paper roll as text",
                [](Configuracion& c, const std::string& v) { c.rollo = v; return true; }}},
      {"model", {true, "NAME  model name the printer reports",
                 [](Configuracion& c, const std::string& v) { c.modelo.nombre = v; return true; }}},
      {"serial", {true, "TEXT  serial number the printer reports",
                  [](Configuracion& c, const std::string& v) { c.modelo.serie = v; return true; }}},
      {"unknown", {true, "HEX,...  command codes the model does not know (e.g. 73,93,98,52,4F)",
                   Codigos(true)}},
      {"known", {true, "HEX,...  take these codes off the unknown list", Codigos(false)}},
      {"not-fiscalised", {false, "fiscal bits 9 and 10 clear; no fiscal documents, no Z",
                          [](Configuracion& c, const std::string&) { c.modelo.fiscalizada = false; return true; }}},
      {"fiscalised", {false, "fiscal bits 9 and 10 set (default)",
                      [](Configuracion& c, const std::string&) { c.modelo.fiscalizada = true; return true; }}},
      {"z-due", {false, "a Z closing is due (fiscal bit 11); documents are refused",
                 [](Configuracion& c, const std::string&) { c.modelo.cierre_z_pendiente = true; return true; }}},
      {"a1", {false, "Hasar: send 0xA1 before each ACK",
              [](Configuracion& c, const std::string&) { c.byte_a1 = true; return true; }}},
      {"keepalive-byte", {true, "dc2|dc4  the keep-alive byte (default dc2)",
                          [](Configuracion& c, const std::string& v) {
                            // Only these two words are accepted; the byte constants come from the
                            // included headers.
                            if (v != "dc2" && v != "dc4") return false;
                            c.byte_espera = v == "dc2" ? kDC2 : kDC4;
                            return true;
                          }}},
      {"work-scale", {true, "F  scale the working time of long commands (0: none; default 1)",
                      [](Configuracion& c, const std::string& v) { return Real(v, c.modelo.escala_trabajo); }}},
      {"ack-wait", {true, "MS  Hasar: wait for the host's ACK (default 1000)",
                    [](Configuracion& c, const std::string& v) {
                      // At least 1 ms, so a Hasar answer always waits some time for the ACK.
                      long n;
                      if (!Entero(v, 1, 600000, n)) return false;
                      c.espera_ack_ms = static_cast<int>(n);
                      return true;
                    }}},
      {"resends", {true, "N  Hasar: answers sent again without ACK (default 3)",
                   [](Configuracion& c, const std::string& v) {
                     // 0 allowed: the answer is sent once and never repeated.
                     long n;
                     if (!Entero(v, 0, 100, n)) return false;
                     c.reenvios = static_cast<int>(n);
                     return true;
                   }}},
      {"pending", {true, "HEX  bytes already waiting on the line at start",
                   [](Configuracion& c, const std::string& v) { return LeerHexa(v, c.pendiente); }}},
      // Faults.
      {"nak", {true, "N  answer the next N good frames with NAK", Contador(&Fallas::nak)}},
      {"bad-bcc", {true, "N  corrupt the block check of the next N answers", Contador(&Fallas::suma_erronea)}},
      {"bad-seq", {true, "N  wrong sequence number in the next N answers", Contador(&Fallas::secuencia_erronea)}},
      {"bad-cmd", {true, "N  wrong command code in the next N answers", Contador(&Fallas::codigo_erroneo)}},
      {"buffer-full", {true, "N  printer bit 6 on the next N answers, command not taken", Contador(&Fallas::buffer_lleno)}},
      {"reject-field", {true, "N  refuse the next command with fiscal bit 4 naming field N", Contador(&Fallas::rechazar_campo)}},
      {"silence", {true, "T  the next frame gets no answer; the line is ignored for T seconds",
                   [](Configuracion& c, const std::string& v) { return Real(v, c.fallas.silencio); }}},
      {"keepalives", {true, "T,D  before the next answer, keep-alives every T seconds for D seconds",
                      [](Configuracion& c, const std::string& v) {
                        // "T,D" split at the first comma: "0.5,3" means a keep-alive every 0.5 s
                        // for 3 s. T must be positive; D may be 0, which AplicarOrden treats as
                        // not given.
                        size_t coma = v.find(',');
                        if (coma == std::string::npos) return false;
                        return Real(v.substr(0, coma), c.fallas.espera_cada) &&
                               Real(v.substr(coma + 1), c.fallas.espera_durante) &&
                               c.fallas.espera_cada > 0;
                      }}},
      {"end-keepalives", {false, "end the keep-alives being sent now: the answer they hold goes out",
                          [](Configuracion& c, const std::string&) { c.fallas.soltar = true; return true; }}},
      {"cut", {false, "send only the first half of the next answer",
               [](Configuracion& c, const std::string&) { c.fallas.cortar = true; return true; }}},
      {"hangup", {false, "send half of the next answer, then hang up the line",
                  [](Configuracion& c, const std::string&) { c.fallas.colgar = true; return true; }}},
      {"unplug", {true, "T  the next command runs, its answer is lost, the line hangs up for T "
                        "seconds and comes back on the same path (use --link)",
                  [](Configuracion& c, const std::string& v) {
                    // Seconds the line stays hung up; 0 is accepted and leaves the option without
                    // effect when merged into a running simulator.
                    return Real(v, c.fallas.desenchufar);
                  }}},
      {"fault-skip", {true, "N  the faults let N frames (of --fault-command) go first",
                      Contador(&Fallas::saltar)}},
      {"garbage", {true, "HEX  bytes before the STX of the next answer",
                   [](Configuracion& c, const std::string& v) { return LeerHexa(v, c.fallas.basura); }}},
      {"fault-command", {true, "HEX|any  the faults wait for a frame of this command code",
                         [](Configuracion& c, const std::string& v) {
                           // "any" is stored as -1; otherwise a single command code up to FF.
                           uint16_t n;
                           if (v == "any") c.fallas.codigo = -1;
                           else if (Palabra16(v, n) && n <= 0xFF) c.fallas.codigo = n;
                           else return false;
                           return true;
                         }}},
      // Conditions.
      {"paper", {true, "normal|low|out", [](Configuracion& c, const std::string& v) {
         // An unknown word fails the option and leaves the paper condition unchanged.
         if (v == "normal") c.condiciones.papel = Papel::Normal;
         else if (v == "low") c.condiciones.papel = Papel::Poco;
         else if (v == "out") c.condiciones.papel = Papel::Sin;
         else return false;
         return true;
       }}},
      {"fiscal-memory", {true, "normal|almost-full|full|error", [](Configuracion& c, const std::string& v) {
         // As with paper: an unknown word leaves the memory state unchanged.
         if (v == "normal") c.condiciones.memoria = MemoriaFiscal::Normal;
         else if (v == "almost-full") c.condiciones.memoria = MemoriaFiscal::CasiLlena;
         else if (v == "full") c.condiciones.memoria = MemoriaFiscal::Llena;
         else if (v == "error") c.condiciones.memoria = MemoriaFiscal::Error;
         else return false;
         return true;
       }}},
      {"drawer-open", {false, "cash drawer open", Bandera(&Condiciones::cajon_abierto, true)}},
      {"drawer-closed", {false, "cash drawer closed", Bandera(&Condiciones::cajon_abierto, false)}},
      {"battery-low", {false, "fiscal bit 2", Bandera(&Condiciones::bateria_baja, true)}},
      {"battery-ok", {false, "clears the low battery", Bandera(&Condiciones::bateria_baja, false)}},
      {"printer-error", {false, "printer bit 2", Bandera(&Condiciones::error_impresora, true)}},
      {"offline", {false, "printer bit 3", Bandera(&Condiciones::fuera_de_linea, true)}},
      {"online", {false, "clears the printer error and off-line bits", [](Configuracion& c, const std::string&) {
         // Clears both bits at once; there is no separate option to clear only one.
         c.condiciones.error_impresora = c.condiciones.fuera_de_linea = false;
         return true;
       }}},
      {"sheet-wait", {false, "Epson: waiting for a loose sheet (printer bit 8)", Bandera(&Condiciones::esperando_hoja, true)}},
      {"sheet-in", {false, "Epson: loose sheet in (printer bit 9)", [](Configuracion& c, const std::string&) {
         // A sheet going in also ends the wait for it, so bits 8 and 9 are not both set by this
         // option.
         c.condiciones.esperando_hoja = false;
         c.condiciones.hoja_colocada = true;
         return true;
       }}},
      {"set-printer-bits", {true, "HEX  force these printer status bits on", Bits(&Condiciones::impresora_poner)}},
      {"clear-printer-bits", {true, "HEX  force these printer status bits off", Bits(&Condiciones::impresora_quitar)}},
      {"set-fiscal-bits", {true, "HEX  force these fiscal status bits on", Bits(&Condiciones::fiscal_poner)}},
      {"clear-fiscal-bits", {true, "HEX  force these fiscal status bits off", Bits(&Condiciones::fiscal_quitar)}},
  };
  // clang-format on
  return tabla;
}

}  // namespace

// Spaces are dropped, then each pair of digits is one byte: "02 1B" gives 02h and 1Bh. An odd
// digit count fails; `bytes` is replaced only when every pair parses, and empty text gives no
// bytes.
bool LeerHexa(const std::string& texto, std::string& bytes) {
  std::string digitos;
  for (char c : texto)
    if (c != ' ') digitos.push_back(c);
  if (digitos.size() % 2) return false;
  std::string r;
  for (size_t i = 0; i < digitos.size(); i += 2) {
    uint16_t b;
    if (!Palabra16(digitos.substr(i, 2), b)) return false;
    r.push_back(static_cast<char>(b));
  }
  bytes = r;
  return true;
}

// 1 for an option with a value, 0 for one without, -1 for an unknown name. An unknown name takes
// no value here, and AplicarOpcion then reports it.
int ValoresDeOpcion(const std::string& nombre) {
  auto it = Tabla().find(nombre);
  return it == Tabla().end() ? -1 : (it->second.con_valor ? 1 : 0);
}

bool AplicarOpcion(Configuracion& c, const std::string& nombre, const std::string& valor,
                   std::string& error) {
  auto it = Tabla().find(nombre);
  if (it == Tabla().end()) {
    error = "opcion desconocida: " + nombre;
    return false;
  }
  // The action may have changed the configuration before failing; callers discard it on false.
  if (!it->second.accion(c, valor)) {
    error = "valor no valido para " + nombre + ": " + valor;
    return false;
  }
  return true;
}

// Stops at the first bad argument, leaving `c` partly filled.
bool LeerLineaDeOrdenes(const std::vector<std::string>& a, Configuracion& c, std::string& error) {
  for (size_t i = 0; i < a.size(); ++i) {
    std::string nombre = a[i], valor;
    if (nombre.rfind("--", 0) != 0) {
      error = "se esperaba una opcion: " + nombre;
      return false;
    }
    nombre = nombre.substr(2);
    // With "=", the text after it is the value even for an option that takes none, whose action
    // then ignores it.
    if (size_t igual = nombre.find('='); igual != std::string::npos) {
      valor = nombre.substr(igual + 1);
      nombre = nombre.substr(0, igual);
    } else if (ValoresDeOpcion(nombre) == 1) {
      if (i + 1 >= a.size()) {
        error = "falta el valor de " + nombre;
        return false;
      }
      valor = a[++i];
    }
    if (!AplicarOpcion(c, nombre, valor, error)) return false;
  }
  return true;
}

// Works on a scratch configuration so that a failing order leaves the simulator untouched: nothing
// reaches it before every part has parsed.
bool AplicarOrden(Simulador& s, const std::string& orden, std::string& error) {
  Configuracion c;
  // Counters start at zero, so they hold only what this order adds.
  c.fallas = Fallas{};
  // Starts from the current fault command, so an order without fault-command keeps it when the
  // merge copies it back.
  c.fallas.codigo = s.LeerFallas().codigo;
  // Conditions and model start from the current ones, so an order changes only the fields it names
  // before they are written back whole.
  c.condiciones = s.impresora().LeerCondiciones();
  c.modelo = s.impresora().LeerModelo();
  std::stringstream partes(orden);
  std::string parte;
  // Each ';' part is one option; blank parts are skipped. The name may keep its "--"; words after
  // the value are ignored.
  while (std::getline(partes, parte, ';')) {
    std::stringstream palabras(parte);
    std::string nombre, valor;
    if (!(palabras >> nombre)) continue;
    if (nombre.rfind("--", 0) == 0) nombre = nombre.substr(2);
    int n = ValoresDeOpcion(nombre);
    // The value is one space-free word, so "garbage 02 03" takes only "02", unlike the command
    // line, where LeerHexa accepts spaces.
    if (n == 1 && !(palabras >> valor)) {
      error = "falta el valor de " + nombre;
      return false;
    }
    static const std::set<std::string> solo_al_inicio = {
        "protocol", "device",         "baud",     "journal", "roll", "pending",
        "a1",       "keepalive-byte", "ack-wait", "resends", "link"};
    // These options are refused in orders; they can only be given on the command line.
    if (solo_al_inicio.count(nombre)) {
      error = nombre + " solo se puede dar al iniciar";
      return false;
    }
    if (!AplicarOpcion(c, nombre, valor, error)) return false;
  }
  // Faults add to the pending ones; conditions and model replace theirs.
  s.CambiarFallas([&](Fallas& f) {
    const Fallas& n = c.fallas;
    f.nak += n.nak;
    f.suma_erronea += n.suma_erronea;
    f.secuencia_erronea += n.secuencia_erronea;
    f.codigo_erroneo += n.codigo_erroneo;
    f.buffer_lleno += n.buffer_lleno;
    if (n.silencio > 0) f.silencio = n.silencio;
    if (n.espera_durante > 0) {
      f.espera_cada = n.espera_cada;
      f.espera_durante = n.espera_durante;
    }
    if (n.rechazar_campo > 0) f.rechazar_campo = n.rechazar_campo;
    f.cortar = f.cortar || n.cortar;
    f.colgar = f.colgar || n.colgar;
    if (n.desenchufar > 0) f.desenchufar = n.desenchufar;
    if (n.saltar > 0) f.saltar = n.saltar;
    if (!n.basura.empty()) f.basura = n.basura;
    f.codigo = n.codigo;
  });
  // Replaced whole, which keeps unnamed fields because `c` began from the current values.
  s.impresora().CambiarCondiciones(c.condiciones);
  s.impresora().CambiarModelo(c.modelo);
  // Done after conditions and model are in effect, so the held answer goes out with the new state.
  if (c.fallas.soltar) s.SoltarRespuesta();
  return true;
}

std::string Ayuda() {
  std::string r =
      "fiscalsim: a simulated fiscal printer on a pseudo-terminal\n"
      "usage: fiscalsim --protocol epson|hasar [options]\n"
      "Prints the path of the line to open, then serves it until interrupted.\n"
      "While it runs, each line on standard input is an order with the same\n"
      "names without the dashes (\"nak 2\", \"paper out\"; several joined by ';'),\n"
      "answered on standard output once in effect: \"ok\", or \"error: \" and why.\n\n";
  // One line per table entry: the name, then its help text as written there.
  for (const auto& [nombre, o] : Tabla()) r += "  --" + nombre + " " + o.ayuda + "\n";
  return r;
}

}  // namespace simulador
