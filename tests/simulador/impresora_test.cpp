// The printer behind the link: documents, totals, numbering, closings,
// titles and the status bits of refusals, for both command sets.
#include "simulador/impresora.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using simulador::Impresora;
using simulador::Protocolo;
using simulador::Respuesta;
using simulador::Trama;

// Runs a frame straight through Ejecutar, with no line, framing or checksum in between, so these
// tests see only the printer's logic. The fields default to none for commands that take no
// arguments.
Respuesta Enviar(Impresora& i, unsigned char codigo, std::vector<std::string> campos = {}) {
  Trama t;
  t.codigo = codigo;
  t.campos = std::move(campos);
  return i.Ejecutar(t);
}

const std::vector<std::string> kItemEpson = {"Coca", "00002000", "000000121", "2100",
                                             "M",    "00000",    "00000000",  "00000000000000000"};

TEST(ImpresoraEpson, IdentidadDeLasConsultas) {
  simulador::Modelo m;
  m.nombre = "TM-PRUEBA";
  m.serie = "XYZ123";
  Impresora i(Protocolo::Epson, m);
  // Before any document, the N query answers "0" in field 0. Field 6 holds the serial number taken
  // from the model.
  Respuesta n = Enviar(i, '*', {"N"});
  ASSERT_GE(n.campos.size(), 7u);
  EXPECT_EQ("0", n.campos[0]);
  EXPECT_EQ("XYZ123", n.campos[6]);
  // The P query answers with exactly 11 fields, with the model's name last.
  Respuesta p = Enviar(i, '*', {"P"});
  ASSERT_EQ(11u, p.campos.size());
  EXPECT_EQ("TM-PRUEBA", p.campos[10]);
  EXPECT_EQ(0x0600, n.fiscal);  // fiscalised, nothing else
}

TEST(ImpresoraEpson, TicketCompletoConTotalesYNumero) {
  Impresora i(Protocolo::Epson);
  // Opening a ticket with 40h sets bit 12 (1000h) on top of the fiscalised 0600h, so the fiscal
  // word reads 1600h until the close.
  EXPECT_EQ(0x1600, Enviar(i, 0x40, {"C"}).fiscal);  // bit 12: document open
  EXPECT_TRUE(Enviar(i, 'B', kItemEpson).ejecutado);
  EXPECT_TRUE(Enviar(i, 'B', kItemEpson).ejecutado);
  // Subtotal: 3 total, 4 IVA, 8 net, 2 implied decimals.
  Respuesta s = Enviar(i, 'C', {"A", "\x7F"});
  // Two items of 2.42 give a total of 4.84 in field 2. Net is 4.84 / 1.21 = 4.00 in field 7 and
  // IVA is 0.84 in field 3, each as twelve digits with two implied decimals.
  ASSERT_EQ(8u, s.campos.size());
  EXPECT_EQ("000000000484", s.campos[2]);
  EXPECT_EQ("000000000084", s.campos[3]);
  EXPECT_EQ("000000000400", s.campos[7]);
  // Paying 5.00 against 4.84 leaves 0.16, which is why the roll checked below carries a change
  // line.
  EXPECT_TRUE(Enviar(i, 'D', {"Efectivo", "000000500", "T"}).ejecutado);
  // The close answers with the ticket number alone and drops bit 12 again.
  Respuesta c = Enviar(i, 'E', {"T"});
  EXPECT_EQ(std::vector<std::string>{"1"}, c.campos);
  EXPECT_EQ(0x0600, c.fiscal);
  EXPECT_FALSE(i.DocumentoAbierto());
  // The next ticket has the next number; an invoice A its own sequence.
  Enviar(i, 0x40, {"C"});
  Enviar(i, 'B', kItemEpson);
  // Numbering carries on across tickets of the same printer, so the second ticket closes as 2.
  EXPECT_EQ("2", Enviar(i, 'E', {"T"}).campos.at(0));

  std::string papel;
  for (const auto& l : i.Rollo()) papel += l + "\n";
  // The item line prints the description with its IVA rate, and the line total 2.42 right-aligned.
  EXPECT_NE(std::string::npos, papel.find("Coca (21.00)                        2.42"));
  EXPECT_NE(std::string::npos, papel.find("Su vuelto"));
}

TEST(ImpresoraEpson, FacturaAConNumeracionPropia) {
  Impresora i(Protocolo::Epson);
  std::vector<std::string> abrir = {
      "F",    "C",           "A", "1",       "P",    "12",   "I",    "I",    "Cliente SA", "\x7F",
      "CUIT", "30712345678", "N", "Calle 1", "\x7F", "\x7F", "\x7F", "\x7F", "C"};
  // Nineteen fields open an invoice. Field 3 is the letter, which is why a bad letter is refused
  // as field 3 in the refusal table.
  ASSERT_TRUE(Enviar(i, 0x60, abrir).ejecutado);
  Respuesta d = Enviar(i, '*', {"D"});
  // The D query reports the open document's type and letter.
  EXPECT_EQ((std::vector<std::string>{"FC", "A"}), d.campos);
  std::vector<std::string> item = {"Tornillo", "00001000", "000010000", "2100",
                                   "M",        "00000",    "00000000",  "",
                                   "",         "",         "0000",      "00000000000000000"};
  // Invoice items use lowercase b and twelve fields, with empty strings where the ticket item has
  // no field.
  ASSERT_TRUE(Enviar(i, 'b', item).ejecutado);
  // Letter A: the price is net, IVA goes on top.
  EXPECT_EQ("000000012100", Enviar(i, 'c', {"A", "\x7F"}).campos.at(2));
  // The invoice closes as number 1, on a sequence of its own, apart from tickets.
  EXPECT_EQ("1", Enviar(i, 'e', {"F", "A", "Cierre"}).campos.at(0));
}

TEST(ImpresoraEpson, RechazosConSusBits) {
  simulador::Modelo m;
  // Listing R as unknown makes this model refuse it with the same bit 0008h as a code no model
  // has.
  m.desconocidos = {'R'};
  Impresora i(Protocolo::Epson, m);
  struct Caso {
    const char* nombre;
    unsigned char codigo;
    std::vector<std::string> campos;
    uint16_t bit;
    std::string campo1;
  } casos[] = {
      {"item sin documento abierto", 'B', kItemEpson, 0x0020, ""},
      {"cierre sin documento", 'E', {"T"}, 0x0020, ""},
      {"comando inexistente", 0xF5, {}, 0x0008, ""},
      {"comando que el modelo no conoce", 'R', {"0001"}, 0x0008, ""},
      {"letra de estado invalida", '*', {"Q"}, 0x0010, "Campo con error: 1"},
      {"factura con letra invalida", 0x60, {"F", "C", "Q"}, 0x0010, "Campo con error: 3"},
      {"cierre con letra invalida", '9', {"W", "P"}, 0x0010, "Campo con error: 1"},
      {"titulo fuera de rango", ']', {"0066", "x"}, 0x0010, "Campo con error: 1"},
  };
  // One printer runs every case in turn. Since each case is refused, none of them changes the
  // state seen by the next.
  for (const auto& c : casos) {
    Respuesta r = Enviar(i, c.codigo, c.campos);
    EXPECT_FALSE(r.ejecutado) << c.nombre;
    // Mask 0038h holds the three refusal bits used here: 0020h for a command not allowed in the
    // current state, 0008h for an unknown command and 0010h for a bad field. Exactly the listed
    // one must be set.
    EXPECT_EQ(c.bit, r.fiscal & 0x0038) << c.nombre;
    EXPECT_TRUE(r.fiscal & 0x8000) << c.nombre;  // summary bit
    // A bad field is named in campos[0] by its position counted from 1. The other refusals answer
    // with no fields.
    EXPECT_EQ(c.campo1, r.campos.empty() ? "" : r.campos[0]) << c.nombre;
  }
  // A refusal asked for by a test names the field and runs nothing.
  i.RechazarCampo(14);
  Respuesta r = Enviar(i, 0x40, {"C"});
  EXPECT_EQ(std::vector<std::string>{"Campo con error: 14"}, r.campos);
  EXPECT_FALSE(i.DocumentoAbierto());
  EXPECT_TRUE(Enviar(i, 0x40, {"C"}).ejecutado);
}

TEST(ImpresoraEpson, CierreZCuentaYLiberaLaJornada) {
  simulador::Modelo m;
  m.cierre_z_pendiente = true;
  Impresora i(Protocolo::Epson, m);
  Respuesta abrir = Enviar(i, 0x40, {"C"});
  // While a Z closing is due, opening a document is refused, and the fiscal word shows both the
  // Z-due bit 0800h and the refused bit 0020h.
  EXPECT_EQ(0x0820, abrir.fiscal & 0x0820);  // Z due, refused
  Respuesta z = Enviar(i, '9', {"Z", "P"});
  // The Z closing answers with 11 fields, its number first. It also reports work time in
  // trabajo_ms and clears the Z-due bit.
  ASSERT_EQ(11u, z.campos.size());
  EXPECT_EQ("1", z.campos[0]);
  EXPECT_GT(z.trabajo_ms, 0);
  EXPECT_EQ(0, z.fiscal & 0x0800);
  EXPECT_TRUE(Enviar(i, 0x40, {"C"}).ejecutado);
  // No closing while a document is open.
  EXPECT_EQ(0x0020, Enviar(i, '9', {"Z", "P"}).fiscal & 0x0020);
  EXPECT_TRUE(Enviar(i, 'D', {"Cancelacion manual", "0", "C"}).ejecutado);
  EXPECT_EQ("2", Enviar(i, '9', {"Z", "P"}).campos.at(0));
  // The A query then reports 2 in field 0, the number of the last Z.
  EXPECT_EQ("2", Enviar(i, '*', {"A"}).campos.at(0));
}

TEST(ImpresoraEpson, TitulosSeLeenGrabanYBorran) {
  Impresora i(Protocolo::Epson);
  ASSERT_TRUE(Enviar(i, ']',
                     {"0012",
                      "\xF2"
                      "GRACIAS\xF0"})
                  .ejecutado);
  EXPECT_EQ((std::vector<std::string>{"0012",
                                      "\xF2"
                                      "GRACIAS\xF0"}),
            Enviar(i, '^', {"0012"}).campos);
  // Writing DEL alone erases the line, and a read then gives DEL as the text.
  Enviar(i, ']', {"0012", "\x7F"});
  EXPECT_EQ("\x7F", Enviar(i, '^', {"0012"}).campos.at(1));
  EXPECT_TRUE(Enviar(i, '^', {"0065"}).ejecutado);
}

// Both protocols keep a title's attributes apart from its text and send
// them back as they came: one byte F0h + bits in front, F0h after.
TEST(Impresora, TitulosConAtributos) {
  // Literals such as "\xF4" "ANCHO" are split so that the hex escape stops before A, which is
  // itself a hex digit. With FFh, 15 bits are stored and a read adds the missing F0h. Bytes after
  // the closing F0h are dropped, attribute bytes and DEL inside the text are removed, and
  // attributes with no text erase the line.
  struct Caso {
    const char* nombre;
    std::string escrito;
    std::string texto;
    uint8_t atributos;
    std::string leido;
  } casos[] = {
      {"sin atributos", "LA ESQUINA", "LA ESQUINA", 0, "LA ESQUINA"},
      {"resaltado y doble alto",
       "\xF3"
       "SUPER\xF0",
       "SUPER", 3,
       "\xF3"
       "SUPER\xF0"},
      {"los cuatro sin cierre", "\xFFTODO", "TODO", 15, "\xFFTODO\xF0"},
      {"lo que sigue al cierre no es texto",
       "\xF4"
       "ANCHO\xF0resto",
       "ANCHO", 4,
       "\xF4"
       "ANCHO\xF0"},
      {"bytes de atributo dentro del texto",
       "A\xF2"
       "B\x7F",
       "AB", 0, "AB"},
      {"atributo sin texto borra", "\xF8\xF0", "", 0, "\x7F"},
      {"DEL borra", "\x7F", "", 0, "\x7F"},
  };
  for (Protocolo p : {Protocolo::Epson, Protocolo::Hasar}) {
    Impresora i(p);
    const std::string linea = p == Protocolo::Epson ? "0005" : "05";
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nombre);
      ASSERT_TRUE(Enviar(i, ']', {linea, c.escrito}).ejecutado);
      // TituloGuardado shows the stored text and attributes apart, so these checks do not depend
      // on how a read puts them back together.
      EXPECT_EQ(c.texto, i.TituloGuardado(5).texto);
      EXPECT_EQ(c.atributos, i.TituloGuardado(5).atributos);
      const std::vector<std::string> leido = Enviar(i, '^', {linea}).campos;
      // Only the last answer field is compared, because the Epson read also sends the line number
      // first.
      EXPECT_EQ(c.leido, leido.empty() ? "" : leido.back());
    }
  }
}

// A model that knows fewer lines refuses the others as a bad field 1.
TEST(Impresora, TitulosDeUnModeloConMenosLineas) {
  simulador::Modelo m;
  m.titulos_conocidos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Impresora i(Protocolo::Epson, m);
  EXPECT_TRUE(Enviar(i, '^', {"0010"}).ejecutado);
  const Respuesta r = Enviar(i, '^', {"0011"});
  EXPECT_FALSE(r.ejecutado);
  EXPECT_EQ(0x0010, r.fiscal & 0x0010);
  EXPECT_FALSE(Enviar(i, ']', {"0050", "x"}).ejecutado);
}

TEST(ImpresoraEpson, RelojSeFijaYSeLee) {
  Impresora i(Protocolo::Epson);
  // Date and time go as two six-digit fields. On the read, only hours and minutes are compared,
  // since the seconds move on.
  ASSERT_TRUE(Enviar(i, 'X', {"300102", "030405"}).ejecutado);
  Respuesta y = Enviar(i, 'Y');
  EXPECT_EQ("300102", y.campos.at(0));
  EXPECT_EQ("0304", y.campos.at(1).substr(0, 4));
  // The middle pair, 13, is refused as a bad field.
  EXPECT_EQ(0x0010, Enviar(i, 'X', {"301302", "030405"}).fiscal & 0x0010);
}

TEST(ImpresoraEpson, CondicionesFisicasEnLosBits) {
  Impresora i(Protocolo::Epson);
  simulador::Condiciones c;
  c.cajon_abierto = true;
  c.papel = simulador::Papel::Sin;
  c.bateria_baja = true;
  c.fiscal_quitar = 0x0400;
  // The drawer, the missing paper and the low battery all show in the status words. fiscal_quitar
  // takes bit 0400h out of the fiscal word.
  i.CambiarCondiciones(c);
  Respuesta r = Enviar(i, 0x40, {"C"});
  EXPECT_FALSE(r.ejecutado);  // no paper: nothing printed
  // 5000h includes the drawer bit 1000h, which the session tests also force, plus one more printer
  // bit.
  EXPECT_EQ(0x5000, r.impresora & 0x5000);
  // 8204h is the summary bit 8000h, plus 0200h left from 0600h after 0400h is removed, plus 0004h
  // for the battery.
  EXPECT_EQ(0x8204, r.fiscal);  // summary, fiscal bit 9 only, battery
}

// A printer that reports a fault stopping its work prints nothing while it
// does: the host is told the command failed, and it must not be on paper.
TEST(Impresora, DetenidaNoImprimeMientrasAvisaLaFalla) {
  // Each case sets one fault through a function and lists the printer and fiscal bits that must
  // appear. A zero checks nothing in that word.
  struct Caso {
    const char* nombre;
    void (*poner)(simulador::Condiciones&);
    uint16_t impresora, fiscal;  // the bits that tell why
  };
  const Caso casos[] = {
      {"fuera de linea", [](simulador::Condiciones& c) { c.fuera_de_linea = true; }, 0x0008, 0},
      {"error de impresora", [](simulador::Condiciones& c) { c.error_impresora = true; }, 0x0004,
       0},
      {"memoria fiscal llena",
       [](simulador::Condiciones& c) { c.memoria = simulador::MemoriaFiscal::Llena; }, 0, 0x0080},
      {"memoria fiscal con error",
       [](simulador::Condiciones& c) { c.memoria = simulador::MemoriaFiscal::Error; }, 0, 0x0001},
  };
  for (Protocolo p : {Protocolo::Epson, Protocolo::Hasar}) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.nombre) + (p == Protocolo::Epson ? " epson" : " hasar"));
      Impresora i(p);
      const std::vector<std::string> item =
          p == Protocolo::Epson
              ? kItemEpson
              : std::vector<std::string>{"Coca", "1.0", "1.21", "21.00", "M", "0.0", "1", "T"};
      // Epson opens a ticket with C, and Hasar with two T fields.
      ASSERT_TRUE(Enviar(i, 0x40,
                         p == Protocolo::Epson ? std::vector<std::string>{"C"}
                                               : std::vector<std::string>{"T", "T"})
                      .ejecutado);
      // The roll length before the fault is kept, so the test can show that a refused item prints
      // nothing.
      const size_t lineas = i.Rollo().size();
      simulador::Condiciones cond;
      c.poner(cond);
      i.CambiarCondiciones(cond);
      Respuesta r = Enviar(i, 'B', item);
      EXPECT_FALSE(r.ejecutado);
      EXPECT_EQ(lineas, i.Rollo().size());
      EXPECT_EQ(c.impresora, r.impresora & c.impresora);
      EXPECT_EQ(c.fiscal, r.fiscal & c.fiscal);
      // The status query still runs while the fault is on.
      EXPECT_TRUE(Enviar(i, '*').ejecutado);  // a status query is no work

      // Empty conditions clear the fault, and the same item then runs and prints.
      i.CambiarCondiciones({});
      EXPECT_TRUE(Enviar(i, 'B', item).ejecutado);
      EXPECT_GT(i.Rollo().size(), lineas);
    }
  }
}

// A card coupon of 22 fields, where DEL marks the empty ones. Field 5, 150301, prints as expiry
// 03/15, and field 11, 00000123450, prints as 1234.50. Fields 20 and 22 are P and field 21 is DEL,
// and the roll shows Firma and Telefono lines but no Aclaracion.
std::vector<std::string> CuponTarjeta() {
  const std::string del = "\x7F";
  return {"01",    "Credito", "VISA",          "JUAN PEREZ", "150301", "12345", "678", del,
          "AUT99", "OP1",     "00000123450",   "3",          "Pesos",  "T01",   "L05", del,
          del,     del,       "0001-00000123", "P",          del,      "P"};
}

TEST(ImpresoraEpson, CuponDeTarjetaConSusLineas) {
  Impresora i(Protocolo::Epson);
  Respuesta r = Enviar(i, 'O', CuponTarjeta());
  ASSERT_TRUE(r.ejecutado);
  EXPECT_EQ(std::vector<std::string>{"1"}, r.campos);
  std::string papel;
  for (const auto& l : i.Rollo()) papel += l + "\n";
  for (const char* texto : {"CUPON DE TARJETA", "Tarjeta: VISA", "Vencimiento: 03/15",
                            "Autorizacion: AUT99", "1234.50", "Firma: ", "Telefono: "})
    EXPECT_NE(std::string::npos, papel.find(texto)) << texto << "\n" << papel;
  EXPECT_EQ(std::string::npos, papel.find("Aclaracion"));
  // A second coupon is numbered 2.
  EXPECT_EQ("2", Enviar(i, 'O', CuponTarjeta()).campos.at(0));
}

TEST(ImpresoraEpson, CuponesMalFormadosSeRechazan) {
  Impresora i(Protocolo::Epson);
  // Copies the valid coupon with one field replaced, counting fields from 1.
  auto con = [](size_t campo, std::string valor) {
    std::vector<std::string> c = CuponTarjeta();
    c.at(campo - 1) = std::move(valor);
    return c;
  };
  // Dropping the last field makes field 22 the one reported.
  std::vector<std::string> corto = CuponTarjeta();
  corto.pop_back();
  // Type 02 takes 19 fields, and its field 8 is refused unless it is all zeros, so 000001 fails as
  // field 8.
  std::vector<std::string> obra_social(19, "\x7F");
  obra_social[0] = "02";
  obra_social[7] = "000001";
  const struct {
    const char* nombre;
    std::vector<std::string> campos;
    std::string campo;
  } casos[] = {
      {"tipo desconocido", con(1, "03"), "Campo con error: 1"},
      {"falta un campo", corto, "Campo con error: 22"},
      {"mes trece", con(5, "151301"), "Campo con error: 5"},
      {"vencimiento corto", con(5, "1503"), "Campo con error: 5"},
      {"importe con punto", con(11, "00001234.50"), "Campo con error: 11"},
      {"marca que no es P", con(21, "1"), "Campo con error: 21"},
      {"campo reservado con datos", con(8, "x"), "Campo con error: 8"},
      {"obra social sin ceros", obra_social, "Campo con error: 8"},
  };
  for (const auto& c : casos) {
    Respuesta r = Enviar(i, 'O', c.campos);
    EXPECT_FALSE(r.ejecutado) << c.nombre;
    EXPECT_EQ(c.campo, r.campos.empty() ? "" : r.campos[0]) << c.nombre;
  }
  // None of the refused coupons printed anything.
  EXPECT_TRUE(i.Rollo().empty());
  // Not while a document is open.
  Enviar(i, 'H');
  EXPECT_EQ(0x0020, Enviar(i, 'O', CuponTarjeta()).fiscal & 0x0020);
}

TEST(ImpresoraEpson, ZonasDelFormularioContinuo) {
  Impresora i(Protocolo::Epson);
  // Sets a form of 136 columns and 72 lines, read back as a pair.
  ASSERT_TRUE(Enviar(i, 'Z', {"P", "P", "S", "U", "136", "72"}).ejecutado);
  EXPECT_EQ(std::make_pair(136, 72), i.TamanoFormulario());
  // Columns of three characters, with a leading blank below 100.
  ASSERT_TRUE(Enviar(i, 'Z', {"P", "C", "Z", "U", "010", " 65", "03", " 66", "03"}).ejecutado);
  ASSERT_TRUE(Enviar(i, 'Z', {"P", "C", "Z", "U", "144", " 67", "62", "135", "66"}).ejecutado);
  // This O subcommand runs but adds no zone, so the map still holds two.
  ASSERT_TRUE(Enviar(i, 'Z', {"P", "C", "O", "901", "0", "24"}).ejecutado);
  EXPECT_EQ(
      (std::map<int, simulador::ZonaImpresion>{{10, {65, 3, 66, 3}}, {144, {67, 62, 135, 66}}}),
      i.Zonas());
  const struct {
    const char* nombre;
    std::vector<std::string> campos;
    std::string campo;
  } casos[] = {
      {"zona de dos cifras",
       {"P", "C", "Z", "U", "10", "00", "03", "10", "03"},
       "Campo con error: 5"},
      {"columna fuera del formulario",
       {"P", "C", "Z", "U", "011", "00", "03", "136", "03"},
       "Campo con error: 8"},
      {"lineas al reves",
       {"P", "C", "Z", "U", "011", "00", "09", "10", "03"},
       "Campo con error: 9"},
      {"columna con letras",
       {"P", "C", "Z", "U", "011", " 6x", "03", "10", "03"},
       "Campo con error: 6"},
      {"sin la ultima linea", {"P", "C", "Z", "U", "011", "00", "03", "10"}, "Campo con error: 9"},
  };
  for (const auto& c : casos) {
    Respuesta r = Enviar(i, 'Z', c.campos);
    EXPECT_FALSE(r.ejecutado) << c.nombre;
    EXPECT_EQ(c.campo, r.campos.empty() ? "" : r.campos[0]) << c.nombre;
  }
  // The refused zones leave the two stored ones as they were.
  EXPECT_EQ(2u, i.Zonas().size());
}

TEST(ImpresoraHasar, IdentidadYDocumentoConTotales) {
  simulador::Modelo m;
  m.serie = "H0001";
  m.nombre = "P-PRUEBA";
  Impresora i(Protocolo::Hasar, m);
  // s answers with the serial in field 2, 7Fh with the model name, and * with "0" in field 0
  // before any ticket.
  EXPECT_EQ("H0001", Enviar(i, 's').campos.at(2));
  EXPECT_EQ("P-PRUEBA", Enviar(i, 0x7F).campos.at(0));
  EXPECT_EQ("0", Enviar(i, '*').campos.at(0));

  ASSERT_TRUE(Enviar(i, 0x40, {"T", "T"}).ejecutado);
  // Hasar items use decimal points. The price 12.10 includes IVA, so two items give a net of 20.00
  // and IVA of 4.20.
  std::vector<std::string> item = {"Pan", "0001.0000000000", "0000012.10", "21.00", "M", "0.0", "1",
                                   "T"};
  ASSERT_TRUE(Enviar(i, 'B', item).ejecutado);
  ASSERT_TRUE(Enviar(i, 'B', item).ejecutado);
  Respuesta s = Enviar(i, 'C', {"A", "Subtotal", "1"});
  EXPECT_EQ("20.00", s.campos.at(1));  // net
  EXPECT_EQ("4.20", s.campos.at(2));   // IVA
  // Pays 30.00 against a total of 24.20.
  ASSERT_TRUE(Enviar(i, 'D', {"Pago", "000000030.00", "T", "1"}).ejecutado);
  EXPECT_EQ("1", Enviar(i, 'E').campos.at(0));
  // After the close, * reports 1 in field 0, the number of the last ticket.
  EXPECT_EQ("1", Enviar(i, '*').campos.at(0));

  // Totals of the closed document, record by record.
  Respuesta p = Enviar(i, 'p');
  // p gives the closed document's record: the 21.00 rate, IVA 4.20, two zero amounts and net
  // 20.00. q answers 0.
  EXPECT_EQ((std::vector<std::string>{"1", "21.00", "4.20", "0.00", "0.00", "20.00"}), p.campos);
  EXPECT_EQ(std::vector<std::string>{"0"}, Enviar(i, 'q').campos);
}

TEST(ImpresoraHasar, DocumentosEspecialesYCancelacion) {
  Impresora i(Protocolo::Hasar);
  // A letter A invoice wants the customer first.
  EXPECT_EQ(0x0020, Enviar(i, 0x40, {"A", "T"}).fiscal & 0x0020);
  ASSERT_TRUE(Enviar(i, 'b', {"Cliente", "30712345678", "I", "C", "Calle 1"}).ejecutado);
  ASSERT_TRUE(Enviar(i, 0x40, {"A", "T"}).ejecutado);
  // 81h closes documents opened with 80h, so it is refused on a 40h ticket, which 98h then
  // cancels.
  EXPECT_EQ(0x0020, Enviar(i, 0x81).fiscal & 0x0020);  // opened with 40h, closed with E
  ASSERT_TRUE(Enviar(i, 0x98).ejecutado);
  EXPECT_FALSE(i.DocumentoAbierto());
  // A document opened with 80h, with text sent by 97h and closed by 81h as number 1.
  ASSERT_TRUE(Enviar(i, 0x80, {"x", "T", "R-0001"}).ejecutado);
  ASSERT_TRUE(Enviar(i, 0x97, {"Recibimos la suma de"}).ejecutado);
  EXPECT_EQ("1", Enviar(i, 0x81).campos.at(0));
}

TEST(ImpresoraHasar, CierreXNoReiniciaYZSi) {
  Impresora i(Protocolo::Hasar);
  Enviar(i, 0x40, {"T", "T"});
  // With B as the last field, the price 10.00 comes to 12.10 in the X report. Items sent with T at
  // 12.10 show a net of 10.00 instead.
  Enviar(i, 'B', {"Pan", "1.0", "10.00", "21.00", "M", "0.0", "1", "B"});
  Enviar(i, 'E');
  Respuesta x = Enviar(i, '9', {"X"});
  ASSERT_EQ(21u, x.campos.size());
  EXPECT_EQ("12.10", x.campos[8]);
  // X leaves the totals in place. Z reports the same 12.10 and resets them, so a second Z shows
  // 0.00.
  Respuesta z = Enviar(i, '9', {"Z"});
  EXPECT_EQ("1", z.campos[0]);
  EXPECT_EQ("12.10", z.campos[8]);
  EXPECT_EQ("0.00", Enviar(i, '9', {"Z"}).campos[8]);
}

TEST(ImpresoraHasar, TitulosDeUnoAVeinte) {
  Impresora i(Protocolo::Hasar);
  ASSERT_TRUE(Enviar(i, ']', {"20", "Pie"}).ejecutado);
  EXPECT_EQ(std::vector<std::string>{"Pie"}, Enviar(i, '^', {"20"}).campos);
  EXPECT_FALSE(Enviar(i, ']', {"21", "x"}).ejecutado);
}

}  // namespace
