// Frame building and the text routines of the link layer.
#include "common/trama.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fiscal::ReglaDieresis;

TEST(Trama, NormalizarCampo) {
  struct Caso {
    std::string entrada;
    bool acentos;
    ReglaDieresis regla;
    std::string salida;
  };
  const Caso casos[] = {
      {"A\xF1o", false, ReglaDieresis::Vocal, "A#o"},
      {"A\xF1o", true, ReglaDieresis::Vocal, "A\xF1o"},
      {"\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA", false, ReglaDieresis::Vocal, "aeiouAEIOU"},
      {"ping\xFCino \xDC", false, ReglaDieresis::Vocal, "pinguino U"},
      {"ping\xFCino \xDC", false, ReglaDieresis::Numeral, "ping#ino #"},
      {"ping\xFCino", true, ReglaDieresis::Numeral, "ping\xFCino"},
      {"20\xB0 C", true, ReglaDieresis::Vocal, "20_ C"},
      {"a\tb\x02", false, ReglaDieresis::Vocal, "a/b/"},
      {"  lleva   ", false, ReglaDieresis::Vocal, "  lleva"},
      {std::string(250, 'x'), false, ReglaDieresis::Vocal, std::string(200, 'x')},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(c.salida, fiscal::NormalizarCampo(c.entrada, c.acentos, c.regla)) << c.entrada;
  }
}

TEST(Trama, CalcularBCC) {
  EXPECT_EQ("006E", fiscal::CalcularBCC("\x02\x21\x48\x03"));
  EXPECT_EQ("XXXX", fiscal::CalcularBCC("\x21\x48\x03"));
  EXPECT_EQ("XXXX", fiscal::CalcularBCC("\x02\x21\x48"));
  // Bytes outside STX..ETX do not count; high bytes count as 0..255.
  EXPECT_EQ("0105", fiscal::CalcularBCC("zz\x02\xFF\x01\x03"
                                        "0000"));
}

TEST(Trama, TextoEstado) {
  EXPECT_EQ("I :1000.0000.0000.0001|F:0000.0110.0000.0000", fiscal::TextoEstado(0x8001, 0x0600));
}

TEST(Trama, ArmarTrama) {
  const std::vector<std::string_view> campos = {"   ", "Caf\xE9  ", std::string_view("\xE9", 1)};
  fiscal::OpcionesTrama o;
  std::string t = fiscal::ArmarTrama(0x21, 'B', campos, o);
  std::string datos = std::string(
      "\x02\x21"
      "B\x1c\x1c"
      "Cafe\x1c"
      "e\x03");
  EXPECT_EQ(datos + fiscal::CalcularBCC(datos), t);
  // Without normalising the field goes out as given (trailing blanks aside).
  o.normalizar = false;
  o.esc = true;
  t = fiscal::ArmarTrama(0x20, 0x2A, campos, o);
  datos = std::string(
      "\x02\x20\x1b\x2a\x1c\x1c"
      "Caf\xE9\x1c\xE9\x03");
  EXPECT_EQ(datos + fiscal::CalcularBCC(datos), t);
}

// An answer frame: STX, sequence, code (after an ESC on forms), the two
// status words, the fields, ETX and the block check.
std::string Respuesta(std::string_view codigo, const std::vector<std::string>& campos) {
  std::string t = "\x02\x21" + std::string(codigo) + "\x1c" + "0600\x1c" + "0000";
  for (const std::string& c : campos) t += "\x1c" + c;
  t += '\x03';
  return t + fiscal::CalcularBCC(t);
}

// While an answer comes, the reader may wait for Faltan() bytes at once:
// more than the frame still has would hold up the whole command.
TEST(ColectorRespuesta, FaltanNuncaPasaDeLoQueQuedaDeLaTrama) {
  const std::string respuestas[] = {
      Respuesta("*", {}),
      Respuesta("*", {""}),
      Respuesta("*", {"", "", ""}),
      Respuesta("\x1b*", {"12"}),
      Respuesta("*", {"SIM-TM1000", "00000001", "C", "400.99"}),
  };
  fiscal::ColectorRespuesta col;
  for (const std::string& r : respuestas) {
    col.Iniciar();
    EXPECT_EQ(1u, col.Faltan());
    for (size_t k = 0; k < r.size(); ++k) {
      EXPECT_GE(col.Faltan(), 1u) << "tras " << k << " bytes";
      EXPECT_LE(col.Faltan(), r.size() - k) << "tras " << k << " bytes de " << r.size();
      EXPECT_EQ(k + 1 == r.size(), col.Tomar(r[k]));
    }
  }
  // Once past the code, the answer with nothing but its status words
  // needs exactly what the rule says, to the last byte.
  const std::string minima = Respuesta("*", {});
  col.Iniciar();
  for (size_t k = 0; k < minima.size(); ++k) {
    if (k >= 3) {
      EXPECT_EQ(minima.size() - k, col.Faltan()) << "tras " << k << " bytes";
    }
    col.Tomar(minima[k]);
  }
}

}  // namespace
