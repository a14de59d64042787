// Hasar daily closings and fiscal memory reports on the scripted printer:
// the frames, the progress window and the closings log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/perfil.h"
#include "tests/hasar/ordenes_hasar_fixture.h"
#include "tests/soporte/carpeta_temporal.h"

namespace {

using namespace prueba;
using Lista = std::vector<std::string>;

// The closings log that the orders write as a profile file. Tests read it with LeerPerfil and
// delete it with std::remove between cases.
constexpr char kLog[] = "CIERRES.LOG";

// The default "(falta)" makes a missing key fail the comparisons visibly, instead of passing as an
// empty value.
std::string Leer(const char* seccion, const std::string& clave) {
  return fiscal::LeerPerfil(kLog, seccion, clave, "(falta)");
}
// Copies the fixed LP_Resultado buffer into a std::string for comparisons.
std::string Resultado() { return std::string(fiscal::LeerFijo(LP_Resultado)); }

class CierresHasar : public OrdenesHasar {
 protected:
  // The three trailer lines accepted, then the closing answered with `campos`.
  void CierreResponde(Lista campos, Reaccion titulo_12 = Contestar()) {
    // The answers are queued in frame order. titulo_12 answers the second trailer line, which lets
    // a test refuse that line alone.
    reacciones.push_back(Contestar());
    reacciones.push_back(titulo_12);
    reacciones.push_back(Contestar());
    reacciones.push_back(Contestar(0, 0, std::move(campos)));
  }
  // Counts the lines beginning with X or Z from the "[Historial]" header to the end of the log.
  // Each such line is one title key; for example, one X and one Z closing give 2.
  size_t ClavesHistorial() const {
    std::string log = Contenido(kLog);
    size_t n = 0, p = log.find("[Historial]");
    for (; p != std::string::npos; p = log.find('\n', p + 1))
      if (p + 1 < log.size() && (log[p + 1] == 'X' || log[p + 1] == 'Z')) ++n;
    return n;
  }
};

// X (206) and Z (207) both send the trailer and then "39|" plus their letter. Each opens and
// closes the progress window once and shows one result window. The logged title is made from the
// letter, the closing number padded to five digits ("7" becomes 00007) and the clock's date and
// time.
TEST_F(CierresHasar, TramasYVentanaDeProgreso) {
  struct Caso {
    int16_t orden;
    char letra;
    std::string titulo;
  } casos[] = {{206, 'X', "Resultado del cierre X"}, {207, 'Z', "Resultado del cierre Z"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.orden);
    Olvidar();
    operador.eventos.clear();
    operador.ventanas.clear();
    CierreResponde({"7"});
    Orden(c.orden);
    EXPECT_EQ("", Error());
    EXPECT_EQ((Lista{"5D|11|DEL", "5D|12|DEL", "5D|13|DEL", std::string("39|") + c.letra}),
              Enviadas());
    EXPECT_EQ((Lista{"progreso abierto", "progreso cerrado"}), operador.eventos);
    ASSERT_EQ(1u, operador.ventanas.size());
    EXPECT_EQ(c.titulo, operador.ventanas[0].titulo);
    EXPECT_EQ(std::string(1, c.letra) + "/00007 11/12/26 10:30:15",
              Leer("Ultimo cierre", "Titulo"));
  }
}

// With LP_ResultadoMostrar = 0 no result window is shown, but the log is still written. The number
// keeps the printer's own "00123". Fields the answer lacks appear empty in the detail, and the
// same detail is stored under the title in Historial.
TEST_F(CierresHasar, ElRegistroGuardaTituloYDetalle) {
  LP_ResultadoMostrar = 0;
  CierreResponde({"00123", "0", "1"});
  Orden(207);
  EXPECT_EQ("", Error());
  EXPECT_TRUE(operador.ventanas.empty());
  const std::string titulo = "Z/00123 11/12/26 10:30:15";
  EXPECT_EQ(titulo, Leer("Ultimo cierre", "Titulo"));
  const std::string detalle = Leer("Ultimo cierre", "Detalle");
  EXPECT_EQ(0u, detalle.rfind("|01=00123|02=0|03=1|04=|05=|07=", 0)) << detalle;
  EXPECT_EQ(Resultado(), detalle);
  EXPECT_EQ(detalle, Leer("Historial", titulo));
}

// Twenty-one fields of 80 characters come back as an LP_Resultado of 255 characters. The log
// detail keeps only its first 250.
TEST_F(CierresHasar, DetalleDeLos250PrimerosCaracteres) {
  CierreResponde(Lista(21, std::string(80, '9')));
  Orden(207);
  ASSERT_EQ(255u, Resultado().size());
  EXPECT_EQ(Resultado().substr(0, 250), Leer("Ultimo cierre", "Detalle"));
}

// Closings at different seconds give different titles and so two history keys. A repeated Z with
// the same number in the same second yields the same title, which leaves one key. The second field
// is the step index, so the details of the steps differ.
TEST_F(CierresHasar, HistorialDeVariosCierres) {
  struct Paso {
    int16_t orden;
    std::string numero;
    int segundo;
  };
  struct Caso {
    const char* nombre;
    std::vector<Paso> pasos;
    std::string ultimo;
    size_t claves;
  } casos[] = {
      {"X y luego Z", {{206, "4", 15}, {207, "4", 16}}, "Z/00004 11/12/26 10:30:16", 2},
      {"misma Z en el mismo segundo",
       {{207, "5", 15}, {207, "5", 15}},
       "Z/00005 11/12/26 10:30:15",
       1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Starting from an absent log means the key count covers only this case's closings.
    std::remove(kLog);
    std::string ultimo_detalle;
    for (size_t i = 0; i < c.pasos.size(); ++i) {
      // The seconds are part of the title, so this decides whether two steps share a key.
      reloj.ahora.segundo = c.pasos[i].segundo;
      CierreResponde({c.pasos[i].numero, std::to_string(i)});
      Orden(c.pasos[i].orden);
      ASSERT_EQ("", Error());
      ultimo_detalle = Resultado();
    }
    EXPECT_EQ(c.ultimo, Leer("Ultimo cierre", "Titulo"));
    EXPECT_EQ(c.claves, ClavesHistorial());
    // The later closing replaces an equal title's detail.
    EXPECT_EQ(ultimo_detalle, Leer("Historial", c.ultimo));
  }
}

// Refusing the second trailer line neither stops the closing command nor the logging of its title.
TEST_F(CierresHasar, UnTituloRechazadoNoDetieneElCierre) {
  CierreResponde({"8"}, Rechazar());
  Orden(207);
  EXPECT_EQ("", Error());
  EXPECT_EQ((Lista{"5D|11|DEL", "5D|12|DEL", "5D|13|DEL", "39|Z"}), Enviadas());
  EXPECT_EQ("Z/00008 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
}

// The operator learns of a nearly full fiscal memory when it matters most.
TEST_F(CierresHasar, AvisosDelCierreSeMuestran) {
  // The fourth frame is the closing. Its answer carries a status that the test expects to raise
  // exactly one AVISO about fiscal memory.
  for (int i = 0; i < 3; ++i) reacciones.push_back(Contestar());
  reacciones.push_back(Contestar(0, 0x0100, {"3"}));
  Orden(207);
  EXPECT_EQ("", Error());
  ASSERT_EQ(1u, operador.Con("AVISO").size());
  EXPECT_NE(std::string::npos, operador.Con("AVISO")[0].texto.find("Memoria fiscal casi llena"));
  EXPECT_EQ("Z/00003 11/12/26 10:30:15", Leer("Ultimo cierre", "Titulo"));
}

// Every closing order is recorded. One the printer refused, or never
// answered, carries closing number 00000; one it made although its status
// reports an error keeps its number. Either way the detail is the text
// LP_Resultado held, which the failure left as it was.
TEST_F(CierresHasar, CierreFallidoSeAnota) {
  struct Caso {
    const char* nombre;
    Reaccion reaccion;
    const char* titulo;
  } casos[] = {
      {"rechazado", Rechazar(), "Z/00000 11/12/26 10:30:15"},
      {"sin respuesta", Callar(), "Z/00000 11/12/26 10:30:15"},
      {"hecho con falla de la impresora", Contestar(0x0004, 0, {"9", "0", "0"}),
       "Z/00009 11/12/26 10:30:15"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::remove(kLog);
    // Presets LP_Resultado, so the test can show that a failed closing leaves the text untouched
    // and that this text is what the log stores.
    fiscal::AsignarFijo(LP_Resultado, "|01=de antes");
    operador.eventos.clear();
    // The key is the command code, so any repeat of 39h gets the same reaction.
    por_codigo['9'] = c.reaccion;  // every try of the closing
    Orden(207);
    EXPECT_NE("", Error());
    EXPECT_EQ((Lista{"progreso abierto", "progreso cerrado"}), operador.eventos);
    EXPECT_EQ("|01=de antes", Resultado());
    EXPECT_EQ(c.titulo, Leer("Ultimo cierre", "Titulo"));
    EXPECT_EQ("|01=de antes", Leer("Ultimo cierre", "Detalle"));
    EXPECT_EQ("|01=de antes", Leer("Historial", c.titulo));
  }
}

// Order 208 sends its dates trimmed in 3Ah. Order 209 pads closing numbers to four digits in 3Bh,
// and missing arguments give 0000 and an empty kind. No trailer frames go out and no result window
// is shown. LP_Resultado is left unchanged and the log stays empty.
TEST_F(CierresHasar, InformesDeMemoriaFiscal) {
  struct Caso {
    const char* nombre;
    int16_t orden;
    Lista args;
    std::string enviada;
  } casos[] = {
      {"fechas tal cual", 208, {"140101  ", "140131", "T "}, "3A|140101|140131|T"},
      {"cierres en cuatro cifras", 209, {"1", "30", "D"}, "3B|0001|0030|D"},
      {"cierres en blanco", 209, {}, "3B|0000|0000|"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Olvidar();
    operador.eventos.clear();
    fiscal::AsignarFijo(LP_Resultado, "|01=de antes");
    Orden(c.orden, c.args);
    EXPECT_EQ("", Error());
    EXPECT_EQ(Lista{c.enviada}, Enviadas());
    EXPECT_EQ((Lista{"progreso abierto", "progreso cerrado"}), operador.eventos);
    EXPECT_TRUE(operador.ventanas.empty());
    EXPECT_EQ("|01=de antes", Resultado());
  }
  EXPECT_EQ("", Contenido(kLog));
}

}  // namespace
