// The end of a Hasar document on the scripted printer: cancel, close by
// kind, copies of a form and the totals read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hasar/ordenes_hasar_fixture.h"

namespace {

using namespace prueba;
using Lista = std::vector<std::string>;

// The three trailer-line frames that every order here sends first, per the expectations below.
// Each test appends the order's own frames to this list.
const Lista kPieBorrado = {"5D|11|DEL", "5D|12|DEL", "5D|13|DEL"};

// Takes l by value and appends resto to it, so the constant lists are never changed. For example,
// Mas(kPieBorrado, {"98"}) gives the three DEL frames followed by "98".
Lista Mas(Lista l, const Lista& resto) {
  l.insert(l.end(), resto.begin(), resto.end());
  return l;
}

// Adds helpers that stage an open document and read back the amounts the closing order leaves in
// the LP_Ultimo* globals.
class CierreHasar : public OrdenesHasar {
 protected:
  // Writes the printer mode, the document kind and the copy count straight into the shared
  // parameter and state objects. Nothing is sent to the printer. copias defaults to 0, which
  // leaves no form copies to print.
  void Abierto(const std::string& tipo, const std::string& modo, uint8_t copias = 0) {
    fiscal::Param().LP_TipoComprobante = modo;
    fiscal::Estado().comprobante.TipoDocumento = tipo;
    fiscal::Estado().comprobante.Copias = copias;
  }
  // Returns the five last-document amounts in cents. They come in the same order as the totales
  // column of the Totales cases: net, IVA, internal tax, perception, total.
  std::vector<int64_t> Totales() const {
    return {Centesimos(LP_UltimoNeto), Centesimos(LP_UltimoIva), Centesimos(LP_UltimoImpInterno),
            Centesimos(LP_UltimoPercepcion), Centesimos(LP_UltimoTotal)};
  }
};

// Order 223 sends the trailer and then 98h. The second run shows that a refused 98h falls back to
// 44h with the text "Cancelacion manual" and a zero amount, and that the order still ends without
// an error.
TEST_F(CierreHasar, Cancelacion) {
  // These arguments reach no frame; the expected list has only the fixed trailer and 98h.
  Orden(223, {"no", "se", "usan"});
  EXPECT_EQ(Mas(kPieBorrado, {"98"}), Enviadas());

  // After this call, Enviadas() lists only the second run's frames, which is why kPieBorrado
  // appears again in the expectation.
  Olvidar();
  // Because the key is the command code, every 98h frame is refused, not just the next one.
  por_codigo[0x98] = Rechazar();
  Orden(223);
  EXPECT_EQ("", Error());
  EXPECT_EQ(Mas(kPieBorrado, {"98", "44|Cancelacion manual|000000000.00|C|1"}), Enviadas());
}

// The closing command depends on the kind and the mode. In TF and FC, kinds C, R, P and Z close
// with 81h, while F, T and an empty kind close with 45h ('E'). In TQ, kind D takes 81h as well.
TEST_F(CierreHasar, ComandoDeCierrePorComprobante) {
  struct Caso {
    const char* tipo;
    std::string modo, comando;
  };
  const Caso casos[] = {
      {"C", "TF", "81"},
      {"R", "TF", "81"},
      {"P", "FC", "81"},
      {"Z", "TF", "81"},
      {"F", "FC", "45"},
      {"T", "TF", "45"},
      {"", "TF", "45"},
      // A ticket printer keeps the kind asked for.
      {"D", "TQ", "81"},
      {"C", "TQ", "81"},
      {"T", "TQ", "45"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.tipo) + " " + c.modo);
    Olvidar();
    Abierto(c.tipo, c.modo);
    // Answering 'p' with the end record "0" stops the totals read after one frame. That is why
    // "70" (the hex of 'p') is the only frame after the closing command.
    por_codigo['p'] = Contestar(0, 0, {"0"});
    Orden(224);
    EXPECT_EQ(Mas(kPieBorrado, {c.comando, "70"}), Enviadas());
  }
}

// LP_LonObsFac = 3 cuts "abcdef" to "abc", and the empty third argument goes out as DEL. Reactions
// answer the frames in order. The refused second trailer line is tolerated. The closing's answer
// "00000123" becomes LP_UltimoComprobante 123, and "0" ends the totals read.
TEST_F(CierreHasar, PieDesdeLosArgumentosRechazosTolerados) {
  LP_LonObsFac = 3;
  Abierto("T", "TF");
  reacciones = {Contestar(), Rechazar(), Contestar(), Contestar(0, 0, {"00000123"}),
                Contestar(0, 0, {"0"})};
  Orden(224, {"abcdef", "b", ""});
  EXPECT_EQ("", Error());
  EXPECT_EQ((Lista{"5D|11|abc", "5D|12|b", "5D|13|DEL", "45", "70"}), Enviadas());
  EXPECT_EQ(123, LP_UltimoComprobante);
}

// In FC mode one 99h frame goes out per copy until one is refused. Two accepted copies reset
// Copias to 0. With three copies, the refusal of the second stops the copies after two frames and
// leaves Copias at 3. TF mode sends no 99h frames and leaves Copias unchanged.
TEST_F(CierreHasar, CopiasDelFormulario) {
  struct Caso {
    const char* nombre;
    std::string modo;
    uint8_t copias;
    std::vector<bool> aceptadas;  // answers to 99h
    Lista comandos;               // after the closing command
    uint8_t copias_despues;
  };
  const Caso casos[] = {
      {"dos copias", "FC", 2, {true, true}, {"99", "99", "70"}, 0},
      {"la segunda no sale", "FC", 3, {true, false}, {"99", "99", "70"}, 3},
      {"sin copias en tique factura", "TF", 2, {}, {"70"}, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Olvidar();
    Abierto("F", c.modo, c.copias);
    // The three trailer lines are accepted and the 45h closing is answered with "9". The 99h
    // answers follow, then the end record for 'p'.
    reacciones = {Contestar(), Contestar(), Contestar(), Contestar(0, 0, {"9"})};
    // One reaction per 99h frame the case expects to be sent.
    for (bool a : c.aceptadas) reacciones.push_back(a ? Contestar() : Rechazar());
    reacciones.push_back(Contestar(0, 0, {"0"}));
    Orden(224);
    EXPECT_EQ("", Error());
    EXPECT_EQ(Mas(Mas(kPieBorrado, {"45"}), c.comandos), Enviadas());
    EXPECT_EQ(c.copias_despues, fiscal::Estado().comprobante.Copias);
  }
}

// Each 'p' or 'q' record starts with its kind. For kinds 1 and 3, field 2 is IVA, field 3 is
// internal tax and field 5 is net; field 4 is not summed. Kinds 2 and 4 add field 2 to perception,
// kind 9 is skipped and "0" ends the read. In the first case: net 100+50=150.00, IVA
// 21.00+5.25=26.25, internal 1.50, perception 3.00+1.00=4.00, total 181.85.
TEST_F(CierreHasar, Totales) {
  struct Caso {
    const char* nombre;
    std::vector<Lista> registros;  // answers to "p" then each "q"; {} = refused
    std::vector<int64_t> totales;  // neto, iva, interno, percepcion, total
  };
  const Caso casos[] = {
      {"dos tasas y una percepcion",
       {{"1", "21.00", "21.00", "1.50", "0.10", "100.00"},
        {"3", "10.50", "5.25", "0.00", "0.00", "50.00"},
        {"2", "IIBB", "3.00"},
        {"9", "ignorado"},
        {"4", "Ganancias", "1.00"},
        {"0"}},
       {15000, 2635, 150, 400, 18185}},
      {"el fin enseguida", {{"0"}}, {0, 0, 0, 0, 0}},
      {"p desconocido", {{}}, {0, 0, 0, 0, 0}},
      {"q rechazado deja el total en cero",
       {{"1", "21", "21.00", "0", "0", "100.00"}, {}},
       {10000, 2100, 0, 0, 0}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Olvidar();
    Abierto("T", "TF");
    // Presets the total to 7.77 so that the expected zeros show the order overwrote it rather than
    // leaving it as it was.
    lp_decimal_de_centesimos(LP_UltimoTotal, 777);
    // The three trailer lines, then the closing answered with "1".
    reacciones = {Contestar(), Contestar(), Contestar(), Contestar(0, 0, {"1"})};
    for (const Lista& r : c.registros)
      reacciones.push_back(r.empty() ? Rechazar() : Contestar(0, 0, r));
    Orden(224);
    EXPECT_EQ("", Error());
    EXPECT_EQ(c.totales, Totales());
    // Three trailer frames, the closing, and one 'p' or 'q' frame per scripted record. The first
    // case has six records, so it sends 3+1+6 = 10 frames.
    EXPECT_EQ(3 + 1 + c.registros.size(), Tramas().size());
  }
}

// A printer that never sends the end record, or whose line fails in the
// middle of the records, does not keep the order running.
TEST_F(CierreHasar, TotalesQueNoTerminan) {
  // Neither 'p' nor 'q' ever answers "0". The read gives up after 'p' and 99 'q' frames with a
  // zero total and no error.
  Abierto("T", "TF");
  por_codigo['p'] = Contestar(0, 0, {"2", "x", "1.00"});
  por_codigo['q'] = Contestar(0, 0, {"2", "x", "1.00"});
  Orden(224);
  EXPECT_EQ("", Error());
  EXPECT_EQ(0, Centesimos(LP_UltimoTotal));
  EXPECT_EQ(4u + 100u, Tramas().size());  // "p" and 99 "q"

  Olvidar();
  // 'q' now gets no answer at all. The order ends with an error after the first 71h frame, and the
  // total stays zero.
  por_codigo['q'] = Callar();
  Orden(224);
  EXPECT_NE("", Error());
  EXPECT_EQ(0, Centesimos(LP_UltimoTotal));
  EXPECT_EQ(Mas(kPieBorrado, {"45", "70", "71"}), Enviadas());
}

// The closing's answer carries a status that the driver turns into the state error below. No 'p'
// frame follows, and the last document number stays 5.
TEST_F(CierreHasar, CierreFallidoNoBuscaTotales) {
  Abierto("T", "TF");
  LP_UltimoComprobante = 5;
  por_codigo['E'] = Contestar(0, 0x0020);
  Orden(224);
  // Compares only the first 47 characters, which is the message up to and including its first '|'.
  // The rest of the text is not checked.
  EXPECT_EQ("Comando no valido para el estado fiscal actual|", Error().substr(0, 47));
  EXPECT_EQ(Mas(kPieBorrado, {"45"}), Enviadas());
  EXPECT_EQ(5, LP_UltimoComprobante);
}

}  // namespace
