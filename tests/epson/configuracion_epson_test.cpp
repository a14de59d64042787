// The Epson set-up orders on a scripted printer: the clock from the
// computer (212), one title line with print attributes (232) and the print
// zones of both continuous forms (233, 234).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/epson/guion_ordenes_epson.h"

namespace {

using prueba::Contestacion;
using prueba::TramaEnviada;
using Frames = std::vector<std::string>;
using Campos = std::vector<std::string>;

// A scripted-printer fixture used as it is; ZonasEpson adds a case parameter to it.
class ConfiguracionEpson : public prueba::OrdenesEpsonGuionadas {};

TEST_F(ConfiguracionEpson, RelojDeLaComputadora) {
  reloj.ahora = {2027, 1, 2, 3, 4, 5};
  // The clock goes out as two fields, year-month-day and hour-minute-second, each part as two
  // zero-padded digits.
  Ordenar(212);
  EXPECT_EQ(Frames{"X|270102|030405"}, Enviadas());
  EXPECT_EQ(0, LP_Error) << Mensaje();
}

// Every combination of arguments 3 to 6 gives its attribute byte, F0h to
// FFh, around the text; the fields go out unchanged.
TEST_F(ConfiguracionEpson, TituloConCadaCombinacionDeAtributos) {
  // Bits run from 1 to 15 only, since 0 means no attribute and is covered separately. Bit n sets
  // argument 3 + n, so bits 5 sends 1, 0, 1, 0 and the text goes out wrapped as F5h … F0h, with
  // the line number padded to four digits.
  for (int bits = 1; bits < 16; ++bits) {
    SCOPED_TRACE(bits);
    std::vector<std::string> args = {"5", "Gracias"};
    for (int n = 0; n < 4; ++n) args.push_back(bits & (1 << n) ? "1" : "0");
    Ordenar(232, args);
    const std::string texto = std::string(1, static_cast<char>(0xF0 + bits)) + "Gracias\xF0";
    EXPECT_EQ((std::vector<Campos>{{"0005", texto}}), CamposDe(']'));
  }
}

TEST_F(ConfiguracionEpson, TituloSinAtributosOBorrado) {
  // The line width is 6. Plain text is cut to 6 characters, and text with attributes to 4 to leave
  // room for the two attribute bytes. Setting argument 5 gives F4h, so "Vuelva pronto" becomes F4h
  // Vuel F0h. A blank text erases the line with 7Fh, whatever attributes are asked for.
  LP_LonLinNoF = 6;
  const struct {
    const char* nombre;
    std::vector<std::string> args;
    Campos campos;
  } casos[] = {
      {"texto llano", {"12", "Vuelva pronto"}, {"0012", "Vuelva"}},
      {"ceros y negativos no son atributos", {"3", "abc", "0", "", "", "-1"}, {"0003", "abc"}},
      {"con atributo se corta dos menos",
       {"3", "Vuelva pronto", "", "", "1"},
       {"0003", "\xF4Vuel\xF0"}},
      {"blanco borra aunque pida atributos", {"7", "   ", "1", "1"}, {"0007", "\x7F"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Ordenar(232, c.args);
    EXPECT_EQ(std::vector<Campos>{c.campos}, CamposDe(']'));
  }
}

// The zone tables, as the printer must receive them: form 1 of 95 columns,
// form 2 of 136 with 3-character columns.
const Frames kZonas1 = {
    "Z|P|D|M|F|A|N",
    "Z|P|P|R|S|U|95|72",
    "Z|P|P|S|U|95|72",
    "Z|P|C|Z|U|010|46|02|50|02",
    "Z|P|C|Z|U|022|02|02|44|02",
    "Z|P|C|Z|U|024|02|03|44|05",
    "Z|P|C|Z|U|026|02|06|44|12",
    "Z|P|C|Z|U|034|52|03|94|05",
    "Z|P|C|Z|U|036|52|06|94|12",
    "Z|P|C|Z|U|042|02|13|44|17",
    "Z|P|C|Z|U|044|02|18|44|19",
    "Z|P|C|Z|U|052|52|13|94|17",
    "Z|P|C|Z|U|054|52|18|94|19",
    "Z|P|C|Z|U|060|02|22|94|41",
    "Z|P|C|Z|U|061|02|22|16|41",
    "Z|P|C|Z|U|062|18|22|40|41",
    "Z|P|C|Z|U|063|42|22|56|41",
    "Z|P|C|Z|U|064|58|22|67|41",
    "Z|P|C|Z|U|065|69|22|78|41",
    "Z|P|C|Z|U|066|80|22|94|41",
    "Z|P|C|Z|U|070|02|22|94|41",
    "Z|P|C|Z|U|090|02|22|94|47",
    "Z|P|C|Z|U|091|02|22|12|47",
    "Z|P|C|Z|U|092|14|22|22|47",
    "Z|P|C|Z|U|093|24|22|34|47",
    "Z|P|C|Z|U|094|36|22|58|47",
    "Z|P|C|Z|U|081|36|22|47|47",
    "Z|P|C|Z|U|082|49|22|58|47",
    "Z|P|C|Z|U|083|36|22|47|47",
    "Z|P|C|Z|U|084|49|22|58|47",
    "Z|P|C|Z|U|095|60|22|82|47",
    "Z|P|C|Z|U|085|60|22|70|47",
    "Z|P|C|Z|U|086|72|22|82|47",
    "Z|P|C|Z|U|097|84|22|94|47",
    "Z|P|C|Z|U|100|02|49|94|49",
    "Z|P|C|Z|U|101|02|49|47|49",
    "Z|P|C|Z|U|102|49|49|94|49",
    "Z|P|C|Z|U|110|02|51|94|57",
    "Z|P|C|Z|U|111|02|51|78|57",
    "Z|P|C|Z|U|112|80|51|94|57",
    "Z|P|C|Z|U|120|02|58|94|60",
    "Z|P|C|Z|U|142|02|61|47|65",
    "Z|P|C|Z|U|144|49|61|94|65",
    "Z|P|C|O|901|0|20",
};

// Zone 095 appears twice in this table. The simulator test expects zone 95 to hold the later
// values, 83, 23, 117, 51, and to find 40 distinct zones.
const Frames kZonas2 = {
    "Z|P|D|M|F|A|N",
    "Z|P|P|R|S|U|96|72",
    "Z|P|P|S|U|136|72",
    "Z|P|L|O|N|N|12",
    "Z|P|C|Z|U|010| 65|03| 66|03",
    "Z|P|C|Z|U|022| 00|03| 64|03",
    "Z|P|C|Z|U|024| 00|05| 64|07",
    "Z|P|C|Z|U|026| 00|09| 64|14",
    "Z|P|C|Z|U|034| 68|05|135|07",
    "Z|P|C|Z|U|036| 68|09|135|14",
    "Z|P|C|Z|U|042| 00|15| 64|19",
    "Z|P|C|Z|U|044| 00|20| 64|21",
    "Z|P|C|Z|U|052| 68|15|134|19",
    "Z|P|C|Z|U|054| 68|20|135|21",
    "Z|P|C|Z|U|060| 00|23|135|46",
    "Z|P|C|Z|U|061| 00|23| 13|46",
    "Z|P|C|Z|U|062| 15|23| 78|46",
    "Z|P|C|Z|U|063| 80|23| 96|46",
    "Z|P|C|Z|U|064| 98|23|107|46",
    "Z|P|C|Z|U|065|109|23|117|46",
    "Z|P|C|Z|U|066|119|23|135|46",
    "Z|P|C|Z|U|070| 00|23|135|46",
    "Z|P|C|Z|U|081| 40|23| 59|51",
    "Z|P|C|Z|U|082| 61|23| 81|51",
    "Z|P|C|Z|U|083| 40|23| 59|51",
    "Z|P|C|Z|U|084| 61|23| 81|51",
    "Z|P|C|Z|U|095| 60|22| 82|47",
    "Z|P|C|Z|U|085| 83|23|102|51",
    "Z|P|C|Z|U|086|104|23|117|51",
    "Z|P|C|Z|U|090| 00|23|135|51",
    "Z|P|C|Z|U|091| 00|23| 13|51",
    "Z|P|C|Z|U|092| 16|23| 23|51",
    "Z|P|C|Z|U|093| 25|23| 38|51",
    "Z|P|C|Z|U|094| 40|23| 81|51",
    "Z|P|C|Z|U|095| 83|23|117|51",
    "Z|P|C|Z|U|097|119|23|135|51",
    "Z|P|C|Z|U|100| 00|52|135|52",
    "Z|P|C|Z|U|101| 00|52| 96|52",
    "Z|P|C|Z|U|102| 99|52|135|52",
    "Z|P|C|Z|U|110| 00|53|135|57",
    "Z|P|C|Z|U|111| 00|53| 81|57",
    "Z|P|C|Z|U|112| 82|53|135|57",
    "Z|P|C|Z|U|120| 00|58|135|61",
    "Z|P|C|Z|U|142| 00|62| 64|66",
    "Z|P|C|Z|U|144| 67|62|135|66",
    "Z|P|C|O|901|0|24",
};

Frames TitulosBorrados() {
  Frames r;
  for (int linea : {3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19, 20, 63, 64, 65})
    r.push_back("]|" + std::string(linea < 10 ? "0" : "") + std::to_string(linea) + "|DEL");
  return r;
}

class ZonasEpson : public ConfiguracionEpson,
                   public ::testing::WithParamInterface<std::pair<int16_t, const Frames*>> {};

TEST_P(ZonasEpson, TablaCompletaBajoLaVentanaDeProgreso) {
  const auto [orden, zonas] = GetParam();
  // Answering Yes to the confirmation box lets the order send the erasures followed by the whole
  // table.
  operador.respuestas.push_back(fiscal::Respuesta::Si);
  Ordenar(orden);
  EXPECT_EQ(0, LP_Error) << Mensaje();
  Frames esperadas = TitulosBorrados();
  esperadas.insert(esperadas.end(), zonas->begin(), zonas->end());
  EXPECT_EQ(esperadas, Enviadas());

  ASSERT_EQ(1u, operador.cajas.size());
  const prueba::CajaVista& caja = operador.cajas[0];
  EXPECT_EQ("ZONAS DE IMPRESION", caja.titulo);
  EXPECT_EQ(
      "Esta seguro de redefinir las zonas de impresion ?||Se programaran las zonas para papel "
      "continuo de 12x25|Debe realizarse inmediatamente despues de un cirre Z",
      caja.texto);
  EXPECT_EQ(fiscal::Icono::Exclamacion, caja.icono);
  EXPECT_EQ(fiscal::Botones::SiNo, caja.botones);
  EXPECT_EQ(fiscal::Respuesta::No, caja.defecto);

  // One step a command, the last one at exactly 100.
  const auto& e = operador.eventos;
  // There is one progress step per frame, plus the open and close events. Order 233 sends 18 + 44
  // = 62 frames, so the first step is 100 / 62 = 1 in integer division, and the last step must
  // reach exactly 100.
  ASSERT_EQ(esperadas.size() + 2, e.size());
  EXPECT_EQ("progreso abierto", e.front());
  EXPECT_EQ("progreso " + std::to_string(100 / esperadas.size()), e[1]);
  EXPECT_EQ("progreso 100", e[e.size() - 2]);
  EXPECT_EQ("progreso cerrado", e.back());
}

INSTANTIATE_TEST_SUITE_P(Epson, ZonasEpson,
                         ::testing::Values(std::make_pair(int16_t{233}, &kZonas1),
                                           std::make_pair(int16_t{234}, &kZonas2)),
                         [](const auto& i) { return "Orden" + std::to_string(i.param.first); });

TEST_F(ConfiguracionEpson, ZonasNoConfirmadasNoEnvianNada) {
  for (int16_t orden : {233, 234}) {
    // Each order needs its own queued answer. No sends nothing, opens no progress window and is
    // not an error.
    operador.respuestas.push_back(fiscal::Respuesta::No);
    Ordenar(orden);
    EXPECT_TRUE(Enviadas().empty()) << orden;
  }
  EXPECT_TRUE(operador.eventos.empty());
  EXPECT_EQ(0, LP_Error);
}

// A refused title line is no error; a refused zone is reported, and the
// rest of the table still goes out.
TEST_F(ConfiguracionEpson, ZonaRechazadaNoDetieneLaTabla) {
  // Errors are shown, so the refused zone leaves an ERROR box that can be counted.
  LP_ErrorMostrar = 1;
  contestar = [](const TramaEnviada& t) {
    // This refuses every title erasure and zone 061, whose number sits in the fifth field.
    if (t.codigo == ']' || (t.campos.size() > 4 && t.campos[4] == "061"))
      return Contestacion{0, prueba::kCampoInvalido, {"Campo con error: 5"}};
    return Contestacion{};
  };
  operador.respuestas.push_back(fiscal::Respuesta::Si);
  Ordenar(233);
  // Every frame still goes out. Only the zone refusal raises an error box; the 18 title refusals
  // raise none.
  EXPECT_EQ(TitulosBorrados().size() + kZonas1.size(), Enviadas().size());
  EXPECT_EQ(kZonas1.back(), Enviadas().back());
  EXPECT_EQ(1u, operador.Con("ERROR").size());
}

}  // namespace
