// Where the two printer families differ for a document: one row per
// family, each difference named once. Everything else a document becomes
// is the same order with the same texts on either driver.
#pragma once

#include <span>
#include <string_view>

#include "common/modelos.h"
#include "documento/documento.h"

namespace documento {

// How long a text may be, and the parameter that says so (empty when the
// driver's limit is fixed).
struct Limite {
  int largo;
  std::string_view parametro;
};

// A number's field in a printer command: its width, its decimals, and
// whether the point is written. Hasar's fields drop decimal zeros that do
// not fit, so a value fits there by its own decimals.
struct CampoNumerico {
  enum Forma { kImplicita, kConPunto, kRecortada } forma;
  int ancho;
  int decimales;
};

struct ReglasFamilia {
  std::string_view nombre;
  // LP_TipoComprobante when the key is missing.
  std::string_view tipo_comprobante_defecto;
  // Line lengths and issue flags the parameter file leaves unsaid.
  std::span<const fiscal::FilaModelo> modelos;
  // The quantity and price fields of an item (218), as LP_CanDecimales
  // and LP_PreDecimales choose them; a delivery note's quantity on Hasar
  // has its own form.
  CampoNumerico (*cantidad)(const Impresora&, bool remito);
  CampoNumerico (*precio)(const Impresora&);
  // The amounts of 221, 222, 220 and 228.
  CampoNumerico ajuste, pago, percepcion, cupon;
  // Epson keeps six decimals of an item's internal tax, Hasar eight.
  int decimales_impuesto_interno;
  // The customer of 216: Epson takes the name and each address line as
  // they are, cut to LP_LonLinNoF; Hasar joins the address lines with
  // blanks into one field and cuts name and address to its own widths.
  Limite (*largo_nombre)(const Impresora&);
  bool domicilio_unido;
  Limite (*largo_domicilio)(const Impresora&);
  // Text 1 of 221.
  Limite (*largo_ajuste)(const Impresora&);
  // Hasar's 221 takes how its amount is given (text 3: T or B).
  bool ajuste_lleva_base;
  // Hasar's 220 is a perception with its rate (text 1), in every mode;
  // Epson's is a tax line of invoices, without rate.
  bool percepcion_lleva_tasa;
  bool percepciones_en_tique;
  // A text line (217) in a receipt or a quotation; 0 where the driver
  // prints none.
  Limite (*largo_linea_recibo)(const Impresora&);
  Limite (*largo_linea_presupuesto)(const Impresora&);
  // The trailer lines of 227 and the data lines of 229.
  Limite (*largo_pie_no_fiscal)(const Impresora&);
  Limite (*largo_datos_obra_social)(const Impresora&);
  // The letter of a delivery note, receipt or quotation: Epson opens them
  // as letter X; Hasar opens them without one.
  std::string_view letra_sin_iva;
};

const ReglasFamilia& Reglas(Familia familia);

}  // namespace documento
