// fiscalhost's texts: UTF-8 from the terminal to the drivers' Windows-1252
// and back, and session lines split as a shell splits them.
#include "host/texto_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A UTF-8 input and its Windows-1252 bytes, or null with a piece of the expected refusal.
struct CasoCp1252 {
  const char* utf8;
  const char* cp1252;  // null: refused
  const char* error;   // part of the message when refused
};

// Each accepted character becomes one byte; for example, the euro sign becomes 0x80. A character
// with no 1252 byte is refused with its position and code point. In "Bit ₿", the symbol is
// character 5 and U+20BF. Input that is not valid UTF-8 is refused, naming the bad byte in hex and
// its character position. Overlong forms and surrogates count as invalid.
TEST(TextoHost, Utf8AWindows1252) {
  const CasoCp1252 casos[] = {
      {"Yerba 1kg", "Yerba 1kg", nullptr},
      {"\xC3\x91"
       "and\xC3\xBA",
       "\xD1"
       "and\xFA",
       nullptr},                                                              // Ñandú
      {"\xE2\x82\xAC 5 \xE2\x80\x94 \xC5\x93", "\x80 5 \x97 \x9C", nullptr},  // € 5 — œ
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF", nullptr},                              // NBSP ÿ
      {"", "", nullptr},
      {"Bit \xE2\x82\xBF", nullptr, "caracter 5, U+20BF"},  // ₿
      {"\xC2\x81", nullptr, "U+0081"},                      // unassigned in 1252
      {"a\xF0\x9F\x98\x80", nullptr, "U+1F600"},            // an emoji
      {"\xD1"
       "and\xFA",
       nullptr, "no es UTF-8 (byte D1h en el caracter 1)"},  // 1252 already
      {"\xC0\xAF", nullptr, "no es UTF-8"},                  // overlong "/"
      {"\xED\xA0\x80", nullptr, "no es UTF-8"},              // a surrogate
      {"ab\xE2\x82", nullptr, "byte E2h en el caracter 3"},  // cut short
  };
  for (const CasoCp1252& c : casos) {
    SCOPED_TRACE(c.utf8);
    std::string salida, error;
    const bool bien = host::ACp1252(c.utf8, salida, error);
    if (c.cp1252) {
      EXPECT_TRUE(bien) << error;
      EXPECT_EQ(c.cp1252, salida);
    } else {
      EXPECT_FALSE(bien);
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
  }
}

// Every printable 1252 byte survives the trip to the terminal and back. DEL and the five
// unassigned bytes are skipped.
TEST(TextoHost, CadaCaracterDeWindows1252VaYVuelve) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    const std::string byte(1, static_cast<char>(b));
    std::string vuelta, error;
    EXPECT_TRUE(host::ACp1252(host::ParaTerminal(byte), vuelta, error)) << b << ": " << error;
    EXPECT_EQ(byte, vuelta) << b;
  }
  // Bytes with no printable character are shown as \xNN escapes.
  EXPECT_EQ("\\x81\\x1B\\x7F", host::ParaTerminal("\x81\x1B\x7F"));
}

// A printed value splits back into the very text it stands for.
TEST(TextoHost, EntrecomilladoVuelveComoTexto) {
  for (const char* t : {"", "Tarjeta \"VISA\"", "C:\\ruta\\", "\"", "a\x1B\\b",
                        "\xD1"
                        "and\xFA"}) {
    const std::string v = host::Entrecomillado(t);
    std::string error;
    std::vector<std::string> palabras;
    // The "226 " prefix makes the quoted value the second word.
    ASSERT_TRUE(host::PartirLinea("226 " + v, palabras, error)) << v << ": " << error;
    ASSERT_EQ(2u, palabras.size()) << v;
    std::string vuelta;
    ASSERT_TRUE(host::ACp1252(palabras[1], vuelta, error)) << v;
    // Control bytes print as \xNN, which the terminal cannot type back.
    if (std::string(t).find('\x1B') == std::string::npos) {
      EXPECT_EQ(t, vuelta) << v;
    }
  }
  // Double quotes and backslashes get a backslash, and control bytes print as \xNN.
  EXPECT_EQ(R"("Tarjeta \"VISA\" \\ \x1B")", host::Entrecomillado("Tarjeta \"VISA\" \\ \x1B"));
}

// A line and its words, or null words with a piece of the error.
struct CasoLinea {
  const char* linea;
  std::vector<std::string> palabras;
  const char* error;  // null: split
};

TEST(TextoHost, PartirLineaComoElShell) {
  const CasoLinea casos[] = {
      {"218 Yerba  \"\" 2\t150.50", {"218", "Yerba", "", "2", "150.50"}, nullptr},
      {"222 'Tarjeta \"VISA\"' 400", {"222", "Tarjeta \"VISA\"", "400"}, nullptr},
      {R"(224 "Gracias \"amigo\" \\ \n")", {"224", R"(Gracias "amigo" \ \n)"}, nullptr},
      {R"(226 a\ b\'c)", {"226", "a b'c"}, nullptr},
      {"226 pre'medio'\"fin\"", {"226", "premediofin"}, nullptr},
      {"226 '' ''", {"226", "", ""}, nullptr},
      {"  # un comentario", {}, nullptr},
      {"200 # el estado", {"200"}, nullptr},
      {"226 a#b", {"226", "a#b"}, nullptr},
      {"226 'Ñandú'\r", {"226", "Ñandú"}, nullptr},
      {"", {}, nullptr},
      {"226 'sin cerrar", {}, "comillas '"},
      {"226 \"sin cerrar\\\"", {}, "comillas \""},
      {"226 fin\\", {}, "barra invertida"},
  };
  for (const CasoLinea& c : casos) {
    SCOPED_TRACE(c.linea);
    std::vector<std::string> palabras;
    std::string error;
    const bool bien = host::PartirLinea(c.linea, palabras, error);
    if (!c.error) {
      EXPECT_TRUE(bien) << error;
      EXPECT_EQ(c.palabras, palabras);
    } else {
      EXPECT_FALSE(bien);
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
  }
}

}  // namespace
