// The Epson exchange against a scripted printer on a fake clock.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "common/driver.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/trama.h"
#include "epson/verificar_estado_epson.h"
#include "tests/soporte/entorno_prueba.h"

namespace {

using prueba::RespuestaEpson;
using prueba::TramaEnviada;

// What the scripted printer does with one frame.
using Reaccion = std::function<void(prueba::PuertoGuionado&, const TramaEnviada&)>;

// Success answer echoing the frame's own sequence and code, with the chosen status words and
// fields; everything is captured by value because the reaction runs later.
Reaccion Contestar(uint16_t impresora = 0, uint16_t fiscal = 0,
                   std::vector<std::string> campos = {}) {
  return [=](prueba::PuertoGuionado& p, const TramaEnviada& t) {
    p.Enviar(RespuestaEpson(t.secuencia, t.codigo, impresora, fiscal, campos));
  };
}
// Sends raw bytes whatever the frame was, after `demora` hundredths of the fake clock.
Reaccion Enviar(std::string bytes, int64_t demora = 0) {
  return [=](prueba::PuertoGuionado& p, const TramaEnviada&) { p.Enviar(bytes, demora); };
}
// No answer at all, so the read runs into its timeout.
Reaccion Callar() {
  return [](prueba::PuertoGuionado&, const TramaEnviada&) {};
}
// A well-formed answer whose last character is swapped between '0' and '1' (any other becomes
// '0'), so its checksum never matches.
Reaccion BccErroneo() {
  return [](prueba::PuertoGuionado& p, const TramaEnviada& t) {
    std::string r = RespuestaEpson(t.secuencia, t.codigo, 0, 0);
    r.back() = r.back() == '0' ? '1' : '0';
    p.Enviar(r);
  };
}

class EnlaceEpson : public prueba::EntornoPrueba {
 protected:
  void SetUp() override {
    EntornoPrueba::SetUp();
    // Each write consumes the next scripted reaction. Once the queue is empty, every frame gets a
    // plain success, so a test lists only the troubles.
    puerto.al_escribir = [this](std::string_view w) {
      TramaEnviada t = prueba::DesarmarTrama(w);
      Reaccion r = reacciones.empty() ? Contestar() : reacciones.front();
      if (!reacciones.empty()) reacciones.pop_front();
      r(puerto, t);
    };
    AbrirPuertoGuionado();
  }
  // The retry trail: one mark per failed attempt, such as " NAK", " BCC", " SEQ", " ORD", " BUF",
  // or " 30\"" for a timeout.
  std::string Detalle() const { return fiscal::ElEnlace().DetalleReintentos; }

  std::deque<Reaccion> reacciones;
};

TEST_F(EnlaceEpson, PrimeraTramaYVueltaDeSecuencia) {
  fiscal::EnviarComando(0x48);
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  // STX, sequence 0x21, command 0x48, ETX, then four hex digits; 006E matches the byte sum 0x02 +
  // 0x21 + 0x48 + 0x03 = 0x6E.
  EXPECT_EQ(std::string("\x02\x21\x48\x03"
                        "006E"),
            puerto.escrituras.at(0));

  // The counter holds the last number used: from 0x7D the next frame takes 0x7E, and the one after
  // wraps to 0x21 instead of 0x7F.
  fiscal::ElEnlace().SecuenciaComando = 0x7D;
  fiscal::EnviarComando(0x2A, {"N"});
  fiscal::EnviarComando(0x2A, {"N"});
  auto tramas = Tramas();
  EXPECT_EQ(0x7E, tramas.at(1).secuencia);
  EXPECT_EQ(0x21, tramas.at(2).secuencia);
}

TEST_F(EnlaceEpson, ReenvioRepiteLaTramaExacta) {
  // A NAK, then an answer with a bad checksum, then the default success, so three writes in all.
  reacciones = {Enviar("\x15"), BccErroneo()};
  fiscal::EnviarComando('B', {"Item", "1.000"});
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  ASSERT_EQ(3u, puerto.escrituras.size());
  // Every retry repeats the frame byte for byte, sequence number included, instead of taking a new
  // number.
  EXPECT_EQ(puerto.escrituras[0], puerto.escrituras[1]);
  EXPECT_EQ(puerto.escrituras[0], puerto.escrituras[2]);
  EXPECT_EQ(" NAK BCC", Detalle());
}

TEST_F(EnlaceEpson, CamposBlancosYFinalesYRespuestaCorta) {
  // Only the two status words come back, with no fields.
  reacciones = {Contestar(0, 0x0600)};
  fiscal::EnviarComando('A', {"   ", "abc  ", " x"});
  ASSERT_EQ(0, LP_Error);
  // Trailing blanks are trimmed, so an all-blank field goes out empty; leading blanks stay.
  EXPECT_EQ((std::vector<std::string>{"", "abc", " x"}), Tramas().at(0).campos);
  // An answer with only the status words leaves every return field blank.
  for (const auto& c : fiscal::ElEnlace().CamposRespuesta) EXPECT_TRUE(c.Blanco());
  // A fiscal word of 0x0600 leaves the printer marked as fiscalised.
  EXPECT_EQ(1, LP_Fiscalizada);
}

struct CasoFallo {
  const char* nombre;
  std::vector<Reaccion> reacciones;
  std::string detalle;
  bool error;
};

// Each case: what the printer does with the successive sends.
TEST_F(EnlaceEpson, IntentosFallidosYSusMarcas) {
  // Builds an answer whose sequence or code is shifted from the frame's, or that carries a chosen
  // printer word.
  auto Respuesta = [](uint8_t seq_delta, uint8_t codigo_delta, uint16_t impresora) -> Reaccion {
    return [=](prueba::PuertoGuionado& p, const TramaEnviada& t) {
      p.Enviar(RespuestaEpson(static_cast<char>(t.secuencia + seq_delta),
                              static_cast<char>(t.codigo + codigo_delta), impresora, 0));
    };
  };
  // After each scripted fault the default success follows, so the first five cases recover on one
  // retry without error. Two NAKs followed by silence end in a timeout, and the error message
  // carries the whole trail.
  const CasoFallo casos[] = {
      {"nak", {Enviar("\x15")}, " NAK", false},
      {"secuencia", {Respuesta(1, 0, 0)}, " SEQ", false},
      {"orden", {Respuesta(0, 1, 0)}, " ORD", false},
      {"buffer lleno", {Respuesta(0, 0, 0x0040)}, " BUF", false},
      {"nak en medio de la respuesta",
       {Enviar("\x02\x21*\x1c"
               "00\x15")},
       " NAK",
       false},
      {"dos nak y silencio", {Enviar("\x15"), Enviar("\x15"), Callar()}, " NAK NAK 30\"", true},
  };
  for (const CasoFallo& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Restarting from 0x20 gives every case the same first sequence number, 0x21.
    fiscal::ElEnlace().SecuenciaComando = 0x20;
    reacciones.assign(c.reacciones.begin(), c.reacciones.end());
    fiscal::EnviarComando('*', {"N"});
    EXPECT_EQ(c.detalle, Detalle());
    EXPECT_EQ(c.error, LP_Error == 1);
    if (c.error) {
      EXPECT_EQ("Error en la comunicacion con impresora|" + c.detalle, LP_ErrorMensaje);
    }
    // Otherwise leftover reactions would answer the next case's frames.
    reacciones.clear();
  }
}

TEST_F(EnlaceEpson, VeinteEnviosComoMaximo) {
  // There are more bad answers than allowed sends: the exchange stops at 20 writes, leaves five
  // reactions unused and puts 20 BCC marks in the message.
  for (int i = 0; i < 25; ++i) reacciones.push_back(BccErroneo());
  fiscal::EnviarComando('*', {"N"});
  EXPECT_EQ(20u, puerto.escrituras.size());
  std::string veinte;
  for (int i = 0; i < 20; ++i) veinte += " BCC";
  EXPECT_EQ("Error en la comunicacion con impresora|" + veinte, LP_ErrorMensaje);
}

// An answer that stops halfway may follow work done: the same frame, with
// its number, goes out once more before the command is given up.
TEST_F(EnlaceEpson, RespuestaCortadaSePideOtraVez) {
  // Half an answer: the read keeps waiting for the rest until its timeout.
  const Reaccion cortar = [](prueba::PuertoGuionado& p, const TramaEnviada& t) {
    std::string r = RespuestaEpson(t.secuencia, t.codigo, 0, 0, {"12"});
    p.Enviar(r.substr(0, r.size() / 2));
  };
  struct Caso {
    const char* nombre;
    std::vector<Reaccion> reacciones;
    size_t envios;
    std::string detalle;
    bool error;
  };
  std::vector<Reaccion> diecinueve_y_corte(19, BccErroneo());
  diecinueve_y_corte.push_back(cortar);
  std::string diecinueve;
  for (int i = 0; i < 19; ++i) diecinueve += " BCC";
  // A cut answer earns exactly one resend of the same frame. A second cut, a lone DC2 that is
  // never resent, or a cut on the 20th send with no retry left ends in the communication error.
  const Caso casos[] = {
      {"cortada y repetida", {cortar, Contestar(0, 0, {"12"})}, 2, " 30\"", false},
      {"cortada dos veces", {cortar, cortar}, 2, " 30\" 30\"", true},
      {"solo DC2 y luego nada", {Enviar("\x12")}, 1, " 30\"", true},
      {"cortada en el ultimo envio", diecinueve_y_corte, 20, diecinueve + " 30\"", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    reacciones.assign(c.reacciones.begin(), c.reacciones.end());
    // The write count is checked per case.
    puerto.escrituras.clear();
    fiscal::EnviarComando('*', {"N"});
    EXPECT_EQ(c.detalle, Detalle());
    ASSERT_EQ(c.envios, puerto.escrituras.size());
    // Every send within a case is the identical frame.
    for (const std::string& w : puerto.escrituras) EXPECT_EQ(puerto.escrituras[0], w);
    if (c.error) {
      EXPECT_EQ("Error en la comunicacion con impresora|" + c.detalle, LP_ErrorMensaje);
    } else {
      EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
      EXPECT_EQ("12", fiscal::ElEnlace().CamposRespuesta[0].Valor());
    }
    reacciones.clear();
  }
}

TEST_F(EnlaceEpson, LaLecturaEsperaLoQueQuedaDeLaRespuesta) {
  // For each field set the helper tries, one answer is scripted and the command sent. The callback
  // returns the length of a full answer built with '!' and '*'; those one-byte values give the
  // same length as the real sequence and code.
  prueba::ProbarEsperados(puerto, [this](const std::vector<std::string>& campos) {
    reacciones = {Contestar(0, 0, campos)};
    fiscal::EnviarComando('*', {"N"});
    EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
    return RespuestaEpson('!', '*', 0, 0, campos).size();
  });
}

TEST_F(EnlaceEpson, DC2YDC4NoEstorbanNiAlarganLaEspera) {
  // Keep-alives before and inside the answer are skipped.
  reacciones = {[](prueba::PuertoGuionado& p, const TramaEnviada& t) {
    // The answer is split at byte 5, with DC2 and DC4 before it and a delayed DC2 between the
    // halves; the fields must still parse.
    std::string r = RespuestaEpson(t.secuencia, t.codigo, 0, 0, {"12"});
    p.Enviar("\x12\x14", 50);
    p.Enviar(r.substr(0, 5));
    p.Enviar("\x12", 20);
    p.Enviar(r.substr(5));
  }};
  fiscal::EnviarComando('*', {"N"});
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  EXPECT_EQ("12", fiscal::ElEnlace().CamposRespuesta[0].Valor());

  // A printer that sends keep-alives for ever is given up after 30 seconds.
  reacciones = {[](prueba::PuertoGuionado& p, const TramaEnviada&) {
    // Forty DC2 bytes 100 hundredths apart would last 40 seconds.
    for (int i = 0; i < 40; ++i) p.Enviar("\x12", 100);
  }};
  int64_t antes = reloj.centesimas;
  fiscal::EnviarComando('*', {"N"});
  EXPECT_EQ(1, LP_Error);
  EXPECT_EQ(" 30\"", Detalle());
  // Keep-alives do not restart the 30-second limit, so no more than 3200 hundredths pass on the
  // fake clock.
  EXPECT_LE(reloj.centesimas - antes, 3200);
}

TEST_F(EnlaceEpson, ConfirmacionRechazadaNoEnviaNada) {
  // With commands shown, each frame first appears raw in a yes/no box. Answering No sends nothing,
  // raises no error, and still clears the tolerance mark.
  fiscal::Param().LP_MostrarComandos = 1;
  fiscal::ElEnlace().ToleraRechazo = 1;
  operador.respuestas = {fiscal::Respuesta::No};
  fiscal::EnviarComando(0x48);
  EXPECT_TRUE(puerto.escrituras.empty());
  EXPECT_EQ(0, LP_Error);
  ASSERT_EQ(1u, operador.cajas.size());
  EXPECT_EQ("48h) Desea emviar ?", operador.cajas[0].titulo);
  EXPECT_EQ(std::string("\x02\x21\x48\x03"
                        "006E"),
            operador.cajas[0].texto);
  EXPECT_EQ(fiscal::Botones::SiNo, operador.cajas[0].botones);
  EXPECT_EQ(0, fiscal::ElEnlace().ToleraRechazo);
}

TEST_F(EnlaceEpson, ErrorDePuertoTerminaSinMensajePropio) {
  puerto.error_leer = 5;
  fiscal::EnviarComando('*', {"N"});
  EXPECT_STREQ("Error al leer el puerto|Codigo=5", LP_ErrorMensaje);
  // A port read error stops the command after one write, with no retries and with the port's own
  // message instead of the communication one.
  EXPECT_EQ(1u, puerto.escrituras.size());
}

// ---- Status words -------------------------------------------------------

struct CasoEstado {
  const char* nombre;
  uint16_t impresora, fiscal;
  uint8_t codigo;
  bool tolera, papel_fatal;
  std::string error;  // "" = no error
  std::string aviso;  // "" = no box
  // Expected ComandoAceptado; only the tolerated refusal expects 0.
  uint8_t aceptado = 1;
};

class EstadoEpson : public prueba::EntornoPrueba {};

TEST_F(EstadoEpson, TablasDeEstado) {
  // Messages end with "I :" and "F:" followed by the printer and fiscal words in binary, four bits
  // a group; fiscal 0x0081 reads F:0000.0000.1000.0001.
  const CasoEstado casos[] = {
      {"todo bien", 0, 0, 0x2A, false, false, "", ""},
      {"memorias", 0, 0x0081, 0x2A, false, false,
       "Error comprobacion memoria fiscal|Memoria fiscal llena||I :0000.0000.0000.0000|F:0000."
       "0000.1000.0001",
       ""},
      {"rechazo tolerado", 0, 0x0008, 0x42, true, false, "", "", 0},
      {"bits 6 y 11 sin desborde", 0, 0x0840, 0x44, false, false, "", ""},
      {"cierre Z tras 40h", 0, 0x0800, 0x40, false, false,
       "Debe realizar el cierre Z||I :0000.0000.0000.0000|F:0000.1000.0000.0000", ""},
      {"cierre Z tras 39h se calla", 0, 0x0800, 0x39, false, false, "", ""},
      {"cierre Z tras 2Ah se calla", 0, 0x0800, 0x2A, false, false, "", ""},
      {"cierre Z tras 44h es aviso no mostrado", 0, 0x0800, 0x44, false, false, "", ""},
      {"comprobante en curso", 0, 0x1800, 0x42, false, false,
       "Tiene que cerrar o anular el comprobante en curso||I :0000.0000.0000.0000|F:0001.1000."
       "0000.0000",
       ""},
      {"sin papel imprimiendo", 0x4000, 0x8000, 0x42, false, true,
       "Falta papel en impresora||I :0100.0000.0000.0000|F:1000.0000.0000.0000", ""},
      {"sin papel en consulta", 0x4000, 0x8000, 0x2A, false, false, "",
       "Falta papel en impresora||I :0100.0000.0000.0000|F:1000.0000.0000.0000"},
      {"poca bateria tras 63h", 0, 0x0004, 0x63, false, false, "",
       "Poca bateria||I :0000.0000.0000.0000|F:0000.0000.0000.0100"},
      {"error de impresora ignorado con bit 11", 0x0804, 0, 0x42, false, true, "", ""},
      {"error de impresora con resumen", 0x8004, 0, 0x42, false, true,
       "Error en la impresora||I :1000.0000.0000.0100|F:0000.0000.0000.0000", ""},
  };
  // Each case starts with no boxes and no message, so nothing from the case before can match.
  for (const CasoEstado& c : casos) {
    SCOPED_TRACE(c.nombre);
    operador.cajas.clear();
    fiscal::MostrarError("");
    fiscal::Enlace& en = fiscal::ElEnlace();
    en.EstadoImpresora = c.impresora;
    en.EstadoFiscal = c.fiscal;
    // The status text is built from the same two words the case sets.
    en.TextoEstado = fiscal::TextoEstado(c.impresora, c.fiscal);
    en.ToleraRechazo = c.tolera;
    en.ErrorPapelFatal = c.papel_fatal;
    fiscal::VerificarEstado(c.codigo);
    EXPECT_EQ(c.error, LP_ErrorMensaje);
    auto avisos = operador.Con("AVISO");
    if (c.aviso.empty()) {
      EXPECT_TRUE(avisos.empty());
    } else {
      ASSERT_EQ(1u, avisos.size());
      EXPECT_EQ(c.aviso, avisos[0].texto);
    }
    EXPECT_EQ(c.aceptado, en.ComandoAceptado);
    // Both marks hold for one command only and are cleared after every check, whatever the
    // outcome.
    EXPECT_EQ(0, en.ToleraRechazo);
    EXPECT_EQ(0, en.ErrorPapelFatal);
  }
}

TEST_F(EstadoEpson, RechazoNombraElCodigoYLosCampos) {
  fiscal::Enlace& en = fiscal::ElEnlace();
  en.EstadoFiscal = 0x0010;
  en.CamposRespuesta[0] = "1";
  en.TextoEstado = fiscal::TextoEstado(0, 0x0010);
  fiscal::VerificarEstado(0x42);
  // The message names the command in hex ("42h") and the first answer field, then the two words.
  EXPECT_STREQ("Campo de datos invalido (42h)|1||I :0000.0000.0000.0000|F:0000.0000.0001.0000",
               LP_ErrorMensaje);
  // The tolerance was for that command only.
  EXPECT_EQ(0, en.ToleraRechazo);
}

TEST_F(EstadoEpson, FallaDelIntercambioNoTocaLosIndicadores) {
  LP_CajonAbierto = 1;
  LP_Fiscalizada = 1;
  fiscal::ElEnlace().ToleraRechazo = 1;
  fiscal::ElEnlace().ErrorPapelFatal = 1;
  fiscal::ElEnlace().EstadoImpresora = 0x4000;
  // The exchange already failed, so the check leaves the drawer and fiscalised flags as they were.
  LP_Error = 1;
  fiscal::VerificarEstado(0x2A);
  EXPECT_EQ(1, LP_CajonAbierto);
  EXPECT_EQ(1, LP_Fiscalizada);
  // Neither mark may carry over to the next command.
  EXPECT_EQ(0, fiscal::ElEnlace().ToleraRechazo);
  EXPECT_EQ(0, fiscal::ElEnlace().ErrorPapelFatal);
}

TEST_F(EstadoEpson, DesbordeDeFormularioEnFacturas) {
  fiscal::Param().LP_TipoComprobante = "FC";
  // For an invoice command this word raises DesbordeFormulario instead of an error; a clean word
  // clears the flag again.
  fiscal::ElEnlace().EstadoFiscal = 0x2840;
  fiscal::VerificarEstado(0x62);
  EXPECT_EQ(0, LP_Error);
  EXPECT_EQ(1, fiscal::ElEnlace().DesbordeFormulario);
  fiscal::ElEnlace().EstadoFiscal = 0;
  fiscal::VerificarEstado(0x62);
  EXPECT_EQ(0, fiscal::ElEnlace().DesbordeFormulario);
}

}  // namespace
