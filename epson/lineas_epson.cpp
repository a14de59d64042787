// The lines of an open Epson fiscal document: items (218), subtotal (219),
// tax lines (220), discounts and surcharges (221) and payments (222).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "common/precio_item.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

namespace {

Decimal Absoluto(Decimal v) { return {v.millonesimos < 0 ? -v.millonesimos : v.millonesimos}; }

// A rate in percent as the printer takes it: x 100, 4 digits.
std::string Tasa(CamposNumericos& c, Decimal tasa, std::string_view nombre,
                 std::string_view argumento) {
  return c.Entero(tasa.Redondeado(2), 4, nombre, argumento);
}

std::string TextoCantidad(CamposNumericos& c, Decimal cantidad, std::string_view argumento) {
  int k = LP_CanDecimales;
  if (k >= 1 && k <= 9)
    return c.ConPunto(cantidad, 8, k <= 4 ? k : 5, false, "Cantidad", argumento);
  return c.Implicitos(cantidad, 8, 3, "Cantidad", argumento);
}

std::string TextoPrecio(CamposNumericos& c, Decimal precio, std::string_view argumento) {
  int k = LP_PreDecimales;
  if (k >= 1 && k <= 9) return c.ConPunto(precio, 8, k <= 5 ? k : 6, false, "Precio", argumento);
  return c.Implicitos(precio, 9, 2, "Precio", argumento);
}

// Invoice forms that fill up are carried over to a new form and the line
// sent again. A printer that keeps reporting a full form after a fresh one
// would feed forms without end; this many tries are enough.
constexpr int kTraspasosMaximos = 2;

void EnviarItemFactura(std::initializer_list<std::string_view> campos) {
  EnviarImpreso(epson::kItemFactura, campos);
  // Delivery notes carry no amounts and are never carried over.
  const auto& tipo = Estado().comprobante.TipoDocumento;
  for (int traspasos = 0; !LP_Error && ElEnlace().DesbordeFormulario && tipo != "R" && tipo != "E";
       ++traspasos) {
    if (traspasos == kTraspasosMaximos) {
      MostrarError("El renglon no entra en un formulario nuevo");
      return;
    }
    EnviarImpreso(epson::kHojaSuelta, {"D", "P", "T", "T"});
    if (LP_Error) return;
    EnviarImpreso(epson::kHojaSuelta, {"D", "P", "T", "O"});
    if (LP_Error) return;
    EnviarImpreso(epson::kItemFactura, campos);
  }
}

// 221 and 222 differ only in their texts and qualifiers.
struct ClaseAjuste {
  std::string_view texto_negativo, calificador_negativo;
  std::string_view texto_positivo, calificador_positivo;
};

void EnviarAjuste(Argumentos& a, const ClaseAjuste& c) {
  std::string texto = Cortado(a[1], LP_LonPagFac);
  CamposNumericos cifras;
  const Decimal leido = cifras.Numero(a[2], "Importe");
  if (!cifras.Caben()) return;
  Decimal importe{leido.Redondeado(2) * (Decimal::kUno / 100)};
  if (importe == Decimal{}) {
    MostrarError("Falta indicar importe");
    return;
  }
  bool negativo = importe < Decimal{};
  if (texto.empty()) texto = negativo ? c.texto_negativo : c.texto_positivo;
  const std::string campo = cifras.Implicitos(Absoluto(importe), 9, 2, "Importe", a[2]);
  if (!cifras.Caben()) return;
  EnviarImpreso(ModoTicket() ? epson::kAjusteTique : epson::kAjusteFactura,
                {texto, campo, negativo ? c.calificador_negativo : c.calificador_positivo});
}

}  // namespace

void ImprimirItem(Argumentos& a) {
  // Every number is read before anything is sent, the letter query included.
  CamposNumericos cifras;
  Decimal cantidad = cifras.Numero(a[5], "Cantidad");
  Decimal precio = cifras.Numero(a[6], "Precio");
  const Decimal iva = Absoluto(cifras.Numero(a[8], "Tasa IVA"));
  const Decimal adicional = Absoluto(cifras.Numero(a[9], "Tasa adicional"));
  const Decimal interno = Absoluto(cifras.Numero(a[10], "Impuesto interno"));
  if (!cifras.Caben()) return;
  ComprobanteEnCurso& doc = Estado().comprobante;
  bool ticket = ModoTicket();
  if (!ticket && doc.Letra != "A" && doc.Letra != "B" && doc.Letra != "C") {
    EnviarComando(epson::kEstado, {"D"});
    if (LP_Error) return;
    doc.Letra = ElEnlace().CamposRespuesta[1].Valor().substr(0, 1);
  }
  bool negativo =
      (cantidad < Decimal{} && precio > Decimal{}) || (cantidad > Decimal{} && precio < Decimal{});
  std::string_view clase = negativo ? "R" : "M";
  cantidad = Absoluto(cantidad);
  precio = Absoluto(precio);
  if (LP_CanMaxima >= 1 && cantidad > Decimal::Entero(LP_CanMaxima)) {
    MostrarError("Cantidad supera maximo de " + std::to_string(LP_CanMaxima));
    return;
  }
  if (LP_PreMaximo >= 1 && precio > Decimal::Entero(LP_PreMaximo)) {
    MostrarError("Precio supera maximo de " + std::to_string(LP_PreMaximo));
    return;
  }
  // Rates go to the printer without sign; the price is converted with
  // the same values, which also keeps the divisor positive.
  int64_t tasa = iva.Redondeado(2) + adicional.Redondeado(2);  // percent x 100
  char base = static_cast<char>(std::toupper(static_cast<unsigned char>(a[11][0])));
  precio = PrecioItemEpson(precio, tasa, doc.Letra == "A", base, interno);
  bool con_interno = interno > Decimal{};
  int largo = LP_LonLinFac - (con_interno ? 8 : 0);
  std::string descripcion = Cortado(a[1], largo);
  std::string texto_cantidad = TextoCantidad(cifras, cantidad, a[5]);
  std::string texto_precio = TextoPrecio(cifras, precio, a[6]);
  std::string bultos = cifras.Entero(LeerEntero(a[7]), 5, "Argumento 7", a[7]);
  std::string tasa_iva = Tasa(cifras, iva, "Tasa IVA", a[8]);
  // Only an invoice line carries the second rate.
  std::string tasa_adicional = ticket ? "" : Tasa(cifras, adicional, "Tasa adicional", a[9]);
  // The fixed internal tax per unit x 100000000, 17 digits.
  std::string texto_interno = cifras.Implicitos(interno, 15, 6, "Impuesto interno", a[10]) + "00";
  if (!cifras.Caben()) return;
  std::string extra[3] = {Cortado(a[2], LP_LonObsFac), Cortado(a[3], LP_LonObsFac),
                          Cortado(a[4], LP_LonObsFac)};
  if (!ticket) {
    EnviarItemFactura({descripcion, texto_cantidad, texto_precio, tasa_iva, clase, bultos,
                       "00000000", extra[0], extra[1], extra[2], tasa_adicional, texto_interno});
    return;
  }
  for (const std::string& linea : extra) {
    if (linea.empty()) continue;
    EnviarImpreso(epson::kTextoTique, {linea});
    if (LP_Error) return;
  }
  EnviarImpreso(epson::kItemTique, {descripcion, texto_cantidad, texto_precio, tasa_iva, clase,
                                    bultos, "00000000", texto_interno});
}

void PedirSubtotal(uint8_t codigo, std::string_view marca, std::string_view texto) {
  EnviarComando(codigo, {marca, texto});
  // The totals always describe this subtotal: a refused one carries no
  // fields and leaves zeros, never the totals of an earlier document. An
  // answer that failed the link's checks is no answer: zeros too.
  const Enlace& en = ElEnlace();
  // Amounts in hundredths, held far inside int64 whatever the printer sent.
  auto campo = [&en](int n) -> int64_t {
    constexpr int64_t kTope = 1'000'000'000'000'000;
    if (!en.RespuestaValida) return 0;
    return std::clamp<int64_t>(LeerEntero(en.CamposRespuesta.at(n - 1).Valor()), -kTope, kTope);
  };
  int64_t total = campo(3), neto = campo(8), iva = campo(4), interno = campo(6) + campo(7);
  lp_decimal_de_centesimos(LP_UltimoTotal, total);
  lp_decimal_de_centesimos(LP_UltimoNeto, neto);
  lp_decimal_de_centesimos(LP_UltimoIva, iva);
  lp_decimal_de_centesimos(LP_UltimoImpInterno, interno);
  lp_decimal_de_centesimos(LP_UltimoPercepcion, total - neto - iva - interno);
}

void OrdenSubtotal(Argumentos& a) {
  bool sin_imprimir = SinBlancosFinales(a[2]) == "1";
  ElEnlace().ErrorPapelFatal = sin_imprimir ? 0 : 1;
  PedirSubtotal(ModoTicket() ? epson::kSubtotalTique : epson::kSubtotalFactura,
                sin_imprimir ? "A" : "P", Cortado(a[1], LP_LonPagFac, true));
}

void ImprimirImpuesto(Argumentos& a) {
  if (ModoTicket()) {
    MostrarError("No se utiliza en TQ");
    return;
  }
  CamposNumericos cifras;
  const std::string importe =
      cifras.Implicitos(Absoluto(cifras.Numero(a[3], "Importe")), 10, 2, "Importe", a[3]);
  if (!cifras.Caben()) return;
  EnviarImpreso(epson::kImpuestoFactura, {Cortado(a[2], LP_LonPagFac), "O", importe});
}

void ImprimirAjuste(Argumentos& a) { EnviarAjuste(a, {"Descuento", "D", "Recargo", "R"}); }

void ImprimirPago(Argumentos& a) { EnviarAjuste(a, {"Anulacion pago", "t", "Pago", "T"}); }

}  // namespace fiscal
