// Order 216 on the scripted Hasar printer: checks against the parameters,
// customer checks, and the commands of every kind of document.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/hasar/ordenes_hasar_fixture.h"

namespace {

using namespace prueba;
using Lista = std::vector<std::string>;

// Order arguments 1 to 14 by number.
struct Args {
  // The fields follow the order of the order's arguments, so Lista14 can pass them by position.
  // Each case sets only the fields it needs with designated initializers, and the rest stay empty.
  std::string nombre{}, nombre2{}, iva{}, tipo_doc{}, doc{}, codigo_b{}, dir1{}, dir2{}, dir3{},
      asoc1{}, asoc2{}, tipo{}, copias{}, estacion{};
  // Returns the 14 values in argument order, ready for Orden's argument list.
  Lista Lista14() const {
    return {nombre, nombre2, iva,   tipo_doc, doc,  codigo_b, dir1,
            dir2,   dir3,    asoc1, asoc2,    tipo, copias,   estacion};
  }
};

// Describes one run of order 216. It holds the parameters set before the run and how the scripted
// printer reacts to each frame. It also holds what must come out: the error text, the frames sent,
// and the document type and letter left in the state.
struct CasoApertura {
  const char* nombre;
  Args a;
  // modo goes into LP_TipoComprobante and iva_emisor into LP_TipoIva before the order runs.
  std::string modo = "TF", iva_emisor = "I";
  bool emite = true;         // every LP_Emite flag
  std::set<int> rechazadas;  // frames (from 0) refused as unknown commands
  std::string error;         // "" = none; then nothing is sent
  Lista enviadas;
  // These are checked even when the order fails. For example, a refused credit note still leaves
  // type "C", and the missing-CUIT case leaves letter "A".
  std::string tipo_documento, letra;
};

// The commands of an open without associated documents or address.
Lista Cliente(const std::string& b) {
  // The customer frame b goes fourth, after the three 93 frames and before the two 5D frames.
  // Indexes in rechazadas count from 0 in this same sequence.
  return {"93|1|DEL", "93|1|DEL", "93|2|DEL", b, "5D|09|DEL", "5D|10|DEL"};
}
// Takes l by value, so each case can extend a list from Cliente without touching the others.
Lista Mas(Lista l, const Lista& resto) {
  l.insert(l.end(), resto.begin(), resto.end());
  return l;
}

// Gives these tests their own suite name over the shared Hasar fixture.
class AperturaHasar : public OrdenesHasar {};

// The expected frames show how the customer is shaped. A document loses its separators and is
// zero-padded to eleven digits: "20-1234567-8" becomes 02012345678 and "30.123" becomes
// 00000030123. Trailing spaces are trimmed before name or address parts are joined with one space,
// so "Calle 1  " gives "Calle 1 Piso 2 Ciudad".
TEST_F(AperturaHasar, ComprobantesYClientes) {
  // The customer frame for a consumer with no name and no document.
  const std::string cf = "62|Consumidor final|00000000000|C|2|DEL";
  // The cases end this prefix with the customer's category and a closing quote, so "I" gives the
  // message ending iva"I".
  const std::string dni = "Tipo de documento debe ser \"CUIT\" en iva\"";
  // clang-format off
  const CasoApertura casos[] = {
      {"tique de nota de debito sin permiso", {.tipo = "D"}, "TQ", "I", false, {},
       "La impresora no emite notas de debito", {}, "D", ""},
      {"tique que conserva la nota de debito", {.tipo = "d"}, "TQ", "I", true, {}, "",
       {"40|T|T"}, "D", ""},
      {"tique en estacion S", {.estacion = "1"}, "TQ", "I", true, {}, "", {"40|T|S"}, "T", ""},
      {"estacion 2 es T", {.estacion = "2"}, "TQ", "I", true, {}, "", {"40|T|T"}, "T", ""},
      {"consumidor final", {.nombre2 = "Perez  ", .iva = "F", .tipo_doc = "dni"}, "TF", "I", true,
       {}, "", Mas(Cliente("62|Consumidor final Perez|00000000000|C|2|DEL"), {"40|B|T"}), "T",
       "B"},
      {"no responsable con codigo B",
       {.nombre = "SA", .iva = "R", .tipo_doc = "CUIT", .doc = "20-1234567-8", .codigo_b = "1"},
       "TF", "I", true, {}, "", Mas(Cliente("62|SA|02012345678|B|C|DEL"), {"40|B|T"}), "T", "B"},
      {"inscripto con direccion",
       {.nombre = "Empresa", .iva = "I", .tipo_doc = "CUIT", .doc = "30.123",
        .dir1 = "Calle 1  ", .dir2 = "Piso 2", .dir3 = "Ciudad"},
       "TF", "I", true, {}, "",
       Mas(Cliente("62|Empresa|00000030123|I|C|Calle 1 Piso 2 Ciudad"), {"40|A|T"}), "T", "A"},
      {"monotributista emite C", {.iva = "F"}, "TF", "M", true, {}, "",
       Mas(Cliente(cf), {"40|B|T"}), "T", "C"},
      {"documento de once cifras", {.iva = "F", .doc = "1.234.567"}, "TF", "I", true, {}, "",
       Mas(Cliente("62|Consumidor final|00001234567|C|2|DEL"), {"40|B|T"}), "T", "B"},
      {"cuit obligatorio", {.nombre = "X", .iva = "I", .tipo_doc = "DNI"}, "TF", "I", true, {},
       dni + "I\"", {}, "T", "A"},
      {"cuit obligatorio exento", {.nombre = "X", .iva = "E", .tipo_doc = "PAS"}, "TF", "I", true,
       {}, dni + "E\"", {}, "T", "B"},
      {"categoria desconocida", {.iva = "Q"}, "TF", "I", true, {},
       "Mal tipo de iva cliente|Enviado=Q", {}, "T", ""},
      {"categoria en blanco", {}, "TF", "I", true, {}, "Mal tipo de iva cliente|Enviado=", {},
       "T", ""},
      {"emisor desconocido", {.iva = "F"}, "TF", "Z", true, {},
       "Mal tipo de iva emisor |Grabado=Z", {}, "T", ""},
      {"emisor en blanco", {.iva = "F"}, "TF", "", true, {}, "Mal tipo de iva emisor |Grabado=",
       {}, "T", ""},
      {"falta nombre", {.iva = "S"}, "TF", "I", true, {}, "Falta nombre cliente", {}, "T", "B"},
      {"credito sin facturas", {.iva = "F", .tipo = "C"}, "TF", "I", true, {},
       "Debe indicar que facturas cancela el credito", {}, "C", ""},
      {"credito sin permiso", {.iva = "F", .asoc1 = "1", .tipo = "C"}, "TF", "I", false, {},
       "La impresora no emite notas de credito", {}, "C", ""},
      {"credito con la segunda factura",
       {.iva = "F", .tipo_doc = "LE", .asoc2 = "0001-00000012", .tipo = "C"}, "TF", "I", true, {},
       "",
       {"93|1|DEL", "93|1|0001-00000012", "93|2|DEL", "62|Consumidor final|00000000000|C|0|DEL",
        "5D|09|DEL", "5D|10|DEL", "80|S|T"},
       "C", "B"},
      {"credito A", {.nombre = "E", .iva = "I", .tipo_doc = "CUIT", .asoc1 = "7", .tipo = "C"},
       "TF", "I", true, {}, "",
       {"93|1|DEL", "93|1|7", "93|2|DEL", "62|E|00000000000|I|C|DEL", "5D|09|DEL", "5D|10|DEL",
        "80|R|T"},
       "C", "A"},
      {"recibo sin numero", {.iva = "F", .tipo = "P"}, "TF", "I", true, {},
       "Debe indicar el numero de recibo", {}, "P", ""},
      {"recibo", {.iva = "F", .asoc1 = "0001-123", .tipo = "P", .estacion = "1"}, "TF", "I",
       true, {}, "",
       {"93|1|DEL", "93|1|0001-123", "93|2|DEL", cf, "5D|09|DEL", "5D|10|DEL",
        "80|x|S|0001-123"},
       "P", "B"},
      {"remito", {.iva = "F", .tipo = "R"}, "TF", "I", true, {}, "",
       Mas(Cliente(cf), {"80|r|T|"}), "R", "B"},
      {"remito sin permiso", {.tipo = "r"}, "TF", "I", false, {}, "La impresora no emite remitos",
       {}, "R", ""},
      {"cotizacion", {.iva = "F", .tipo = "Z"}, "TF", "I", true, {}, "",
       Mas(Cliente(cf), {"80|u|T|"}), "Z", "B"},
      {"cotizacion sin permiso", {.tipo = "Z"}, "TF", "I", false, {},
       "La impresora no emite cotizaciones", {}, "Z", ""},
      {"nota de debito A pasa a factura",
       {.nombre = "E", .iva = "R", .tipo_doc = "cuit", .tipo = "D"}, "TF", "I", true, {}, "",
       Mas(Cliente("62|E|00000000000|N|C|DEL"), {"40|D|T"}), "F", "A"},
      {"nota de debito B", {.iva = "F", .tipo = "D"}, "TF", "I", true, {}, "",
       Mas(Cliente(cf), {"40|E|T"}), "F", "B"},
      {"impresora sin documentos asociados",
       {.iva = "F", .asoc1 = "A-1", .asoc2 = "A-2"}, "TF", "I", true, {0}, "",
       {"93|1|DEL", "5D|06|A-1", "5D|07|A-2", "5D|08|DEL", cf, "5D|09|DEL", "5D|10|DEL",
        "40|B|T"},
       "T", "B"},
      {"impresora sin direccion del cliente",
       {.iva = "F", .dir1 = "Calle", .dir2 = "2", .dir3 = "Ciudad"}, "TF", "I", true, {3}, "",
       {"93|1|DEL", "93|1|DEL", "93|2|DEL", "62|Consumidor final|00000000000|C|2|Calle 2 Ciudad",
        "62|Consumidor final|00000000000|C|2", "5D|09|Calle", "5D|10|2 Ciudad", "40|B|T"},
       "T", "B"},
  };
  // clang-format on
  for (const CasoApertura& c : casos) {
    SCOPED_TRACE(c.nombre);
    // All cases run in one fixture, so whatever the previous case left is reset first.
    Olvidar();
    fiscal::MostrarError("");
    fiscal::Param().LP_TipoComprobante = c.modo;
    fiscal::Param().LP_TipoIva = c.iva_emisor;
    LP_EmiteFAC = LP_EmiteCRE = LP_EmiteRTO = LP_EmitePAG = LP_EmiteCOT = c.emite;
    // Clears the document state, so the type and letter checked below come from this case only.
    fiscal::Estado().comprobante = {};
    reacciones.clear();
    // Ten reactions cover the longest expected run, which is eight frames. Frame n is refused when
    // rechazadas lists it. With {0}, the first 93|1 frame is refused, and the associated documents
    // go as 5D|06 and 5D|07 instead. With {3}, the customer frame with an address is refused and
    // resent without it. The address is then split over 5D|09 ("Calle") and 5D|10 ("2 Ciudad").
    for (int n = 0; n < 10; ++n)
      reacciones.push_back(c.rechazadas.count(n) ? Rechazar() : Contestar());
    Orden(216, c.a.Lista14());
    // An empty expected error means the order succeeded, and in that case the frames must match
    // exactly.
    EXPECT_EQ(c.error, Error());
    EXPECT_EQ(c.enviadas, Enviadas());
    EXPECT_EQ(c.tipo_documento, fiscal::Estado().comprobante.TipoDocumento.Valor());
    EXPECT_EQ(c.letra, fiscal::Estado().comprobante.Letra.Valor());
  }
}

TEST_F(AperturaHasar, FormularioConCopiasYCortesLargos) {
  // RF mode is asserted below to turn into FC, with document type F, once the order has run.
  fiscal::Param().LP_TipoComprobante = "RF";
  const std::string largo(60, 'n');
  Args a{.nombre = largo, .iva = "F", .dir1 = std::string(60, 'd'), .copias = "44"};
  Orden(216, a.Lista14());
  EXPECT_EQ("", Error());
  EXPECT_EQ("FC", fiscal::Param().LP_TipoComprobante.Valor());
  EXPECT_EQ(44, fiscal::Estado().comprobante.Copias);
  EXPECT_EQ("F", fiscal::Estado().comprobante.TipoDocumento.Valor());
  const auto tramas = Tramas();
  // RF mode sends one frame more than TF mode: 64|9|44 with the copies comes first. That puts the
  // customer frame at index 4 here and at index 3 in the TF run below.
  ASSERT_EQ(8u, tramas.size());
  // In this mode every frame goes out with the ESC byte before its command code.
  for (const auto& t : tramas) EXPECT_TRUE(t.esc);
  EXPECT_EQ("64|9|44", Legible(tramas[0]));
  // In this mode the 60-character name and address are both cut at 50.
  EXPECT_EQ("62|" + largo.substr(0, 50) + "|00000000000|C|2|" + std::string(50, 'd'),
            Legible(tramas[4]));

  // The other invoice modes cut the name at 30 and the address at 40.
  Olvidar();
  fiscal::Param().LP_TipoComprobante = "TF";
  Orden(216, a.Lista14());
  EXPECT_EQ("62|" + largo.substr(0, 30) + "|00000000000|C|2|" + std::string(40, 'd'),
            Legible(Tramas().at(3)));
  // The copies come from the arguments of this second run, so 44 again.
  EXPECT_EQ(44, fiscal::Estado().comprobante.Copias);
}

}  // namespace
