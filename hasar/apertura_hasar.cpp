// Order 216 on a Hasar printer: the document kind checked against the
// parameters, the customer checked, then copies, associated documents,
// customer data and the opening command.
#include <cctype>
#include <string>

#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "hasar/comandos_hasar.h"
#include "hasar/ordenes_hasar.h"

namespace fiscal {

namespace {

char Mayuscula(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string Mayusculas(std::string_view t) {
  std::string r(t);
  for (char& c : r) c = Mayuscula(c);
  return r;
}

bool EsUnoDe(char c, std::string_view lista) { return c != '\0' && lista.find(c) != lista.npos; }

// Identity document kind as the printer codes it.
std::string_view CodigoDocumento(std::string_view tipo) {
  struct Fila {
    std::string_view tipo, codigo;
  };
  static constexpr Fila kFilas[] = {
      {"CUIT", "C"}, {"CUIL", "L"}, {"LE", "0"}, {"LC", "1"}, {"DOC", "2"},
      {"DNI", "2"},  {"DU", "2"},   {"DC", "2"}, {"D", "2"},  {"PAS", "3"},
      {"PA", "3"},   {"P", "3"},    {"CI", "4"}, {"C", "4"},
  };
  for (const Fila& f : kFilas)
    if (f.tipo == tipo) return f.codigo;
  return "2";
}

// Customer VAT category as the printer codes it (R handled by the caller).
char CodigoIva(char categoria) {
  static constexpr std::string_view kCategorias = "IRNEMFSVW", kCodigos = "INAEMCTVW";
  return kCodigos[kCategorias.find(categoria)];
}

// Whether the printer issues this kind; reports why not.
bool TipoPermitido(char tipo, const Argumentos& a) {
  const bool sin_asociados = EsBlanco(a[10]) && EsBlanco(a[11]);
  const char* falta = nullptr;
  switch (tipo) {
    case 'R':
      if (!LP_EmiteRTO) falta = "La impresora no emite remitos";
      break;
    case 'P':
      if (!LP_EmitePAG)
        falta = "La impresora no emite recibos";
      else if (sin_asociados)
        falta = "Debe indicar el numero de recibo";
      break;
    case 'C':
      if (!LP_EmiteCRE)
        falta = "La impresora no emite notas de credito";
      else if (sin_asociados)
        falta = "Debe indicar que facturas cancela el credito";
      break;
    case 'D':
      if (!LP_EmiteFAC) falta = "La impresora no emite notas de debito";
      break;
    case 'Z':
      if (!LP_EmiteCOT) falta = "La impresora no emite cotizaciones";
      break;
    default: break;
  }
  if (falta) MostrarError(falta);
  return falta == nullptr;
}

// The IVA categories of customer and issuer.
bool IvaValido(char categoria, const Argumentos& a) {
  const std::string_view iva_emisor = Param().LP_TipoIva.Valor();
  if (!EsUnoDe(categoria, "IRNEMFSVW")) {
    MostrarError("Mal tipo de iva cliente|Enviado=" + std::string(SinBlancosFinales(a[3])));
    return false;
  }
  if (iva_emisor.size() != 1 || !EsUnoDe(iva_emisor[0], "IRNEMVW")) {
    MostrarError("Mal tipo de iva emisor |Grabado=" + std::string(iva_emisor));
    return false;
  }
  return true;
}

// A registered issuer gives "A" to registered customers, "B" to the rest;
// any other issuer gives "C".
void AsignarLetra(char categoria) {
  Texto<1>& letra = Estado().comprobante.Letra;
  if (Param().LP_TipoIva != "I")
    letra = "C";
  else
    letra = EsUnoDe(categoria, "IR") ? "A" : "B";
}

// The name, and a CUIT for the registered categories.
bool IdentificacionValida(char categoria, const Argumentos& a) {
  if (EsBlanco(a[1]) && categoria != 'F') {
    MostrarError("Falta nombre cliente");
    return false;
  }
  if (EsUnoDe(categoria, "IRNEM") && SinBlancosFinales(a[4]) != "CUIT") {
    MostrarError("Tipo de documento debe ser \"CUIT\" en iva\"" + std::string(1, categoria) + "\"");
    return false;
  }
  return true;
}

// The customer as the customer-data command takes it.
struct Cliente {
  std::string nombre, direccion2, documento, iva;
  std::string_view codigo_doc;
};

// The customer's fields from arguments 1 to 9; a blank name is a final
// consumer, and an unregistered customer with the B mark gets letter B.
// A lone second associated document moves to the first place.
Cliente DatosCliente(char categoria, Argumentos& a) {
  ComprobanteEnCurso& c = Estado().comprobante;
  Cliente k;
  if (EsBlanco(a[1])) a[1] = "Consumidor final";
  k.nombre = std::string(SinBlancosFinales(a[1])) + " " + a[2];
  k.direccion2 = std::string(SinBlancosFinales(a[8])) + " " + a[9];
  std::string digitos;
  for (char ch : a[5])
    if (ch >= '0' && ch <= '9' && digitos.size() < 11) digitos += ch;
  k.documento = EnteroFijo(LeerEntero(digitos), 11);
  k.codigo_doc = CodigoDocumento(SinBlancosFinales(a[4]));
  char codigo_iva = CodigoIva(categoria);
  if (categoria == 'R' && c.Letra == "A" && SinBlancosFinales(a[6]) == "1") {
    codigo_iva = 'B';
    c.Letra = "B";
  }
  k.iva = std::string(1, codigo_iva);
  if (EsBlanco(a[10]) && !EsBlanco(a[11])) {
    a[10] = a[11];
    a[11].clear();
  }
  return k;
}

std::string_view ODel(std::string_view t) { return EsBlanco(t) ? kSinValor : t; }

// The opening command by kind and letter.
void EnviarApertura(char tipo, std::string_view estacion, std::string_view asociado) {
  ComprobanteEnCurso& c = Estado().comprobante;
  const bool a = c.Letra == "A";
  switch (tipo) {
    case 'P': EnviarHasar(hasar::kAbrirOtro, {"x", estacion, asociado}, kImprime); break;
    case 'R': EnviarHasar(hasar::kAbrirOtro, {"r", estacion, asociado}, kImprime); break;
    case 'Z': EnviarHasar(hasar::kAbrirOtro, {"u", estacion, asociado}, kImprime); break;
    case 'C': EnviarHasar(hasar::kAbrirOtro, {a ? "R" : "S", estacion}, kImprime); break;
    case 'D':
      EnviarHasar(hasar::kAbrirFiscal, {a ? "D" : "E", estacion}, kImprime);
      c.TipoDocumento = "F";
      break;
    default: EnviarHasar(hasar::kAbrirFiscal, {a ? "A" : "B", estacion}, kImprime); break;
  }
}

// Associated documents (arguments 10 and 11): their own command, or
// header lines 06 to 08 on printers without it.
void EnviarAsociados(const Argumentos& a) {
  EnviarHasar(hasar::kAsociado, {"1", kSinValor}, kTolera);
  if (ElEnlace().ComandoAceptado) {
    EnviarHasar(hasar::kAsociado, {"1", ODel(a[10])});
    EnviarHasar(hasar::kAsociado, {"2", ODel(a[11])});
  } else {
    GrabarTituloHasar(6, a[10]);
    GrabarTituloHasar(7, a[11]);
    GrabarTituloHasar(8, {});
  }
}

// Customer data, with the address when the printer takes it; otherwise
// the address goes to header lines 09 and 10.
void EnviarCliente(const Cliente& k, const Argumentos& a, bool formulario) {
  const int ancho_nombre = formulario ? 50 : 30, ancho_direccion = formulario ? 50 : 40;
  if (EsBlanco(a[7])) {
    EnviarHasar(hasar::kCliente, {k.nombre, k.documento, k.iva, k.codigo_doc, kSinValor}, kTolera);
  } else {
    const std::string direccion = std::string(SinBlancosFinales(a[7])) + " " + k.direccion2;
    EnviarHasar(hasar::kCliente,
                {Cortado(k.nombre, ancho_nombre), k.documento, k.iva, k.codigo_doc,
                 Cortado(direccion, ancho_direccion)},
                kTolera);
  }
  if (ElEnlace().ComandoAceptado) {
    GrabarTituloHasar(9, {});
    GrabarTituloHasar(10, {});
  } else {
    EnviarHasar(hasar::kCliente, {k.nombre, k.documento, k.iva, k.codigo_doc});
    GrabarTituloHasar(9, Cortado(a[7], ancho_direccion));
    GrabarTituloHasar(10, Cortado(k.direccion2, ancho_direccion));
  }
}

}  // namespace

void AbrirComprobanteHasar(Argumentos& a) {
  Parametros& p = Param();
  ComprobanteEnCurso& c = Estado().comprobante;
  if (p.LP_TipoComprobante == "RF") p.LP_TipoComprobante = "FC";
  const bool formulario = ModoFormulario();
  const std::string_view estacion = LeerDecimal(a[14]) == Decimal::Entero(1) ? "S" : "T";
  const char tipo_pedido = Mayuscula(a[12][0]);
  c.TipoDocumento = std::string(1, tipo_pedido);
  a[4] = Mayusculas(a[4]);
  CamposNumericos cifras;
  c.Copias = static_cast<uint8_t>(cifras.Acotado(LeerEntero(a[13]), 0, UINT8_MAX, "Copias", a[13]));
  if (!cifras.Caben() || !TipoPermitido(tipo_pedido, a)) return;
  if (!EsUnoDe(tipo_pedido, "RPCDZ")) c.TipoDocumento = formulario ? "F" : "T";

  if (ModoTicket()) {
    EnviarHasar(hasar::kAbrirFiscal, {"T", estacion}, kImprime);
    return;
  }

  const char categoria = a[3][0];
  if (!IvaValido(categoria, a)) return;
  AsignarLetra(categoria);
  if (!IdentificacionValida(categoria, a)) return;
  const Cliente cliente = DatosCliente(categoria, a);

  if (formulario)
    EnviarHasar(hasar::kAjustarFormulario, {"9", std::to_string(c.Copias)},
                {.tolera = true, .papel = true});
  EnviarAsociados(a);
  EnviarCliente(cliente, a, formulario);
  EnviarApertura(c.TipoDocumento.Valor()[0], estacion, a[10]);
}

}  // namespace fiscal
