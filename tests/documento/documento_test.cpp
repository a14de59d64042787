// The document-to-orders mapping: each kind on each driver with the exact
// orders and texts it gives, the refusals with their messages, numbers as
// written, and the parameters read as the drivers read them.
#include "documento/documento.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace documento {
namespace {

// A printer whose parameter file holds `lineas` (key=value, one a line)
// under its section, besides the save stamp.
class ArchivoParametros {
 public:
  explicit ArchivoParametros(const std::string& lineas) {
    // mkstemp rewrites the trailing XXXXXX in place, so the template has to be a writable array
    // rather than a pointer to a literal. The path it leaves is unique to this object, so parallel
    // cases never share a parameter file.
    char plantilla[] = "/tmp/documento_test_XXXXXX";
    // Only the name is needed. The descriptor is closed at once, and the file is reopened by path
    // through an ofstream.
    int fd = mkstemp(plantilla);
    close(fd);
    ruta_ = plantilla;
    // The section header and the save stamp always come first, so each key in `lineas` lands under
    // the section the drivers read. An empty `lineas` leaves a file with only the stamp, which is
    // how the tests get each driver's defaults.
    std::ofstream(ruta_) << "[Impresora Fiscal]\nGrabacion=01/01/26 10:00:00\n" << lineas;
  }
  // Removing the file here ties its life to the object. The printer has to be read while the
  // object exists, as Leer does.
  ~ArchivoParametros() { std::remove(ruta_.c_str()); }
  const std::string& Ruta() const { return ruta_; }

 private:
  // The path that mkstemp filled in. It is the one the destructor removes.
  std::string ruta_;
};

// Writes the parameters, reads them as a driver would, and drops the file on return. The Impresora
// is returned by value, so it outlives the file it came from.
Impresora Leer(Familia familia, const std::string& parametros) {
  ArchivoParametros archivo(parametros);
  return LeerImpresora(familia, archivo.Ruta());
}

// Any family other than Epson reads as "hasar". The name is appended to every parameterised test
// name and to failure messages, for example "tique_tq_epson".
const char* Nombre(Familia f) { return f == Familia::Epson ? "epson" : "hasar"; }

// ---- Each kind on each driver.

struct Caso {
  // Prefix of the generated test name. It must hold only letters, digits and underscores.
  const char* nombre;
  Familia familia;
  // Joined under the printer section by ArchivoParametros. An empty text means the driver's
  // defaults.
  const char* parametros;  // lines of the parameter file
  // The document as JSON text, exactly as LeerDocumento receives it.
  const char* documento;
  // Compared as parsed JSON, so spacing and key order in the text do not matter.
  const char* esperado;  // ComoJson of the translation
};

// Lets gtest show a failing case by its name and family instead of dumping the struct's bytes.
void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nombre << " (" << Nombre(c.familia) << ")";
}

// Mixes numbers written as strings and as JSON numbers, and a CUIT with dashes. The expected
// orders show each normalised: "30712345671" without dashes, "150.50" as "150.5" and "300.00" as
// "300". The total is 2 × 150.50 + 99.99 − 30.00 = 370.99, which the two payments, 300.00 + 70.99,
// cover exactly.
constexpr const char* kFactura = R"({"tipo": "factura",
  "cliente": {"nombre": "Ferretería Sur SRL", "iva": "responsable_inscripto",
              "documento": {"tipo": "CUIT", "numero": "30-71234567-1"},
              "domicilio": ["Av. Siempreviva 742", "Springfield"]},
  "items": [{"descripcion": "Yerba mate 1kg", "cantidad": "2", "precio": "150.50", "iva": "21"},
            {"descripcion": "Bombilla", "cantidad": 1, "precio": 99.99, "iva": 10.5,
             "lineas": ["Acero inoxidable"], "impuesto_interno": "0"}],
  "ajustes": [{"descripcion": "Descuento jubilados", "importe": "-30.00"}],
  "pagos": [{"medio": "Efectivo", "importe": "300.00"}, {"medio": "Tarjeta", "importe": "70.99"}],
  "pie": ["Gracias por su compra"],
  "copias": 1})";

// One item and no payments. The translation adds a cash payment of its own for the quoted total, 2
// × 150.5 = 301.00.
constexpr const char* kTique = R"({"tipo": "tique",
  "items": [{"descripcion": "Yerba", "cantidad": 2, "precio": 150.5, "iva": 21}]})";

// The opening for a TQ printer: twelve texts with only the last, "T", set. The TF case expects the
// same opening but with "F" as the third text.
constexpr const char* kAperturaTique = R"({"orden": 216, "paso": "apertura",
  "textos": ["","","","","","","","","","","","T"]})";
// The item order puts the description at text 0, the quantity at text 4, the price at text 5 and
// the VAT rate at text 7, closing with "T". Here 150.5 is written without a trailing zero.
constexpr const char* kItemTique = R"({"orden": 218, "paso": "item 1",
  "textos": ["Yerba","","","","2","150.5","","21","","","T"]})";
// Without payments: cash for the total the quote tells, which the
// printer's subtotal must not pass.
constexpr const char* kPagoTotal = R"({"orden": 219, "paso": "subtotal", "textos": ["","1"],
    "total_maximo": "301.00"},
  {"orden": 222, "paso": "pago 1", "textos": ["Efectivo","301.00"]})";

// The invoice of the example: the same texts on both drivers but for the
// adjustment, which Hasar takes with how its amount is given.
std::string OrdenesFactura(const char* ajuste) {
  // Splices `ajuste` between the items and the subtotal. It must be a single JSON object with no
  // comma of its own, because the surrounding text supplies both commas.
  return std::string(R"([
    {"orden": 216, "paso": "apertura", "textos": ["Ferretería Sur SRL","","I","CUIT","30712345671","",
      "Av. Siempreviva 742","Springfield","","","","T","1"]},
    {"orden": 218, "paso": "item 1", "textos": ["Yerba mate 1kg","","","","2","150.5","","21","","","T"]},
    {"orden": 218, "paso": "item 2", "textos": ["Bombilla","Acero inoxidable","","","1","99.99","","10.5","","","T"]},
    )") + ajuste +
         R"(,
    {"orden": 219, "paso": "subtotal", "textos": ["","1"], "total_maximo": "370.99"},
    {"orden": 222, "paso": "pago 1", "textos": ["Efectivo","300"]},
    {"orden": 222, "paso": "pago 2", "textos": ["Tarjeta","70.99"]},
    {"orden": 224, "paso": "cierre", "textos": ["Gracias por su compra"]}])";
}

// Builds the shape ComoJson gives once the quote and notices are removed. `letra` is pasted as raw
// JSON, so callers pass "null" or a quoted letter. `cancelar` goes in as a number.
std::string Esperado(const char* tipo, const char* letra, int cancelar,
                     const std::string& ordenes) {
  return std::string(R"({"tipo": ")") + tipo + R"(", "letra": )" + letra + R"(, "cancelar_con": )" +
         std::to_string(cancelar) + R"(, "ordenes": )" + ordenes + "}";
}

// A printf format whose single %s takes the kind. The text holds no other percent sign, so
// snprintf copies the rest unchanged.
constexpr const char* kNota = R"({"tipo": "%s",
  "cliente": {"nombre": "Kiosco Norte", "iva": "M",
              "documento": {"tipo": "CUIT", "numero": "20123456786"}},
  "referencias": ["Factura B 0001-00000012"],
  "items": [{"descripcion": "Devolucion", "cantidad": 1, "precio": "10", "iva": 21}],
  "pagos": [{"medio": "Efectivo", "importe": 10}]})";

// The 1024-byte buffer comfortably holds the template plus a kind name. Anything longer would be
// cut by snprintf, not overrun.
std::string Nota(const char* tipo) {
  char texto[1024];
  std::snprintf(texto, sizeof texto, kNota, tipo);
  return texto;
}

// Credit and debit notes give the same orders except for the opening's last text, `letra_216`. The
// reference goes in text 9. The closing has no texts because the note has no footer.
std::string OrdenesNota(const char* letra_216) {
  return std::string(R"([
    {"orden": 216, "paso": "apertura", "textos": ["Kiosco Norte","","M","CUIT","20123456786","","","","",
      "Factura B 0001-00000012","",")") +
         letra_216 + R"("]},
    {"orden": 218, "paso": "item 1", "textos": ["Devolucion","","","","1","10","","21","","","T"]},
    {"orden": 219, "paso": "subtotal", "textos": ["","1"], "total_maximo": "10.00"},
    {"orden": 222, "paso": "pago 1", "textos": ["Efectivo","10"]},
    {"orden": 224, "paso": "cierre", "textos": []}])";
}

// An item with neither price nor rate. The item order sends "0" for both, and the translation adds
// no subtotal or payment, only opening, item and closing.
constexpr const char* kRemito = R"({"tipo": "remito",
  "cliente": {"nombre": "Obra Calle 5", "iva": "F"},
  "items": [{"descripcion": "Cemento", "cantidad": "10.5"}]})";
// Shared by both drivers. Their expectations differ only in the translation's letter: "X" on Epson
// and null on Hasar.
constexpr const char* kOrdenesRemito = R"([
  {"orden": 216, "paso": "apertura", "textos": ["Obra Calle 5","","F","","","","","","","","","R"]},
  {"orden": 218, "paso": "item 1", "textos": ["Cemento","","","","10.5","0","","0","","","T"]},
  {"orden": 224, "paso": "cierre", "textos": []}])";

// Runs only on Hasar in the table. Epson refuses it for its text lines, as the
// lineas_de_recibo_epson refusal checks. "consumidor_final" reaches the opening as "F".
constexpr const char* kRecibo = R"({"tipo": "recibo",
  "cliente": {"nombre": "Juan Perez", "iva": "consumidor_final"},
  "referencias": ["0001-00000007"], "lineas": ["Pago a cuenta"],
  "items": [{"descripcion": "Cuota 3", "cantidad": 1, "precio": 500, "iva": 0}]})";
// Each entry of "lineas" becomes a 217 order before the items. With no payments given, a cash
// payment of the quoted 500.00 is added.
constexpr const char* kOrdenesRecibo = R"([
  {"orden": 216, "paso": "apertura", "textos": ["Juan Perez","","F","","","","","","","0001-00000007","","P"]},
  {"orden": 217, "paso": "linea 1", "textos": ["Pago a cuenta"]},
  {"orden": 218, "paso": "item 1", "textos": ["Cuota 3","","","","1","500","","0","","","T"]},
  {"orden": 219, "paso": "subtotal", "textos": ["","1"], "total_maximo": "500.00"},
  {"orden": 222, "paso": "pago 1", "textos": ["Efectivo","500.00"]},
  {"orden": 224, "paso": "cierre", "textos": []}])";

// With "precios": "netos", the item's last text is "B" instead of "T". "copias": 2 adds a
// thirteenth opening text, "2". No subtotal or payment follows.
constexpr const char* kPresupuesto = R"({"tipo": "presupuesto",
  "cliente": {"nombre": "Juan Perez", "iva": "F"}, "lineas": ["Valido por 15 dias"],
  "items": [{"descripcion": "Pintura", "cantidad": 4, "precio": "1250.75", "iva": 21}],
  "precios": "netos", "copias": 2})";
constexpr const char* kOrdenesPresupuesto = R"([
  {"orden": 216, "paso": "apertura", "textos": ["Juan Perez","","F","","","","","","","","","Z","2"]},
  {"orden": 217, "paso": "linea 1", "textos": ["Valido por 15 dias"]},
  {"orden": 218, "paso": "item 1", "textos": ["Pintura","","","","4","1250.75","","21","","","B"]},
  {"orden": 224, "paso": "cierre", "textos": []}])";

// A non-fiscal document uses orders 225 to 227. "hoja_suelta" becomes the opening's "1", each line
// is its own 226 order, and the footer rides on the closing.
constexpr const char* kNoFiscal = R"({"tipo": "no_fiscal", "lineas": ["Turno 14", "Mesa 3"],
  "hoja_suelta": true, "pie": ["Gracias"]})";
constexpr const char* kOrdenesNoFiscal = R"([
  {"orden": 225, "paso": "apertura", "textos": ["1"]},
  {"orden": 226, "paso": "linea 1", "textos": ["Turno 14"]},
  {"orden": 226, "paso": "linea 2", "textos": ["Mesa 3"]},
  {"orden": 227, "paso": "cierre", "textos": ["Gracias"]}])";

// Every field goes into a single 228 order of fourteen texts. The amount "1234.50" arrives as
// "1234.5", and the number 3 for instalments becomes the text "3".
constexpr const char* kCuponTarjeta = R"({"tipo": "cupon_tarjeta", "tipo_tarjeta": "Credito",
  "tarjeta": "VISA", "titular": "Juan Perez", "vencimiento": "2803", "cupon": "123",
  "autorizacion": "A1B2", "importe": "1234.50", "cuotas": 3, "comprobante": "12"})";
constexpr const char* kOrdenesCuponTarjeta = R"([{"orden": 228, "paso": "cupon",
  "textos": ["Credito","VISA","Juan Perez","2803","","123","A1B2","","1234.5","3","","","","12"]}])";

// Issued only when LP_OSocEmitir=1. Without it, the cupon_que_no_emite refusal applies. The copies
// land in the sixth text.
constexpr const char* kCuponObraSocial =
    R"({"tipo": "cupon_obra_social", "datos": ["OSDE 210", "Afiliado 123"], "copias": 2})";
constexpr const char* kOrdenesCuponObraSocial = R"([{"orden": 229, "paso": "cupon",
  "textos": ["OSDE 210","Afiliado 123","","","","2"]}])";

// Built during this file's static initialisation, above the instantiations that take c_str() of
// it. Within one file, initialisation follows the order of definition, so the pointers the cases
// keep stay valid for the whole run.
const std::string kNotaCredito = Nota("nota_credito");
const std::string kNotaDebito = Nota("nota_debito");

// Fixture for the kind-by-driver table. The parameter type is Caso.
class Tabla : public ::testing::TestWithParam<Caso> {};

// Parses the document, translates it for the printer the parameters describe, and compares every
// order and text.
TEST_P(Tabla, DaLasOrdenesExactas) {
  const Caso& c = GetParam();
  Documento doc;
  std::string error;
  // Parsing is asserted rather than expected, so a document that fails to read stops the case with
  // the parser's message.
  ASSERT_TRUE(LeerDocumento(c.documento, doc, error)) << error;
  Traduccion t;
  // The temporary parameter file is already gone when Traducir runs. Only the returned Impresora
  // value reaches the translation.
  ASSERT_TRUE(Traducir(doc, Leer(c.familia, c.parametros), t, error)) << error;
  // The quote and the notices have tests of their own.
  json j = ComoJson(t);
  // With the quote and notices removed, the comparison covers only tipo, letra, cancelar_con and
  // ordenes.
  j.erase("cotizacion");
  j.erase("avisos");
  // Both sides are parsed JSON, so the comparison does not depend on formatting. The actual
  // translation is dumped on failure so a new expectation can be read from it.
  EXPECT_EQ(j, json::parse(c.esperado)) << j.dump();
}

// The cases refer to these by index, so inserting or reordering entries moves every later
// expectation. Fiscal documents cancel with 223, the non-fiscal one with 227, and closings and
// coupons with 0.
const std::string kEsperados[] = {
    Esperado("tique", "null", 223,
             std::string("[") + kAperturaTique + "," + kItemTique + "," + kPagoTotal +
                 R"(, {"orden": 224, "paso": "cierre", "textos": []}])"),
    Esperado("tique", R"("B")", 223,
             std::string(R"([{"orden": 216, "paso": "apertura",
               "textos": ["","","F","","","","","","","","","T"]},)") +
                 kItemTique + "," + kPagoTotal +
                 R"(, {"orden": 224, "paso": "cierre", "textos": []}])"),
    Esperado("factura", R"("A")", 223,
             OrdenesFactura(
                 R"({"orden": 221, "paso": "ajuste 1", "textos": ["Descuento jubilados","-30"]})")),
    Esperado(
        "factura", R"("A")", 223,
        OrdenesFactura(
            R"({"orden": 221, "paso": "ajuste 1", "textos": ["Descuento jubilados","-30","T"]})")),
    Esperado("nota_credito", R"("C")", 223, OrdenesNota("C")),
    Esperado("nota_debito", R"("C")", 223, OrdenesNota("D")),
    Esperado("remito", R"("X")", 223, kOrdenesRemito),
    Esperado("remito", "null", 223, kOrdenesRemito),
    Esperado("recibo", "null", 223, kOrdenesRecibo),
    Esperado("presupuesto", R"("X")", 223, kOrdenesPresupuesto),
    Esperado("presupuesto", "null", 223, kOrdenesPresupuesto),
    Esperado("no_fiscal", "null", 227, kOrdenesNoFiscal),
    Esperado("cierre_x", "null", 0, R"([{"orden": 206, "paso": "cierre", "textos": []}])"),
    Esperado("cierre_z", "null", 0, R"([{"orden": 207, "paso": "cierre", "textos": []}])"),
    Esperado("cupon_tarjeta", "null", 0, kOrdenesCuponTarjeta),
    Esperado("cupon_obra_social", "null", 0, kOrdenesCuponObraSocial),
};

// Every kind of each family: a printer on forms issues them all.
constexpr const char* kTodo =
    "LP_TipoComprobante=FC\nLP_EmiteRTO=1\nLP_EmitePAG=1\nLP_EmiteCOT=1\n"
    "LP_EmiteCRE=1\nLP_TipoIva=M\n";

// Each kind runs once on each driver. nombre plus the family name must stay unique, because gtest
// refuses duplicate names in one suite.
INSTANTIATE_TEST_SUITE_P(
    Documentos, Tabla,
    ::testing::Values(
        Caso{"tique_tq", Familia::Epson, "LP_TipoComprobante=TQ\n", kTique, kEsperados[0].c_str()},
        Caso{"tique_tq", Familia::Hasar, "LP_TipoComprobante=TQ\n", kTique, kEsperados[0].c_str()},
        Caso{"tique_tf", Familia::Epson, "LP_TipoComprobante=TF\n", kTique, kEsperados[1].c_str()},
        Caso{"tique_tf", Familia::Hasar, "LP_TipoComprobante=TF\n", kTique, kEsperados[1].c_str()},
        Caso{"factura", Familia::Epson, "LP_TipoComprobante=TF\nLP_LonLinNoF=40\n", kFactura,
             kEsperados[2].c_str()},
        Caso{"factura", Familia::Hasar, "LP_TipoComprobante=TF\n", kFactura, kEsperados[3].c_str()},
        Caso{"nota_credito", Familia::Epson, kTodo, kNotaCredito.c_str(), kEsperados[4].c_str()},
        Caso{"nota_credito", Familia::Hasar, kTodo, kNotaCredito.c_str(), kEsperados[4].c_str()},
        Caso{"nota_debito", Familia::Epson, kTodo, kNotaDebito.c_str(), kEsperados[5].c_str()},
        Caso{"nota_debito", Familia::Hasar, kTodo, kNotaDebito.c_str(), kEsperados[5].c_str()},
        Caso{"remito", Familia::Epson, kTodo, kRemito, kEsperados[6].c_str()},
        Caso{"remito", Familia::Hasar, kTodo, kRemito, kEsperados[7].c_str()},
        Caso{"recibo", Familia::Hasar, kTodo, kRecibo, kEsperados[8].c_str()},
        Caso{"presupuesto", Familia::Epson, kTodo, kPresupuesto, kEsperados[9].c_str()},
        Caso{"presupuesto", Familia::Hasar, kTodo, kPresupuesto, kEsperados[10].c_str()},
        Caso{"no_fiscal", Familia::Epson, "", kNoFiscal, kEsperados[11].c_str()},
        Caso{"no_fiscal", Familia::Hasar, "", kNoFiscal, kEsperados[11].c_str()},
        Caso{"cierre_x", Familia::Epson, "", R"({"tipo": "cierre_x"})", kEsperados[12].c_str()},
        Caso{"cierre_x", Familia::Hasar, "", R"({"tipo": "cierre_x"})", kEsperados[12].c_str()},
        Caso{"cierre_z", Familia::Epson, "", R"({"tipo": "cierre_z"})", kEsperados[13].c_str()},
        Caso{"cierre_z", Familia::Hasar, "", R"({"tipo": "cierre_z"})", kEsperados[13].c_str()},
        Caso{"cupon_tarjeta", Familia::Epson, "", kCuponTarjeta, kEsperados[14].c_str()},
        Caso{"cupon_tarjeta", Familia::Hasar, "", kCuponTarjeta, kEsperados[14].c_str()},
        Caso{"cupon_obra_social", Familia::Epson, "LP_OSocEmitir=1\n", kCuponObraSocial,
             kEsperados[15].c_str()},
        Caso{"cupon_obra_social", Familia::Hasar, "LP_OSocEmitir=1\n", kCuponObraSocial,
             kEsperados[15].c_str()}),
    [](const ::testing::TestParamInfo<Caso>& i) {
      // Appending the family keeps the Epson and Hasar runs of the same case apart. For example,
      // "remito" yields remito_epson and remito_hasar.
      return std::string(i.param.nombre) + "_" + Nombre(i.param.familia);
    });

// ---- Refusals.

struct Rechazo {
  // Prefix of the generated name, joined with the family.
  const char* nombre;
  Familia familia;
  const char* parametros;
  // Null selects MuchosItems(97) in place of a literal document.
  const char* documento;
  // The exact text Traducir must leave in its error.
  const char* mensaje;
};

// Shows a failing refusal by name and family.
void PrintTo(const Rechazo& r, std::ostream* os) {
  *os << r.nombre << " (" << Nombre(r.familia) << ")";
}

// A ticket of `n` items: n + 4 orders.
std::string MuchosItems(int n) {
  // With n = 97 the orders are 97 items plus opening, subtotal, payment and closing, 101 in all.
  // That is one over the 100 a job takes, as the demasiados_items message states.
  json items = json::array();
  // The smallest priced line that is valid on its own, so only the item count can make the
  // document fail.
  for (int i = 0; i < n; ++i)
    items.push_back({{"descripcion", "a"}, {"cantidad", 1}, {"precio", 1}, {"iva", 21}});
  // Serialised back to text, because LeerDocumento takes the document as a string.
  return json{{"tipo", "tique"}, {"items", items}}.dump();
}

// Fixture for documents that read well but that Traducir must refuse.
class Rechazos : public ::testing::TestWithParam<Rechazo> {};

// Every refusal has to come from Traducir, not from reading. It must give exactly the expected
// message and leave no orders behind.
TEST_P(Rechazos, NombranElCampo) {
  const Rechazo& r = GetParam();
  Documento doc;
  std::string error;
  // The conditional yields a std::string either way, so a null `documento` falls back to the
  // 97-item ticket.
  ASSERT_TRUE(LeerDocumento(r.documento ? r.documento : MuchosItems(97), doc, error)) << error;
  Traduccion t;
  EXPECT_FALSE(Traducir(doc, Leer(r.familia, r.parametros), t, error));
  EXPECT_EQ(error, r.mensaje);
  // A refused document must not leave a partial list of orders in the translation.
  EXPECT_TRUE(t.ordenes.empty());
}

// A TF printer with defaults otherwise. It is the base for most refusals, so each one turns on the
// document alone.
constexpr const char* kTF = "LP_TipoComprobante=TF\n";

// Each message names the field and the limit that failed. For example, "Avenida Presidente Roque
// Saenz Pena 1234" is 40 characters and "Piso 3" is 6, so the joined address is 40 + 1 + 6 = 47,
// over Hasar's 40. Likewise −5 × 1 totals −5.00, and 10 − 10 totals 0.00, and both are refused for
// not totalling above zero.
INSTANTIATE_TEST_SUITE_P(
    Documentos, Rechazos,
    ::testing::Values(
        Rechazo{
            "decimales_de_un_double", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21},
                   {"descripcion": "b", "cantidad": 1, "precio": 0.30000000000000004, "iva": 21}]})",
            "items[1].precio: 0.30000000000000004 tiene 17 decimales y la impresora toma 2 "
            "(LP_PreDecimales 0)"},
        // A double reads 0.3 here; the text as written has 17 decimals.
        Rechazo{"decimales_que_un_double_esconde", Familia::Hasar, kTF,
                R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1,
                   "precio": 0.30000000000000001, "iva": 21}]})",
                "items[0].precio: 0.30000000000000001 tiene 17 decimales y la impresora toma 2 "
                "(LP_PreDecimales 0)"},
        Rechazo{
            "decimales_de_la_cantidad", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": "1.2345", "precio": 1, "iva": 21}]})",
            "items[0].cantidad: 1.2345 tiene 4 decimales y la impresora toma 3 (LP_CanDecimales "
            "0)"},
        Rechazo{
            "decimales_de_un_importe", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21}],
                   "pagos": [{"medio": "Efectivo", "importe": 1.005}]})",
            "pagos[0].importe: 1.005 tiene 3 decimales y se admiten a lo sumo 2"},
        // Epson keeps six decimals of the internal tax: a seventh would be rounded.
        Rechazo{
            "decimales_del_impuesto_interno", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21,
                   "impuesto_interno": "0.1234567"}]})",
            "items[0].impuesto_interno: 0.1234567 tiene 7 decimales y se admiten a lo sumo 6"},
        // Wider than the printer's field: the driver would stop the open document.
        Rechazo{
            "precio_mas_ancho_que_el_campo", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": "10000000", "iva": 21}]})",
            "items[0].precio: 10000000 no entra en el campo de la impresora (7 digitos enteros "
            "con 2 decimales)"},
        Rechazo{
            "cantidad_mas_ancha_que_el_campo", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": "12345678901234.5", "precio": 1, "iva": 21}]})",
            "items[0].cantidad: 12345678901234.5 no entra en el campo de la impresora (15 "
            "caracteres con el punto y los decimales)"},
        Rechazo{
            "pago_mas_ancho_que_el_campo", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21}],
                   "pagos": [{"importe": "12345678"}]})",
            "pagos[0].importe: 12345678 no entra en el campo de la impresora (7 digitos enteros "
            "con 2 decimales)"},
        Rechazo{
            "campo_desconocido", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21, "color": "rojo"}]})",
            "items[0].color: campo desconocido"},
        Rechazo{"campo_desconocido_del_tipo", Familia::Epson, kTF,
                R"({"tipo": "cierre_x", "pie": ["x"]})",
                "pie: campo desconocido en un documento cierre_x"},
        Rechazo{"falta_un_campo", Familia::Hasar, kTF,
                R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "iva": 21}]})",
                "items[0].precio: falta, y items[0] lo requiere"},
        Rechazo{"falta_el_cliente", Familia::Epson, kTF, R"({"tipo": "factura", "items": []})",
                "cliente: falta, y un documento factura lo requiere"},
        Rechazo{
            "factura_en_modo_tique", Familia::Hasar, "LP_TipoComprobante=TQ\n", kFactura,
            "tipo: la impresora esta en modo tique (LP_TipoComprobante TQ) y no emite facturas"},
        Rechazo{"tipo_que_no_emite", Familia::Epson, kTF, kNotaCredito.c_str(),
                "tipo: la impresora no emite notas de credito (LP_EmiteCRE 0)"},
        Rechazo{"cupon_que_no_emite", Familia::Hasar, "", kCuponObraSocial,
                "tipo: la impresora no emite cupones de obra social (LP_OSocEmitir 0)"},
        Rechazo{"tipo_desconocido", Familia::Epson, kTF, R"({"tipo": "boleta"})",
                "tipo: \"boleta\" no es un tipo de documento (tique, factura, nota_credito, "
                "nota_debito, remito, recibo, presupuesto, no_fiscal, cierre_x, cierre_z, "
                "cupon_tarjeta, cupon_obra_social)"},
        Rechazo{
            "digito_verificador", Familia::Epson, kTF,
            R"({"tipo": "factura", "cliente": {"nombre": "X", "iva": "I",
                   "documento": {"tipo": "CUIT", "numero": "30-71234567-2"}}, "items": []})",
            "cliente.documento.numero: el digito verificador del CUIT 30-71234567-2 no es valido"},
        Rechazo{"cuit_corto", Familia::Hasar, kTF,
                R"({"tipo": "factura", "cliente": {"nombre": "X", "iva": "I",
                   "documento": {"tipo": "CUIT", "numero": "3071234567"}}, "items": []})",
                "cliente.documento.numero: un CUIT tiene 11 digitos y este tiene 10"},
        Rechazo{
            "cuil_verificador", Familia::Hasar, kTF,
            R"({"tipo": "factura", "cliente": {"nombre": "X", "iva": "F",
                   "documento": {"tipo": "CUIL", "numero": "20-12345678-0"}}, "items": []})",
            "cliente.documento.numero: el digito verificador del CUIL 20-12345678-0 no es valido"},
        Rechazo{"inscripto_sin_cuit", Familia::Epson, kTF,
                R"({"tipo": "factura", "cliente": {"nombre": "X", "iva": "responsable_inscripto",
                   "documento": {"tipo": "DNI", "numero": "12345678"}}, "items": []})",
                "cliente.documento.tipo: un cliente de IVA I se identifica con CUIT"},
        Rechazo{"iva_desconocido", Familia::Epson, kTF,
                R"({"tipo": "factura", "cliente": {"nombre": "X", "iva": "C"}, "items": []})",
                "cliente.iva: \"C\" no es una categoria de IVA (responsable_inscripto, "
                "no_inscripto, no_responsable, exento, monotributo, consumidor_final, "
                "no_categorizado, pequeno_contribuyente_eventual, "
                "pequeno_contribuyente_eventual_social, o su letra: IRNEMFSVW)"},
        Rechazo{
            "nombre_largo_epson", Familia::Epson, kTF,
            R"({"tipo": "factura", "cliente": {"nombre": "Distribuidora Mayorista del Litoral Sociedad Anonima",
                   "iva": "F"}, "items": []})",
            "cliente.nombre: tiene 52 caracteres y la impresora toma 40 (LP_LonLinNoF)"},
        Rechazo{"nombre_largo_hasar", Familia::Hasar, kTF,
                R"({"tipo": "factura", "cliente": {"nombre": "Distribuidora Mayorista Litoral",
                   "iva": "F"}, "items": []})",
                "cliente.nombre: tiene 31 caracteres y la impresora toma 30"},
        Rechazo{"domicilio_unido_hasar", Familia::Hasar, kTF,
                R"({"tipo": "factura", "cliente": {"nombre": "X", "iva": "F",
                   "domicilio": ["Avenida Presidente Roque Saenz Pena 1234", "Piso 3"]}, "items": []})",
                "cliente.domicilio: sus lineas unidas tienen 47 caracteres y la impresora toma 40"},
        Rechazo{
            "descripcion_larga", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "Yerba mate suave 1kg x10", "cantidad": 1, "precio": 1, "iva": 21}]})",
            "items[0].descripcion: tiene 24 caracteres y la impresora toma 20 (LP_LonLinFac)"},
        Rechazo{
            "descripcion_con_impuesto_interno", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "Cigarrillos x20", "cantidad": 1, "precio": 1, "iva": 21,
                   "impuesto_interno": "0.5"}]})",
            "items[0].descripcion: tiene 15 caracteres y la impresora toma 12 (LP_LonLinFac)"},
        Rechazo{
            "texto_fuera_de_windows_1252", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "Té 🍵", "cantidad": 1, "precio": 1, "iva": 21}]})",
            "items[0].descripcion: el caracter 4, U+1F375 \"🍵\", no existe en Windows-1252"},
        Rechazo{
            "demasiadas_lineas", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21,
                   "lineas": ["1", "2", "3", "4"]}]})",
            "items[0].lineas: lleva 4 y se admiten a lo sumo 3"},
        Rechazo{"demasiados_items", Familia::Epson, kTF, nullptr,
                "items: el documento lleva 101 ordenes y un trabajo toma a lo sumo 100"},
        Rechazo{
            "cantidad_maxima", Familia::Hasar, "LP_TipoComprobante=TF\nLP_CanMaxima=100\n",
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": "100.001", "precio": 1, "iva": 21}]})",
            "items[0].cantidad: pasa de 100, la cantidad maxima de la impresora (LP_CanMaxima)"},
        Rechazo{
            "ajuste_cero", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21}],
                   "ajustes": [{"importe": "0.00"}]})",
            "ajustes[0].importe: no puede ser cero"},
        Rechazo{
            "tasa_en_epson", Familia::Epson, kTF,
            R"({"tipo": "factura", "cliente": {"iva": "F"}, "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21}],
                   "percepciones": [{"descripcion": "IIBB", "importe": 3, "tasa": 3}]})",
            "percepciones[0].tasa: el driver epson no la toma"},
        Rechazo{
            "percepcion_en_tique_epson", Familia::Epson, "LP_TipoComprobante=TQ\n",
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21}],
                   "percepciones": [{"descripcion": "IIBB", "importe": 3}]})",
            "percepciones: el driver epson no las imprime en modo tique (LP_TipoComprobante TQ)"},
        Rechazo{
            "numero_mal_escrito", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": "1,5", "precio": 1, "iva": 21}]})",
            "items[0].cantidad: \"1,5\" no es un numero (se escribe como 150.50)"},
        Rechazo{"vencimiento", Familia::Epson, "",
                R"({"tipo": "cupon_tarjeta", "importe": 10, "vencimiento": "0328"})",
                "vencimiento: debe ser el anio y el mes, aamm (2803)"},
        Rechazo{
            "pie_largo", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 21}],
                   "pie": ["Gracias por su compra, vuelva pronto"]})",
            "pie[0]: tiene 36 caracteres y la impresora toma 22 (LP_LonObsFac)"},
        Rechazo{"lineas_de_recibo_epson", Familia::Epson, kTodo, kRecibo,
                "lineas: el driver epson no imprime lineas de texto en recibos"},
        // The printer would take the ticket open and fail at its payment.
        Rechazo{
            "precio_cero", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": "0.00", "iva": 21}]})",
            "items[0].precio: no puede ser cero"},
        Rechazo{
            "total_negativo", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": -5, "precio": 1, "iva": 21}]})",
            "items: el documento totaliza -5.00 y debe totalizar mas que cero"},
        Rechazo{
            "devolucion_que_anula_la_venta", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 10, "iva": 21},
                   {"descripcion": "b", "cantidad": -1, "precio": 10, "iva": 21}]})",
            "items: el documento totaliza 0.00 y debe totalizar mas que cero"},
        Rechazo{
            "ajuste_sin_venta", Familia::Hasar, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": -1, "precio": 10, "iva": 21}],
                   "ajustes": [{"importe": "20.00"}]})",
            "ajustes[0].importe: lo vendido hasta aqui no suma mas que cero y la impresora no "
            "ajusta ese total"},
        Rechazo{
            "tasa_de_otro_pais", Familia::Epson, kTF,
            R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 1, "iva": 19}]})",
            "items[0].iva: 19 no es una tasa de IVA que la impresora tome (0, 2.5, 5, 10.5, 21, "
            "27)"}),
    [](const ::testing::TestParamInfo<Rechazo>& i) {
      // Same naming as the table. A refusal kept on only one driver still gets its family suffix.
      return std::string(i.param.nombre) + "_" + Nombre(i.param.familia);
    });

// ---- Numbers as written.

struct Numero {
  // Pasted raw into the document, so a quoted value is a JSON string and an unquoted one is a JSON
  // number.
  const char* escrito;  // the price, as JSON
  // Compared with the sixth text, index 5, of the first item's order.
  const char* texto;    // text 6 of its item
};

// Fixture for how prices written in different notations reach the item order.
class Numeros : public ::testing::TestWithParam<Numero> {};

// The price is inserted as written, into the first of two items on an Epson TQ printer.
TEST_P(Numeros, LleganComoSeEscribieron) {
  Documento doc;
  std::string error;
  // A second item keeps the total above zero whatever the first one's price.
  ASSERT_TRUE(
      LeerDocumento(std::string(R"({"tipo": "tique", "items": [{"descripcion": "a",
      "cantidad": 1, "iva": 21, "precio": )") +
                        GetParam().escrito +
                        R"(}, {"descripcion": "b", "cantidad": 1, "iva": 21, "precio": 9}]})",
                    doc, error))
      << error;
  Traduccion t;
  // Epson in TQ mode. The tique needs no client, so only the price can decide the outcome.
  ASSERT_TRUE(Traducir(doc, Leer(Familia::Epson, "LP_TipoComprobante=TQ\n"), t, error)) << error;
  // Order 0 is the opening, so order 1 is the first item, and text 5 is its price. The text is
  // dereferenced directly because every item order carries a price.
  EXPECT_EQ(*t.ordenes.at(1).textos.at(5), GetParam().texto);
}

// Exponents and padding are normalised without going through a double: "1.5e2" becomes "150",
// "250e-2" becomes "2.5", and the string "0150.50" loses its leading and trailing zeros to become
// "150.5". "1234567.89" keeps all seven integer digits, the most the price field takes.
INSTANTIATE_TEST_SUITE_P(Documentos, Numeros,
                         ::testing::Values(Numero{"1.5e2", "150"}, Numero{"1E-2", "0.01"},
                                           Numero{"0.1", "0.1"}, Numero{"\"0150.50\"", "150.5"},
                                           Numero{"-2.50", "-2.5"},
                                           Numero{"1234567.89", "1234567.89"},
                                           Numero{"250e-2", "2.5"}, Numero{"\"7\"", "7"}));

// A document parsed by someone else keeps the digits a double shows.
TEST(Numeros, DeUnJsonYaLeidoPorSuTextoMasCorto) {
  // The value is parsed outside LeerDocumento, so only a double reaches DocumentoDeJson. Its
  // shortest text is 0.30000000000000004, with 17 decimals.
  const json valor = json::parse(R"({"tipo": "tique", "items": [{"descripcion": "a",
      "cantidad": 1, "iva": 21, "precio": 0.30000000000000004}]})");
  Traduccion t;
  std::string error;
  // A Hasar printer with defaults, which runs in TQ mode. The price is refused by its decimals
  // before anything else about the printer matters.
  EXPECT_FALSE(Traducir(DocumentoDeJson(valor), Leer(Familia::Hasar, ""), t, error));
  EXPECT_EQ(error,
            "items[0].precio: 0.30000000000000004 tiene 17 decimales y la impresora toma 2 "
            "(LP_PreDecimales 0)");
}

// ---- The printer's total after the subtotal, against the payments.

struct TotalImpreso {
  // Used as the generated test name as it stands.
  const char* nombre;
  // Parsed as JSON before FallaDelTotal sees it. The case with "totales": null stands for a
  // printer that reported no total.
  const char* resultado;  // what the subtotal left, as a job reports it
  // Set as the subtotal order's total_maximo, the sum of the payments.
  const char* pagos;      // total_maximo
  // The expected message. An empty text stands for no failure, since the test compares against
  // value_or("").
  const char* falla;      // empty: the payments cover it
};

// Shows only the case's name, which is enough to tell the four apart.
void PrintTo(const TotalImpreso& t, std::ostream* os) { *os << t.nombre; }

// Fixture checking the payments against the total the printer reports after the subtotal.
class Pagos : public ::testing::TestWithParam<TotalImpreso> {};

// Builds a subtotal order with only total_maximo set, then compares the failure FallaDelTotal
// returns, or its absence, with the case.
TEST_P(Pagos, CubrenElTotalDeLaImpresora) {
  Orden subtotal;
  subtotal.total_maximo = GetParam().pagos;
  const auto falla = FallaDelTotal(subtotal, json::parse(GetParam().resultado));
  EXPECT_EQ(falla.value_or(""), GetParam().falla);
}

INSTANTIATE_TEST_SUITE_P(
    Documentos, Pagos,
    ::testing::Values(TotalImpreso{"justos", R"({"totales": {"total": "370.99"}})", "370.99", ""},
                      // As texts "99.99" would sort after "100.00".
                      TotalImpreso{"con_vuelto", R"({"totales": {"total": "99.99"}})", "100.00",
                                   ""},
                      TotalImpreso{"cortos", R"({"totales": {"total": "100.00"}})", "99.99",
                                   "los pagos suman 99.99 y el total del documento es 100.00"},
                      TotalImpreso{"sin_total", R"({"totales": null})", "10.00",
                                   "la impresora no dio el total del documento"}),
    [](const ::testing::TestParamInfo<TotalImpreso>& i) { return i.param.nombre; });

// ---- The parameters, as each driver reads them.

TEST(Parametros, SinClavesTomanLosValoresDelDriver) {
  // With only the stamp in the file, every field takes the Epson driver's default.
  Impresora e = Leer(Familia::Epson, "");
  EXPECT_EQ(e.tipo_comprobante, "TF");
  // The vectors are wrapped in parentheses because the commas inside braces would otherwise split
  // the macro's arguments. Epson defaults to lengths 22, 20, 25, 40, 40 and 100.
  EXPECT_EQ((std::vector<int>{e.lon_obs_fac, e.lon_lin_fac, e.lon_pag_fac, e.lon_lin_no_f,
                              e.lon_lin_pag, e.lon_lin_cot}),
            (std::vector<int>{22, 20, 25, 40, 40, 100}));
  // By default Epson issues invoices and none of the other four kinds.
  EXPECT_EQ((std::vector<bool>{e.emite_fac, e.emite_cre, e.emite_rto, e.emite_pag, e.emite_cot}),
            (std::vector<bool>{true, false, false, false, false}));
  Impresora h = Leer(Familia::Hasar, "");
  // Hasar defaults to tique mode, where Epson defaults to TF.
  EXPECT_EQ(h.tipo_comprobante, "TQ");
  EXPECT_EQ((std::vector<int>{h.lon_obs_fac, h.lon_lin_fac, h.lon_pag_fac, h.lon_lin_no_f,
                              h.lon_lin_pag, h.lon_lin_cot}),
            (std::vector<int>{30, 20, 30, 40, 40, 106}));
  // By default Hasar issues none of the five kinds, invoices included.
  EXPECT_EQ((std::vector<bool>{h.emite_fac, h.emite_cre, h.emite_rto, h.emite_pag, h.emite_cot}),
            (std::vector<bool>(5, false)));
}

TEST(Parametros, LasClavesGuardadasMandan) {
  // Each key tests one reading rule: a mode written otherwise, an oversized length, decimals, a
  // non-numeric maximum and a VAT category.
  Impresora h = Leer(Familia::Hasar,
                     "LP_TipoComprobante=RF\nLP_LonLinCot=60\nLP_LonLinNoF=300\n"
                     "LP_CanDecimales=3\nLP_PreMaximo=abc\nLP_TipoIva=M\n");
  EXPECT_EQ(h.tipo_comprobante, "FC");  // as the opening order reads "RF"
  EXPECT_EQ(h.lon_lin_cot, 60);
  // A stored 300 reads as 300 − 256 = 44, because the value wraps like the driver's 8-bit
  // variable.
  EXPECT_EQ(h.lon_lin_no_f, 300 % 256);  // an 8-bit variable
  EXPECT_EQ(h.lon_obs_fac, 50);          // the default of forms
  // True although the file has no LP_EmiteCRE key.
  EXPECT_TRUE(h.emite_cre);
  EXPECT_EQ(h.can_decimales, 3);
  // The text "abc" reads as 0 rather than failing the read.
  EXPECT_EQ(h.pre_maximo, 0);
  EXPECT_EQ(h.tipo_iva, "M");
}

// ---- What a host is told a printer issues.

// Describir's kinds are those Traducir takes: a smallest document of each
// kind is refused for its kind exactly when the list leaves it out, on
// printers that issue more or less.
TEST(Describir, EmiteLoQueTraducirToma) {
  // A registered client with a CUIT that passes the check digit, so the client never causes a
  // refusal.
  const json cliente = {{"nombre", "Cliente SA"},
                        {"iva", "I"},
                        {"documento", {{"tipo", "CUIT"}, {"numero", "30712345671"}}}};
  // A single valid line at 21% VAT, reused by every document that takes items.
  const json item = {{"descripcion", "Yerba"}, {"cantidad", 1}, {"precio", "1.00"}, {"iva", "21"}};
  // The smallest accepted document of each of the twelve kinds that the tipo_desconocido message
  // lists, so only the kind itself can be refused.
  const std::vector<json> documentos = {
      {{"tipo", "tique"}, {"items", {item}}},
      {{"tipo", "factura"}, {"cliente", cliente}, {"items", {item}}},
      {{"tipo", "nota_credito"}, {"cliente", cliente}, {"referencias", {"1"}}, {"items", {item}}},
      {{"tipo", "nota_debito"}, {"cliente", cliente}, {"referencias", {"1"}}, {"items", {item}}},
      {{"tipo", "remito"},
       {"cliente", cliente},
       {"items", {{{"descripcion", "Yerba"}, {"cantidad", 1}}}}},
      {{"tipo", "recibo"}, {"cliente", cliente}, {"referencias", {"1"}}},
      {{"tipo", "presupuesto"}, {"cliente", cliente}},
      {{"tipo", "no_fiscal"}, {"lineas", {"Hola"}}},
      {{"tipo", "cierre_x"}},
      {{"tipo", "cierre_z"}},
      {{"tipo", "cupon_tarjeta"}, {"importe", "1.00"}},
      {{"tipo", "cupon_obra_social"}, {"datos", {"Hola"}}},
  };
  // Two families, five parameter sets and twelve documents give 120 checks of the list against the
  // translation.
  for (Familia familia : {Familia::Epson, Familia::Hasar}) {
    for (const char* parametros :
         {"LP_TipoComprobante=TQ\n", "LP_TipoComprobante=TF\n",
          "LP_TipoComprobante=TF\nLP_EmiteFAC=0\nLP_TipoIva=M\n",
          "LP_TipoComprobante=FC\nLP_EmiteCRE=1\nLP_EmiteRTO=1\nLP_EmitePAG=1\nLP_EmiteCOT=1\n"
          "LP_OSocEmitir=1\n",
          "LP_TipoComprobante=TF\nLP_TipoIva=F\n"}) {
      const Impresora imp = Leer(familia, parametros);
      // The kinds the printer says it issues, as a JSON array of kind names.
      const json emite = Describir(imp)["emite"];
      for (const json& d : documentos) {
        Traduccion t;
        std::string error;
        const bool tomado = Traducir(DocumentoDeJson(d), imp, t, error);
        // A refusal counts as one by kind when its message begins with "tipo: " or "LP_". rfind
        // from position 0 is a prefix test.
        const bool por_tipo =
            !tomado && (error.rfind("tipo: ", 0) == 0 || error.rfind("LP_", 0) == 0);
        const bool listado = std::find(emite.begin(), emite.end(), d["tipo"]) != emite.end();
        // An unlisted kind must be refused with a kind message. Any other refusal of an unlisted
        // kind fails this check as well.
        EXPECT_EQ(listado, !por_tipo)
            << Nombre(familia) << " " << parametros << d["tipo"] << ": " << error;
        if (listado) {
          // A listed kind must also translate in full, so these smallest documents must pass every
          // other check on every printer in the loop.
          EXPECT_TRUE(tomado) << Nombre(familia) << " " << parametros << error;
        }
      }
    }
  }
}

// ---- The quote: what the printer will total, before it prints.

constexpr const char* kFacturaDosTasas = R"({"tipo": "factura",
  "cliente": {"nombre": "Ferreteria Sur SRL", "iva": "responsable_inscripto",
              "documento": {"tipo": "CUIT", "numero": "30-71234567-1"}},
  "items": [{"descripcion": "Yerba mate 1kg", "cantidad": 1, "precio": "1799.99", "iva": 21},
            {"descripcion": "Aceite 1l", "cantidad": 3, "precio": "650.00", "iva": 10.5}],
  "ajustes": [{"descripcion": "Descuento", "importe": "-100.00"},
              {"descripcion": "Recargo", "importe": "50.00"}]%s})";

// The template's single %s sits after the adjustments, so `mas` has to start with a comma to add
// more keys. The default empty text leaves the document as it stands.
std::string FacturaDosTasas(const char* mas = "") {
  char texto[2048];
  std::snprintf(texto, sizeof texto, kFacturaDosTasas, mas);
  return texto;
}

// A quote case. The document is a std::string, so the texts FacturaDosTasas builds are owned by
// the case.
struct Cotizado {
  const char* nombre;
  Familia familia;
  const char* parametros;
  // Owned text, unlike the other tables, because some documents are built at run time.
  std::string documento;
  // Only these keys are checked, so each case states just the amounts it is about.
  json totales;  // the quote's amounts that matter to the case
};

// Shows a failing quote by name and family.
void PrintTo(const Cotizado& c, std::ostream* os) {
  *os << c.nombre << " (" << Nombre(c.familia) << ")";
}

// Fixture comparing the quote with what the printer is expected to total.
class Cotizaciones : public ::testing::TestWithParam<Cotizado> {};

// The translation must carry a quote. Each key the case lists must match the key of the same name
// in the quote's JSON.
TEST_P(Cotizaciones, DicenElTotalQueLaImpresoraImprime) {
  const Cotizado& c = GetParam();
  Documento doc;
  std::string error;
  ASSERT_TRUE(LeerDocumento(c.documento, doc, error)) << error;
  Traduccion t;
  ASSERT_TRUE(Traducir(doc, Leer(c.familia, c.parametros), t, error)) << error;
  // Asserted first, because the quote is dereferenced on the next line.
  ASSERT_TRUE(t.cotizacion);
  const json j = ComoJson(*t.cotizacion);
  // Each mismatch is reported with its key, so one case can fail on several amounts at once.
  for (const auto& [clave, valor] : c.totales.items()) EXPECT_EQ(j[clave], valor) << clave;
}

// Hasar totals 1799.99 + 3 × 650.00 − 100.00 + 50.00 = 3699.99, and 3208.94 + 491.05 makes that
// total exactly. On Epson, 3208.96 + 491.06 = 3700.02, and a rounding of −0.01 brings it to the
// 3700.01 printed. Net prices give 2 × 100 = 200.00 plus 21% = 42.00, for 242.00. 3699.99 plus a
// 30.00 perception paid with 4000.00 leaves 270.01 of change.
INSTANTIATE_TEST_SUITE_P(
    Documentos, Cotizaciones,
    ::testing::Values(
        // Epson prices letter A net of VAT, line by line, to the cent: the
        // same final prices total two cents more than on Hasar, and its
        // printed net and VAT miss the total by a cent.
        Cotizado{"factura_a_precios_finales",
                 Familia::Epson,
                 kTF,
                 FacturaDosTasas(),
                 {{"total", "3700.01"},
                  {"neto", "3208.96"},
                  {"iva", "491.06"},
                  {"redondeo", "-0.01"},
                  {"pagos", nullptr},
                  {"total_de_la_impresora", true}}},
        Cotizado{"factura_a_precios_finales",
                 Familia::Hasar,
                 kTF,
                 FacturaDosTasas(),
                 {{"total", "3699.99"},
                  {"neto", "3208.94"},
                  {"iva", "491.05"},
                  {"redondeo", "0.00"},
                  {"total_de_la_impresora", false}}},
        Cotizado{"factura_b",
                 Familia::Epson,
                 kTF,
                 R"({"tipo": "factura", "cliente": {"iva": "consumidor_final"},
                     "items": [{"descripcion": "a", "cantidad": 1, "precio": "1799.99", "iva": 21},
                               {"descripcion": "b", "cantidad": 3, "precio": "650.00", "iva": 10.5}],
                     "ajustes": [{"importe": "-100.00"}, {"importe": "50.00"}]})",
                 {{"total", "3699.99"}, {"redondeo", "0.00"}}},
        Cotizado{"precios_netos",
                 Familia::Epson,
                 kTF,
                 R"({"tipo": "factura", "precios": "netos",
                     "cliente": {"nombre": "X", "iva": "I",
                                 "documento": {"tipo": "CUIT", "numero": "30-71234567-1"}},
                     "items": [{"descripcion": "a", "cantidad": 2, "precio": 100, "iva": 21}]})",
                 {{"total", "242.00"}, {"neto", "200.00"}, {"iva", "42.00"}}},
        Cotizado{"percepcion_y_vuelto",
                 Familia::Hasar,
                 kTF,
                 FacturaDosTasas(R"(, "percepciones": [{"descripcion": "IIBB", "importe": 30}],
                     "pagos": [{"importe": "4000.00"}])"),
                 {{"total", "3729.99"},
                  {"percepcion", "30.00"},
                  {"redondeo", "0.00"},
                  {"pagos", "4000.00"},
                  {"vuelto", "270.01"}}},
        Cotizado{"impuesto_interno",
                 Familia::Epson,
                 kTF,
                 R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 2, "precio": 100,
                     "iva": 21, "impuesto_interno": 10}]})",
                 {{"total", "220.00"}, {"imp_interno", "20.00"}}}),
    [](const ::testing::TestParamInfo<Cotizado>& i) {
      // Same naming as the other tables, name plus family.
      return std::string(i.param.nombre) + "_" + Nombre(i.param.familia);
    });

// The answer's totals add up: the printer's cent of rounding is named, not
// taken for a perception, and the change is said.
TEST(Cotizaciones, LaRespuestaSuma) {
  // The letter A invoice at two rates, paid with 4000.00 on Epson.
  Documento doc;
  std::string error;
  ASSERT_TRUE(LeerDocumento(FacturaDosTasas(R"(, "pagos": [{"importe": "4000.00"}])"), doc, error));
  Traduccion t;
  ASSERT_TRUE(Traducir(doc, Leer(Familia::Epson, kTF), t, error)) << error;
  // What the Epson driver leaves after the closing: the percepcion is its
  // total minus the parts.
  const json r = Respuesta(t, json::parse(R"({"ultimo_comprobante": 7, "totales": {
      "total": "3700.01", "neto": "3208.96", "iva": "491.06", "imp_interno": "0.00",
      "percepcion": "-0.01"}})"));
  EXPECT_EQ(r["totales"], json::parse(R"({"total": "3700.01", "neto": "3208.96", "iva": "491.06",
      "imp_interno": "0.00", "percepcion": "0.00", "redondeo": "-0.01"})"));
  // 4000.00 − 3700.01 = 299.99, taken against the printer's total.
  EXPECT_EQ(r["vuelto"], "299.99");
  // Back from the job's journal, the same.
  Traduccion guardada;
  // Only the kind, the letter and the quote are carried over. That is all Respuesta needs to
  // rebuild the same totals.
  guardada.tipo = t.tipo;
  guardada.letra = t.letra;
  // The quote goes through its JSON form and back, as it would when read from a stored job.
  guardada.cotizacion = LeerCotizacion(ComoJson(t)["cotizacion"]);
  // The result here has no ultimo_comprobante. The totals must still match the first answer's.
  EXPECT_EQ(Respuesta(guardada, json::parse(R"({"totales": {"total": "3700.01", "neto": "3208.96",
      "iva": "491.06", "imp_interno": "0.00", "percepcion": "-0.01"}})"))["totales"],
            r["totales"]);
}

// A printer whose shop lists another VAT rate takes it.
TEST(Cotizaciones, OtraTasaSiLaConfiguracionLaLista) {
  // A 19% rate, which the tasa_de_otro_pais refusal shows is not among the default rates.
  Documento doc;
  std::string error;
  ASSERT_TRUE(LeerDocumento(
      R"({"tipo": "tique", "items": [{"descripcion": "a", "cantidad": 1, "precio": 10, "iva": 19}]})",
      doc, error));
  Impresora imp = Leer(Familia::Hasar, kTF);
  // Added as 1900 for a rate of 19, the rate times a hundred. Once the list holds it, the same
  // document translates.
  imp.tasas_iva.push_back(1900);
  Traduccion t;
  EXPECT_TRUE(Traducir(doc, imp, t, error)) << error;
}

// ---- What the printer prints otherwise than it was sent.

TEST(Avisos, NombranElCampoYLoQueSeImprime) {
  // Three items: one with accented letters, one with a euro sign and one plain.
  Documento doc;
  std::string error;
  ASSERT_TRUE(LeerDocumento(R"({"tipo": "tique", "items": [{"descripcion": "Piña año",
      "cantidad": 1, "precio": 10, "iva": 21}, {"descripcion": "Te 1/2 €", "cantidad": 1,
      "precio": 10, "iva": 21}, {"descripcion": "Mate", "cantidad": 1, "precio": 10, "iva": 21}]})",
                            doc, error));
  Traduccion t;
  // A Hasar printer in TF mode, whose accents are off unless LP_PermitirAcentos says otherwise.
  ASSERT_TRUE(Traducir(doc, Leer(Familia::Hasar, kTF), t, error)) << error;
  // The euro sign exists in Windows-1252, so it is not refused like the emoji case. It only prints
  // as "_". "Mate" needs no change and gives no notice, which leaves two.
  EXPECT_EQ(t.avisos, json::parse(R"j([
      {"campo": "items[0].descripcion", "enviado": "Piña año", "impreso": "Pi#a a#o",
       "aviso": "la impresora tiene los acentos apagados (LP_PermitirAcentos N)"},
      {"campo": "items[1].descripcion", "enviado": "Te 1/2 €", "impreso": "Te 1/2 _",
       "aviso": "la impresora no tiene algun caracter del texto y lo imprime como _"}])j"));
  // With accents on, the accented letters print as sent.
  ASSERT_TRUE(Traducir(doc, Leer(Familia::Hasar, "LP_TipoComprobante=TF\nLP_PermitirAcentos=S\n"),
                       t, error));
  // The translation is reused, and the second call leaves one notice, not three, so notices from
  // the earlier call do not carry over. With accents on, only the euro sign's notice remains.
  EXPECT_EQ(t.avisos.size(), 1u);
  // Even with an empty job result, the answer passes the notices through unchanged.
  EXPECT_EQ(Respuesta(t, json())["avisos"], t.avisos);
}

}  // namespace
}  // namespace documento
