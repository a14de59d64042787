// Whole sessions over a pseudo-terminal: a host with its own encoder talks
// to a running simulator, and the journal and the paper roll show what
// happened on the line and on paper.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "simulador/opciones.h"
#include "simulador/simulador.h"
#include "tests/simulador/anfitrion.h"

namespace {

using prueba::Anfitrion;
using prueba::Comando;
using prueba::Leida;
using simulador::Evento;

class Sesion : public ::testing::Test {
 protected:
  // The work scale (0) and ACK wait (200 ms) are set before the options are read, so ordenes can
  // override both. The host opens the path of the simulator's pseudo-terminal.
  void Arrancar(simulador::Protocolo p, const std::string& ordenes = "") {
    simulador::Configuracion c;
    c.protocolo = p;
    c.modelo.escala_trabajo = 0;
    c.espera_ack_ms = 200;
    std::string error;
    ASSERT_TRUE(simulador::LeerLineaDeOrdenes(Partir(ordenes), c, error)) << error;
    sim = std::make_unique<simulador::Simulador>(c);
    ASSERT_TRUE(sim->Iniciar(error)) << error;
    host = std::make_unique<Anfitrion>(sim->Ruta());
    ASSERT_TRUE(host->Abierto());
  }
  // Splits on spaces and drops empty pieces: "--serial S-42" gives two words and "" gives none.
  // Quotes are not handled, so a path with spaces would be split.
  static std::vector<std::string> Partir(const std::string& s) {
    std::vector<std::string> r;
    std::string p;
    for (char c : s) {
      if (c == ' ') {
        if (!p.empty()) r.push_back(p);
        p.clear();
      } else {
        p += c;
      }
    }
    if (!p.empty()) r.push_back(p);
    return r;
  }
  // Epson: one command, its answer.
  Leida Epson(unsigned char seq, unsigned char codigo, const std::vector<std::string>& campos) {
    host->Escribir(Comando(seq, codigo, campos));
    return host->Leer();
  }
  // Hasar: one command, ACK, its answer, and the host's ACK.
  Leida Hasar(unsigned char seq, unsigned char codigo, const std::vector<std::string>& campos,
              bool esc = false) {
    // The ACK goes out only after a complete answer. esc puts form mode in both the frame and the
    // read.
    host->Escribir(Comando(seq, codigo, campos, esc));
    Leida r = host->Leer(3000, esc);
    if (r.completa()) host->Escribir("\x06");
    return r;
  }
  // Filters the journal by direction and type, for example rx and trama for frames received.
  std::vector<Evento> Eventos(const std::string& dir, const std::string& tipo) {
    std::vector<Evento> r;
    for (const auto& e : sim->diario().Eventos())
      if (e.dir == dir && e.tipo == tipo) r.push_back(e);
    return r;
  }
  std::string Papel() {
    std::string r;
    for (const auto& l : sim->impresora().Rollo()) r += l + "\n";
    return r;
  }

  std::unique_ptr<simulador::Simulador> sim;
  std::unique_ptr<Anfitrion> host;
};

TEST_F(Sesion, TicketEpsonDeDosArticulosQuedaEnDiarioYPapel) {
  Arrancar(simulador::Protocolo::Epson, "--serial S-42");
  // Leida::Campo counts from 1, so Campo(7) is the printer's campos[6]. Estado(0) and Estado(1)
  // are the printer and fiscal words as four hex digits.
  Leida n = Epson(0x21, '*', {"N"});
  ASSERT_TRUE(n.completa());
  EXPECT_EQ(0x21, n.seq);
  EXPECT_EQ('*', n.codigo);
  EXPECT_EQ("S-42", n.Campo(7));
  EXPECT_EQ("0000", n.Estado(0));
  EXPECT_EQ("0600", n.Estado(1));

  EXPECT_EQ("1600", Epson(0x22, 0x40, {"C"}).Estado(1));
  // Two items at quantity 1 and price 5.00. The fiscal word stays 1600h while the ticket is open.
  for (unsigned char s : {0x23, 0x24})
    ASSERT_EQ("1600", Epson(s, 'B',
                            {s == 0x23 ? "Yerba" : "Azucar", "00001000", "000000500", "2100", "M",
                             "00000", "00000000", "00000000000000000"})
                          .Estado(1));
  // Campo(3) is the total, 10.00.
  EXPECT_EQ("000000001000", Epson(0x25, 'C', {"A", "\x7F"}).Campo(3));
  ASSERT_TRUE(Epson(0x26, 'D', {"Efectivo", "000001000", "T"}).completa());
  Leida cierre = Epson(0x27, 'E', {"T"});
  EXPECT_EQ("0600", cierre.Estado(1));
  EXPECT_EQ("1", cierre.Campo(1));

  // The journal holds each frame received and each answer, decoded.
  auto rx = Eventos("rx", "trama");
  auto tx = Eventos("tx", "respuesta");
  // Seven commands give seven frames received and seven answers. rx[2] is the first item and tx[6]
  // is the close.
  ASSERT_EQ(7u, rx.size());
  ASSERT_EQ(7u, tx.size());
  EXPECT_EQ('B', rx[2].codigo);
  EXPECT_EQ("Yerba", rx[2].campos.at(0));
  EXPECT_EQ('E', tx[6].codigo);
  EXPECT_EQ(std::vector<std::string>{"1"}, tx[6].campos);
  EXPECT_EQ(0x0600, tx[6].fiscal);
  // The first 17 characters of the hex dump are six bytes, among them seq 21, * as 2A and N as 4E.
  EXPECT_EQ("02 21 2A 1C 4E 03",
            rx[0].bytes.empty() ? "" : simulador::Hexa(rx[0].bytes).substr(0, 17));
  std::string json = simulador::Diario::Json(tx[6]);
  EXPECT_NE(std::string::npos, json.find("\"dir\":\"tx\",\"tipo\":\"respuesta\""));
  // cmd holds the code in hex, so E appears as 45.
  EXPECT_NE(std::string::npos, json.find("\"cmd\":\"45\""));

  std::string papel = Papel();
  EXPECT_NE(std::string::npos, papel.find("Yerba (21.00)"));
  EXPECT_NE(std::string::npos, papel.find("Azucar (21.00)"));
  // The two items total 10.00, and the close prints the ticket number in eight digits.
  EXPECT_NE(std::string::npos, papel.find("TOTAL                              10.00"));
  EXPECT_NE(std::string::npos, papel.find("Comprobante Nro. 00000001"));
}

TEST_F(Sesion, RollosYDiarioEnArchivo) {
  // The process id keeps the file names apart between runs.
  std::string base = ::testing::TempDir() + "sim-" + std::to_string(getpid());
  Arrancar(simulador::Protocolo::Epson, "--journal " + base + ".jsonl --roll " + base + ".txt");
  Epson(0x21, 'H', {});
  Epson(0x22, 'I', {"Hola papel"});
  // J closes the document opened by H, numbered 1.
  EXPECT_EQ("1", Epson(0x23, 'J', {"T"}).Campo(1));
  // The journal and roll files are read only after Detener.
  sim->Detener();
  std::ifstream d(base + ".jsonl"), r(base + ".txt");
  std::string diario((std::istreambuf_iterator<char>(d)), {}),
      rollo((std::istreambuf_iterator<char>(r)), {});
  EXPECT_NE(std::string::npos, diario.find("\"campos\":[\"Hola papel\"]"));
  EXPECT_NE(std::string::npos, rollo.find("Hola papel\n"));
  std::remove((base + ".jsonl").c_str());
  std::remove((base + ".txt").c_str());
}

TEST_F(Sesion, EpsonResponde_NakASumaErroneaYRepiteSinEjecutar) {
  Arrancar(simulador::Protocolo::Epson);
  std::string mala = Comando(0x21, 0x40, {"C"});
  // Flipping the last character between 0 and 1 spoils the checksum. The frame is answered with
  // NAK (15h) and not run, so the same seq then serves the good frame.
  mala.back() = mala.back() == '0' ? '1' : '0';
  host->Escribir(mala);
  EXPECT_EQ("\x15", host->Leer().previos);
  ASSERT_EQ("1600", Epson(0x21, 0x40, {"C"}).Estado(1));
  Leida item = Epson(
      0x22, 'B',
      {"Vino", "00001000", "000001000", "2100", "M", "00000", "00000000", "00000000000000000"});
  // The answer was lost: the host sends the same frame again.
  Leida otra = Epson(
      0x22, 'B',
      {"Vino", "00001000", "000001000", "2100", "M", "00000", "00000000", "00000000000000000"});
  // A frame that repeats the last seq is answered from memory with identical bytes.
  EXPECT_EQ(item.trama, otra.trama);
  // A total of 10.00 shows the wine was sold only once.
  EXPECT_EQ("000000001000", Epson(0x23, 'C', {"A", "\x7F"}).Campo(3));  // sold once
  // Exactly one answer in the journal is noted as repeated.
  EXPECT_EQ(1u, [&] {
    size_t n = 0;
    for (const auto& e : Eventos("tx", "respuesta"))
      n += e.nota.find("repetida") != std::string::npos;
    return n;
  }());
}

TEST_F(Sesion, FallasDeLaRespuesta) {
  // Each order arms one fault for the next answer, and ver checks its effect on the answer to an N
  // query.
  struct Caso {
    const char* orden;
    std::function<void(const Leida&)> ver;
  } casos[] = {
      {"nak 1", [](const Leida& l) { EXPECT_EQ("\x15", l.previos); }},
      {"bad-seq 1", [](const Leida& l) { EXPECT_NE(0x30, l.seq); }},
      {"bad-cmd 1", [](const Leida& l) { EXPECT_NE('*', l.codigo); }},
      {"buffer-full 1", [](const Leida& l) { EXPECT_EQ("0040", l.Estado(0)); }},
      {"garbage 41425A", [](const Leida& l) { EXPECT_EQ("ABZ", l.previos); }},
      {"keepalives 0.05,0.2",
       [](const Leida& l) {
         // With keepalives 0.05,0.2, 12h bytes come before the answer for 0.2 s; Opciones shows
         // the second value is espera_durante. At least two must come, and nothing else.
         EXPECT_GE(l.previos.size(), 2u);
         EXPECT_EQ(std::string(l.previos.size(), '\x12'), l.previos);
       }},
      {"bad-bcc 1",
       [](const Leida& l) {
         // Recomputes the checksum as the sum of every byte before the last four characters,
         // written as four hex digits. Under bad-bcc it must differ.
         std::string d = l.trama.substr(0, l.trama.size() - 4);
         unsigned s = 0;
         for (unsigned char c : d) s += c;
         char bcc[8];
         std::snprintf(bcc, sizeof bcc, "%04X", s & 0xFFFF);
         EXPECT_NE(bcc, l.trama.substr(l.trama.size() - 4));
       }},
  };
  Arrancar(simulador::Protocolo::Epson);
  unsigned char seq = 0x30;
  for (const auto& c : casos) {
    std::string error;
    ASSERT_TRUE(simulador::AplicarOrden(*sim, c.orden, error)) << error;
    // Clears the memory of the last answer, so the next frame is run rather than answered from
    // memory.
    sim->OlvidarUltimaRespuesta();
    SCOPED_TRACE(c.orden);
    c.ver(Epson(seq, '*', {"N"}));
    // The fault is spent: the next answer is clean.
    Leida limpia = Epson(++seq, '*', {"N"});
    EXPECT_EQ("", limpia.previos);
    EXPECT_EQ(seq, limpia.seq);
    EXPECT_EQ("0000", limpia.Estado(0));
    ++seq;
  }
}

// Keep-alives held without end, as a printer working on a long command,
// until an order lets the answer go: a test can act while the printer
// works, on any machine, and then have the answer.
TEST_F(Sesion, EsperasHastaQueUnaOrdenLasTermina) {
  Arrancar(simulador::Protocolo::Epson);
  std::string e;
  // A duration of 900000 s holds the keep-alives until end-keepalives releases the answer.
  ASSERT_TRUE(simulador::AplicarOrden(*sim, "keepalives 0.05,900000", e)) << e;
  host->Escribir(Comando(0x21, '*', {"N"}));
  std::string previos;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Drains until the first 12h arrives, or until 60 s have passed.
  while (previos.find('\x12') == std::string::npos && std::chrono::steady_clock::now() < limite)
    previos += host->Drenar(20);
  ASSERT_NE(std::string::npos, previos.find('\x12'));
  ASSERT_TRUE(simulador::AplicarOrden(*sim, "end-keepalives", e)) << e;
  Leida l = host->Leer(60000);
  ASSERT_TRUE(l.completa());
  EXPECT_EQ(0x21, l.seq);
  EXPECT_EQ(std::string::npos, l.previos.find_first_not_of('\x12'));
}

TEST_F(Sesion, SilencioCorteYEstadoForzado) {
  // Forces printer bits 1000h and 0.3 s of silence. Frames sent during the silence get no answer,
  // a resend is ignored, and after the drain the frame is answered.
  Arrancar(simulador::Protocolo::Epson, "--set-printer-bits 1000 --silence 0.3");
  host->Escribir(Comando(0x21, '*', {"N"}));
  EXPECT_FALSE(host->Leer(200).completa());
  host->Escribir(Comando(0x21, '*', {"N"}));  // still silent: ignored
  EXPECT_FALSE(host->Leer(50).completa());
  host->Drenar(200);
  Leida l = Epson(0x21, '*', {"N"});
  EXPECT_EQ("1000", l.Estado(0));  // drawer open, forced
  std::string e;
  // cut cuts the next answer short, so it never completes.
  ASSERT_TRUE(simulador::AplicarOrden(*sim, "cut", e));
  host->Escribir(Comando(0x22, '*', {"N"}));
  EXPECT_FALSE(host->Leer(300).completa());
}

// A frame that repeats the last sequence number is answered from memory
// and not run again, in both protocols: the resend after a cut answer sells
// nothing twice.
TEST_F(Sesion, ReenvioTrasRespuestaCortadaNoVendeDosVeces) {
  for (simulador::Protocolo p : {simulador::Protocolo::Epson, simulador::Protocolo::Hasar}) {
    const bool hasar = p == simulador::Protocolo::Hasar;
    SCOPED_TRACE(hasar ? "hasar" : "epson");
    // Drops the previous host before a fresh simulator replaces the old one.
    host.reset();
    Arrancar(p);
    auto Pedir = [&](unsigned char seq, unsigned char codigo,
                     const std::vector<std::string>& campos) {
      return hasar ? Hasar(seq, codigo, campos) : Epson(seq, codigo, campos);
    };
    const std::vector<std::string> item =
        hasar ? std::vector<std::string>{"Vino", "1.0", "10.00", "21.00", "M", "0.0", "1", "T"}
              : std::vector<std::string>{"Vino", "00001000", "000001000", "2100",
                                         "M",    "00000",    "00000000",  "00000000000000000"};
    ASSERT_TRUE(Pedir(0x21, 0x40,
                      hasar ? std::vector<std::string>{"T", "T"} : std::vector<std::string>{"C"})
                    .completa());
    std::string e;
    ASSERT_TRUE(simulador::AplicarOrden(*sim, "cut", e)) << e;
    // Sent by hand, so no ACK follows the cut, incomplete answer.
    host->Escribir(Comando(0x22, 'B', item));
    EXPECT_FALSE(host->Leer(300).completa());
    // The resend with the same seq 22 gets a full answer, and the wine appears on paper only once.
    Leida otra = Pedir(0x22, 'B', item);
    ASSERT_TRUE(otra.completa());
    EXPECT_EQ(0x22, otra.seq);
    EXPECT_EQ('B', otra.codigo);
    EXPECT_EQ("1600", otra.Estado(1));
    EXPECT_EQ(1u, [&] {
      size_t n = 0;
      for (const auto& l : sim->impresora().Rollo()) n += l.find("Vino") != std::string::npos;
      return n;
    }());
    auto tx = Eventos("tx", "respuesta");
    ASSERT_FALSE(tx.empty());
    EXPECT_EQ("repetida: no se ejecuta", tx.back().nota);
  }
}

// Faults can wait for the command a test is about; other frames pass clean.
TEST_F(Sesion, FallasQueEsperanSuComando) {
  // NAK waits for code 40h, so the * query passes clean. After the NAK, the same seq 22 runs the
  // opening.
  Arrancar(simulador::Protocolo::Epson, "--fault-command 40 --nak 1");
  EXPECT_EQ("", Epson(0x21, '*', {"N"}).previos);
  EXPECT_EQ("\x15", Epson(0x22, 0x40, {"C"}).previos);
  EXPECT_EQ("1600", Epson(0x22, 0x40, {"C"}).Estado(1));
}

// The gate holds for every fault, and whether the faults come at start or
// as orders one after the other (as typed on standard input): an order
// that does not name fault-command leaves the code an earlier one set.
TEST_F(Sesion, LaFallaEsperaSuComandoDeOrdenEnOrden) {
  struct Caso {
    const char* inicio;
    std::vector<const char*> ordenes;
    std::function<void(const Leida&)> ver;  // the opening's answer
  } casos[] = {
      {"--fault-command 40 --reject-field 1",
       {},
       [](const Leida& l) { EXPECT_EQ("8610", l.Estado(1)); }},
      {"",
       {"fault-command 40", "reject-field 1"},
       [](const Leida& l) {
         // 8610h is the summary bit, plus 0600h, plus bad field 0010h.
         EXPECT_EQ("8610", l.Estado(1));
         EXPECT_EQ("Campo con error: 1", l.Campo(1));
       }},
      {"", {"fault-command 40", "nak 1"}, [](const Leida& l) { EXPECT_EQ("\x15", l.previos); }},
      {"--fault-command 40",
       {"paper low", "garbage 41"},
       [](const Leida& l) { EXPECT_EQ("A", l.previos); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.inicio) + " " + (c.ordenes.empty() ? "" : c.ordenes.back()));
    host.reset();
    Arrancar(simulador::Protocolo::Epson, c.inicio);
    for (const char* orden : c.ordenes) {
      std::string e;
      ASSERT_TRUE(simulador::AplicarOrden(*sim, orden, e)) << e;
    }
    // Other commands pass clean, however many.
    for (unsigned char seq : {0x21, 0x22}) {
      // Status queries pass clean with 0600h, however many are sent, because the fault waits for
      // 40h.
      Leida estado = Epson(seq, '*', {"N"});
      EXPECT_EQ("", estado.previos);
      EXPECT_EQ("0600", estado.Estado(1));
    }
    c.ver(Epson(0x23, 0x40, {"C"}));
  }
}

TEST_F(Sesion, HasarConAcuseEscYReenvioSinAck) {
  // --a1 puts A1h before each ACK, so previos reads A1h 06h. Campo(3) is the serial.
  Arrancar(simulador::Protocolo::Hasar, "--a1 --serial H-7");
  Leida s = Hasar(0x20, 's', {});
  EXPECT_EQ("\xA1\x06", s.previos);
  EXPECT_EQ("H-7", s.Campo(3));
  host->Escribir("\xA1");  // the host echoes 0xA1: no harm

  // Form mode: ESC before the code, in the answer too.
  Leida f = Hasar(0x21, 0x7F, {}, true);
  ASSERT_TRUE(f.completa());
  // ESC sits in trama[2], right after the start byte and seq.
  EXPECT_EQ('\x1b', f.trama[2]);
  EXPECT_EQ(0x7F, f.codigo);

  // Without the host's ACK the answer comes again.
  host->Escribir(Comando(0x22, '*', {}));
  Leida primera = host->Leer();
  Leida segunda = host->Leer(1000);
  ASSERT_TRUE(segunda.completa());
  EXPECT_EQ(primera.trama, segunda.trama);
  host->Escribir("\x06");
  host->Drenar(300);
  // Subtracting the two earlier frames leaves one: the * frame arrived once, and only the answer
  // was repeated.
  EXPECT_EQ(1u, Eventos("rx", "trama").size() - 2);
}

TEST_F(Sesion, HasarTicketCompletoConTrabajoLargo) {
  Arrancar(simulador::Protocolo::Hasar);
  std::string e;
  // work-scale 0.2 replaces the zero set by Arrancar, so the close takes time.
  ASSERT_TRUE(simulador::AplicarOrden(*sim, "work-scale 0.2", e)) << e;
  ASSERT_TRUE(Hasar(0x20, 0x40, {"T", "T"}).completa());
  ASSERT_EQ("1600",
            Hasar(0x21, 'B', {"Pan", "1.0", "100.00", "21.00", "M", "0.0", "1", "T"}).Estado(1));
  Leida cierre = Hasar(0x22, 'E', {});
  EXPECT_EQ("1", cierre.Campo(1));
  // ACK first, then keep-alives while it closes.
  ASSERT_GE(cierre.previos.size(), 2u);
  // The ACK comes first, then keep-alives while the close is being worked.
  EXPECT_EQ('\x06', cierre.previos[0]);
  EXPECT_EQ('\x12', cierre.previos[1]);
  Leida mala = Hasar(0x23, 0xF5, {});
  // 8608h is the summary bit, plus 0600h, plus the unknown-command bit 0008h.
  EXPECT_EQ("8608", mala.Estado(1));  // unknown command, summary bit
}

TEST(Opciones, LineaDeOrdenes) {
  simulador::Configuracion c;
  std::string e;
  // Shows the --nak=2 form, hex codes after commas for --unknown, hex bytes for --pending, and 4
  // as the keep-alive duration.
  ASSERT_TRUE(simulador::LeerLineaDeOrdenes(
      {"--protocol", "hasar", "--unknown", "73,93", "--nak=2", "--paper", "out", "--z-due",
       "--pending", "06 06", "--keepalives", "1,4"},
      c, e))
      << e;
  EXPECT_EQ(simulador::Protocolo::Hasar, c.protocolo);
  EXPECT_EQ((std::set<uint8_t>{0x73, 0x93}), c.modelo.desconocidos);
  EXPECT_EQ(2, c.fallas.nak);
  EXPECT_EQ(simulador::Papel::Sin, c.condiciones.papel);
  EXPECT_TRUE(c.modelo.cierre_z_pendiente);
  EXPECT_EQ("\x06\x06", c.pendiente);
  EXPECT_EQ(4.0, c.fallas.espera_durante);
  for (auto malos : std::vector<std::vector<std::string>>{
           {"--protocol", "ibm"}, {"--nak"}, {"--bogus"}, {"--garbage", "0"}, {"nak"}}) {
    simulador::Configuracion d;
    EXPECT_FALSE(simulador::LeerLineaDeOrdenes(malos, d, e)) << malos[0];
  }
}

}  // namespace
