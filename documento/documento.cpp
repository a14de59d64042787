// A document's orders: every check first, in the order of the document's
// fields, then the orders as the drivers take them.
#include "documento/documento.h"

#include <algorithm>
#include <initializer_list>

#include "common/texto.h"
#include "common/trama.h"
#include "documento/cotizacion.h"
#include "documento/familias.h"
#include "host/texto_host.h"

namespace documento {

// Negating in unsigned arithmetic keeps even the most negative int64 representable. The digits are
// zero-padded to at least three so that a whole part always remains. For example, 5 gives "005"
// and then "0.05", and -1234 gives "-12.34".
std::string CentesimosATexto(int64_t v) {
  std::string s = std::to_string(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
  // Padding to three digits means the substr calls below always leave at least one whole digit
  // before the point.
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  return (v < 0 ? "-" : "") + s.substr(0, s.size() - 2) + "." + s.substr(s.size() - 2);
}

namespace {

// A job holds at most this many orders.
constexpr size_t kMaxOrdenes = 100;
// Whole digits beyond any printer field.
constexpr size_t kMaxDigitosEnteros = 15;

// Unwinds the translation with the message of the first fault.
struct Rechazo {
  // The text already carries the path of the field at fault, as Rechazar builds it.
  std::string mensaje;
};

// The path is prefixed with a colon, as in "cliente.iva: ...". A fault of the document as a whole
// has an empty path and shows the bare message.
[[noreturn]] void Rechazar(const std::string& ruta, const std::string& que) {
  throw Rechazo{ruta.empty() ? que : ruta + ": " + que};
}

// Builds a dotted path. Hijo("items[0]", "precio") gives "items[0].precio", and an empty parent
// gives just the name.
std::string Hijo(const std::string& ruta, std::string_view nombre) {
  return ruta.empty() ? std::string(nombre) : ruta + "." + std::string(nombre);
}

// Appends a zero-based index, so Indice("items", 2) gives "items[2]".
std::string Indice(const std::string& ruta, size_t i) {
  return ruta + "[" + std::to_string(i) + "]";
}

// A decimal number exactly as written, without the zeros that carry nothing.
struct Cifra {
  bool negativo = false;
  std::string entero = "0";  // no leading zeros
  std::string decimales;     // no trailing zeros

  // This relies on the normalisation LeerCifra does, where zero is always entero "0" with no
  // decimals, whatever its sign.
  bool Cero() const { return entero == "0" && decimales.empty(); }
  std::string Texto() const {
    // No sign is written for zero, so a written "-0.00" prints as "0".
    return (negativo && !Cero() ? "-" : "") + entero + (decimales.empty() ? "" : "." + decimales);
  }
  // Whether the absolute value passes the whole number `tope`.
  bool PasaDe(int64_t tope) const {
    // Compares digit strings rather than numbers. A longer whole part is larger, and at equal
    // length the string comparison orders them. When the whole parts are equal, any decimal
    // passes: with tope 1000, "1000.5" passes and "1000" does not.
    const std::string t = std::to_string(tope);
    if (entero.size() != t.size()) return entero.size() > t.size();
    return entero != t ? entero > t : !decimales.empty();
  }
  // In hundredths, for a value of at most two decimals.
  int64_t Centesimos() const {
    // The first two decimals are padded with a zero, so "12.5" gives 1200 + 50 = 1250. Any further
    // decimals would be dropped, which is why callers check the decimal count first.
    int64_t v = std::stoll(entero) * 100;
    if (!decimales.empty()) v += std::stoll((decimales + "0").substr(0, 2));
    return negativo ? -v : v;
  }
};

bool Digitos(std::string_view t) {
  // An empty view is not digits, so "", "." and "-" alone are refused.
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-12.50", and in a JSON number also an exponent ("1.5e2").
std::optional<Cifra> LeerCifra(std::string_view t, bool con_exponente) {
  // A leading minus is taken off first. The rest must be plain digits, so "+5" or a second sign is
  // refused.
  Cifra c;
  if (!t.empty() && t[0] == '-') {
    c.negativo = true;
    t.remove_prefix(1);
  }
  // The exponent is limited to four digits, which bounds the zeros that shifting the point can add
  // to 9999.
  long exponente = 0;
  const size_t e = t.find_first_of("eE");
  if (e != std::string_view::npos) {
    if (!con_exponente) return std::nullopt;
    std::string_view x = t.substr(e + 1);
    bool negativo = false;
    if (!x.empty() && (x[0] == '+' || x[0] == '-')) {
      negativo = x[0] == '-';
      x.remove_prefix(1);
    }
    if (!Digitos(x) || x.size() > 4) return std::nullopt;
    exponente = std::stol(std::string(x)) * (negativo ? -1 : 1);
    t = t.substr(0, e);
  }
  // Without a point, the whole text is the integer part and there are no decimals.
  const size_t punto = t.find('.');
  std::string entero(t.substr(0, punto));
  std::string decimales(punto == std::string_view::npos ? "" : t.substr(punto + 1));
  if (!Digitos(entero) || (punto != std::string_view::npos && !Digitos(decimales)))
    return std::nullopt;
  // The exponent moves the point.
  std::string digitos = entero + decimales;
  // The point is moved by shifting its position in the joined digits. For "1.5e2", digits "15" and
  // coma 1+2=3 pass the end, so one zero is appended: "150", with no decimals. For "1e-3", coma -2
  // prepends two zeros: "001", entero "" and then "0", decimals "001".
  long coma = static_cast<long>(entero.size()) + exponente;
  if (coma < 0) digitos.insert(0, static_cast<size_t>(-coma), '0'), coma = 0;
  if (coma > static_cast<long>(digitos.size())) digitos.append(coma - digitos.size(), '0');
  c.entero = digitos.substr(0, coma);
  c.decimales = digitos.substr(coma);
  // Strips leading zeros. find_first_not_of returns npos for "0" or "000", and min turns that into
  // erasing everything, which the next line restores to "0".
  c.entero.erase(0, std::min(c.entero.find_first_not_of('0'), c.entero.size()));
  if (c.entero.empty()) c.entero = "0";
  // Strips trailing zeros. When all are zeros, find_last_not_of gives npos and npos+1 wraps to 0,
  // emptying the decimals.
  c.decimales.erase(c.decimales.find_last_not_of('0') + 1);
  return c;
}

struct CategoriaIva {
  std::string_view nombre;
  char letra;
};
// Each category is accepted by its full name or by its single letter. The letter is what goes to
// the printer.
constexpr CategoriaIva kCategorias[] = {
    {"responsable_inscripto", 'I'},
    {"no_inscripto", 'R'},
    {"no_responsable", 'N'},
    {"exento", 'E'},
    {"monotributo", 'M'},
    {"consumidor_final", 'F'},
    {"no_categorizado", 'S'},
    {"pequeno_contribuyente_eventual", 'V'},
    {"pequeno_contribuyente_eventual_social", 'W'},
};
// Customers of these categories are identified by CUIT.
constexpr std::string_view kConCuit = "IRNEM";
// The issuer's categories the drivers take.
constexpr std::string_view kIvaEmisor = "IRNEMVW";

// The customer document types accepted; DocumentoCliente matches them exactly and is
// case-sensitive.
constexpr std::string_view kTiposDocumento[] = {"CUIT", "CUIL", "DNI", "LE", "LC", "PAS", "CI"};

// A CUIT or CUIL: 11 digits, the last the modulo-11 check of the others.
// Returns the right check digit, or -1 when none can be right.
int DigitoVerificador(std::string_view once) {
  // The weights apply to the first ten digits in order. For example, digits 2012345678 sum to
  // 10+0+3+4+21+24+25+24+21+16 = 148, and 148 % 11 = 5, so the check digit is 11-5 = 6.
  static constexpr int kPesos[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int suma = 0;
  for (int k = 0; k < 10; ++k) suma += (once[k] - '0') * kPesos[k];
  const int d = 11 - suma % 11;
  // A remainder of 0 gives d = 11, which maps to check digit 0. A remainder of 1 gives d = 10, for
  // which no single digit fits, so -1 is returned and never matches the eleventh digit.
  return d == 11 ? 0 : d == 10 ? -1 : d;
}

// The fiscal documents opened with 216 and closed with 224.
struct ClaseFiscal {
  // Matched against the document's "tipo" field in Traducir.
  std::string_view tipo;
  char letra_216;           // text 12 of 216
  std::string_view nombre;  // in "no emite ..."
  bool Impresora::*emite;   // null: no switch
  // The printer setting named in the refusal when the switch is off.
  std::string_view parametro;
  bool cliente;      // required
  bool referencias;  // required (else optional, or refused when !admite_referencias)
  bool admite_referencias;
  bool items;    // required
  bool cuentas;  // adjustments, perceptions and payments
  bool lineas;   // text lines (217)
};

// Each row's booleans follow the field order of ClaseFiscal. The nota_debito row tests the same
// switch as factura. The classes whose letra_216 is 'R', 'P' or 'Z' get their letter from the
// family rules rather than from the IVA categories.
constexpr ClaseFiscal kClasesFiscales[] = {
    {"tique", 'T', "tiques", nullptr, "", false, false, false, true, true, false},
    {"factura", 'T', "facturas", &Impresora::emite_fac, "LP_EmiteFAC", true, false, true, true,
     true, false},
    {"nota_credito", 'C', "notas de credito", &Impresora::emite_cre, "LP_EmiteCRE", true, true,
     true, true, true, false},
    {"nota_debito", 'D', "notas de debito", &Impresora::emite_fac, "LP_EmiteFAC", true, true, true,
     true, true, false},
    {"remito", 'R', "remitos", &Impresora::emite_rto, "LP_EmiteRTO", true, false, true, true, false,
     false},
    {"recibo", 'P', "recibos", &Impresora::emite_pag, "LP_EmitePAG", true, true, true, false, true,
     true},
    {"presupuesto", 'Z', "presupuestos", &Impresora::emite_cot, "LP_EmiteCOT", true, false, true,
     false, false, true},
};

// The card coupon's texts, in the order of 228.
constexpr std::string_view kCamposTarjeta[] = {
    "tipo_tarjeta", "tarjeta", "titular", "vencimiento", "comercio", "cupon", "autorizacion",
    "operacion",    "importe", "cuotas",  "moneda",      "terminal", "lote",  "comprobante"};

class Traductor {
 public:
  // Holds references to the document, the printer and the output translation. All of them must
  // outlive the translator, which only lives for one Traducir call.
  Traductor(const Documento& documento, const Impresora& impresora, Traduccion& t)
      : doc_(documento), imp_(impresora), reglas_(Reglas(impresora.familia)), t_(t) {}

  // Dispatches on "tipo". Each branch checks its fields and adds orders to t_; any fault throws
  // Rechazo out of here.
  void Traducir() {
    const json& d = doc_.valor;
    if (!d.is_object())
      Rechazar("", std::string("el documento debe ser un objeto JSON, no ") + TipoJson(d));
    const json* tipo = Campo(d, "", "tipo", true);
    if (!tipo->is_string())
      Rechazar("tipo", std::string("debe ser un texto, no ") + TipoJson(*tipo));
    t_.tipo = tipo->get<std::string>();
    // The non-fiscal kinds are tested before the fiscal table, so a fiscal class could never
    // shadow them.
    if (t_.tipo == "cierre_x" || t_.tipo == "cierre_z") return Cierre();
    if (t_.tipo == "no_fiscal") return NoFiscal();
    if (t_.tipo == "cupon_tarjeta") return CuponTarjeta();
    if (t_.tipo == "cupon_obra_social") return CuponObraSocial();
    for (const ClaseFiscal& c : kClasesFiscales)
      if (t_.tipo == c.tipo) return Fiscal(c);
    Rechazar("tipo", "\"" + t_.tipo +
                         "\" no es un tipo de documento (tique, factura, nota_credito, "
                         "nota_debito, remito, recibo, presupuesto, no_fiscal, cierre_x, "
                         "cierre_z, cupon_tarjeta, cupon_obra_social)");
  }

 private:
  // ---- The kinds.

  void Cierre() {
    // A closing takes no field besides "tipo".
    SoloCampos(doc_.valor, "", {"tipo"});
    // The two closing kinds share the same shape and differ only in the order code.
    Agregar(t_.tipo == "cierre_x" ? 206 : 207, "cierre", {});
  }

  // The "lineas" field is required and needs at least one line.
  void NoFiscal() {
    const json& d = doc_.valor;
    SoloCampos(d, "", {"tipo", "lineas", "hoja_suelta", "pie"});
    bool hoja = false;
    if (const json* h = Campo(d, "", "hoja_suelta", false)) {
      if (!h->is_boolean())
        Rechazar("hoja_suelta", std::string("debe ser true o false, no ") + TipoJson(*h));
      hoja = h->get<bool>();
    }
    // Each body line is limited by the printer's non-fiscal line length, named by its setting in
    // the message.
    const Limite linea = {imp_.lon_lin_no_f, "LP_LonLinNoF"};
    std::vector<std::string> lineas = Textos(*Campo(d, "", "lineas", true), "lineas", 0, linea, 1);
    // The footer's length comes from the family rules, up to three lines.
    std::vector<std::string> pie = Pie(reglas_.largo_pie_no_fiscal(imp_));
    // Without a loose sheet, the only text is blank, and Agregar drops it, leaving an opening
    // order with no texts.
    Agregar(225, "apertura", {hoja ? "1" : ""});
    for (size_t i = 0; i < lineas.size(); ++i) Agregar(226, Paso("linea", i), {lineas[i]});
    Agregar(227, "cierre", pie);
    // A non-fiscal document is cancelled with its own closing order.
    t_.cancelar_con = 227;
  }

  void CuponTarjeta() {
    const json& d = doc_.valor;
    // The accepted fields are "tipo" plus every coupon text, so any other key is refused.
    std::vector<std::string_view> campos = {"tipo"};
    campos.insert(campos.end(), std::begin(kCamposTarjeta), std::end(kCamposTarjeta));
    SoloCampos(d, "", campos);
    // The limit of 20 has no printer parameter, so the message names none.
    const Limite veinte = {20, ""};
    std::vector<std::string> textos;
    for (std::string_view nombre : kCamposTarjeta) {
      const std::string ruta(nombre);
      // Only "importe" is required. A missing field still takes its slot as an empty text, so
      // later texts keep their positions in the order.
      const json* v = Campo(d, "", nombre, nombre == "importe");
      if (v == nullptr) {
        textos.emplace_back();
      } else if (nombre == "importe") {
        Cifra c = Numero(*v, ruta, reglas_.cupon, "");
        if (c.negativo || c.Cero()) Rechazar(ruta, "debe ser mayor que cero");
        textos.push_back(c.Texto());
      } else if (nombre == "cuotas" && v->is_number_integer()) {
        textos.push_back(Entero(*v, ruta, 1, 999));
      } else {
        textos.push_back(Texto(*v, ruta, veinte));
        if (nombre == "vencimiento") {
          const std::string& s = textos.back();
          // The month is the last two characters. Being digits of equal length, the string
          // comparison against "01" and "12" orders them as numbers: "2813" fails and "2803"
          // passes.
          if (s.size() != 4 || !Digitos(s) || s.substr(2) < "01" || s.substr(2) > "12")
            Rechazar(ruta, "debe ser el anio y el mes, aamm (2803)");
        }
      }
    }
    Agregar(228, "cupon", textos);
  }

  void CuponObraSocial() {
    const json& d = doc_.valor;
    SoloCampos(d, "", {"tipo", "datos", "copias"});
    // The printer's switch is checked before the data, so a disabled printer refuses even a
    // malformed coupon with this message.
    if (!imp_.osoc_emitir)
      Rechazar("tipo", "la impresora no emite cupones de obra social (LP_OSocEmitir 0)");
    std::vector<std::string> textos =
        Textos(*Campo(d, "", "datos", true), "datos", 5, reglas_.largo_datos_obra_social(imp_), 1);
    // Padding to five slots keeps "copias" always in the sixth text, whatever number of data lines
    // was given.
    textos.resize(5);
    if (const json* c = Campo(d, "", "copias", false)) textos.push_back(Entero(*c, "copias", 1, 4));
    Agregar(229, "cupon", textos);
  }

  void Fiscal(const ClaseFiscal& clase) {
    const json& d = doc_.valor;
    // The accepted fields depend on the class. A recibo has accounts but takes only payments,
    // while ajustes and percepciones belong to the other classes with accounts.
    std::vector<std::string_view> campos = {"tipo", "pie", "copias"};
    if (clase.cliente) campos.push_back("cliente");
    if (clase.admite_referencias) campos.push_back("referencias");
    campos.push_back("items");
    campos.push_back("precios");
    if (clase.cuentas) {
      campos.push_back("pagos");
      if (clase.tipo != "recibo") {
        campos.push_back("ajustes");
        campos.push_back("percepciones");
      }
    }
    if (clase.lineas) campos.push_back("lineas");
    SoloCampos(d, "", campos);

    // What this printer issues.
    if (imp_.ModoTique() && clase.tipo != "tique")
      Rechazar("tipo", "la impresora esta en modo tique (LP_TipoComprobante TQ) y no emite " +
                           std::string(clase.nombre));
    // The flag is read through the pointer-to-member named in the table. Classes with no switch
    // (null) skip this test.
    if (clase.emite != nullptr && !(imp_.*clase.emite))
      Rechazar("tipo", "la impresora no emite " + std::string(clase.nombre) + " (" +
                           std::string(clase.parametro) + " 0)");
    // Outside tique mode, the issuer's category must be exactly one letter of kIvaEmisor.
    if (!imp_.ModoTique() &&
        (imp_.tipo_iva.size() != 1 || kIvaEmisor.find(imp_.tipo_iva[0]) == std::string_view::npos))
      Rechazar("", "LP_TipoIva de la impresora, \"" + imp_.tipo_iva +
                       "\", no es una categoria de emisor (I, R, N, E, M, V o W)");

    // The opening.
    std::vector<std::string> apertura(13);
    // Classes without a customer (the tique) are treated as a final consumer, which only affects
    // the letter.
    char iva = 'F';
    if (clase.cliente) iva = Cliente(*Campo(d, "", "cliente", true), apertura);
    // In tique mode the customer's IVA text is left blank.
    if (!imp_.ModoTique()) apertura[2] = std::string(1, iva);
    if (clase.admite_referencias) {
      const json* r = Campo(d, "", "referencias", clase.referencias);
      if (r != nullptr) {
        std::vector<std::string> refs =
            Textos(*r, "referencias", 2, {imp_.lon_lin_no_f, "LP_LonLinNoF"}, 1);
        // At most two references are accepted, so they land in texts 9 and 10.
        for (size_t i = 0; i < refs.size(); ++i) apertura[9 + i] = refs[i];
      }
    }
    apertura[11] = std::string(1, clase.letra_216);
    // Copies go in the last text, 1 to 255.
    if (const json* c = Campo(d, "", "copias", false)) apertura[12] = Entero(*c, "copias", 1, 255);
    // The letter is worked out only after the customer, because it depends on the customer's
    // category.
    t_.letra = Letra(clase, iva);

    // Prices default to 'T', meaning with taxes; "netos" switches to 'B'.
    std::string base = "T";
    if (const json* p = Campo(d, "", "precios", false)) {
      if (!p->is_string() || (*p != "netos" && *p != "finales"))
        Rechazar("precios", "debe ser \"netos\" o \"finales\"");
      if (*p == "netos") base = "B";
    }

    Agregar(216, "apertura", apertura);
    // Text lines go between the opening and the items.
    if (clase.lineas) Lineas(clase);
    // The quote is created only for classes with accounts, and it must exist before Items, which
    // feeds it each line. Ajustes and Percepciones dereference it unconditionally, so they must
    // only be called under the same condition.
    if (clase.cuentas)
      cotizador_.emplace(imp_.familia, t_.letra == "A", reglas_.precio(imp_).decimales,
                         imp_.Formularios());
    const json* items = Campo(d, "", "items", clase.items);
    if (items != nullptr) Items(*items, clase.tipo == "remito", base);
    if (clase.cuentas) {
      if (const json* a = Campo(d, "", "ajustes", false)) Ajustes(*a, base);
      if (const json* p = Campo(d, "", "percepciones", false)) Percepciones(*p);
      Cotizacion cotizacion;
      // Totales is false when an amount passed what the printer adds up. This is reported against
      // the items as a whole.
      if (!cotizador_->Totales(cotizacion))
        Rechazar("items", "el documento suma mas de lo que la impresora totaliza");
      // The total check applies only when items were sent. For example, returns worth more than
      // the sales give a total at or below zero and are refused.
      if (items != nullptr && cotizacion.total <= 0)
        Rechazar("items", "el documento totaliza " + CentesimosATexto(cotizacion.total) +
                              " y debe totalizar mas que cero");
      // Pagos reads this back, so it must be stored before Pagos is called.
      t_.cotizacion = cotizacion;
      // Payments are processed only when there are items, after the quote exists.
      if (items != nullptr) Pagos(Campo(d, "", "pagos", false));
    }
    Agregar(224, "cierre", Pie({imp_.lon_obs_fac, "LP_LonObsFac"}));
    // Fiscal documents are cancelled with a different order code than the non-fiscal ones.
    t_.cancelar_con = 223;
    // The count includes every order added: the opening, lines, items, accounts and closing.
    if (t_.ordenes.size() > kMaxOrdenes)
      Rechazar(items != nullptr ? "items" : "",
               "el documento lleva " + std::to_string(t_.ordenes.size()) +
                   " ordenes y un trabajo toma a lo sumo " + std::to_string(kMaxOrdenes));
  }

  // ---- The parts of a fiscal document.

  // Texts 1 to 9 of 216; returns the customer's IVA letter.
  char Cliente(const json& c, std::vector<std::string>& apertura) {
    // Fills texts 0 (name), 2 (letter, set by the caller), 3 and 4 (document), and 6 to 8
    // (address) of the opening.
    const std::string ruta = "cliente";
    Objeto(c, ruta);
    SoloCampos(c, ruta, {"nombre", "iva", "documento", "domicilio"});
    const json* iva_json = Campo(c, ruta, "iva", true);
    const std::string ruta_iva = Hijo(ruta, "iva");
    if (!iva_json->is_string())
      Rechazar(ruta_iva, std::string("debe ser un texto, no ") + TipoJson(*iva_json));
    const std::string nombre_iva = iva_json->get<std::string>();
    // The whole table is scanned without breaking. Names and letters are all distinct, so at most
    // one entry matches.
    char iva = 0;
    for (const CategoriaIva& k : kCategorias)
      if (nombre_iva == k.nombre || (nombre_iva.size() == 1 && nombre_iva[0] == k.letra))
        iva = k.letra;
    if (iva == 0)
      Rechazar(ruta_iva, "\"" + nombre_iva +
                             "\" no es una categoria de IVA (responsable_inscripto, no_inscripto, "
                             "no_responsable, exento, monotributo, consumidor_final, "
                             "no_categorizado, pequeno_contribuyente_eventual, "
                             "pequeno_contribuyente_eventual_social, o su letra: IRNEMFSVW)");

    // The name is optional only for a final consumer. For anyone else it is required and must not
    // be blank once trimmed.
    const json* nombre = Campo(c, ruta, "nombre", iva != 'F');
    if (nombre != nullptr)
      apertura[0] = Texto(*nombre, Hijo(ruta, "nombre"), reglas_.largo_nombre(imp_));
    if (iva != 'F' && fiscal::Recortado(apertura[0]).empty())
      Rechazar(Hijo(ruta, "nombre"), "no puede estar en blanco");

    // Categories in kConCuit must give a document, and DocumentoCliente then requires it to be a
    // CUIT.
    const bool con_cuit = kConCuit.find(iva) != std::string_view::npos;
    if (const json* doc = Campo(c, ruta, "documento", con_cuit)) {
      DocumentoCliente(*doc, Hijo(ruta, "documento"), iva, apertura);
    }
    if (const json* dom = Campo(c, ruta, "domicilio", false)) {
      const std::string ruta_dom = Hijo(ruta, "domicilio");
      std::vector<std::string> lineas;
      // A single string is one address line. A list takes up to three lines.
      if (dom->is_string()) {
        lineas.push_back(Texto(*dom, ruta_dom, reglas_.largo_domicilio(imp_)));
      } else {
        // When the family joins the lines, each line is only bounded loosely here. The real limit
        // is checked below on the lines joined with spaces.
        const Limite largo =
            reglas_.domicilio_unido ? Limite{250, ""} : reglas_.largo_domicilio(imp_);
        lineas = Textos(*dom, ruta_dom, 3, largo, 1);
      }
      for (size_t i = 0; i < lineas.size(); ++i) {
        if (fiscal::Recortado(lineas[i]).empty())
          Rechazar(Indice(ruta_dom, i), "no puede estar en blanco");
        apertura[6 + i] = lineas[i];
      }
      if (reglas_.domicilio_unido) {
        std::string unido;
        // Joins with one space between lines. For example, "Calle 1" and "Piso 2" give "Calle 1
        // Piso 2", and that joined length is checked.
        for (const std::string& l : lineas) unido += (unido.empty() ? "" : " ") + l;
        Largo(unido, ruta_dom, reglas_.largo_domicilio(imp_), "sus lineas unidas");
      }
    }
    return iva;
  }

  void DocumentoCliente(const json& doc, const std::string& ruta, char iva,
                        std::vector<std::string>& apertura) {
    Objeto(doc, ruta);
    SoloCampos(doc, ruta, {"tipo", "numero"});
    const std::string ruta_tipo = Hijo(ruta, "tipo");
    // The type text only has a loose length limit of 250, because it must also match
    // kTiposDocumento exactly.
    const std::string tipo = Texto(*Campo(doc, ruta, "tipo", true), ruta_tipo, {250, ""});
    if (std::find(std::begin(kTiposDocumento), std::end(kTiposDocumento), tipo) ==
        std::end(kTiposDocumento))
      Rechazar(ruta_tipo,
               "\"" + tipo + "\" no es un tipo de documento (CUIT, CUIL, DNI, LE, LC, PAS, CI)");
    if (kConCuit.find(iva) != std::string_view::npos && tipo != "CUIT")
      Rechazar(ruta_tipo, std::string("un cliente de IVA ") + iva + " se identifica con CUIT");
    const std::string ruta_numero = Hijo(ruta, "numero");
    const json* n = Campo(doc, ruta, "numero", true);
    // An unsigned JSON number is written back in decimal. Any other value must be a text.
    std::string numero = n->is_number_unsigned() ? std::to_string(n->get<uint64_t>())
                                                 : Texto(*n, ruta_numero, {250, ""});
    std::string digitos;
    // Hyphens, dots and spaces are dropped, so "20-12345678-6" leaves 11 digits. Any other
    // character is refused.
    for (char ch : numero) {
      if (ch >= '0' && ch <= '9')
        digitos += ch;
      else if (ch != '-' && ch != '.' && ch != ' ')
        Rechazar(ruta_numero,
                 "lleva \"" + std::string(1, ch) + "\": solo se admiten digitos, guiones y puntos");
    }
    if (tipo == "CUIT" || tipo == "CUIL") {
      if (digitos.size() != 11)
        Rechazar(ruta_numero,
                 "un " + tipo + " tiene 11 digitos y este tiene " + std::to_string(digitos.size()));
      const int verificador = DigitoVerificador(digitos);
      // Compares the computed check digit with the eleventh digit. A verificador of -1 never
      // matches.
      if (verificador != digitos[10] - '0')
        Rechazar(ruta_numero, "el digito verificador del " + tipo + " " + numero + " no es valido");
    } else if (digitos.empty() || digitos.size() > 11) {
      Rechazar(ruta_numero, "debe tener de 1 a 11 digitos");
    }
    // The cleaned digits, not the number as written, are sent to the printer.
    apertura[3] = tipo;
    apertura[4] = digitos;
  }

  std::optional<std::string> Letra(const ClaseFiscal& clase, char iva) const {
    // Tique mode has no letter.
    if (imp_.ModoTique()) return std::nullopt;
    // Remitos, recibos and presupuestos take the family's fixed letter, or none when the family
    // has none.
    if (clase.letra_216 == 'R' || clase.letra_216 == 'P' || clase.letra_216 == 'Z') {
      if (reglas_.letra_sin_iva.empty()) return std::nullopt;
      return std::string(reglas_.letra_sin_iva);
    }
    if (imp_.tipo_iva != "I") return "C";
    return iva == 'I' || iva == 'R' ? "A" : "B";
  }

  void Lineas(const ClaseFiscal& clase) {
    // Lines are optional. Only the recibo and presupuesto classes accept them.
    const json* l = Campo(doc_.valor, "", "lineas", false);
    if (l == nullptr) return;
    // A recibo ('P') uses the receipt line length, and every other class uses the presupuesto
    // length.
    const Limite largo = clase.letra_216 == 'P' ? reglas_.largo_linea_recibo(imp_)
                                                : reglas_.largo_linea_presupuesto(imp_);
    // A length of zero means the driver prints no lines for that class. This is refused even when
    // the lines are empty.
    if (largo.largo == 0)
      Rechazar("lineas", "el driver " + std::string(reglas_.nombre) +
                             " no imprime lineas de texto en " + std::string(clase.nombre));
    std::vector<std::string> lineas = Textos(*l, "lineas", 0, largo, 1);
    for (size_t i = 0; i < lineas.size(); ++i) Agregar(217, Paso("linea", i), {lineas[i]});
  }

  void Items(const json& items, bool remito, const std::string& base) {
    // There is no upper bound here, and at least one item is required. The total order count is
    // checked at the end of Fiscal.
    Lista(items, "items", 0, 1);
    for (size_t i = 0; i < items.size(); ++i) {
      const json& item = items[i];
      const std::string ruta = Indice("items", i);
      Objeto(item, ruta);
      SoloCampos(item, ruta,
                 {"descripcion", "cantidad", "precio", "iva", "impuesto_interno", "lineas"});
      Cifra interno;
      if (const json* v = Campo(item, ruta, "impuesto_interno", false)) {
        // Internal tax is parsed first, because a nonzero tax narrows the description field.
        interno =
            Numero(*v, Hijo(ruta, "impuesto_interno"), reglas_.decimales_impuesto_interno, "");
        if (interno.negativo && !interno.Cero())
          Rechazar(Hijo(ruta, "impuesto_interno"), "no puede ser negativo");
      }
      Limite largo = {imp_.lon_lin_fac, "LP_LonLinFac"};
      // For example, a line length of 40 leaves a description of 32 when the item carries internal
      // tax.
      if (!interno.Cero()) largo.largo -= 8;  // the printer shows the tax beside it
      std::string descripcion =
          Texto(*Campo(item, ruta, "descripcion", true), Hijo(ruta, "descripcion"), largo);
      std::vector<std::string> lineas;
      if (const json* l = Campo(item, ruta, "lineas", false))
        lineas = Textos(*l, Hijo(ruta, "lineas"), 3, {imp_.lon_obs_fac, "LP_LonObsFac"}, 0);
      // Padding to three slots keeps quantity and price at fixed positions in the item order.
      lineas.resize(3);

      const std::string ruta_cantidad = Hijo(ruta, "cantidad");
      Cifra cantidad = Numero(*Campo(item, ruta, "cantidad", true), ruta_cantidad,
                              reglas_.cantidad(imp_, remito), "LP_CanDecimales");
      if (imp_.can_maxima > 0 && cantidad.PasaDe(imp_.can_maxima))
        Rechazar(ruta_cantidad, "pasa de " + std::to_string(imp_.can_maxima) +
                                    ", la cantidad maxima de la impresora (LP_CanMaxima)");
      Cifra precio, tasa;
      // Price and IVA are optional only in a remito. There, a missing one stays zero and prints as
      // "0".
      if (const json* p = Campo(item, ruta, "precio", !remito)) {
        const std::string ruta_precio = Hijo(ruta, "precio");
        precio = Numero(*p, ruta_precio, reglas_.precio(imp_), "LP_PreDecimales");
        if (imp_.pre_maximo > 0 && precio.PasaDe(imp_.pre_maximo))
          Rechazar(ruta_precio, "pasa de " + std::to_string(imp_.pre_maximo) +
                                    ", el precio maximo de la impresora (LP_PreMaximo)");
        // A zero price is refused except in a remito.
        if (!remito && precio.Cero()) Rechazar(ruta_precio, "no puede ser cero");
      }
      if (const json* v = Campo(item, ruta, "iva", !remito)) {
        const std::string ruta_iva = Hijo(ruta, "iva");
        tasa = Tasa(*v, ruta_iva);
        // The rate is compared in hundredths against the printer's list. For example, "21" and
        // "21.00" are both 2100.
        if (std::find(imp_.tasas_iva.begin(), imp_.tasas_iva.end(), tasa.Centesimos()) ==
            imp_.tasas_iva.end())
          Rechazar(ruta_iva, tasa.Texto() + " no es una tasa de IVA que la impresora tome (" +
                                 TasasIva() + ")");
      }
      if (cotizador_) {
        // A line is a return when quantity and price have opposite signs and the quantity is
        // nonzero. -2 at 10 is a return, -2 at -10 is not, and -0 at -10 is not.
        const bool negativa = cantidad.negativo != precio.negativo && !cantidad.Cero();
        // Only the path of the tax rate is empty. Tasa has already limited it to two whole digits
        // and two decimals, so Exacta cannot refuse it.
        cotizador_->Item(Exacta(cantidad, ruta_cantidad), Exacta(precio, Hijo(ruta, "precio")),
                         Exacta(tasa, ""), Exacta(interno, Hijo(ruta, "impuesto_interno")),
                         negativa, base[0]);
      }
      // Texts 6 and 8 of the item order stay empty. The last text, the price base, is never blank,
      // so Agregar keeps all eleven texts.
      Agregar(218, Paso("item", i),
              {descripcion, lineas[0], lineas[1], lineas[2], cantidad.Texto(), precio.Texto(), "",
               tasa.Texto(), "", interno.Cero() ? "" : interno.Texto(), base});
    }
  }

  void Ajustes(const json& ajustes, const std::string& base) {
    // Adjustments have no count limit, and an empty list is accepted.
    Lista(ajustes, "ajustes", 0, 0);
    for (size_t i = 0; i < ajustes.size(); ++i) {
      const std::string ruta = Indice("ajustes", i);
      const json& a = ajustes[i];
      Objeto(a, ruta);
      SoloCampos(a, ruta, {"descripcion", "importe"});
      std::string descripcion;
      if (const json* v = Campo(a, ruta, "descripcion", false))
        descripcion = Texto(*v, Hijo(ruta, "descripcion"), reglas_.largo_ajuste(imp_));
      Cifra importe =
          Importe(*Campo(a, ruta, "importe", true), Hijo(ruta, "importe"), reglas_.ajuste);
      // The adjustment enters the quote before its order is added, so each one is spread over what
      // the items sold up to that point.
      if (!cotizador_->Ajuste(importe.Centesimos()))
        Rechazar(Hijo(ruta, "importe"),
                 "lo vendido hasta aqui no suma mas que cero y la impresora no ajusta ese total");
      std::vector<std::string> textos = {descripcion, importe.Texto()};
      // Some families take the price base as a third text of the adjustment.
      if (reglas_.ajuste_lleva_base) textos.push_back(base);
      Agregar(221, Paso("ajuste", i), textos);
    }
  }

  void Percepciones(const json& percepciones) {
    // This is refused in tique mode before the list itself is examined, and only for families
    // whose rules say so.
    if (imp_.ModoTique() && !reglas_.percepciones_en_tique)
      Rechazar("percepciones", "el driver " + std::string(reglas_.nombre) +
                                   " no las imprime en modo tique (LP_TipoComprobante TQ)");
    Lista(percepciones, "percepciones", 0, 0);
    for (size_t i = 0; i < percepciones.size(); ++i) {
      const std::string ruta = Indice("percepciones", i);
      const json& p = percepciones[i];
      Objeto(p, ruta);
      SoloCampos(p, ruta, {"descripcion", "importe", "tasa"});
      std::string tasa;
      if (const json* v = Campo(p, ruta, "tasa", false)) {
        if (!reglas_.percepcion_lleva_tasa)
          Rechazar(Hijo(ruta, "tasa"), "el driver " + std::string(reglas_.nombre) + " no la toma");
        // Always with two decimals: a rate of exactly "1" would read as none.
        tasa = CentesimosATexto(Tasa(*v, Hijo(ruta, "tasa")).Centesimos());
      }
      std::string descripcion;
      if (const json* v = Campo(p, ruta, "descripcion", false))
        descripcion = Texto(*v, Hijo(ruta, "descripcion"), {imp_.lon_pag_fac, "LP_LonPagFac"});
      Cifra importe =
          Importe(*Campo(p, ruta, "importe", true), Hijo(ruta, "importe"), reglas_.percepcion);
      // A perception is added to the quote as it is, outside the per-rate sums.
      cotizador_->Percepcion(importe.Centesimos());
      // The rate comes first and is left empty when absent. Being a leading text, that empty slot
      // is kept.
      Agregar(220, Paso("percepcion", i), {tasa, descripcion, importe.Texto()});
    }
  }

  // The payments, after the subtotal that tells whether they cover the
  // total; without payments, cash for the whole total the quote tells.
  void Pagos(const json* pagos) {
    // Without payments, the subtotal bound is the quote's subtotal, and a single cash payment
    // covers the quote's total.
    if (pagos == nullptr) {
      const Cotizacion& c = *t_.cotizacion;
      Agregar(219, "subtotal", {"", "1"});
      t_.ordenes.back().total_maximo = CentesimosATexto(c.subtotal);
      Agregar(222, "pago 1", {"Efectivo", CentesimosATexto(c.total)});
      return;
    }
    // An explicit "pagos" list must have at least one entry.
    Lista(*pagos, "pagos", 0, 1);
    std::vector<std::vector<std::string>> textos;
    int64_t suma = 0;
    for (size_t i = 0; i < pagos->size(); ++i) {
      const std::string ruta = Indice("pagos", i);
      const json& p = (*pagos)[i];
      Objeto(p, ruta);
      SoloCampos(p, ruta, {"medio", "importe"});
      std::string medio;
      if (const json* v = Campo(p, ruta, "medio", false))
        medio = Texto(*v, Hijo(ruta, "medio"), {imp_.lon_pag_fac, "LP_LonPagFac"});
      Cifra importe =
          Importe(*Campo(p, ruta, "importe", true), Hijo(ruta, "importe"), reglas_.pago);
      // A zero amount is already refused by Importe, so this leaves only positive payments.
      if (importe.negativo) Rechazar(Hijo(ruta, "importe"), "debe ser mayor que cero");
      suma += importe.Centesimos();
      textos.push_back({medio, importe.Texto()});
    }
    // What the payments cover, as the printer's subtotal tells it.
    Cotizacion& c = *t_.cotizacion;
    c.pagos = suma;
    Agregar(219, "subtotal", {"", "1"});
    // The bound the printer's reported total must not pass is the payments adjusted by the gap
    // between the quote's subtotal and total. For example, payments of 80.00 with subtotal and
    // total both 100.00 give 80.00, so a printer total of 100.00 fails in FallaDelTotal.
    t_.ordenes.back().total_maximo = CentesimosATexto(suma + c.subtotal - c.total);
    // Payment orders follow the subtotal, in the order they were given.
    for (size_t i = 0; i < textos.size(); ++i) Agregar(222, Paso("pago", i), textos[i]);
  }

  std::vector<std::string> Pie(const Limite& largo) {
    const json* p = Campo(doc_.valor, "", "pie", false);
    // With no footer, the closing order carries no texts.
    if (p == nullptr) return {};
    return Textos(*p, "pie", 3, largo, 0);
  }

  // ---- Fields.

  const json* Campo(const json& objeto, const std::string& ruta, std::string_view nombre,
                    bool obligatorio) {
    // A JSON null counts as absent, for required and optional fields alike.
    auto it = objeto.find(nombre);
    if (it == objeto.end() || it->is_null()) {
      if (obligatorio) Rechazar(Hijo(ruta, nombre), "falta, y " + Que(ruta) + " lo requiere");
      return nullptr;
    }
    return &*it;
  }

  std::string Que(const std::string& ruta) const {
    // Names the document kind when the field sits at the top level, and the parent path otherwise.
    return ruta.empty() ? "un documento " + t_.tipo : ruta;
  }

  void SoloCampos(const json& objeto, const std::string& ruta,
                  std::initializer_list<std::string_view> campos) {
    // Copies the names into a vector so the two overloads share one check.
    SoloCampos(objeto, ruta, std::vector<std::string_view>(campos));
  }
  void SoloCampos(const json& objeto, const std::string& ruta,
                  const std::vector<std::string_view>& campos) {
    // Refuses the first key not in the list. Keys are visited in the JSON object's own order.
    for (const auto& [clave, valor] : objeto.items())
      if (std::find(campos.begin(), campos.end(), clave) == campos.end())
        Rechazar(Hijo(ruta, clave), ruta.empty() ? "campo desconocido en un documento " + t_.tipo
                                                 : "campo desconocido");
  }

  void Objeto(const json& v, const std::string& ruta) {
    if (!v.is_object()) Rechazar(ruta, std::string("debe ser un objeto, no ") + TipoJson(v));
  }

  // A maximo of 0 means no upper bound. A minimo of 1 refuses an empty list.
  void Lista(const json& v, const std::string& ruta, size_t maximo, size_t minimo) {
    if (!v.is_array()) Rechazar(ruta, std::string("debe ser una lista, no ") + TipoJson(v));
    if (maximo > 0 && v.size() > maximo)
      Rechazar(ruta, "lleva " + std::to_string(v.size()) + " y se admiten a lo sumo " +
                         std::to_string(maximo));
    if (v.size() < minimo) Rechazar(ruta, "no puede estar vacia");
  }

  // A list of texts, or one text as a list of one.
  std::vector<std::string> Textos(const json& v, const std::string& ruta, size_t maximo,
                                  const Limite& largo, size_t minimo) {
    // A lone string skips Lista's count checks. One text never exceeds a cap and always meets a
    // minimum of one.
    if (v.is_string()) return {Texto(v, ruta, largo)};
    Lista(v, ruta, maximo, minimo);
    std::vector<std::string> textos;
    for (size_t i = 0; i < v.size(); ++i) textos.push_back(Texto(v[i], Indice(ruta, i), largo));
    return textos;
  }

  std::string Texto(const json& v, const std::string& ruta, const Limite& largo) {
    if (!v.is_string()) Rechazar(ruta, std::string("debe ser un texto, no ") + TipoJson(v));
    const std::string utf8 = v.get<std::string>();
    std::string cp1252, detalle;
    // The length and character checks apply to the Windows-1252 form the printer gets. The UTF-8
    // text is still what the order carries.
    if (!host::ACp1252(utf8, cp1252, detalle)) Rechazar(ruta, detalle);
    for (unsigned char c : cp1252)
      if (c < 0x20 || c == 0x7F) Rechazar(ruta, "lleva un caracter de control");
    Largo(cp1252, ruta, largo, "");
    Avisar(ruta, utf8, cp1252);
    return utf8;
  }

  // What the driver makes of a text before it goes out, when it differs.
  void Avisar(const std::string& ruta, const std::string& utf8, const std::string& cp1252) {
    // The Hasar family maps diaeresis differently from the other families. This is the text the
    // printer would actually show.
    const std::string impreso =
        fiscal::NormalizarCampo(cp1252, imp_.permitir_acentos,
                                imp_.familia == Familia::Hasar ? fiscal::ReglaDieresis::Numeral
                                                               : fiscal::ReglaDieresis::Vocal);
    // Trailing blanks are ignored here, as in Largo, so padding never raises a warning.
    if (impreso == fiscal::SinBlancosFinales(cp1252)) return;
    // The accented letters the printer has, in Windows-1252.
    constexpr std::string_view kAcentuadas =
        "\xE1\xE9\xED\xF3\xFA\xC1\xC9\xCD\xD3\xDA\xF1\xD1\xFC\xDC";
    bool acentos = false, otros = false;
    for (char c : cp1252)
      if (static_cast<unsigned char>(c) >= 0x80)
        (kAcentuadas.find(c) != std::string_view::npos ? acentos : otros) = true;
    std::string aviso;
    if (acentos && !imp_.permitir_acentos)
      aviso = "la impresora tiene los acentos apagados (LP_PermitirAcentos N)";
    if (otros)
      aviso += std::string(aviso.empty() ? "" : "; ") +
               "la impresora no tiene algun caracter del texto y lo imprime como _";
    // A warning is recorded but the text is not refused.
    t_.avisos.push_back({{"campo", ruta},
                         {"enviado", utf8},
                         {"impreso", host::ParaTerminal(impreso)},
                         {"aviso", aviso}});
  }

  void Largo(const std::string& cp1252, const std::string& ruta, const Limite& largo,
             std::string_view que) {
    // Trailing blanks do not count toward the limit, and the count is taken in Windows-1252 bytes,
    // one per character.
    const size_t n = fiscal::SinBlancosFinales(cp1252).size();
    if (n <= static_cast<size_t>(largo.largo)) return;
    std::string mensaje = (que.empty() ? "tiene " : std::string(que) + " tienen ") +
                          std::to_string(n) + " caracteres y la impresora toma " +
                          std::to_string(largo.largo);
    if (!largo.parametro.empty()) mensaje += " (" + std::string(largo.parametro) + ")";
    Rechazar(ruta, mensaje);
  }

  // A number as written: a JSON number or a text such as "150.50".
  Cifra Numero(const json& v, const std::string& ruta, int decimales, std::string_view parametro) {
    std::string escrito;
    std::optional<Cifra> c;
    if (v.is_string()) {
      escrito = v.get<std::string>();
      c = LeerCifra(escrito, false);
    } else if (v.is_number_float()) {
      // Floats use the number's text as written when the document kept it under this path. That
      // keeps the exact digits that a double could not hold, and only here is an exponent allowed.
      auto it = doc_.numeros.find(ruta);
      escrito = it != doc_.numeros.end() ? it->second : v.dump();
      c = LeerCifra(escrito, true);
    } else if (v.is_number()) {
      // Integers have no point or exponent when dumped.
      escrito = v.dump();
      c = LeerCifra(escrito, false);
    } else {
      Rechazar(ruta, std::string("debe ser un numero o un texto con un numero (\"150.50\"), no ") +
                         TipoJson(v));
    }
    if (!c) Rechazar(ruta, "\"" + escrito + "\" no es un numero (se escribe como 150.50)");
    // More than 15 whole digits is refused before the decimal check.
    if (c->entero.size() > kMaxDigitosEnteros) Rechazar(ruta, escrito + " es demasiado grande");
    if (c->decimales.size() > static_cast<size_t>(decimales)) {
      std::string mensaje =
          escrito + " tiene " + std::to_string(c->decimales.size()) + " decimales y ";
      if (parametro.empty())
        mensaje += "se admiten a lo sumo " + std::to_string(decimales);
      else
        mensaje += "la impresora toma " + std::to_string(decimales) + " (" +
                   std::string(parametro) + " " +
                   std::to_string(parametro == "LP_CanDecimales" ? imp_.can_decimales
                                                                 : imp_.pre_decimales) +
                   ")";
      Rechazar(ruta, mensaje);
    }
    return *c;
  }

  // A number for a printer field: its decimals, and its width.
  Cifra Numero(const json& v, const std::string& ruta, const CampoNumerico& campo,
               std::string_view parametro) {
    Cifra c = Numero(v, ruta, campo.decimales, parametro);
    const size_t enteros = c.entero.size();
    const size_t decimales = c.decimales.size();
    // Each form counts the width differently. With a width of 10 and 2 decimals: an implicit point
    // allows 8 whole digits, an explicit point allows 7, and a trimmed form counts only the
    // decimals written, so "1234567.5" takes 9.
    switch (campo.forma) {
      case CampoNumerico::kImplicita:
        if (enteros + campo.decimales <= static_cast<size_t>(campo.ancho)) return c;
        // Rechazar does not return, so there is no fall-through into the next case.
        Rechazar(ruta, c.Texto() + " no entra en el campo de la impresora (" +
                           std::to_string(campo.ancho - campo.decimales) + " digitos enteros con " +
                           std::to_string(campo.decimales) + " decimales)");
      case CampoNumerico::kConPunto:
        if (enteros + 1 + campo.decimales <= static_cast<size_t>(campo.ancho)) return c;
        break;
      case CampoNumerico::kRecortada:
        if (enteros + (decimales > 0 ? 1 + decimales : 0) <= static_cast<size_t>(campo.ancho))
          return c;
        break;
    }
    Rechazar(ruta, c.Texto() + " no entra en el campo de la impresora (" +
                       std::to_string(campo.ancho) + " caracteres con el punto y los decimales)");
  }

  // An amount of the document, for its field: not zero.
  Cifra Importe(const json& v, const std::string& ruta, const CampoNumerico& campo) {
    Cifra c = Numero(v, ruta, campo, "");
    // Zero is refused in either sign, since Cero ignores the sign.
    if (c.Cero()) Rechazar(ruta, "no puede ser cero");
    return c;
  }

  // A rate in percent: two decimals, from 0 to below 100.
  Cifra Tasa(const json& v, const std::string& ruta) {
    Cifra c = Numero(v, ruta, 2, "");
    // At most two whole digits gives the range 0 to 99.99. The "-0" form is accepted as zero.
    if ((c.negativo && !c.Cero()) || c.entero.size() > 2)
      Rechazar(ruta, "debe ser un porcentaje de 0 a 99.99");
    return c;
  }

  std::string Entero(const json& v, const std::string& ruta, int64_t minimo, int64_t maximo) {
    // The value must be a JSON integer within the range. Texts and floats are refused.
    if (!v.is_number_integer() || v.get<int64_t>() < minimo || v.get<int64_t>() > maximo)
      Rechazar(ruta, "debe ser un numero entero de " + std::to_string(minimo) + " a " +
                         std::to_string(maximo));
    return std::to_string(v.get<int64_t>());
  }

  // A number of the document for the quote, whose sums take at most eight
  // whole digits and ten decimals.
  static fiscal::Cifra Exacta(const Cifra& c, const std::string& ruta) {
    // Eight whole digits and at most kDecimales decimals bound the scaled value that the quote's
    // sums take.
    if (c.entero.size() > 8 || c.decimales.size() > fiscal::Cifra::kDecimales)
      Rechazar(ruta, c.Texto() + " pasa de lo que la impresora suma");
    // The decimals are padded with zeros to exactly kDecimales digits, so "2.5" becomes 2·kUno
    // plus the padded "5000…" part, which is half of kUno.
    const std::string decimales = (c.decimales + std::string(fiscal::Cifra::kDecimales, '0'))
                                      .substr(0, fiscal::Cifra::kDecimales);
    return {std::stoll(c.entero) * fiscal::Cifra::kUno + std::stoll(decimales)};
  }

  std::string TasasIva() const {
    std::string lista;
    for (int64_t t : imp_.tasas_iva) {
      std::string texto = CentesimosATexto(t);
      // Trailing zeros and a bare point are stripped: 2100 gives "21.00", then "21." and finally
      // "21"; 1050 gives "10.5".
      texto.erase(texto.find_last_not_of('0') + 1);
      if (texto.back() == '.') texto.pop_back();
      lista += (lista.empty() ? "" : ", ") + texto;
    }
    return lista;
  }

  static std::string Paso(std::string_view que, size_t i) {
    // Step labels are one-based, so index 0 gives "item 1".
    return std::string(que) + " " + std::to_string(i + 1);
  }

  // An order; blank texts at the end are left out.
  void Agregar(int16_t codigo, std::string paso, std::vector<std::string> textos) {
    while (!textos.empty() && fiscal::Recortado(textos.back()).empty()) textos.pop_back();
    // Blank texts between others are kept so that positions stay fixed. Only trailing blanks are
    // removed, tested after trimming.
    Orden o;
    o.codigo = codigo;
    o.paso = std::move(paso);
    for (std::string& t : textos) o.textos.emplace_back(std::move(t));
    t_.ordenes.push_back(std::move(o));
  }

  const Documento& doc_;
  const Impresora& imp_;
  const ReglasFamilia& reglas_;
  Traduccion& t_;
  std::optional<Cotizador> cotizador_;
};

}  // namespace

bool Traducir(const Documento& documento, const Impresora& impresora, Traduccion& traduccion,
              std::string& error) {
  // The output is reset before and after, so a refused document never leaves partial orders
  // behind.
  traduccion = {};
  try {
    Traductor(documento, impresora, traduccion).Traducir();
  } catch (const Rechazo& r) {
    traduccion = {};
    // Only Rechazo is caught here; its message becomes the error.
    error = r.mensaje;
    return false;
  }
  return true;
}

json ComoJson(const Traduccion& traduccion) {
  json ordenes = json::array();
  for (const Orden& o : traduccion.ordenes) {
    json textos = json::array();
    // Empty optional texts are written as JSON null.
    for (const auto& t : o.textos) textos.push_back(t ? json(*t) : json(nullptr));
    json orden = {{"orden", o.codigo}, {"textos", textos}, {"paso", o.paso}};
    // These two keys are present only for orders that use them.
    if (o.texto_del_total > 0) orden["texto_del_total"] = o.texto_del_total;
    if (o.total_maximo) orden["total_maximo"] = *o.total_maximo;
    ordenes.push_back(std::move(orden));
  }
  json j = {{"tipo", traduccion.tipo},
            {"letra", traduccion.letra ? json(*traduccion.letra) : json(nullptr)},
            {"cancelar_con", traduccion.cancelar_con},
            {"ordenes", std::move(ordenes)}};
  if (traduccion.cotizacion) j["cotizacion"] = ComoJson(*traduccion.cotizacion);
  j["avisos"] = traduccion.avisos;
  return j;
}

json ComoJson(const Cotizacion& c) {
  // Every amount is written as a two-decimal text. Rounding and change are derived by Cotizacion
  // itself.
  return {{"total", CentesimosATexto(c.total)},
          {"neto", CentesimosATexto(c.neto)},
          {"iva", CentesimosATexto(c.iva)},
          {"imp_interno", CentesimosATexto(c.imp_interno)},
          {"percepcion", CentesimosATexto(c.percepcion)},
          {"redondeo", CentesimosATexto(c.Redondeo())},
          {"pagos", c.pagos ? json(CentesimosATexto(*c.pagos)) : json(nullptr)},
          {"vuelto", CentesimosATexto(c.Vuelto())},
          {"total_de_la_impresora", c.total_de_la_impresora}};
}

namespace {

// An amount of two decimals, as ComoJson writes it, in hundredths.
std::optional<int64_t> Centesimos(const json& v) {
  // Accepts only texts as ComoJson writes them, with no exponent, at most two decimals and 15
  // whole digits.
  if (!v.is_string()) return std::nullopt;
  const std::optional<Cifra> c = LeerCifra(v.get<std::string>(), false);
  if (!c || c->decimales.size() > 2 || c->entero.size() > kMaxDigitosEnteros) return std::nullopt;
  return c->Centesimos();
}

}  // namespace

std::optional<Cotizacion> LeerCotizacion(const json& v) {
  if (!v.is_object()) return std::nullopt;
  Cotizacion c;
  for (auto [clave, campo] :
       {std::pair{"total", &c.total}, std::pair{"neto", &c.neto}, std::pair{"iva", &c.iva},
        std::pair{"imp_interno", &c.imp_interno}, std::pair{"percepcion", &c.percepcion}}) {
    // All five amounts are required, and a missing one makes the whole quote unreadable.
    const std::optional<int64_t> valor = Centesimos(v.value(clave, json()));
    if (!valor) return std::nullopt;
    *campo = *valor;
  }
  // Payments are optional, and a null or missing value leaves them empty.
  c.pagos = Centesimos(v.value("pagos", json()));
  // When the flag is absent it defaults to true.
  c.total_de_la_impresora = v.value("total_de_la_impresora", true);
  return c;
}

json Describir(const Impresora& imp) {
  const ReglasFamilia& reglas = Reglas(imp.familia);
  json emite = json::array();
  // Tique mode needs no issuer category. Otherwise the category must be valid for any fiscal class
  // to be listed, matching the checks in Fiscal.
  const bool emisor =
      imp.ModoTique() ||
      (imp.tipo_iva.size() == 1 && kIvaEmisor.find(imp.tipo_iva[0]) != std::string_view::npos);
  for (const ClaseFiscal& c : kClasesFiscales)
    if (emisor && (c.tipo == "tique" || (!imp.ModoTique() && (!c.emite || imp.*c.emite))))
      emite.push_back(c.tipo);
  // The non-fiscal kinds are always listed. The obra social coupon is listed only when the printer
  // enables it.
  for (const char* tipo : {"no_fiscal", "cierre_x", "cierre_z", "cupon_tarjeta"})
    emite.push_back(tipo);
  if (imp.osoc_emitir) emite.push_back("cupon_obra_social");

  json largos = {
      {"cliente.nombre", reglas.largo_nombre(imp).largo},
      {"cliente.domicilio", reglas.largo_domicilio(imp).largo},
      {"referencias", imp.lon_lin_no_f},
      {"items[].descripcion", imp.lon_lin_fac},
      {"items[].lineas", imp.lon_obs_fac},
      {"ajustes[].descripcion", reglas.largo_ajuste(imp).largo},
      {"percepciones[].descripcion", imp.lon_pag_fac},
      {"pagos[].medio", imp.lon_pag_fac},
      {"pie", imp.lon_obs_fac},
      {"no_fiscal.lineas", imp.lon_lin_no_f},
      {"no_fiscal.pie", reglas.largo_pie_no_fiscal(imp).largo},
      {"presupuesto.lineas", reglas.largo_linea_presupuesto(imp).largo},
      {"cupon_obra_social.datos", reglas.largo_datos_obra_social(imp).largo},
  };
  // The receipt line length is listed only when the driver prints such lines.
  if (const int recibo = reglas.largo_linea_recibo(imp).largo; recibo > 0)
    largos["recibo.lineas"] = recibo;
  // A maximum of zero or less means no limit, and is written as null, matching the "> 0" tests on
  // the same settings in Items.
  auto maximo = [](int64_t m) { return m > 0 ? json(m) : json(nullptr); };
  return {{"tipo_comprobante", imp.tipo_comprobante},
          {"iva", imp.tipo_iva},
          {"emite", std::move(emite)},
          {"largos", std::move(largos)},
          {"decimales",
           {{"cantidad", reglas.cantidad(imp, false).decimales},
            {"precio", reglas.precio(imp).decimales},
            {"iva", 2},
            {"impuesto_interno", reglas.decimales_impuesto_interno},
            {"importe", reglas.pago.decimales}}},
          {"maximos",
           {{"cantidad", maximo(imp.can_maxima)},
            {"precio", maximo(imp.pre_maximo)},
            {"ordenes", kMaxOrdenes},
            {"items[].lineas", 3},
            {"cliente.domicilio", 3},
            {"referencias", 2},
            {"pie", 3},
            {"copias", 255}}}};
}

const char* TipoJson(const json& valor) {
  // Every kind not listed, which includes all number kinds, is reported as a number.
  switch (valor.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "un booleano";
    case json::value_t::string: return "un texto";
    case json::value_t::array: return "una lista";
    case json::value_t::object: return "un objeto";
    default: return "un numero";
  }
}

std::string MensajePagosCortos(std::string_view total, std::string_view pagos) {
  return "los pagos suman " + std::string(pagos) + " y el total del documento es " +
         std::string(total);
}

namespace {

// The total an order left, or nothing.
std::optional<std::string> Total(const json& resultado) {
  // Reads the text at totales.total. It yields nothing when any step is missing or is not of the
  // expected type.
  const json* totales =
      resultado.is_object() && resultado.contains("totales") ? &resultado["totales"] : nullptr;
  if (!totales || !totales->is_object() || !totales->contains("total") ||
      !(*totales)["total"].is_string())
    return std::nullopt;
  return (*totales)["total"].get<std::string>();
}

}  // namespace

bool CompletarTotal(Orden& orden, const json& anterior, std::string& error) {
  // Only orders with a positive slot number need the previous order's total.
  if (orden.texto_del_total <= 0) return true;
  const std::optional<std::string> total = Total(anterior);
  if (!total) {
    error = "la impresora no dio el total del documento";
    return false;
  }
  // The slot is one-based. Missing texts are added as empty optionals. For example, with a slot of
  // 2 and one text, the vector grows to two and the total goes in the second.
  if (orden.textos.size() < static_cast<size_t>(orden.texto_del_total))
    orden.textos.resize(orden.texto_del_total);
  orden.textos[orden.texto_del_total - 1] = *total;
  return true;
}

std::optional<std::string> FallaDelTotal(const Orden& orden, const json& resultado) {
  // Only orders with a bound, meaning the subtotal orders Pagos adds, are checked.
  if (!orden.total_maximo) return std::nullopt;
  const std::optional<std::string> total = Total(resultado);
  const std::optional<Cifra> cifra = total ? LeerCifra(*total, false) : std::nullopt;
  if (!cifra) return "la impresora no dio el total del documento";
  // Both with two decimals: compared as hundredths, not as texts.
  const std::optional<Cifra> maximo = LeerCifra(*orden.total_maximo, false);
  // An unreadable bound, or a printer total above it, produces the short-payments message.
  if (maximo && cifra->Centesimos() <= maximo->Centesimos()) return std::nullopt;
  return MensajePagosCortos(*total, *orden.total_maximo);
}

namespace {

// The printer's totals made to add up with the quote's knowledge of what
// was sent: the perceptions are the document's, the total Hasar prints is
// the quote's (its driver reports the sum of the parts), and what is left
// is the cent of the printer's rounding. Nothing when they are not the
// totals of an amount each.
std::optional<Cotizacion> TotalesQueSuman(const Cotizacion& cotizacion, const json& totales) {
  if (!totales.is_object()) return std::nullopt;
  // Starts from the quote, so the perceptions and payments stay the document's own.
  Cotizacion c = cotizacion;
  for (auto [clave, campo] : {std::pair{"total", &c.total}, std::pair{"neto", &c.neto},
                              std::pair{"iva", &c.iva}, std::pair{"imp_interno", &c.imp_interno}}) {
    const std::optional<int64_t> valor = Centesimos(totales.value(clave, json()));
    if (!valor) return std::nullopt;
    *campo = *valor;
  }
  // When the printer's total is not used, the quote's total replaces the one the printer reported.
  if (!cotizacion.total_de_la_impresora) c.total = cotizacion.total;
  return c;
}

}  // namespace

json Respuesta(const Traduccion& traduccion, const json& resultado) {
  auto valor = [&](const char* clave) {
    // Missing keys, or a result that is not an object, give null.
    return resultado.is_object() && resultado.contains(clave) ? resultado[clave] : json(nullptr);
  };
  json totales = valor("totales"), vuelto;
  if (traduccion.cotizacion) {
    // When the printer's totals can be read, they are replaced by the set that adds up, with
    // rounding and change. Otherwise they pass through as the printer sent them and the change
    // stays null.
    if (auto c = TotalesQueSuman(*traduccion.cotizacion, totales)) {
      json suman = ComoJson(*c);
      totales = {{"total", suman["total"]},
                 {"neto", suman["neto"]},
                 {"iva", suman["iva"]},
                 {"imp_interno", suman["imp_interno"]},
                 {"percepcion", suman["percepcion"]},
                 {"redondeo", suman["redondeo"]}};
      vuelto = suman["vuelto"];
    }
  }
  return {{"tipo", traduccion.tipo},
          {"numero", valor("ultimo_comprobante")},
          {"letra", traduccion.letra ? json(*traduccion.letra) : json(nullptr)},
          {"totales", totales},
          {"vuelto", vuelto},
          {"avisos", traduccion.avisos}};
}

}  // namespace documento
