// Settling a cut job from the printer's evidence: every kind of document
// and letter on both families, cut before its closing and at it.
#include "fiscald/dictamen.h"

#include <gtest/gtest.h>

#include "fiscald/consulta.h"

namespace fiscald {
namespace {

using V = Dictamen::Veredicto;

// A document's job as the service stores it: opening, one item, closing.
json Pedido(const std::string& tipo, const std::string& letra) {
  const bool no_fiscal = tipo == "no_fiscal";
  const int abrir = no_fiscal ? 225 : 216, cerrar = no_fiscal ? 227 : 224;
  return {
      {"al_fallar", "cancelar"},
      {"ordenes", {{{"orden", abrir}}, {{"orden", no_fiscal ? 226 : 218}}, {{"orden", cerrar}}}},
      {"documento",
       {{"tipo", tipo},
        {"letra", letra.empty() ? json(nullptr) : json(letra)},
        {"cancelar_con", no_fiscal ? 227 : 223}}}};
}

struct Clase {
  Familia familia;
  std::string tipo, letra;
  std::string contador;  // the number that counts it; empty: none
  bool numero;           // whether that count is the document's number
};

// Every kind and letter each family prints, with the evidence each keeps.
const Clase kClases[] = {
    {Familia::Hasar, "tique", "B", "1", true},
    {Familia::Hasar, "factura", "A", "3", true},
    {Familia::Hasar, "factura", "B", "1", true},
    {Familia::Hasar, "factura", "C", "1", true},
    {Familia::Hasar, "nota_debito", "A", "3", true},
    {Familia::Hasar, "nota_debito", "B", "1", true},
    {Familia::Hasar, "nota_credito", "A", "6", true},
    {Familia::Hasar, "nota_credito", "B", "5", true},
    {Familia::Hasar, "remito", "", "7", true},
    {Familia::Hasar, "recibo", "", std::string(kDiaFiscales), false},
    {Familia::Hasar, "presupuesto", "", std::string(kDiaFiscales), false},
    {Familia::Hasar, "no_fiscal", "", std::string(kDiaNoFiscales), false},
    {Familia::Epson, "tique", "", "1", true},
    {Familia::Epson, "factura", "A", "1", true},
    {Familia::Epson, "factura", "B", "1", true},
    {Familia::Epson, "nota_debito", "A", "1", true},
    {Familia::Epson, "nota_credito", "B", "1", true},
    {Familia::Epson, "remito", "", "1", true},
    {Familia::Epson, "recibo", "", "1", true},
    {Familia::Epson, "presupuesto", "", "1", true},
    {Familia::Epson, "no_fiscal", "", "", false},
    {Familia::Epson, "cierre_x", "", "", false},
    {Familia::Epson, "cierre_z", "", "", false},
    {Familia::Epson, "cupon_tarjeta", "", "", false},
    {Familia::Hasar, "cierre_z", "", "", false},
};

std::string Nombre(const Clase& c) {
  return std::string(c.familia == Familia::Epson ? "epson " : "hasar ") + c.tipo + " " + c.letra;
}

// The evidence after a cut at the opening (only it begun) or at the
// closing (every order begun); the kind's counter at 41 before.
Evidencia Cortado(const Clase& c, bool en_el_cierre, json abierto, long long ahora) {
  Evidencia e;
  e.familia = c.familia;
  e.pedido = Pedido(c.tipo, c.letra);
  e.empezadas = {e.pedido["ordenes"][0]["orden"].get<int>()};
  if (en_el_cierre)
    for (size_t i = 1; i < e.pedido["ordenes"].size(); ++i)
      e.empezadas.push_back(e.pedido["ordenes"][i]["orden"].get<int>());
  e.antes = {{"1", 7}, {"3", 8}, {"5", 9}, {"6", 10}, {"7", 11}, {"4", 3}};
  e.numeros = e.antes;
  if (!c.contador.empty()) {
    e.antes[c.contador] = 41;
    e.numeros[c.contador] = ahora;
  }
  e.documento_abierto = abierto;
  return e;
}

TEST(Dictamen, UnDocumentoAbiertoSeAnulaConSuOrdenYElTrabajoFalla) {
  for (const Clase& c : kClases) {
    SCOPED_TRACE(Nombre(c));
    for (bool en_el_cierre : {false, true}) {
      Evidencia e = Cortado(c, en_el_cierre, true, 41);
      Dictamen d = Dictaminar(e);
      ASSERT_EQ(d.veredicto, V::kAnular);
      EXPECT_EQ(d.orden, c.tipo == "no_fiscal" ? 227 : 223);
      e.anulacion = json{{"error", false}, {"mensaje", ""}};
      EXPECT_EQ(Dictaminar(e).veredicto, V::kNoImpreso);
      // A cancel that fails leaves the doubt waiting, never fallido.
      e.anulacion = json{{"error", true}, {"mensaje", "Error al leer el puerto|Codigo=5"}};
      d = Dictaminar(e);
      EXPECT_EQ(d.veredicto, V::kSinAnular);
      EXPECT_NE(d.mensaje.find("Error al leer el puerto"), std::string::npos);
    }
  }
}

TEST(Dictamen, CortadoAntesDelCierreYSinDocumentoAbiertoNoSeVendio) {
  for (const Clase& c : kClases) {
    SCOPED_TRACE(Nombre(c));
    EXPECT_EQ(Dictaminar(Cortado(c, false, false, 41)).veredicto, V::kNoImpreso);
  }
}

TEST(Dictamen, CortadoEnElCierreLoDiceElContadorDeSuClase) {
  for (const Clase& c : kClases) {
    SCOPED_TRACE(Nombre(c));
    if (c.contador.empty()) {
      // No evidence at all: a person decides, never fallido by default.
      EXPECT_EQ(Dictaminar(Cortado(c, true, false, 41)).veredicto, V::kIncierto);
      continue;
    }
    const Dictamen hecho = Dictaminar(Cortado(c, true, false, 42));
    EXPECT_EQ(hecho.veredicto, V::kImpreso);
    EXPECT_EQ(hecho.comprobante, c.numero ? json(42) : json());
    EXPECT_EQ(Dictaminar(Cortado(c, true, false, 41)).veredicto, V::kNoImpreso);
    // Moved by more than one document: nobody knows which.
    EXPECT_EQ(Dictaminar(Cortado(c, true, false, 43)).veredicto, V::kIncierto);
  }
}

TEST(Dictamen, SinSaberSiHayDocumentoAbiertoNadaSeDecide) {
  for (const Clase& c : kClases) {
    SCOPED_TRACE(Nombre(c));
    EXPECT_EQ(Dictaminar(Cortado(c, true, json(), 42)).veredicto, V::kIncierto);
    EXPECT_EQ(Dictaminar(Cortado(c, false, json(), 41)).veredicto, V::kIncierto);
  }
}

// Epson's one last number is of any kind: after a ticket B 42, an invoice
// A cut at its closing shows 21, one more than the last A the journal saw.
TEST(Dictamen, EpsonNumeraPorClaseConLoQueSabeElDiario) {
  Evidencia e = Cortado({Familia::Epson, "factura", "A", "1", true}, true, false, 21);
  e.antes["1"] = 42;
  EXPECT_EQ(Dictaminar(e).veredicto, V::kIncierto);
  e.ultimo_conocido = 20;
  const Dictamen d = Dictaminar(e);
  EXPECT_EQ(d.veredicto, V::kImpreso);
  EXPECT_EQ(d.comprobante, 21);
  e.ultimo_conocido = 19;
  EXPECT_EQ(Dictaminar(e).veredicto, V::kIncierto);
}

// A job of plain orders: the one number that moved by one.
TEST(Dictamen, UnTrabajoDeOrdenesPorElNumeroQueSeMovio) {
  Evidencia e;
  e.familia = Familia::Hasar;
  e.pedido = {{"ordenes", {{{"orden", 216}}, {{"orden", 218}}, {{"orden", 224}}}}};
  e.empezadas = {216, 218, 224};
  e.antes = {{"1", 7}, {"3", 8}, {std::string(kDiaFiscales), 2}};
  e.numeros = {{"1", 8}, {"3", 8}, {std::string(kDiaFiscales), 3}};
  e.documento_abierto = false;
  EXPECT_EQ(Dictaminar(e).veredicto, V::kImpreso);
  e.numeros["1"] = 7;
  EXPECT_EQ(Dictaminar(e).veredicto, V::kNoImpreso);
  e.numeros["1"] = 8;
  e.numeros["3"] = 9;
  EXPECT_EQ(Dictaminar(e).veredicto, V::kIncierto);
}

// A person's word on a doubt: the number read on the roll, or else the
// printer's last number as asked after the cut, where it counts the kind.
TEST(Dictamen, ElNumeroDeUnaDudaQueResuelveUnaPersona) {
  const json incierto = {{"ultimo_comprobante", 42}};
  auto trabajo = [&](const std::string& tipo, const json& letra) {
    return json{{"documento", {{"tipo", tipo}, {"letra", letra}}}, {"incierto", incierto}};
  };
  EXPECT_EQ(NumeroResuelto(Familia::Hasar, trabajo("factura", "A"), 17), 17);
  EXPECT_EQ(NumeroResuelto(Familia::Hasar, trabajo("tique", "B"), nullptr), 42);
  EXPECT_EQ(NumeroResuelto(Familia::Epson, trabajo("factura", "A"), nullptr), 42);
  // Hasar's first number counts tickets and invoices B and C, not A.
  EXPECT_EQ(NumeroResuelto(Familia::Hasar, trabajo("factura", "A"), nullptr), json());
  EXPECT_EQ(NumeroResuelto(Familia::Epson, trabajo("cierre_z", nullptr), nullptr), json());
  // A job of orders; a doubt whose printer gave no number.
  EXPECT_EQ(NumeroResuelto(Familia::Epson, {{"incierto", incierto}}, nullptr), json());
  EXPECT_EQ(NumeroResuelto(Familia::Epson,
                           {{"documento", {{"tipo", "tique"}}},
                            {"incierto", {{"ultimo_comprobante", nullptr}}}},
                           nullptr),
            json());
}

}  // namespace
}  // namespace fiscald
