/*
 * Holds the reference of every order code the two drivers take, as one static table with an entry
 * per order: its name, drivers, description, numbered texts, what it leaves, its messages and how
 * Epson and Hasar differ. ReferenciaOrdenes and BuscarReferencia hand out those entries.
 * BuscarTexto finds the entry of one numbered text inside an order through a map built once from
 * the texts' number lists. ReferenciaEnTexto renders one entry as plain text, and
 * ReferenciaEnMarkdown renders the whole table as a Markdown document. Every lookup returns
 * pointers into the one table, which lives for the whole program, so callers may keep them.
 */
#include "common/referencia_ordenes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string_view>

#include "common/ordenes.h"

namespace fiscal {

namespace {

// Short aliases of the enumerators, so that each table entry's optional members below fit on its
// line.
constexpr DriversOrden kAmbos = DriversOrden::kAmbos;
// The classes a text's contents belong to: a number with decimals, a whole number or one letter,
// as each entry's form describes it.
constexpr ClaseTexto kNumero = ClaseTexto::kNumero;
constexpr ClaseTexto kEntero = ClaseTexto::kEntero;
constexpr ClaseTexto kLetra = ClaseTexto::kLetra;
// kEpson and kHasar mark a text that only one driver reads, such as text 7 of the item line.
constexpr LectoresTexto kEpson = LectoresTexto::kEpson;
constexpr LectoresTexto kHasar = LectoresTexto::kHasar;

// Builds the table on the first call only, as a function-local static initialised once even with
// several threads, and returns the same vector ever after. BuscarReferencia's results and
// BuscarTexto's map keys are addresses inside it, so it must never be rebuilt or copied.
const std::vector<ReferenciaOrden>& Tabla() {
  // Entries appear in the Markdown index and sections in this order. Codes must stay unique, since
  // BuscarReferencia stops at the first entry with the code. Each entry gives, in order, its code,
  // name, drivers, description, texts, what it leaves, its messages and the Epson and Hasar
  // differences. Each text gives its numbers, meaning, form and blank, then optionally its class
  // and further members such as kEpson or kHasar.
  static const std::vector<ReferenciaOrden> tabla = {
      {kOrdenEstado,
       "Status query",
       kAmbos,
       "Asks the printer for its status and does nothing else. The first order of a loaded "
       "library also asks for the printer's identity first.",
       {},
       "LP_Fiscalizada, LP_CajonAbierto; on the first call also LP_SerieImpresora and "
       "LP_UltimoComprobante (the last document's number)",
       "only the common ones; of the printer's state only a full fiscal memory is an error here "
       "(paper and printer faults stop only the orders that print)",
       "Epson sends \"*\" with \"N\", Hasar \"*\" without fields."},
      {kOrdenInformacion1,
       "Information: general (Epson) / status (Hasar)",
       kAmbos,
       "Reads a set of the printer's data and lists it in LP_Resultado; with LP_ResultadoMostrar "
       "set it also shows it in an information window.",
       {},
       "LP_Resultado: \"|01=value|02=value...\", one entry per return field, at most 255 "
       "characters",
       "only the common ones",
       "Epson: window \"Informacion general\" (\"*\" with \"N\"); Hasar: window \"Estado\" "
       "(\"*\")."},
      {kOrdenInformacion2,
       "Information: fiscal controller (Epson) / configuration (Hasar)",
       kAmbos,
       "As 201, with another set of data.",
       {},
       "LP_Resultado, as 201",
       "only the common ones",
       "Epson: window \"Informacion controlador fiscal\"; Hasar: window \"Configuracion\"."},
      {kOrdenInformacion3,
       "Information: taxpayer (Epson) / initialisation (Hasar)",
       kAmbos,
       "As 201, with another set of data.",
       {},
       "LP_Resultado, as 201",
       "only the common ones",
       "Epson: window \"Informacion contribuyente\"; Hasar: window \"Inicializacion\"."},
      {kOrdenInformacion4,
       "Information: counters (Epson) / fiscal memory capacity (Hasar)",
       kAmbos,
       "As 201, with another set of data.",
       {},
       "LP_Resultado, as 201",
       "only the common ones",
       "Epson: window \"Informacion contadores\"; Hasar: window \"Capacidad memoria fiscal\"."},
      {kOrdenInformacion5,
       "Information: document in progress (Epson) / working memory (Hasar)",
       kAmbos,
       "As 201, with another set of data.",
       {},
       "LP_Resultado, as 201",
       "only the common ones",
       "Epson: window \"Informacion documento en curso\"; Hasar: window \"Memoria RAM\"."},
      {kOrdenCierreX,
       "X closing",
       kAmbos,
       "Erases the trailer lines 11 to 13, prints the X closing (the day's figures, the day "
       "goes on), records it in \"CIERRES.LOG\" and shows its figures.",
       {},
       "LP_Resultado with the closing's figures, as 201; an entry in \"CIERRES.LOG\" in the "
       "current folder",
       "only the common ones",
       "Hasar shows the progress window \"Imprimiendo\" while the printer works."},
      {kOrdenCierreZ,
       "Z closing",
       kAmbos,
       "As 206, but the daily Z closing: the day's figures go to the fiscal memory and the "
       "day ends. A printer that asks for it refuses documents until it is done (\"Debe "
       "realizar el cierre Z\").",
       {},
       "as 206",
       "only the common ones",
       "as 206"},
      {kOrdenInformeFechas,
       "Fiscal memory report by dates",
       kAmbos,
       "Prints the fiscal memory report between two dates.",
       {{"1", "first date", "as the printer takes it (yymmdd), sent as given",
         "an empty field, which the printer refuses"},
        {"2", "last date", "as text 1", "an empty field, which the printer refuses"},
        {"3", "kind of report, as the printer's model takes it", "sent as given",
         "an empty field"}},
       "nothing",
       "only the common ones",
       "none"},
      {kOrdenInformeCierres,
       "Fiscal memory report by closing numbers",
       kAmbos,
       "Prints the fiscal memory report between two Z closing numbers.",
       {{"1", "first closing number", "whole number, sent as 4 digits", "0", kEntero},
        {"2", "last closing number", "as text 1", "0", kEntero},
        {"3", "kind of report, as the printer's model takes it", "sent as given",
         "an empty field"}},
       "nothing",
       "\"Cierre inicial fuera de rango: [text]\", \"Cierre final fuera de rango: [text]\" "
       "for a number of more than 4 digits",
       "none"},
      {kOrdenComandoK,
       "Single command \"K\"",
       kAmbos,
       "Sends the command \"K\"; a printer that does not know it ends the order without "
       "error.",
       {},
       "nothing",
       "only the common ones",
       "none"},
      {kOrdenAvanzarPapel,
       "Paper feed",
       kAmbos,
       "Feeds the paper by some lines.",
       {{"1", "lines to feed", "whole number", "1 line (so does 0)", kEntero}},
       "nothing",
       "\"Lineas fuera de rango: [text]\" when the count does not fit",
       "Epson sends the count as 4 digits and, when the printer does not know \"R\", feeds "
       "with \"S\"; Hasar sends 2 digits (at most 99) and has no second command."},
      {kOrdenFijarReloj,
       "Set the printer's clock from the computer's",
       kAmbos,
       "Sets the printer's date and time to the computer's.",
       {},
       "nothing",
       "only the common ones",
       "none"},
      {kOrdenMostrarReloj,
       "Show the printer's clock",
       kAmbos,
       "Reads the printer's date and time and shows them in the window \"Reloj interno de la "
       "impresora\".",
       {},
       "LP_Resultado, as 201",
       "only the common ones",
       "none"},
      {kOrdenComandoLlave,
       "Single command \"{\"",
       kAmbos,
       "Sends the command \"{\"; a printer that does not know it ends the order without "
       "error.",
       {},
       "nothing",
       "only the common ones",
       "none"},
      {kOrdenComandoBarra,
       "Single command \"|\" (Epson) / \"{\" (Hasar)",
       kAmbos,
       "Sends one command; a printer that does not know it ends the order without error.",
       {},
       "nothing",
       "only the common ones",
       "Epson sends \"|\" (7Ch), Hasar the same \"{\" as 214."},
      {kOrdenAbrirComprobante,
       "Open a fiscal document",
       kAmbos,
       "Opens a ticket, a ticket-invoice or invoice, a credit or debit note, a delivery note, a "
       "receipt or a quotation, and remembers its kind, letter and copies for the next orders "
       "(217 to 224). The document's letter follows from the issuer's IVA category "
       "(LP_TipoIva) and the customer's (text 3): a registered issuer (I) gives A to a "
       "registered customer (I, or R without text 6 \"1\"), B to the rest; any other issuer "
       "gives C. In ticket mode (LP_TipoComprobante TQ) only text 12 (and 14 on Hasar) is "
       "used: a ticket is opened, without customer.",
       {{"1", "customer's name, line 1",
         "text, cut to LP_LonLinNoF characters (Hasar joins lines 1 and 2, at most 30, or 50 on "
         "forms)",
         "final consumer: allowed only for IVA category F (Hasar prints \"Consumidor final\"); "
         "otherwise \"Falta nombre cliente\""},
        {"2", "customer's name, line 2", "as text 1", "a name of one line"},
        {"3", "customer's IVA category",
         "one letter of IRNEMFSVW (I registered, R not registered, "
         "N not responsible, E exempt, M monotributo, F final consumer, S, V, W)",
         "\"Mal tipo de iva cliente|Enviado=\"", kLetra},
        {"4", "identity document kind",
         "\"CUIT\" (required for categories I, R, N, E, M), "
         "\"CUIL\", \"DNI\", \"LE\", \"LC\", \"PAS\", \"CI\"; upper-cased",
         "Epson sends none, Hasar takes DNI; categories I, R, N, E, M refuse it (they need CUIT)"},
        {"5", "identity document number",
         "digits (dashes and other characters are dropped), "
         "sent as 11 digits",
         "no document (Epson sends none; categories I, R, N, E, M need one: "
         "\"Debe indicar el numero de CUIT\")"},
        {"6", "\"1\": a customer of category R gets letter B instead of A",
         "\"1\" or anything else", "letter A for category R"},
        {"7-9", "customer's address, lines 1 to 3",
         "text, cut to LP_LonLinNoF characters (Hasar joins 8 and 9)", "no address"},
        {"10, 11",
         "associated documents: delivery notes of an invoice, invoices a credit note "
         "cancels, the receipt's number",
         "text, cut to LP_LonLinNoF characters",
         "no associated document; a receipt (P) or credit note (C) needs one of them: \"Debe "
         "indicar el numero de "
         "recibo\", \"Debe indicar que facturas cancela el credito\""},
        {"12", "kind of document, first letter, any case",
         "R delivery note, P receipt, C credit note, D debit note, Z quotation; any other letter "
         "(T) a ticket, ticket-invoice or invoice by LP_TipoComprobante",
         "as T", kLetra},
        {"13", "number of copies", "whole number, 0 to 255", "1 copy (so does 0)", kEntero},
        {"14", "Hasar: printing station, \"1\" the loose-sheet station", "number",
         "the ticket station", kEntero, "", kHasar}},
       "nothing exported; the open document's kind, letter and copies are kept for the next "
       "orders",
       "\"La impresora no emite remitos\", \"La impresora no emite recibos\", \"La impresora no "
       "emite notas de credito\", \"La impresora no emite notas de debito\", \"La impresora no "
       "emite cotizaciones\" (the parameters LP_EmiteRTO, LP_EmitePAG, LP_EmiteCRE, "
       "LP_EmiteFAC, LP_EmiteCOT say it does not), \"Debe indicar el numero de recibo\", \"Debe "
       "indicar que facturas cancela el credito\", \"Mal tipo de iva cliente|Enviado=[text "
       "3]\", \"Mal tipo de iva emisor|Enviado=[LP_TipoIva]\" (Hasar: \"Mal tipo de iva emisor "
       "|Grabado=[LP_TipoIva]\"), \"Falta nombre cliente\", \"Tipo de documento debe ser "
       "\"CUIT\" en iva\"[category]\"\", \"Debe indicar el numero de CUIT\" (Epson), \"Copias "
       "fuera de rango: [text]\" (Hasar)",
       "Epson retries a refused address (\"CIUDAD\") or reference (\"SIN REMITO\") twice. Hasar "
       "sends the associated documents and the customer with commands of their own, or as "
       "header lines 06 to 10 on printers without them, prints the copies of a form invoice "
       "at the close, and takes text 14."},
      {kOrdenTextoFiscal,
       "Text line in the open document",
       kAmbos,
       "Prints a line of text inside the open document.",
       {{"1", "the line",
         "text, cut to LP_LonObsFac characters (Epson quotations: LP_LonLinNoF; Hasar receipts: "
         "LP_LonLinPag, quotations: LP_LonLinCot)",
         "an empty line"}},
       "nothing",
       "Epson: \"Solo se utiliza en TQ y cotizaciones\" in invoice mode outside a quotation",
       "Epson prints it only on tickets and quotations; Hasar on every document, with the "
       "command of the document's kind."},
      {kOrdenItem,
       "Item line",
       kAmbos,
       "Sells (or returns) an item in the open document: description, quantity, unit price "
       "and tax rates. A negative quantity or price (not both) makes a return line.",
       {{"1", "description", "text, cut to LP_LonLinFac characters (8 fewer with an internal tax)",
         "no description"},
        {"2-4", "extra description lines, printed before the item",
         "text, cut to LP_LonObsFac characters", "no line"},
        {"5", "quantity",
         "number with a decimal point (2, 1.5); the decimals LP_CanDecimales allows", "0", kNumero,
         "cantidad"},
        {"6", "unit price",
         "number with a decimal point (150.50); the decimals LP_PreDecimales "
         "allows",
         "0", kNumero, "precio unitario"},
        {"7", "Epson: number of packages", "whole number, up to 5 digits", "0", kEntero, "",
         kEpson},
        {"8", "VAT rate in percent", "number (21, 10.5)", "0", kNumero, "tasa de IVA"},
        {"9", "Epson: additional rate in percent, on invoices", "number", "0", kNumero,
         "tasa adicional", kEpson},
        {"10", "internal tax per unit", "number with a decimal point", "no internal tax", kNumero,
         "impuesto interno"},
        {"11", "how the price is given: T with taxes, B net of VAT", "one letter",
         "as the document's letter takes it: net for letter A, with taxes for the rest", kLetra}},
       "nothing",
       "\"Cantidad supera maximo de [LP_CanMaxima]\", \"Precio supera maximo de "
       "[LP_PreMaximo]\", \"[Cantidad, Precio, Tasa IVA, ...] fuera de rango: [text]\", "
       "\"[Cantidad, Precio, Tasa IVA, ...] no es un numero: [text]\"; Epson: "
       "\"El "
       "renglon no entra en un formulario nuevo\"; Hasar: \"Falta indicar precio del item con "
       "impuesto interno\"",
       "Hasar ignores texts 7 and 9 and sends delivery-note items with their quantity only; "
       "Epson carries an invoice line that fills the form over to a new form."},
      {kOrdenSubtotal,
       "Subtotal",
       kAmbos,
       "Prints (or only asks for) the subtotal of the open document and leaves its totals.",
       {{"1", "the subtotal's caption", "text, cut to LP_LonPagFac characters",
         "the printer's own caption (Epson) / \"Subtotal\" (Hasar)"},
        {"2", "\"1\": ask without printing", "\"1\" or anything else", "printed"}},
       "LP_UltimoTotal, LP_UltimoNeto, LP_UltimoIva, LP_UltimoImpInterno, LP_UltimoPercepcion "
       "(all 0 when the printer refused it)",
       "only the common ones",
       "Hasar leaves LP_UltimoPercepcion at 0."},
      {kOrdenImpuesto,
       "Tax line on an invoice (Epson) / perception (Hasar)",
       kAmbos,
       "Adds a tax or perception line to the open document.",
       {{"1", "Hasar: the perception's rate in percent", "number; \"0\" or \"1\": no rate",
         "no rate", kNumero, "tasa de la percepcion", kHasar},
        {"2", "description", "text (Epson: cut to LP_LonPagFac characters)", "no description"},
        {"3", "amount", "number with 2 decimals", "0", kNumero, "importe"}},
       "nothing",
       "Epson: \"No se utiliza en TQ\" in ticket mode; \"Importe fuera de rango: [text]\", "
       "\"Importe no es un numero: [text]\" (Hasar: \"Tasa\" for text 1)",
       "Epson only in invoice mode, without text 1; Hasar in every mode."},
      {kOrdenAjuste,
       "Discount or surcharge",
       kAmbos,
       "Adds a discount (negative amount) or a surcharge (positive amount) to the open "
       "document.",
       {{"1", "caption", "text, cut to LP_LonPagFac (Hasar: LP_LonLinFac) characters",
         "\"Descuento\" or \"Recargo\""},
        {"2", "amount; negative is a discount", "number with 2 decimals",
         "\"Falta indicar importe\"", kNumero, "importe"},
        {"3", "Hasar: how the amount is given, T with taxes, B net", "one letter",
         "as the document's letter takes it", kLetra, "", kHasar}},
       "nothing",
       "\"Falta indicar importe\" (0 or blank), \"Importe fuera de rango: [text]\", "
       "\"Importe no es un numero: [text]\"",
       "Hasar takes text 3."},
      {kOrdenPago,
       "Payment or payment cancellation",
       kAmbos,
       "Pays the open document (positive amount) or cancels a payment (negative amount).",
       {{"1", "means of payment", "text, cut to LP_LonPagFac characters",
         "\"Pago\" or \"Anulacion pago\""},
        {"2", "amount; negative cancels a payment", "number with 2 decimals",
         "\"Falta indicar importe\"", kNumero, "importe"}},
       "nothing",
       "\"Falta indicar importe\" (0 or blank), \"Importe fuera de rango: [text]\", "
       "\"Importe no es un numero: [text]\"",
       "none"},
      {kOrdenCancelar,
       "Cancel the open document",
       kAmbos,
       "Erases the trailer lines 11 to 13 and cancels the open document.",
       {},
       "nothing",
       "only the common ones",
       "Hasar sends its cancel command and, when the printer does not know it, a payment line "
       "\"Cancelacion manual\"; Epson always the latter."},
      {kOrdenCerrarComprobante,
       "Close the fiscal document",
       kAmbos,
       "Writes the trailer lines, closes the open document and leaves its number and totals.",
       {{"1-3", "the printer's trailer lines 11, 12 and 13, printed at the foot of this document",
         "text, cut to LP_LonObsFac characters", "the line is erased"}},
       "LP_UltimoComprobante (the document's number), LP_UltimoTotal, LP_UltimoNeto, "
       "LP_UltimoIva, LP_UltimoImpInterno, LP_UltimoPercepcion",
       "only the common ones",
       "Hasar prints the copies a form invoice asked for (216 text 13) and reads the totals "
       "after the close; Epson asks for the subtotal before it."},
      {kOrdenAbrirNoFiscal,
       "Open a non-fiscal document",
       kAmbos,
       "Opens a non-fiscal document on the ticket paper or on a loose sheet.",
       {{"1", "above 0: on a loose sheet", "number", "on the ticket paper", kEntero}},
       "nothing",
       "Epson: \"No se coloco la hoja suelta en la impresora|Espera=300 segundos\"",
       "Epson asks the operator for the loose sheet and waits for it; Hasar erases the header "
       "lines 06 to 10 first and asks nothing."},
      {kOrdenTextoNoFiscal,
       "Non-fiscal text line",
       kAmbos,
       "Prints a line of the open non-fiscal document.",
       {{"1", "the line", "text, cut to LP_LonLinNoF characters", "an empty line"}},
       "nothing",
       "only the common ones",
       "none"},
      {kOrdenCerrarNoFiscal,
       "Close a non-fiscal document",
       kAmbos,
       "Writes the trailer lines and closes the non-fiscal document.",
       {{"1-3", "the printer's trailer lines 11, 12 and 13",
         "text, cut to LP_LonLinNoF characters (Hasar: 40)", "the line is erased"}},
       "LP_UltimoComprobante: the document's number (Epson), 0 (Hasar)",
       "only the common ones",
       "Hasar always leaves LP_UltimoComprobante at 0."},
      {kOrdenCuponTarjeta,
       "Card payment coupon",
       kAmbos,
       "Prints the coupon of a card payment, to be signed by the customer. Each text is "
       "used with its first 20 characters.",
       {{"1", "kind (\"Credito\", \"Debito\")", "text", "not printed"},
        {"2", "card (\"VISA\")", "text", "not printed"},
        {"3", "card holder", "text", "not printed"},
        {"4", "expiry", "yymm (2803)", "printed as 00/00"},
        {"5", "shop's number", "text", "not printed"},
        {"6", "coupon number", "text", "not printed"},
        {"7", "authorisation number", "text", "not printed"},
        {"8", "operation", "text", "not printed"},
        {"9", "amount", "number with 2 decimals", "0", kNumero, "importe"},
        {"10", "instalments", "text", "not printed"},
        {"11", "currency", "text", "not printed"},
        {"12", "terminal number", "text", "not printed"},
        {"13", "batch number", "text", "not printed"},
        {"14", "the ticket it pays", "text", "not printed"}},
       "LP_UltimoComprobante (Epson)",
       "\"Importe fuera de rango: [text]\", \"Importe no es un numero: [text]\"",
       "Epson prints it with its coupon command and, when the printer refuses that, as a "
       "non-fiscal document; Hasar always as a non-fiscal document, with the signature, "
       "clarification and telephone blocks the parameters ask for."},
      {kOrdenCuponObraSocial,
       "Health-insurance coupon",
       kAmbos,
       "Erases the trailer lines 11 to 13 and prints the coupon of a health-insurance "
       "payment, once per copy; the parameters LP_OSocDomicilio, LP_OSocDocumento, "
       "LP_OSocFirma, LP_OSocAclaracion and LP_OSocTelefono add the customer's blocks.",
       {{"1-5", "the coupon's data", "text, first 20 characters", "empty"},
        {"6", "number of copies", "whole number; more than 4 prints 4", "1 copy (so does 0)",
         kEntero}},
       "nothing",
       "\"Debe indicar en parametros que utiliza|este tipo de comprobantes.\" when "
       "LP_OSocEmitir is not set; \"Copias fuera de rango: [text]\" beyond 255",
       "Hasar prints texts 1 to 5 as the header lines 06 to 10."},
      {kOrdenLeerReloj,
       "Read the printer's clock",
       kAmbos,
       "Reads the printer's date and time for the host.",
       {},
       "LP_FechaImpresora and LP_HoraImpresora (date and time serials; 0 when the printer did "
       "not answer)",
       "only the common ones",
       "none"},
      {kOrdenGrabarTitulo,
       "Write one header or trailer line",
       kAmbos,
       "Writes one of the printer's numbered title lines (header and trailer), with its print "
       "attributes.",
       {{"1", "line number", "whole number", "0", kEntero},
        {"2", "the text", "text, cut to LP_LonLinNoF characters (2 fewer with attributes)",
         "the line is erased"},
        {"3", "above 0: highlighted", "number", "off", kEntero},
        {"4", "above 0: double height", "number", "off", kEntero},
        {"5", "above 0: double width", "number", "off", kEntero},
        {"6", "above 0: underlined", "number", "off", kEntero}},
       "nothing",
       "only the common ones; a refusal of the line is an error",
       "Epson sends the line number as 4 digits, Hasar as 2."},
      {kOrdenZonasDiseno1,
       "Program the print zones, first layout",
       DriversOrden::kSoloEpson,
       "After the operator confirms, erases the title lines and programs the print zones of "
       "the continuous form of 95 columns.",
       {},
       "nothing",
       "only the common ones",
       "Hasar: \"La orden indicada no es valida|Orden=233\"."},
      {kOrdenZonasDiseno2,
       "Program the print zones, second layout",
       DriversOrden::kSoloEpson,
       "As 233, for the continuous form of 136 columns.",
       {},
       "nothing",
       "only the common ones",
       "Hasar: \"La orden indicada no es valida|Orden=234\"."},
  };
  // A reference to the static, never a copy, so that addresses taken from it stay those of the
  // table.
  return tabla;
}

// Appends one labelled line, such as "Leaves: nothing", with its newline. ReferenciaEnTexto ends
// each entry with three of these.
void Agregar(std::string& s, const char* rotulo, const char* texto) {
  s += rotulo;
  s += texto;
  s += "\n";
}

// Only kAmbos names both drivers. Every other value, which in the table is kSoloEpson, reads as
// Epson only.
const char* NombreDrivers(DriversOrden d) {
  return d == DriversOrden::kAmbos ? "drvepson, drvhasar" : "drvepson only";
}

// Prose for Markdown: "*" would start an emphasis and, in a table cell,
// "|" would split it.
std::string Markdown(const char* t, bool celda = false) {
  // Walks the NUL-terminated text once, copying each character and putting a backslash before each
  // one Markdown would read as syntax: a*b|c becomes a\*b|c as prose and a\*b\|c in a cell.
  std::string r;
  for (const char* p = t; *p; ++p) {
    if (*p == '*' || (celda && *p == '|')) r += '\\';
    r += *p;
  }
  return r;
}

// The cell form of Markdown, for every value written between the bars of a table row.
std::string Celda(const char* t) { return Markdown(t, true); }

}  // namespace

// The whole table, viewed without copying, in its entries' order.
std::span<const ReferenciaOrden> ReferenciaOrdenes() { return Tabla(); }

// Linear search over the table. The first entry with the code wins, and an unknown code gives
// nullptr, which callers must check.
const ReferenciaOrden* BuscarReferencia(int16_t codigo) {
  for (const ReferenciaOrden& r : Tabla())
    if (r.codigo == codigo) return &r;
  return nullptr;
}

// Returns the entry of text `numero` in `orden`, or nullptr when the order lists no such number.
// It also gives nullptr when `orden` is not one of the table's own entries: the map is keyed by
// address, so a copy of an entry finds nothing.
const TextoReferencia* BuscarTexto(const ReferenciaOrden& orden, int numero) {
  // Each order's texts by number, read once from the entries' "numeros":
  // numbers and ranges separated by commas ("1", "7-9", "10, 11").
  static const auto por_numero = [] {
    // Keyed by each entry's address. An order without texts gets no key at all, so a lookup on it
    // falls to the nullptr below.
    std::map<const ReferenciaOrden*, std::map<int, const TextoReferencia*>> m;
    for (const ReferenciaOrden& r : Tabla()) {
      for (const TextoReferencia& t : r.textos) {
        std::string_view resto = t.numeros;
        // Walks the list part by part. For "10, 11" the first part is "10" and the rest " 11",
        // whose leading blank atoi skips.
        while (!resto.empty()) {
          const std::string_view parte = resto.substr(0, resto.find(','));
          // Drops the part and its comma. With no comma left, find gives npos, the part is the
          // whole rest, and the min keeps remove_prefix within bounds, leaving the rest empty so
          // the loop ends.
          resto.remove_prefix(std::min(resto.size(), parte.size() + 1));
          const size_t guion = parte.find('-');
          // atoi takes the leading digits of the part before any dash and yields 0 when there are
          // none.
          const int desde = std::atoi(std::string(parte.substr(0, guion)).c_str());
          // Without a dash the part is a single number; "7-9" gives desde 7 and hasta 9.
          const int hasta = guion == std::string_view::npos
                                ? desde
                                : std::atoi(std::string(parte.substr(guion + 1)).c_str());
          // Each number of a range points at the same entry: 7, 8 and 9 all find the customer's
          // address lines of the document-opening order. A later entry with the same number
          // replaces an earlier one, and a range written backwards adds nothing.
          for (int n = desde; n <= hasta; ++n) m[&r][n] = &t;
        }
      }
    }
    // Built once, by the immediately invoked lambda, when BuscarTexto is first called. The table
    // cannot change, so the map never goes stale.
    return m;
  }();
  const auto r = por_numero.find(&orden);
  if (r == por_numero.end()) return nullptr;
  // A number the order does not list, such as 12 on an order whose texts end at 3, gives nullptr.
  const auto t = r->second.find(numero);
  return t == r->second.end() ? nullptr : t->second;
}

// Plain-text form of one entry. The first line holds the code, two blanks, the name and the
// drivers in parentheses; the description follows on its own line, then the texts and the three
// closing lines.
std::string ReferenciaEnTexto(const ReferenciaOrden& r) {
  std::string s = std::to_string(r.codigo) + "  " + r.nombre + " (" + NombreDrivers(r.drivers) +
                  ")\n" + r.descripcion + "\n";
  // An order without texts still says so, so every entry has a Texts line.
  if (r.textos.empty()) {
    s += "Texts: none\n";
  } else {
    s += "Texts:\n";
    // Each text gets a header line of its numbers and meaning, indented two blanks, with its form
    // and blank under it at six. Only these four values are written; a text's class and driver are
    // left out of the text form.
    for (const TextoReferencia& t : r.textos) {
      s += "  " + std::string(t.numeros) + ": " + t.significado + "\n";
      s += "      form: " + std::string(t.forma) + "\n";
      s += "      blank: " + std::string(t.blanco) + "\n";
    }
  }
  // The three closing lines, in the same order as the Markdown's bullets.
  Agregar(s, "Leaves: ", r.deja);
  Agregar(s, "Messages: ", r.mensajes);
  Agregar(s, "Epson and Hasar: ", r.diferencias);
  return s;
}

// Builds the whole Markdown document in one string: a fixed preamble with the rules common to all
// orders, an index table with one row per order, then one section per order, both in the table's
// order.
std::string ReferenciaEnMarkdown() {
  // The preamble is literal text, so what it says about texts, numbers and the common messages
  // does not follow from the table. A change to the drivers' common behaviour must be written here
  // as well.
  std::string s =
      "# The orders of drvepson and drvhasar\n"
      "\n"
      "<!-- Written by `fiscalhost --ordenes --markdown > docs/ordenes.md` from\n"
      "     common/referencia_ordenes.cpp; a test keeps the two alike. -->\n"
      "\n"
      "A host calls `LP_IMPRIMIR` with an order code and up to 22 texts, numbered 1 to 22 "
      "in the order they are passed. A text not passed and a text of blanks are the same: "
      "*blank*. Texts go in Windows-1252; trailing blanks never count. Numbers are written "
      "with a decimal point (`150.50`, `21`); a lone decimal comma (`150,50`) reads the same. "
      "A quantity, price, amount, rate or tax must be a number and nothing else, or blank "
      "(0): `2abc` ends the order with \"Cantidad no es un numero: 2abc\" before anything is "
      "sent. Both drivers take the same codes; where they "
      "differ, the entry says so. `fiscalhost --ordenes CODE` prints one entry.\n"
      "\n"
      "Besides its own messages (in `LP_ErrorMensaje`, with `LP_Error` 1), every order can "
      "end with those of the connection (\"Falta definir los parametros de impresion\", "
      "\"Error al crear el puerto COM2:|Codigo=2\" and the other port messages), of the "
      "line (\"Error en la comunicacion con impresora|...\"), of the printer's state "
      "(\"Falta papel en impresora|...\", \"Memoria fiscal llena|...\", \"Debe realizar el "
      "cierre Z|...\"; see \"What failures look like\" in docs/host.md), and, at the first "
      "contact with a printer of the other family, \"La impresora contesta en el protocolo "
      "Hasar: use drvhasar\" (or the Epson twin). An unknown code ends with \"La orden "
      "indicada no es valida|Orden=\" and the code. Every order refreshes `LP_Fiscalizada` "
      "and `LP_CajonAbierto` from the printer's answer. A document spans several calls: 216 "
      "opens it, 217 to 222 fill it, 224 closes it (or 223 cancels it).\n"
      "\n"
      "| Code | Order | Drivers |\n"
      "|---|---|---|\n";
  // Index row: the code links to its section, whose "## code" heading Markdown renderers give an
  // anchor of that same number. The name is escaped as a cell so a bar in it does not split the
  // row.
  for (const ReferenciaOrden& r : Tabla()) {
    s += "| [" + std::to_string(r.codigo) + "](#" + std::to_string(r.codigo) + ") | " +
         Celda(r.nombre) + " | " + NombreDrivers(r.drivers) + " |\n";
  }
  // One section per order, in the same order as the index.
  for (const ReferenciaOrden& r : Tabla()) {
    // The heading holds the code alone, which is what the index links to. The name goes bold in
    // the line below, escaped as prose since it is not in a cell.
    s += "\n## " + std::to_string(r.codigo) + "\n\n**" + Markdown(r.nombre) + "** (" +
         NombreDrivers(r.drivers) + "). " + Markdown(r.descripcion) + "\n\n";
    // An order without texts gets a sentence instead of an empty table.
    if (r.textos.empty()) {
      s += "Texts: none.\n\n";
    } else {
      // Header and separator of the texts table. Each text adds a row with all four values escaped
      // as cells, since a value may hold a bar: text 3 of the document opening has one in its
      // blank value.
      s += "| Text | Meaning | Form | Blank |\n|---|---|---|---|\n";
      for (const TextoReferencia& t : r.textos)
        s += "| " + Celda(t.numeros) + " | " + Celda(t.significado) + " | " + Celda(t.forma) +
             " | " + Celda(t.blanco) + " |\n";
      // A blank line ends the table, so the bullets below are not read as more rows.
      s += "\n";
    }
    // Leaves and Messages get a closing period.
    s += "- Leaves: " + Markdown(r.deja) + ".\n";
    s += "- Messages: " + Markdown(r.mensajes) + ".\n";
    // The differences text is written as it stands, with only a newline after it, so its own last
    // character ends the bullet.
    s += "- Epson and Hasar: " + Markdown(r.diferencias) + "\n";
  }
  return s;
}

}  // namespace fiscal
