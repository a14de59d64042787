// From a document to the orders of a printer. A point of sale describes a
// sale (its kind, customer, items, adjustments, perceptions, payments and
// footer) as JSON; this module checks it against what one printer is (its
// family and the parameters the orders read) and turns it into the orders
// LP_IMPRIMIR takes, or refuses it with a message that names the field,
// before anything reaches the printer. It prints nothing and loads no
// driver: a print service or a command-line host runs the orders.
//
//   documento::Impresora imp = documento::LeerImpresora(documento::Familia::Epson, "caja1.ini");
//   documento::Documento doc;
//   documento::Traduccion t;
//   std::string error;
//   if (!documento::LeerDocumento(cuerpo, doc, error) ||
//       !documento::Traducir(doc, imp, t, error))
//     return Rechazar(400, error);  // e.g. "items[1].precio: tiene 17 decimales ..."
//   for (const documento::Orden& o : t.ordenes) ...  // see Orden for the two run-time steps
//
// Paths in messages count list entries from 0 (`items[1]` is the second
// item); the steps of the orders (`Orden::paso`) count from 1 ("item 2"),
// as a person does.
//
// The document, one JSON object:
//   tipo         tique, factura, nota_credito, nota_debito, remito, recibo,
//                presupuesto, no_fiscal, cierre_x, cierre_z, cupon_tarjeta,
//                cupon_obra_social
//   cliente      {nombre, iva, documento: {tipo, numero}, domicilio: [up to 3]}
//                iva: responsable_inscripto (I), no_inscripto (R),
//                no_responsable (N), exento (E), monotributo (M),
//                consumidor_final (F), no_categorizado (S),
//                pequeno_contribuyente_eventual (V),
//                pequeno_contribuyente_eventual_social (W), or the letter
//   items        [{descripcion, cantidad, precio, iva, impuesto_interno, lineas}]
//   ajustes      [{descripcion, importe}]  (negative: a discount)
//   percepciones [{descripcion, importe, tasa}]
//   pagos        [{medio, importe}]  (omitted: cash for the printer's total)
//   pie          up to 3 lines;  copias: 1 to 255;  precios: "netos"
//   referencias  1 or 2 texts;  lineas: text lines;  hoja_suelta: true/false
//   coupons      tipo_tarjeta, tarjeta, titular, vencimiento (yymm),
//                comercio, cupon, autorizacion, operacion, importe, cuotas,
//                moneda, terminal, lote, comprobante; datos (up to 5), copias
// A quantity, price, rate or amount is a JSON number or a text such as
// "150.50", and is taken exactly as written (see LeerDocumento).
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace documento {

using nlohmann::json;

enum class Familia { Epson, Hasar };

// What a document depends on in one printer: its family and the driver
// parameters its orders read (the keys of the parameter file, by the same
// names).
struct Impresora {
  Familia familia = Familia::Epson;
  std::string tipo_comprobante = "TF";  // LP_TipoComprobante; "RF" is read as "FC"
  std::string tipo_iva = "I";           // LP_TipoIva, the issuer's category
  int lon_obs_fac = 22, lon_lin_fac = 20, lon_pag_fac = 25;  // LP_LonObsFac ...
  int lon_lin_no_f = 40, lon_lin_pag = 40, lon_lin_cot = 100;
  bool emite_fac = true, emite_cre = false, emite_rto = false;  // LP_EmiteFAC ...
  bool emite_pag = false, emite_cot = false;
  bool osoc_emitir = false;                  // LP_OSocEmitir
  bool permitir_acentos = false;             // LP_PermitirAcentos "S"
  int can_decimales = 0, pre_decimales = 0;  // LP_CanDecimales, LP_PreDecimales
  int64_t can_maxima = 0, pre_maximo = 0;    // LP_CanMaxima, LP_PreMaximo; 0: no limit

  // The VAT rates an item may carry, in hundredths of a percent: the
  // country's, and any other the shop's configuration lists.
  std::vector<int64_t> tasas_iva = {0, 250, 500, 1050, 2100, 2700};

  bool ModoTique() const { return tipo_comprobante == "TQ"; }
  bool Formularios() const { return tipo_comprobante == "FC"; }
};

// The parameters as the driver of `familia` reads them from a parameter
// file (blank: the default profile file), section "Impresora Fiscal" and
// the printer number: a missing key takes the driver's default, the line
// lengths and issue flags the defaults of the document type and model.
Impresora LeerImpresora(Familia familia, std::string_view archivo, std::string_view numero = "",
                        std::string_view modelo = "");

// A document as read: its JSON, and the text of each number as it was
// written, by its path ("items[1].precio"). A double cannot tell 0.3 from
// 0.30000000000000001, so the checks of decimals read that text.
struct Documento {
  json valor;
  std::map<std::string, std::string> numeros;
};

// Parses a request body. False, with the message, when it is not JSON.
bool LeerDocumento(std::string_view cuerpo, Documento& documento, std::string& error);

// A document already parsed by someone else: its numbers with decimals are
// taken by their shortest text that reads back as the same double, which
// hides digits beyond the seventeenth. Prefer LeerDocumento.
Documento DocumentoDeJson(json valor);

// One order for LP_IMPRIMIR. Texts are UTF-8 (Windows-1252 can carry each
// of them); a null text is omitted, and trailing blank texts are left out.
struct Orden {
  int16_t codigo = 0;
  std::vector<std::optional<std::string>> textos;
  // What a failure of this order is called: "apertura", "item 2",
  // "ajuste 1", "percepcion 1", "subtotal", "pago 1", "cierre", "linea 3".
  std::string paso;
  // Two steps depend on the printer's answer, both on the LP_UltimoTotal
  // left by the order before (a subtotal asked without printing, 219 with
  // text 2 "1"):
  // - texto_del_total n > 0: text n (null here) is that total, written with
  //   two decimals ("370.99"): the document paid for its whole total.
  // - total_maximo: after this order the total must not pass this amount
  //   (the sum of the payments); when it does, the document is cancelled
  //   (cancelar_con) and fails with MensajePagosCortos.
  int texto_del_total = 0;
  std::optional<std::string> total_maximo;
};

// What the printer adds up for a fiscal document with amounts, in
// hundredths, as it will print it: computed from the orders before any of
// them runs, with the conversions the driver applies to each line.
struct Cotizacion {
  int64_t total = 0, neto = 0, iva = 0, imp_interno = 0, percepcion = 0;
  // The total the driver reads from the printer's subtotal: Epson's is the
  // total; Hasar's, the sum of its net, VAT and internal tax, each rounded,
  // without the perceptions.
  int64_t subtotal = 0;
  // The sum of the payments sent; none: cash for the total.
  std::optional<int64_t> pagos;
  // Epson's printer states its total; Hasar's states the parts, and the
  // total it prints is this one.
  bool total_de_la_impresora = true;
  // The cent by which the printed total and its printed parts differ.
  int64_t Redondeo() const { return total - neto - iva - imp_interno - percepcion; }
  int64_t Vuelto() const { return pagos && *pagos > total ? *pagos - total : 0; }
};

struct Traduccion {
  std::string tipo;                  // the document's kind, as in the request
  std::optional<std::string> letra;  // "A", "B", "C", "X" when known beforehand
  std::vector<Orden> ordenes;
  // The order that leaves the printer without the open document after a
  // failure past the first order: 223 for fiscal documents, 227 for a
  // non-fiscal one; 0 when there is nothing to undo.
  int16_t cancelar_con = 0;
  // Fiscal documents with amounts: tique, factura, nota_credito,
  // nota_debito and recibo.
  std::optional<Cotizacion> cotizacion;
  // The texts the printer prints otherwise than they were sent (accents
  // off, a character it has not): {"campo", "enviado", "impreso", "aviso"}.
  json avisos = json::array();
};

// The orders of the document for this printer. False, with a Spanish
// message that begins with the path of the field at fault, when the
// printer could not print it as it is.
bool Traducir(const Documento& documento, const Impresora& impresora, Traduccion& traduccion,
              std::string& error);

// {"tipo", "letra", "cancelar_con", "ordenes": [{"orden", "textos", "paso",
// "texto_del_total", "total_maximo"}], "cotizacion"}; "texto_del_total" and
// "total_maximo" only where they apply, "cotizacion" (ComoJson of it) only
// for a document with amounts; "avisos" as in Traduccion. "ordenes" is a
// job's list of orders as fiscald takes it.
json ComoJson(const Traduccion& traduccion);

// {"total", "neto", "iva", "imp_interno", "percepcion", "redondeo",
// "pagos", "vuelto", "total_de_la_impresora"}: amounts as "1579.98";
// "pagos" null when none were sent.
json ComoJson(const Cotizacion& cotizacion);
// Back from ComoJson; nothing when `valor` is not one.
std::optional<Cotizacion> LeerCotizacion(const json& valor);

// A count of hundredths as "-12.05".
std::string CentesimosATexto(int64_t centesimos);

// What a host needs to build a document this printer takes, as Traducir
// checks it: {"tipo_comprobante", "iva" (the issuer's category), "emite"
// (the kinds it issues), "largos" (the longest text of each field, by its
// path with [] for any entry), "decimales", "maximos" (null: no limit)}.
json Describir(const Impresora& impresora);

// The failure of a document whose payments fall short of the total.
std::string MensajePagosCortos(std::string_view total, std::string_view pagos);

// A JSON value's type as a message names it: "un texto", "una lista",
// "un objeto", "un numero", "un booleano" or "null".
const char* TipoJson(const json& valor);

// ---- Running the orders.
//
// Whoever runs the orders passes on what each one left, as a job reports
// an order's outcome: {"ultimo_comprobante": 12 or null, "totales":
// {"total": "370.99", "neto", "iva", "imp_interno", "percepcion"} or null},
// amounts as host::Importe writes them.

// Fills the text of `orden` that waits for the printer's total
// (texto_del_total) from what the order before left. False, with the
// message, when that order left no total.
bool CompletarTotal(Orden& orden, const json& anterior, std::string& error);

// After an order with total_maximo: the document's failure
// (MensajePagosCortos) when the total the printer left passes it; nothing
// when the payments cover it or the order sets no maximum.
std::optional<std::string> FallaDelTotal(const Orden& orden, const json& resultado);

// The answer for a printed document, from the outcome of its last order:
// {"tipo", "numero", "letra", "totales", "vuelto", "avisos"}. The letter is the translation's,
// which follows the issuer's and the customer's IVA category as order 216
// decides it (nothing the printer leaves says it); null where the document
// has none: a ticket in ticket mode, a closing, a coupon, a non-fiscal
// document, Hasar's delivery notes, receipts and quotations. The number
// and totals are what the last order left, null where it wrote none (the
// totals of a closing, a coupon or a non-fiscal document). With the
// document's quote, the totals add up: "percepcion" is what the document
// sent, "redondeo" the cent by which the printer's rounding makes the
// total differ from its parts, the total Hasar prints is the quote's, and
// "vuelto" is the change the printer gave ("0.00" for none; null without
// a quote or totals).
json Respuesta(const Traduccion& traduccion, const json& resultado);

}  // namespace documento
