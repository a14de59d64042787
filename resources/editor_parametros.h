// The parameter editor's window as data: every control in tab order (see
// resources/controles.h); LeerCampo/PonerCampo, through which the FLTK and
// the Win32 renderers read and write the working copy; and what the editor
// does when the operator chooses (Elegido).
#pragma once

#include <string>
#include <string_view>

#include "common/edicion_parametros.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "resources/controles.h"

namespace fiscal::editor {

namespace filas {

// Serial settings in the usual speed,parity,data,stop form. They are the Lista's opciones, so
// their order is the drop-down's order. Hasar's list adds a 7-bit entry at 1200.
inline constexpr const char* kConfigEpson[] = {"2400,N,8,1",  "4800,N,8,1",  "9600,N,8,1",
                                               "19200,N,8,1", "38400,N,8,1", "57600,N,8,1",
                                               "115200,N,8,1"};
inline constexpr const char* kConfigHasar[] = {"2400,N,8,1",   "4800,N,8,1",  "9600,N,8,1",
                                               "19200,N,8,1",  "38400,N,8,1", "57600,N,8,1",
                                               "115200,N,8,1", "1200,N,7,1"};

// The drop-down's digitos come from the config field's own width, so the two stay equal if that
// width changes.
constexpr int kAnchoConfig = decltype(Parametros::LP_ImpresoraConfig)::kAncho;

// Three columns (A, B, C) and a band at the bottom. Rows shared by both
// drivers are written once; the few that differ come in two versions.
constexpr int kA = 10, kB = 300, kC = 560;

// The port spin box runs from 1 to 16 in steps of 1 and holds two characters. Acotado clamps typed
// text into that range, so 0 or 40 become 1 or 16.
constexpr C kPuerto[] = {Etiqueta("Puerto comm de la impresora:", kA, 10, 190),
                         Giro(F::ImpresoraPuerto, kA + 200, 10, 50, 1, 16, 1, 2)};
// Only the label is shared; the Lista after it differs per driver in its opciones.
constexpr C kConfigEtiqueta = Etiqueta("Configuracion puerto impresora:", kA, 38, 270);
// Marca stores "1" when checked and "0" when not. PonerCampo reads that text back as a number.
constexpr C kMostrar[] = {Marca(F::MostrarComandos, " Mostrar comandos", kA, 88),
                          Marca(F::ErrorMostrar, " Mostrar mensajes de error", kA, 110)};
// Only the label is shared, because each driver's table places the GenerarLog check box somewhere
// else.
constexpr const char* kGenerarLog = " Generar \"fiscal.log\"";
// MarcaSN stores "S"/"N" rather than "1"/"0", because PermitirAcentos is a text field that
// PonerCampo copies as is.
constexpr C kAcentos = MarcaSN(F::PermitirAcentos, " Permitir acentos y \xD1", kA, 180);
// Five radio buttons on one field, each storing its letter in TipoIva. The Grupo row comes first
// in tab order, and its box (y 210 to 345) encloses all five.
constexpr C kIva[] = {
    Grupo("Tipo de iva del emisor", kA, 210, 280, 135),
    Opcion(F::TipoIva, "I=resp.inscripto", "I", kA + 10, 228),
    Opcion(F::TipoIva, "R=resp.no inscripto", "R", kA + 10, 250),
    Opcion(F::TipoIva, "N=no responsable", "N", kA + 10, 272),
    Opcion(F::TipoIva, "E=exento", "E", kA + 10, 294),
    Opcion(F::TipoIva, "M=monotributista", "M", kA + 10, 316),
};
// On its own because what goes inside differs. Epson puts only the document-type rows in it, while
// Hasar also puts the number and log rows there.
constexpr C kImpresora = Grupo("Impresora", kB, 10, 250, 155);
// These radio buttons are not stored by PonerCampo. Elegido passes their valor (TQ, TF or FC) to
// CambiarTipoComprobante instead.
constexpr C kTipoComprobante[] = {
    Etiqueta("Tipo de comprobante a emitir", kB + 10, 76, 230),
    Opcion(F::TipoComprobante, "TQ=tique", "TQ", kB + 20, 96),
    Opcion(F::TipoComprobante, "TF=tique-factura", "TF", kB + 20, 118),
    Opcion(F::TipoComprobante, "FC=factura", "FC", kB + 20, 140),
};
// Six check boxes 22 pixels apart, from y 193 to 303, inside the box from 175 to 330.
constexpr C kObrasSociales[] = {
    Grupo("Cupones Obras sociales", kB, 175, 250, 155),
    Marca(F::OSocEmitir, " Emitir comprobante", kB + 10, 193),
    Marca(F::OSocDomicilio, " Pedir domicilio", kB + 10, 215),
    Marca(F::OSocDocumento, " Pedir documento", kB + 10, 237),
    Marca(F::OSocFirma, " Pedir firma", kB + 10, 259),
    Marca(F::OSocAclaracion, " Pedir aclaracion", kB + 10, 281),
    Marca(F::OSocTelefono, " Pedir telefono", kB + 10, 303),
};
// Display only, 20 characters. Hasar's table leaves it out, which is why it has one control fewer.
constexpr C kArchivo = Muestra(F::ArchivoParametros, kA, 355, 280, 20);
constexpr C kGrabacion = Muestra(F::Grabacion, kA, 385, 150, 17);
constexpr C kTarjetas[] = {
    Grupo("Cupones tarjetas", kB, 340, 250, 88),
    Marca(F::TarjFirma, " Pedir firma", kB + 10, 358),
    Marca(F::TarjAclaracion, " Pedir aclarracion", kB + 10, 380),
    Marca(F::TarjTelefono, " Pedir telefono", kB + 10, 402),
};
constexpr C kFacturas[] = {
    Grupo("Facturas", kC, 10, 250, 66),
    MarcaSN(F::PapelContinuo, " Utiliza papel continuo", kC + 10, 28),
    MarcaSN(F::PapelPreimpreso, " Utiliza papel preimpreso", kC + 10, 50),
};
// The six length rows sit 26 pixels apart (84, 110 … 214). Each spin box runs from 10 to 130, so
// its value fits the byte PonerCampo stores.
constexpr int kLon = 84;  // first row of the line lengths
constexpr C kLongitudes[] = {
    Etiqueta("Facturas, long. observ.", kC, kLon, 185),
    Giro(F::LonObsFac, kC + 190, kLon, 60, 10, 130, 1, 3),
    Etiqueta("Facturas, long. items", kC, kLon + 26, 185),
    Giro(F::LonLinFac, kC + 190, kLon + 26, 60, 10, 130, 1, 3),
    Etiqueta("Facturas, long. pagos", kC, kLon + 52, 185),
    Giro(F::LonPagFac, kC + 190, kLon + 52, 60, 10, 130, 1, 3),
    Etiqueta("No fisc.,   long. lineas", kC, kLon + 78, 185),
    Giro(F::LonLinNoF, kC + 190, kLon + 78, 60, 10, 130, 1, 3),
    Etiqueta("Recibos,  long. lineas", kC, kLon + 104, 185),
    Giro(F::LonLinPag, kC + 190, kLon + 104, 60, 10, 130, 1, 3),
    Etiqueta("Cotizaciones,  long. lineas", kC, kLon + 130, 185),
    Giro(F::LonLinCot, kC + 190, kLon + 130, 60, 10, 130, 1, 3),
};
constexpr int kEmi = 248;  // first row of the issue flags
// The label is split after \xE9 because a hex escape takes every hex digit that follows; written
// whole, \xE9d would be read as one escape.
constexpr C kEmite[] = {
    Marca(F::EmiteFAC, " Emite Facturas", kC, kEmi),
    Marca(F::EmiteCRE,
          " Emite Cr\xE9"
          "ditos",
          kC, kEmi + 22),
    Marca(F::EmiteRTO, " Emite Remitos", kC, kEmi + 44),
    Marca(F::EmitePAG, " Emite Recibos", kC, kEmi + 66),
    Marca(F::EmiteCOT, " Emite Cotizaciones", kC, kEmi + 88),
};
// Decimal counts from 0 to 9, one character each.
constexpr C kItems[] = {
    Grupo("Items", kC, 362, 250, 66),
    Etiqueta("Decimales cantidad", kC + 10, 378, 160),
    Giro(F::CanDecimales, kC + 190, 378, 50, 0, 9, 1, 1),
    Etiqueta("Decimales precio", kC + 10, 402, 160),
    Giro(F::PreDecimales, kC + 190, 402, 50, 0, 9, 1, 1),
};
// The bottom band starts at y 440. The buttons at 472 are 28 high and end at 500, inside the
// 510-pixel window.
constexpr int kPie = 440;  // the bottom band
// Maxima run from 0 to 999999 in steps of 100. Pasar clamps at the top, so one step up from 999950
// gives 999999, not 1000050.
constexpr C kMaximos[] = {
    Etiqueta("Maxima cantidad", kA, kPie, 110),
    Giro(F::CanMaxima, kA + 115, kPie, 85, 0, 999999, 100, 6),
    Etiqueta("Maximo precio", kA + 215, kPie, 100),
    Giro(F::PreMaximo, kA + 320, kPie, 85, 0, 999999, 100, 6),
};
// TextoImpresora is read from the editor rather than the working copy, through the overload of
// LeerCampo below. The two buttons are handled by Elegido.
constexpr C kCierre[] = {
    Muestra(F::TextoImpresora, kA, kPie + 34, 290, 30),
    Boton(F::Grabar, "Grabar", "Grabar los parametros", 610, kPie + 32),
    Boton(F::Salir, "Salir", "Salir sin grabar", 710, kPie + 32),
};

// Row counts for Tabla. The static_assert below fails whenever a part is added or removed without
// changing these counts. Epson's 66 is Hasar's 65 plus the file-name field.
constexpr int kControlesEpson = 66;
constexpr int kControlesHasar = 65;

// Unir copies the parts in argument order, and that order is the tab order.
inline constexpr Tabla<kControlesEpson> kEpson = Unir<kControlesEpson>(
    kPuerto, kConfigEtiqueta, Lista(F::ImpresoraConfig, kA, 58, 120, kConfigEpson, kAnchoConfig),
    kMostrar, Marca(F::GenerarLog, kGenerarLog, kA, 132), Etiqueta("N\xFAmero:", kA, 156, 60),
    Muestra(F::NumeroImpresora, kA + 65, 156, 30, 1), kAcentos, kIva, kImpresora, kTipoComprobante,
    kObrasSociales, kArchivo, kGrabacion, kTarjetas, kFacturas, kLongitudes, kEmite, kItems,
    kMaximos, kCierre);

// Hasar: the printer number and the trace-log box move into "Impresora",
// after the VAT option; there is no file-name field.
inline constexpr Tabla<kControlesHasar> kHasar = Unir<kControlesHasar>(
    kPuerto, kConfigEtiqueta, Lista(F::ImpresoraConfig, kA, 58, 120, kConfigHasar, kAnchoConfig),
    kMostrar, kAcentos, kIva, kImpresora, Etiqueta("Numero:", kB + 10, 28, 60),
    Muestra(F::NumeroImpresora, kB + 75, 28, 30, 1), Marca(F::GenerarLog, kGenerarLog, kB + 10, 52),
    kTipoComprobante, kObrasSociales, kGrabacion, kTarjetas, kFacturas, kLongitudes, kEmite, kItems,
    kMaximos, kCierre);

// With n equal to N, the whole filas array is filled, so the spans in kDialogos below cover no
// empty rows.
static_assert(kEpson.n == kControlesEpson && kHasar.n == kControlesHasar);

}  // namespace filas

inline constexpr int kAncho = 820;
inline constexpr int kAltoVentana = 510;

// DeLaMarca returns the first entry for an unknown brand, so EPSON is the fallback.
inline constexpr Dialogo kDialogos[] = {
    {"EPSON", kAncho, kAltoVentana, filas::kEpson.filas},
    {"HASAR", kAncho, kAltoVentana, filas::kHasar.filas},
};

// The dialog of the driver whose brand is `marca`.
constexpr const Dialogo& DialogoDe(std::string_view marca) { return DeLaMarca(kDialogos, marca); }

// The value a control shows, as text (Windows-1252).
inline std::string LeerCampo(const ValoresParametros& v, Campo c) {
  // Some values live in the Parametros v.p and others on v itself. The case list below shows which
  // one each field reads.
  const Parametros& p = v.p;
  // Numeric fields become decimal text, such as 9600 to "9600", which Giro and Marca compare with
  // their valor strings.
  auto n = [](int x) { return std::to_string(x); };
  switch (c) {
    case Campo::ImpresoraPuerto: return n(p.LP_ImpresoraPuerto);
    case Campo::ImpresoraConfig: return std::string(p.LP_ImpresoraConfig.Valor());
    case Campo::MostrarComandos: return n(p.LP_MostrarComandos);
    case Campo::ErrorMostrar: return n(v.LP_ErrorMostrar);
    case Campo::GenerarLog: return n(p.LP_GenerarLog);
    // Kept as text on v and returned as they are.
    case Campo::NumeroImpresora: return v.NumeroImpresora;
    case Campo::PermitirAcentos: return std::string(p.LP_PermitirAcentos.Valor());
    case Campo::TipoIva: return std::string(p.LP_TipoIva.Valor());
    case Campo::TipoComprobante: return std::string(p.LP_TipoComprobante.Valor());
    case Campo::OSocEmitir: return n(p.LP_OSocEmitir);
    case Campo::OSocDomicilio: return n(p.LP_OSocDomicilio);
    case Campo::OSocDocumento: return n(p.LP_OSocDocumento);
    case Campo::OSocFirma: return n(p.LP_OSocFirma);
    case Campo::OSocAclaracion: return n(p.LP_OSocAclaracion);
    case Campo::OSocTelefono: return n(p.LP_OSocTelefono);
    case Campo::ArchivoParametros: return v.ArchivoParametros;
    case Campo::Grabacion: return v.Grabacion;
    case Campo::TarjFirma: return n(p.LP_TarjFirma);
    case Campo::TarjAclaracion: return n(p.LP_TarjAclaracion);
    case Campo::TarjTelefono: return n(p.LP_TarjTelefono);
    case Campo::PapelContinuo: return std::string(p.LP_PapelContinuo.Valor());
    case Campo::PapelPreimpreso: return std::string(p.LP_PapelPreimpreso.Valor());
    case Campo::LonObsFac: return n(v.LP_LonObsFac);
    case Campo::LonLinFac: return n(v.LP_LonLinFac);
    case Campo::LonPagFac: return n(v.LP_LonPagFac);
    case Campo::LonLinNoF: return n(v.LP_LonLinNoF);
    case Campo::LonLinPag: return n(v.LP_LonLinPag);
    case Campo::LonLinCot: return n(v.LP_LonLinCot);
    case Campo::EmiteFAC: return n(v.LP_EmiteFAC);
    case Campo::EmiteCRE: return n(v.LP_EmiteCRE);
    case Campo::EmiteRTO: return n(v.LP_EmiteRTO);
    case Campo::EmitePAG: return n(v.LP_EmitePAG);
    case Campo::EmiteCOT: return n(v.LP_EmiteCOT);
    case Campo::CanDecimales: return n(v.LP_CanDecimales);
    case Campo::PreDecimales: return n(v.LP_PreDecimales);
    case Campo::CanMaxima: return n(v.LP_CanMaxima);
    case Campo::PreMaximo: return n(v.LP_PreMaximo);
    // Ninguno, TextoImpresora, the buttons and the title editor's fields have no value here.
    default: return {};
  }
}

// Stores what the operator chose. Display fields and the document type
// (which goes through EdicionParametros::CambiarTipoComprobante) are not
// stored here; numbers are read as the parameter file reads them.
inline void PonerCampo(ValoresParametros& v, Campo c, std::string_view t) {
  // Whatever is set from the parameter editor's controls (spin boxes, check boxes, options,
  // drop-down) lands in the same working copy.
  Parametros& p = v.p;
  const auto e = LeerEntero(t);
  // b is e's low byte. The fields set from b are check boxes or spin boxes with maxima of 130 or
  // 9, so all fit. The two maxima, up to 999999, take e whole as int32_t.
  const auto b = static_cast<uint8_t>(e);
  switch (c) {
    case Campo::ImpresoraPuerto: p.LP_ImpresoraPuerto = static_cast<int16_t>(e); break;
    // Text fields take the operator's text unparsed.
    case Campo::ImpresoraConfig: p.LP_ImpresoraConfig = t; break;
    case Campo::MostrarComandos: p.LP_MostrarComandos = b; break;
    case Campo::ErrorMostrar: v.LP_ErrorMostrar = b; break;
    case Campo::GenerarLog: p.LP_GenerarLog = b; break;
    case Campo::PermitirAcentos: p.LP_PermitirAcentos = t; break;
    case Campo::TipoIva: p.LP_TipoIva = t; break;
    case Campo::OSocEmitir: p.LP_OSocEmitir = b; break;
    case Campo::OSocDomicilio: p.LP_OSocDomicilio = b; break;
    case Campo::OSocDocumento: p.LP_OSocDocumento = b; break;
    case Campo::OSocFirma: p.LP_OSocFirma = b; break;
    case Campo::OSocAclaracion: p.LP_OSocAclaracion = b; break;
    case Campo::OSocTelefono: p.LP_OSocTelefono = b; break;
    case Campo::TarjFirma: p.LP_TarjFirma = b; break;
    case Campo::TarjAclaracion: p.LP_TarjAclaracion = b; break;
    case Campo::TarjTelefono: p.LP_TarjTelefono = b; break;
    case Campo::PapelContinuo: p.LP_PapelContinuo = t; break;
    case Campo::PapelPreimpreso: p.LP_PapelPreimpreso = t; break;
    case Campo::LonObsFac: v.LP_LonObsFac = b; break;
    case Campo::LonLinFac: v.LP_LonLinFac = b; break;
    case Campo::LonPagFac: v.LP_LonPagFac = b; break;
    case Campo::LonLinNoF: v.LP_LonLinNoF = b; break;
    case Campo::LonLinPag: v.LP_LonLinPag = b; break;
    case Campo::LonLinCot: v.LP_LonLinCot = b; break;
    case Campo::EmiteFAC: v.LP_EmiteFAC = b; break;
    case Campo::EmiteCRE: v.LP_EmiteCRE = b; break;
    case Campo::EmiteRTO: v.LP_EmiteRTO = b; break;
    case Campo::EmitePAG: v.LP_EmitePAG = b; break;
    case Campo::EmiteCOT: v.LP_EmiteCOT = b; break;
    case Campo::CanDecimales: v.LP_CanDecimales = b; break;
    case Campo::PreDecimales: v.LP_PreDecimales = b; break;
    case Campo::CanMaxima: v.LP_CanMaxima = static_cast<int32_t>(e); break;
    case Campo::PreMaximo: v.LP_PreMaximo = static_cast<int32_t>(e); break;
    // Display fields and TipoComprobante fall here and leave the copy unchanged.
    default: break;
  }
}

// The value a control of the editor's window shows: the working copy's,
// or the printer data text.
inline std::string LeerCampo(const EdicionParametros& e, Campo c) {
  // The printer data text is not part of the working copy, so it is asked of the editor.
  return c == Campo::TextoImpresora ? e.TextoImpresora() : LeerCampo(e.copia, c);
}

// The editor's answer to a button or a radio button, the same in both
// toolkits: `f` is the window's form (TomarValores, MostrarValores) and
// `cerrar(grabado)` closes the window.
template <typename Formulario, typename Cerrar>
void Elegido(EdicionParametros& e, Formulario& f, const Control& c, Cerrar&& cerrar) {
  // TomarValores runs first so that unsaved edits in the form reach the copy before the type
  // changes it. MostrarValores then redraws the form from the copy.
  if (c.campo == Campo::TipoComprobante) {
    f.TomarValores();
    e.CambiarTipoComprobante(c.valor);
    f.MostrarValores();
  } else if (c.campo == Campo::Grabar) {
    // Values are taken before saving, so whatever the form shows is what gets saved.
    f.TomarValores();
    e.Grabar();
    cerrar(true);
  } else if (c.campo == Campo::Salir) {
    // Nothing is taken from the form, so edits since the last save are dropped. Other controls,
    // such as the TipoIva radio buttons, get no action here.
    cerrar(false);
  }
}

}  // namespace fiscal::editor
