// The Epson information window and the orders that read the printer: what
// LP_Resultado holds, which window opens with which rows, and the clock
// read back for the host.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/epson/guion_ordenes_epson.h"

namespace {

using prueba::Contestacion;
using prueba::TramaEnviada;

// Adds a fixed scripted answer and a reader for the host's result buffer to the Epson fixture.
class RespuestaEpson : public prueba::OrdenesEpsonGuionadas {
 protected:
  // The lambda copies campos, so the answer outlives the argument. Every frame then gets the same
  // fields, with printer status 0 and fiscal status 0x0600.
  void Responder(std::vector<std::string> campos) {
    contestar = [campos](const TramaEnviada&) { return Contestacion{0, 0x0600, campos}; };
  }
  // Reads all 255 bytes of LP_Resultado instead of stopping at a terminator, then drops the
  // trailing blanks that pad the buffer.
  static std::string Resultado() {
    return std::string(SinBlancos(std::string_view(LP_Resultado, sizeof LP_Resultado)));
  }
  static std::string_view SinBlancos(std::string_view t) { return fiscal::SinBlancosFinales(t); }
};

// enviada is the one frame the order must send, titulo the window's title, and resultado the
// trimmed LP_Resultado: "|NN=value" for each field, with a two-digit index.
struct CasoRespuesta {
  const char* nombre;
  int16_t orden;
  std::vector<std::string> campos;
  const char* enviada;
  const char* titulo;
  const char* resultado;
  friend void PrintTo(const CasoRespuesta& c, std::ostream* os) { *os << c.nombre; }
};

const std::string k80(80, 'x');

// Worked rows: the date "261211" shows as "11/12/26" and the time "093005" as "09:30:05". A zero
// or impossible date or time shows empty, and so does a field holding only DEL (0x7F). Orders 201
// to 204 list 8, 11, 7 and 11 labelled entries, blank when not sent, and 201 also lists any extra
// fields, up to 14 here.
const CasoRespuesta kCasos[] = {
    {"DocumentoEnCurso", 205, {"T", "B"}, "*|D", "Informacion documento en curso", "|01=T|02=B"},
    // Labelled fields are listed even when blank; unlabelled blank ones are not.
    {"GeneralConFechaYHora",
     201,
     {"123", "261211", "093005", "0045", "", "", "SER1", "", ""},
     "*|N",
     "Informacion general",
     "|01=123|02=11/12/26|03=09:30:05|04=0045|05=|06=|07=SER1|08="},
    {"GeneralConFechaCero",
     201,
     {"1", "000000", "000000"},
     "*|N",
     "Informacion general",
     "|01=1|02=|03=|04=|05=|06=|07=|08="},
    {"GeneralConCatorceCampos",
     201,
     {"1", "261211", "093005", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"},
     "*|N",
     "Informacion general",
     "|01=1|02=11/12/26|03=09:30:05|04=4|05=5|06=6|07=7|08=8|09=9|10=10|11=11|12=12|13=13|14=14"},
    {"CampoDELSinValor", 205, {"\x7F", "B"}, "*|D", "Informacion documento en curso", "|01=|02=B"},
    {"Controlador",
     202,
     {"40"},
     "*|P",
     "Informacion controlador fiscal",
     "|01=40|02=|03=|04=|05=|06=|07=|08=|09=|10=|11="},
    {"Contribuyente",
     203,
     {"30712345678", "0001", "I"},
     "*|C",
     "Informacion contribuyente",
     "|01=30712345678|02=0001|03=I|04=|05=|06=|07="},
    {"Contadores",
     204,
     {"12"},
     "*|A",
     "Informacion contadores",
     "|01=12|02=|03=|04=|05=|06=|07=|08=|09=|10=|11="},
    {"Reloj",
     213,
     {"261211", "235959"},
     "Y",
     "Reloj interno de la impresora",
     "|01=11/12/26|02=23:59:59"},
    {"RelojInvalido", 213, {"261399", "256000"}, "Y", "Reloj interno de la impresora", "|01=|02="},
};

class CasosRespuesta : public RespuestaEpson,
                       public ::testing::WithParamInterface<CasoRespuesta> {};

TEST_P(CasosRespuesta, ListaYVentana) {
  const CasoRespuesta& c = GetParam();
  LP_ResultadoMostrar = 1;
  Responder(c.campos);
  Ordenar(c.orden);
  ASSERT_EQ(0, LP_Error) << Mensaje();
  EXPECT_EQ(std::vector<std::string>{c.enviada}, Enviadas());
  EXPECT_EQ(c.resultado, Resultado());
  ASSERT_EQ(1u, operador.ventanas.size());
  EXPECT_EQ(c.titulo, operador.ventanas[0].titulo);
  // Opening the window clears the request flag.
  EXPECT_EQ(0, LP_ResultadoMostrar);
}

INSTANTIATE_TEST_SUITE_P(Ordenes, CasosRespuesta, ::testing::ValuesIn(kCasos),
                         [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(RespuestaEpson, FilasConEtiquetasYEstado) {
  LP_ResultadoMostrar = 1;
  Responder({"261211", "093005"});
  Ordenar(213);
  ASSERT_EQ(1u, operador.ventanas.size());
  const auto& v = operador.ventanas[0];
  ASSERT_EQ(2u, v.filas.size());
  EXPECT_EQ("Fecha impresora", v.filas[0].etiqueta);
  EXPECT_EQ("11/12/26", v.filas[0].valor);
  EXPECT_EQ("Hora  impresora", v.filas[1].etiqueta);
  EXPECT_EQ("09:30:05", v.filas[1].valor);
  // The state line spells both status words in binary groups of four: the fiscal 0x0600 from
  // Responder reads 0000.0110.0000.0000, and the printer's 0 reads as all zeros.
  EXPECT_EQ("I :0000.0000.0000.0000|F:0000.0110.0000.0000", v.estado);
  EXPECT_TRUE(v.fiscalizada);
}

TEST_F(RespuestaEpson, ResultadoCortadoEn255) {
  LP_ResultadoMostrar = 0;
  // Values of 80 characters: the printer's longer text is cut there too.
  Responder({k80 + "yyy", k80, k80, k80});
  Ordenar(202);
  // Each entry is "|NN=" plus 80 characters, 84 bytes, so the "yyy" past the 80th character never
  // appears. Four entries make 336 bytes, cut to the buffer's 255. The whole buffer is compared,
  // so the cut list fills it with no terminator inside.
  std::string esperado = "|01=" + k80 + "|02=" + k80 + "|03=" + k80 + "|04=" + k80;
  esperado.resize(255);
  EXPECT_EQ(esperado, std::string(LP_Resultado, sizeof LP_Resultado));
}

// With the flag at 0 the result is still filled but no window opens. At 1 the first order opens
// one and clears the flag, so the second opens none.
TEST_F(RespuestaEpson, VentanaUnaSolaVezPorPedido) {
  LP_ResultadoMostrar = 0;
  Responder({"T", "B"});
  Ordenar(205);
  EXPECT_EQ("|01=T|02=B", Resultado());
  EXPECT_TRUE(operador.ventanas.empty());

  LP_ResultadoMostrar = 1;
  Ordenar(205);
  Ordenar(205);
  EXPECT_EQ(1u, operador.ventanas.size());
  EXPECT_EQ(0, LP_ResultadoMostrar);
}

TEST_F(RespuestaEpson, ComandoFallidoConservaElResultadoAnterior) {
  LP_ResultadoMostrar = 0;
  Responder({"T", "B"});
  Ordenar(205);
  LP_ResultadoMostrar = 1;
  contestar = [](const TramaEnviada&) { return Contestacion{0, prueba::kCampoInvalido, {"9"}}; };
  Ordenar(201);
  EXPECT_EQ(1, LP_Error);
  // The refused answer's field "9" never reaches the buffer. The earlier 205 result stays, no
  // window opens, and the flag stays set for the next order that succeeds.
  EXPECT_EQ("|01=T|02=B", Resultado());
  EXPECT_TRUE(operador.ventanas.empty());
  EXPECT_EQ(1, LP_ResultadoMostrar);
}

struct CasoReloj {
  const char* nombre;
  Contestacion contestacion;
  int32_t fecha, hora;
  friend void PrintTo(const CasoReloj& c, std::ostream* os) { *os << c.nombre; }
};

class LecturaReloj : public RespuestaEpson, public ::testing::WithParamInterface<CasoReloj> {};

TEST_P(LecturaReloj, FechaYHoraParaElHost) {
  const CasoReloj& c = GetParam();
  // Both are seeded with 12345, so a case that expects 0 shows the order wrote 0 instead of
  // leaving the old value.
  LP_FechaImpresora = LP_HoraImpresora = 12345;
  contestar = [&c](const TramaEnviada&) { return c.contestacion; };
  Ordenar(231);
  EXPECT_EQ(std::vector<std::string>{"Y"}, Enviadas());
  EXPECT_EQ(c.fecha, LP_FechaImpresora);
  EXPECT_EQ(c.hora, LP_HoraImpresora);
  EXPECT_TRUE(operador.ventanas.empty());
}

// "261211" becomes lp_fecha_serial(2026, 12, 11), reading the two-digit year as 2026. Month 13 or
// hour 24 in "Invalido" gives 0 for both values.
INSTANTIATE_TEST_SUITE_P(
    Reloj, LecturaReloj,
    ::testing::Values(CasoReloj{"Valido",
                                {0, 0x0600, {"261211", "093005"}},
                                lp_fecha_serial(2026, 12, 11),
                                lp_hora_serial(9, 30, 5, 0)},
                      CasoReloj{"Invalido", {0, 0x0600, {"261340", "246000"}}, 0, 0},
                      // A refused command's fields say nothing about the clock.
                      CasoReloj{
                          "Rechazado", {0, prueba::kCampoInvalido, {"261211", "093005"}}, 0, 0}),
    [](const auto& i) { return std::string(i.param.nombre); });

struct CasoInforme {
  const char* nombre;
  int16_t orden;
  std::vector<std::string> args;
  const char* enviada;
};

class InformesMemoria : public RespuestaEpson, public ::testing::WithParamInterface<CasoInforme> {};

TEST_P(InformesMemoria, BajoLaVentanaDeProgreso) {
  const CasoInforme& c = GetParam();
  Ordenar(c.orden, c.args);
  EXPECT_EQ(0, LP_Error) << Mensaje();
  EXPECT_EQ(std::vector<std::string>{c.enviada}, Enviadas());
  // Exactly one open event followed by one close: the report runs inside the progress window.
  EXPECT_EQ((std::vector<std::string>{"progreso abierto", "progreso cerrado"}), operador.eventos);
}

// Trailing blanks are dropped ("260101  ", "T  "), and closing numbers pad to four digits ("1" as
// 0001). A blank or non-numeric one ("x") goes as 0000, and a missing third argument leaves an
// empty field.
INSTANTIATE_TEST_SUITE_P(
    Informes, InformesMemoria,
    ::testing::Values(
        CasoInforme{"PorFechas", 208, {"260101  ", "261231", "T  "}, ":|260101|261231|T"},
        CasoInforme{"PorCierres", 209, {"1", "30", "T"}, ";|0001|0030|T"},
        CasoInforme{"PorCierresEnBlanco", 209, {"", "x"}, ";|0000|0000|"}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(RespuestaEpson, InformeRechazadoCierraLaVentana) {
  contestar = [](const TramaEnviada&) { return Contestacion{0, prueba::kCampoInvalido, {}}; };
  Ordenar(208, {"1", "2", "T"});
  EXPECT_EQ(1, LP_Error);
  EXPECT_EQ((std::vector<std::string>{"progreso abierto", "progreso cerrado"}), operador.eventos);
}

}  // namespace
