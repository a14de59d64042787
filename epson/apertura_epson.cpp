// Opening an Epson fiscal document (order 216): kind, letter, customer
// checks and the open command, retried with substitutes for the address
// and reference fields the printer refuses.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

namespace {

char Mayuscula(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool Contiene(std::string_view lista, std::string_view valor) {
  return valor.size() == 1 && lista.find(valor) != std::string_view::npos;
}

// Kinds that need a capability of the printer.
struct ClaseDocumento {
  char letra;
  const uint8_t& habilitada;
  std::string_view rechazo;
  char codigo, codigo_tf;  // sent in invoice mode; the second with "TF"
  bool letra_x;
};

const ClaseDocumento kClases[] = {
    {'R', LP_EmiteRTO, "La impresora no emite remitos", 'E', 'E', true},
    {'P', LP_EmitePAG, "La impresora no emite recibos", 'L', 'L', true},
    {'C', LP_EmiteCRE, "La impresora no emite notas de credito", 'N', 'M', false},
    {'D', LP_EmiteFAC, "La impresora no emite notas de debito", 'D', 'T', false},
    {'Z', LP_EmiteCOT, "La impresora no emite cotizaciones", 'C', 'C', true},
};

// The digits of an identification number, at most 11.
std::string Digitos(std::string_view texto) {
  std::string r;
  for (char c : texto)
    if (c >= '0' && c <= '9' && r.size() < 11) r += c;
  return r;
}

// The fields the printer may refuse, by their number in the open command,
// and the substitutes sent instead.
constexpr int kCampoDomicilio = 14, kCampoRemito = 17;

// Sends the open command; a refused address or reference is replaced and
// sent again, silently, up to three sends; a final failure is sent once
// more so that the operator sees it as the host chose.
void EnviarApertura(std::array<std::string, 19>& campos) {
  auto enviar = [&] {
    const std::vector<std::string_view> vistas(campos.begin(), campos.end());
    EnviarImpreso(epson::kAbrirFactura, vistas);
  };
  {
    ErroresCallados callados;
    for (int intento = 1;; ++intento) {
      enviar();
      if (intento == 3) break;
      const uint8_t rechazado = ElEnlace().CampoRechazado;
      if (rechazado == kCampoDomicilio)
        campos[kCampoDomicilio - 1] = "CIUDAD";
      else if (rechazado == kCampoRemito)
        campos[kCampoRemito - 1] = "SIN REMITO";
      else
        break;
    }
  }
  if (LP_Error) enviar();
}

// The kind asked for in argument 12 and the copies in 13, into the
// document in progress; false (with the error shown) when the printer is
// not set up for the kind or a receipt or credit note names nothing.
bool ElegirClase(const Argumentos& a, const ClaseDocumento*& clase) {
  ComprobanteEnCurso& doc = Estado().comprobante;
  const char letra_pedida = Mayuscula(a[12][0]);
  doc.TipoDocumento = std::string(1, letra_pedida);
  CamposNumericos cifras;
  const int64_t copias = cifras.Acotado(LeerEntero(a[13]), 0, UINT8_MAX, "Copias", a[13]);
  if (!cifras.Caben()) return false;
  doc.Copias = static_cast<uint8_t>(std::max<int64_t>(copias, 1));

  clase = nullptr;
  for (const auto& c : kClases)
    if (c.letra == letra_pedida) clase = &c;
  if (clase && !clase->habilitada) {
    MostrarError(clase->rechazo);
    return false;
  }
  const bool sin_referencias = EsBlanco(a[10]) && EsBlanco(a[11]);
  if (letra_pedida == 'P' && sin_referencias) {
    MostrarError("Debe indicar el numero de recibo");
    return false;
  }
  if (letra_pedida == 'C' && sin_referencias) {
    MostrarError("Debe indicar que facturas cancela el credito");
    return false;
  }
  if (!clase) doc.TipoDocumento = Param().LP_TipoComprobante == "FC" ? "F" : "T";
  return true;
}

// The customer of an invoice-mode document as the open command sends it.
struct Cliente {
  std::string categoria;    // IVA category, one letter or empty
  std::string_view emisor;  // the issuer's IVA category
  bool marca_b = false;     // argument 6 "1"
  std::string tipo_documento, numero;
};

// The IVA categories of customer (argument 3) and issuer.
bool LeerCategorias(const Argumentos& a, Cliente& c) {
  const std::string_view enviado = SinBlancosFinales(a[3]);
  c.categoria = enviado.substr(0, 1) == " " ? "" : std::string(enviado.substr(0, 1));
  if (!Contiene("IRNEMFSVW", c.categoria)) {
    MostrarError("Mal tipo de iva cliente|Enviado=" + std::string(enviado));
    return false;
  }
  c.emisor = Param().LP_TipoIva.Valor();
  if (!Contiene("IRNEMVW", c.emisor)) {
    MostrarError("Mal tipo de iva emisor|Enviado=" + std::string(c.emisor));
    return false;
  }
  c.marca_b = Recortado(a[6]) == "1";
  return true;
}

// A registered issuer gives "A" to registered customers (and to
// unregistered ones without the B mark), "B" to the rest; any other
// issuer gives "C".
void AsignarLetra(const Cliente& c) {
  Texto<1>& letra = Estado().comprobante.Letra;
  if (c.emisor == "I")
    letra = c.categoria == "I" || (c.categoria == "R" && !c.marca_b) ? "A" : "B";
  else
    letra = "C";
}

// The customer's name, and the identification (arguments 4 and 5) that
// registered categories must give as a CUIT; the number goes out as 11
// digits, or DEL and "0" when there is none.
bool LeerIdentificacion(const Argumentos& a, Cliente& c) {
  if (EsBlanco(a[1]) && c.categoria != "F") {
    MostrarError("Falta nombre cliente");
    return false;
  }
  c.numero = Digitos(a[5]);
  if (Contiene("IRNEM", c.categoria)) {
    if (SinBlancosFinales(a[4]) != "CUIT") {
      MostrarError("Tipo de comprobante debe ser \"CUIT\" en iva\"" + c.categoria + "\"");
      return false;
    }
    if (LeerEntero(c.numero) == 0) {
      MostrarError("Debe indicar el numero de CUIT");
      return false;
    }
  }
  for (char ch : a[4].substr(0, 4)) c.tipo_documento += Mayuscula(ch);
  if (LeerEntero(c.numero) == 0) {
    c.tipo_documento = kDEL;
    c.numero = "0";
  } else {
    c.numero.insert(0, 11 - c.numero.size(), '0');
  }
  return true;
}

// The 19 fields of the open command; a kind of the table sends its own
// code (and letter X where it has one).
std::array<std::string, 19> CamposApertura(const Argumentos& a, const ClaseDocumento* clase,
                                           const Cliente& c, std::string_view obra_social) {
  const Parametros& p = Param();
  ComprobanteEnCurso& doc = Estado().comprobante;
  if (clase) {
    doc.TipoDocumento =
        std::string(1, p.LP_TipoComprobante == "TF" ? clase->codigo_tf : clase->codigo);
    if (clase->letra_x) doc.Letra = "X";
  }
  const int ancho = LP_LonLinNoF;
  return {
      std::string(doc.TipoDocumento.Valor()),
      p.LP_PapelContinuo == "S" ? "C" : "S",
      std::string(doc.Letra.Valor()),
      std::to_string(doc.Copias),
      p.LP_PapelPreimpreso == "S" ? "F" : "P",
      "12",
      std::string(c.emisor),
      c.categoria,
      Cortado(a[1], ancho, true),
      Cortado(a[2], ancho, true),
      c.tipo_documento,
      c.numero,
      c.marca_b ? "B" : "N",
      Cortado(a[7], ancho, true),
      Cortado(a[8], ancho, true),
      Cortado(a[9], ancho, true),
      Cortado(a[10], ancho, true),
      Cortado(a[11], ancho, true),
      std::string(obra_social),
  };
}

}  // namespace

void AbrirComprobante(Argumentos& a) {
  Parametros& p = Param();
  if (p.LP_TipoComprobante == "RF") p.LP_TipoComprobante = "FC";
  const ClaseDocumento* clase;
  if (!ElegirClase(a, clase)) return;
  const std::string_view obra_social = p.LP_OSocEmitir ? "G" : "C";
  if (ModoTicket()) {
    EnviarImpreso(epson::kAbrirTique, {obra_social});
    return;
  }
  Cliente cliente;
  if (!LeerCategorias(a, cliente)) return;
  AsignarLetra(cliente);
  if (!LeerIdentificacion(a, cliente)) return;
  std::array<std::string, 19> campos = CamposApertura(a, clase, cliente, obra_social);
  EnviarApertura(campos);
}

}  // namespace fiscal
