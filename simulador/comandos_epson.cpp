// The Epson command set: status letters, ticket commands (40h, A to E),
// invoice commands (60h, b to f), non-fiscal documents, closings, reports,
// set-up, titles, clock and coupons.
#include <algorithm>
#include <cmath>

#include "simulador/formato.h"
#include "simulador/impresora.h"

namespace simulador {

// Where a letter has an upper and a lower form, the uppercase one is the ticket variant and the
// lowercase one the invoice variant. A form that does not match doc_.modo_ticket of the open
// document is rejected with kFiscalEstado.
Impresora::Salida Impresora::EjecutarEpson(const Trama& t) {
  switch (t.codigo) {
    case '*': return EpsonEstado(t);
    case 0x40: return EpsonAbrirTicket(t);
    case 0x60: return EpsonAbrirFactura(t);
    case 'A':
      // Free text is taken only inside an open ticket; field 1 is printed as it comes.
      if (doc_.tipo != Doc::Fiscal || !doc_.modo_ticket) return Rechazo(kFiscalEstado);
      Imprimir(Campo(t, 1));
      return {};
    case 'B': return EpsonItem(t, true);
    case 'b': return EpsonItem(t, false);
    case 'C':
    case 'c':
      // Subtotal and payment are also let through when no fiscal document is open; the form check
      // applies only while one is.
      if (doc_.tipo == Doc::Fiscal && doc_.modo_ticket != (t.codigo == 'C'))
        return Rechazo(kFiscalEstado);
      return Subtotal(t);
    case 'D':
    case 'd':
      if (doc_.tipo == Doc::Fiscal && doc_.modo_ticket != (t.codigo == 'D'))
        return Rechazo(kFiscalEstado);
      return EpsonPago(t);
    case 'E': return EpsonCerrar(t, true);
    case 'e': return EpsonCerrar(t, false);
    case 'f': {
      // A perception is taken only inside an open invoice; its amount comes from field 3 and its
      // description from field 1.
      if (doc_.tipo != Doc::Fiscal || doc_.modo_ticket) return Rechazo(kFiscalEstado);
      long double importe;
      if (!LeerNumero(Campo(t, 3), 2, importe)) return Rechazo(kFiscalCampo, 3);
      return Percepcion(Campo(t, 1), importe);
    }
    case 'H': return AbrirNoFiscal();
    case 'I':
      // Also the free text of an open quotation.
      if (doc_.tipo == Doc::Fiscal && doc_.clase == 'C' && !doc_.modo_ticket) {
        Imprimir(Campo(t, 1));
        return {};
      }
      return TextoNoFiscal(Campo(t, 1));
    case 'J': return CerrarNoFiscal();
    case '9':
      // Field 1 must be X or Z, and its first character selects the closing.
      if (!Uno(Campo(t, 1), "XZ")) return Rechazo(kFiscalCampo, 1);
      return Cierre(Campo(t, 1)[0]);
    case ':':
    case ';': return Informe(t);
    case 'R':
    case 'S': return Avanzar(Campo(t, 1));
    case 'X': return FijarReloj(t);
    case 'Y': return LeerReloj();
    case ']': return GrabarTitulo(t);
    case '^': return LeerTitulo(t);
    case 'O': return EpsonCupon(t);
    case 'Z': return EpsonFormulario(t);
    case 'K':
    case '{':
    case 0x7C:
    case '[':   // loose-sheet set-up
    case '\\':  // form feed and sheet handling
      // These set-up codes are answered with no fields and change no state.
      return {};
    default: return Rechazo(kFiscalDesconocido);
  }
}

Impresora::Salida Impresora::EpsonEstado(const Trama& t) {
  // Field 1 selects the status letter, and "N" is used when the frame has no fields. Any other
  // letter is rejected on field 1.
  std::string letra = t.campos.empty() ? "N" : t.campos[0];
  Salida s;
  if (letra == "N") {
    // The start of the day is split into its first six characters and the rest; twelve zeros stand
    // in when none is recorded.
    std::string inicio = inicio_jornada_.empty() ? "000000000000" : inicio_jornada_;
    s.campos = {std::to_string(ultimo_numero_),
                inicio.substr(0, 6),
                inicio.substr(6),
                std::to_string(ultimo_z_),
                "0",
                "0",
                modelo_.serie,
                ""};
  } else if (letra == "P") {
    s.campos = {"64", "80", "136", "40", "0", "S", "S", "S", "2", "R", modelo_.nombre};
  } else if (letra == "C") {
    s.campos = {modelo_.cuit,
                modelo_.punto_venta,
                std::string(1, modelo_.categoria_iva),
                "2100",
                "00000100000",
                "",
                modelo_.razon_social};
  } else if (letra == "A") {
    // Each of these two values is sent twice in the answer, in fields 2 and 3 and in fields 4 and
    // 5.
    std::string bc = std::to_string(Ultimo("TFD", "BC")), a = std::to_string(Ultimo("TFD", "A"));
    s.campos = {std::to_string(ultimo_z_),
                bc,
                bc,
                a,
                a,
                std::to_string(Ultimo("H", "X")),
                std::to_string(Ultimo("OELC", "X")),
                "0",
                std::to_string(Ultimo("NM", "A")),
                std::to_string(Ultimo("NM", "BC")),
                std::to_string(Ultimo("E", "X"))};
  } else if (letra == "D") {
    // Reports the open document. With nothing open, both fields are "N"; a non-fiscal document
    // gives "O" and "N". An open invoice of class F, letter A answers "FC" and "A".
    std::string modo = "N", tipo = "N";
    if (doc_.tipo == Doc::NoFiscal) {
      modo = "O";
    } else if (doc_.tipo == Doc::Fiscal) {
      if (doc_.modo_ticket)
        modo = "TQ";
      else if (doc_.clase == 'T' || doc_.clase == 'M')
        modo = "I";
      else if (doc_.clase == 'E' || doc_.clase == 'L' || doc_.clase == 'C')
        modo = "H";
      else
        modo = "FC";
      tipo = std::string(1, doc_.letra);
    }
    s.campos = {modo, tipo};
  } else {
    return Rechazo(kFiscalCampo, 1);
  }
  return s;
}

Impresora::Salida Impresora::EpsonAbrirTicket(const Trama& t) {
  // Field 1 is optional but, when present, must be C or G. Every ticket opens as class T, letter B
  // in ticket mode.
  if (!t.campos.empty() && !Uno(t.campos[0], "CG")) return Rechazo(kFiscalCampo, 1);
  return AbrirFiscal('T', 'B', true, false);
}

Impresora::Salida Impresora::EpsonAbrirFactura(const Trama& t) {
  // Each checked field with the values it may take; "" = any text.
  struct Regla {
    size_t campo;
    const char* permitidos;
  };
  static const Regla reglas[] = {{1, "TFNMDELC"}, {2, "CS"},        {3, "ABCX"}, {5, "FP"},
                                 {7, "IRNEMVW"},  {8, "IRNEMFSVW"}, {13, "BN"},  {19, "GC"}};
  // Rules are checked in table order, so the lowest-numbered bad field is the one reported.
  for (const auto& r : reglas)
    if (!Uno(Campo(t, r.campo), r.permitidos))
      return Rechazo(kFiscalCampo, static_cast<int>(r.campo));
  long copias;
  if (!LeerEntero(Campo(t, 4), copias)) return Rechazo(kFiscalCampo, 4);
  long documento;
  // Only the first nine characters of field 12 need to read as an integer.
  if (!LeerEntero(Campo(t, 12).substr(0, 9), documento)) return Rechazo(kFiscalCampo, 12);
  char clase = Campo(t, 1)[0], letra = Campo(t, 3)[0];
  Salida s = AbrirFiscal(clase, letra, false, false);
  // Header lines print only when the opening succeeded. Fields that are DEL or empty are skipped,
  // while field 11 prints with field 12 unless it is DEL.
  if (s.rechazo == 0) {
    for (size_t n : {9u, 10u, 14u, 15u, 16u})
      if (Campo(t, n) != "\x7F" && !Campo(t, n).empty()) Imprimir(Campo(t, n));
    if (Campo(t, 11) != "\x7F") Imprimir(Campo(t, 11) + " " + Campo(t, 12));
    for (size_t n : {17u, 18u})
      if (Campo(t, n) != "\x7F" && !Campo(t, n).empty()) Imprimir("Ref.: " + Campo(t, n));
  }
  return s;
}

Impresora::Salida Impresora::EpsonItem(const Trama& t, bool ticket) {
  // The item's form, ticket or invoice, must match the open document.
  if (doc_.tipo != Doc::Fiscal || doc_.modo_ticket != ticket) return Rechazo(kFiscalEstado);
  long double cantidad, precio, tasa, interno = 0;
  if (Campo(t, 1).empty()) return Rechazo(kFiscalCampo, 1);
  if (!LeerNumero(Campo(t, 2), 3, cantidad) || cantidad <= 0) return Rechazo(kFiscalCampo, 2);
  if (!LeerNumero(Campo(t, 3), 2, precio) || precio < 0) return Rechazo(kFiscalCampo, 3);
  // The rate field must be exactly four characters long.
  if (Campo(t, 4).size() != 4 || !LeerNumero(Campo(t, 4), 2, tasa)) return Rechazo(kFiscalCampo, 4);
  if (!Uno(Campo(t, 5), "MmRr")) return Rechazo(kFiscalCampo, 5);
  // The internal tax sits in field 8 for tickets and in field 12 for invoices. Left empty, it
  // stays zero.
  size_t campo_interno = ticket ? 8 : 12;
  if (!Campo(t, campo_interno).empty() && !LeerNumero(Campo(t, campo_interno), 8, interno))
    return Rechazo(kFiscalCampo, static_cast<int>(campo_interno));
  if (!ticket) {
    // Invoices: the extra description lines travel with the item.
    for (size_t n : {8u, 9u, 10u})
      if (doc_.tipo == Doc::Fiscal && !Campo(t, n).empty() && Campo(t, n) != "\x7F")
        Imprimir(Campo(t, n));
  }
  bool negativo = Campo(t, 5) == "R" || Campo(t, 5) == "r";
  // On letter A documents the price comes without IVA.
  bool neto = doc_.letra == 'A';
  // The rate goes to Item in hundredths, rounded, so a rate of 21 becomes 2100.
  return Item(Campo(t, 1), cantidad, precio, static_cast<int>(std::lround(tasa * 100)), negativo,
              neto, interno);
}

Impresora::Salida Impresora::EpsonPago(const Trama& t) {
  long double importe;
  // The amount is checked before the qualifier, so even a cancel "C" needs a readable,
  // non-negative amount.
  if (!LeerNumero(Campo(t, 2), 2, importe) || importe < 0) return Rechazo(kFiscalCampo, 2);
  const std::string& q = Campo(t, 3);
  // "T" pays and "t" reverses a payment with the negated amount. "D" is a discount passed as
  // negative, and "R" a surcharge passed as positive.
  if (q == "C") return Cancelar();
  if (q == "T") return Pagar(Campo(t, 1), importe);
  if (q == "t") return Pagar(Campo(t, 1), -importe);
  if (q == "D") return Ajuste(Campo(t, 1), -importe);
  if (q == "R") return Ajuste(Campo(t, 1), importe);
  return Rechazo(kFiscalCampo, 3);
}

Impresora::Salida Impresora::EpsonCerrar(const Trama& t, bool ticket) {
  if (doc_.tipo != Doc::Fiscal || doc_.modo_ticket != ticket) return Rechazo(kFiscalEstado);
  if (!ticket) {
    // An invoice close must repeat the class and the letter the document was opened with.
    if (Campo(t, 1) != std::string(1, doc_.clase)) return Rechazo(kFiscalCampo, 1);
    if (Campo(t, 2) != std::string(1, doc_.letra)) return Rechazo(kFiscalCampo, 2);
  }
  return CerrarFiscal();
}

namespace {

bool EsDel(const std::string& campo) { return campo == "\x7F"; }
// A field counts as given when it is neither empty nor DEL.
bool Dado(const std::string& campo) { return !campo.empty() && !EsDel(campo); }
// A mark field holds either P, print the line, or DEL, leave it out.
bool Marca(const std::string& campo) { return campo == "P" || EsDel(campo); }
// Requires exactly n characters, every one a decimal digit.
bool Cifras(const std::string& campo, size_t n) {
  return campo.size() == n &&
         std::all_of(campo.begin(), campo.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A coordinate of a zone: 2 or 3 characters, digits after leading blanks.
bool Coordenada(const std::string& campo, int& valor) {
  // The 2 to 3 character length includes the leading blanks: " 5" and "  5" both give 5, while "5"
  // is refused for its length.
  size_t i = campo.find_first_not_of(' ');
  long v;
  if (campo.size() < 2 || campo.size() > 3 || i == std::string::npos ||
      !LeerEntero(campo.substr(i), v))
    return false;
  valor = static_cast<int>(v);
  return true;
}

}  // namespace

// The coupon command: "01" a card coupon of 22 fields, "02" a
// health-insurance coupon of 19; "P" in the last fields prints the lines
// the customer fills in, DEL leaves them out.
Impresora::Salida Impresora::EpsonCupon(const Trama& t) {
  // Coupons print only when no document is open.
  if (doc_.tipo != Doc::Ninguno) return Rechazo(kFiscalEstado);
  const bool tarjeta = Campo(t, 1) == "01";
  if (!tarjeta && Campo(t, 1) != "02") return Rechazo(kFiscalCampo, 1);
  const size_t cuantos = tarjeta ? 22 : 19;
  // The count of fields must be exact. Too few reports the field just after the last one sent; too
  // many reports cuantos + 1, so a card coupon with 20 fields reports field 21.
  if (t.campos.size() != cuantos)
    return Rechazo(kFiscalCampo, static_cast<int>(std::min(t.campos.size(), cuantos) + 1));
  const size_t primera_marca = tarjeta ? 20 : 15;
  // The mark fields are 20 to 22 on a card coupon and 15 to 19 on a health-insurance coupon.
  for (size_t n = primera_marca; n <= cuantos; ++n)
    if (!Marca(Campo(t, n))) return Rechazo(kFiscalCampo, static_cast<int>(n));
  const std::string& vencimiento = Campo(t, 5);
  long double importe = 0;
  if (tarjeta) {
    // A card coupon must leave fields 8 and 16 to 18 empty or DEL.
    for (size_t n : {8u, 16u, 17u, 18u})
      if (Dado(Campo(t, n))) return Rechazo(kFiscalCampo, static_cast<int>(n));
    // The expiry must be six digits, and its third and fourth characters are a month from 0 to 12.
    // Month 0 is allowed only when the whole field is zeros, meaning no expiry; otherwise the
    // month prints before the first two characters.
    int mes = Cifras(vencimiento, 6) ? std::stoi(vencimiento.substr(2, 2)) : -1;
    if (mes < 0 || mes > 12 || (mes == 0 && vencimiento != "000000"))
      return Rechazo(kFiscalCampo, 5);
    // The card amount must be exactly eleven digits.
    if (!Cifras(Campo(t, 11), 11) || !LeerNumero(Campo(t, 11), 2, importe))
      return Rechazo(kFiscalCampo, 11);
  } else if (Campo(t, 8) != "000000") {
    return Rechazo(kFiscalCampo, 8);
  }

  ImprimirEncabezado();
  auto linea = [&](const char* etiqueta, size_t n) {
    if (Dado(Campo(t, n))) Imprimir(etiqueta + Campo(t, n));
  };
  auto para_llenar = [&](const char* que, size_t n) {
    if (Campo(t, n) == "P") Imprimir(que + std::string(": ______________________"));
  };
  if (tarjeta) {
    Imprimir("CUPON DE TARJETA");
    linea("", 2);
    linea("Tarjeta: ", 3);
    linea("Cliente: ", 4);
    if (vencimiento != "000000")
      Imprimir("Vencimiento: " + vencimiento.substr(2, 2) + "/" + vencimiento.substr(0, 2));
    linea("Comercio: ", 6);
    linea("Cupon: ", 7);
    linea("Autorizacion: ", 9);
    linea("Operacion: ", 10);
    linea("Cuotas: ", 12);
    linea("Moneda: ", 13);
    linea("Terminal: ", 14);
    linea("Lote: ", 15);
    linea("Tique: ", 19);
    ImprimirColumnas("Importe", ImporteRollo(importe));
    para_llenar("Firma", 20);
    para_llenar("Aclaracion", 21);
    para_llenar("Telefono", 22);
  } else {
    Imprimir("CUPON DE OBRA SOCIAL");
    linea("Obra social: ", 2);
    linea("Afiliado: ", 6);
    linea("", 7);
    linea("", 13);
    linea("", 14);
    para_llenar("Domicilio", 15);
    para_llenar("Documento", 16);
    para_llenar("Firma", 17);
    para_llenar("Aclaracion", 18);
    para_llenar("Telefono", 19);
  }
  // The "OX" counter is incremented first, and the new value is the number answered to the host.
  long numero = ++numeros_["OX"];
  ++jornada_.homologados;
  ImprimirPie();
  Salida s;
  s.campos.push_back(std::to_string(numero));
  s.trabajo_ms = 600;
  return s;
}

// Form set-up and print zones. The form's size ("P", "P", "S", "U",
// columns, lines) bounds the zones ("P", "C", "Z", "U", zone, first column,
// first line, last column, last line); the other set-up commands are taken
// as they come.
Impresora::Salida Impresora::EpsonFormulario(const Trama& t) {
  // Forms and zones can be set up only when no document is open.
  if (doc_.tipo != Doc::Ninguno) return Rechazo(kFiscalEstado);
  if (Campo(t, 1) != "P") return Rechazo(kFiscalCampo, 1);
  // The size command records the form's columns and lines. A frame that is neither this command
  // nor a C/Z zone command is accepted without effect.
  if (Campo(t, 2) == "P" && Campo(t, 3) == "S" && Campo(t, 4) == "U") {
    long columnas, lineas;
    if (!LeerEntero(Campo(t, 5), columnas) || columnas < 1) return Rechazo(kFiscalCampo, 5);
    if (!LeerEntero(Campo(t, 6), lineas) || lineas < 1) return Rechazo(kFiscalCampo, 6);
    columnas_formulario_ = static_cast<int>(columnas);
    lineas_formulario_ = static_cast<int>(lineas);
    return {};
  }
  if (Campo(t, 2) != "C" || Campo(t, 3) != "Z") return {};
  if (t.campos.size() != 9)
    return Rechazo(kFiscalCampo, t.campos.size() < 9 ? static_cast<int>(t.campos.size()) + 1 : 10);
  if (Campo(t, 4) != "U") return Rechazo(kFiscalCampo, 4);
  long numero;
  // The zone number must be exactly three digits.
  if (!Cifras(Campo(t, 5), 3) || !LeerEntero(Campo(t, 5), numero)) return Rechazo(kFiscalCampo, 5);
  ZonaImpresion z;
  // The pointers let one loop fill first column, first line, last column and last line from fields
  // 6 to 9 in order.
  int* partes[] = {&z.columna1, &z.linea1, &z.columna2, &z.linea2};
  for (size_t i = 0; i < 4; ++i)
    if (!Coordenada(Campo(t, 6 + i), *partes[i]))
      return Rechazo(kFiscalCampo, static_cast<int>(6 + i));
  // Columns must stay below the form width while lines may reach the line count. Both bounds apply
  // only after a size was set: with 80 columns, column 79 passes and 80 fails.
  if (z.columna2 < z.columna1 || (columnas_formulario_ > 0 && z.columna2 >= columnas_formulario_))
    return Rechazo(kFiscalCampo, 8);
  if (z.linea2 < z.linea1 || (lineas_formulario_ > 0 && z.linea2 > lineas_formulario_))
    return Rechazo(kFiscalCampo, 9);
  // Defining the same zone number again replaces the earlier zone.
  zonas_[static_cast<int>(numero)] = z;
  return {};
}

}  // namespace simulador
