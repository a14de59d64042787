/*
 * Reads the card and health-insurance coupon arguments as the coupons use them, and builds the
 * card coupon's lines. There is one labelled line per non-blank argument, plus the expiry even
 * when blank, then the signature blocks the parameters ask for.
 */
#include "common/cupones.h"

#include <algorithm>

#include "common/estado.h"
#include "common/texto.h"

namespace fiscal {

namespace {

constexpr size_t kAnchoValor = 20;
constexpr int kArgumentoVencimiento = 4;
constexpr int kArgumentoCopias = 6;
// A larger copy count is cut down to this value rather than refused.
constexpr uint8_t kCopiasMaximas = 4;

// 15 characters each, so the values line up.
constexpr std::string_view kRotulos[kArgumentosCupon] = {
    "Tipo:          ", "Tarjeta:       ", "Cliente:       ", "Vencimiento:   ", "Establ. Nro.:  ",
    "Cupon Nro.:    ", "Autoriz. Nro.: ", "Operacion:     ", "Importe:       ", "Cant. Cuotas:  ",
    "Moneda:        ", "Terminal Nro.: ", "Lote Nro.:     ", "Tiquet Ref.:   "};

// The blocks the customer writes on: two spacer lines, a rule and the
// caption below it, 40 characters each.
constexpr std::string_view kEspaciador = ".                                       ";
constexpr std::string_view kRaya = "________________________________________";
constexpr std::string_view kFirma = "             FIRMA CLIENTE              ";
constexpr std::string_view kAclaracion = "               ACLARACION               ";
constexpr std::string_view kTelefono = "                TELEFONO                ";

}  // namespace

std::string_view ValorCupon(const Argumentos& a, int n) {
  // The view points into a's buffer, so it is valid only while that Argumentos lives unchanged.
  return SinBlancosFinales(std::string_view(a[n]).substr(0, kAnchoValor));
}

std::string VencimientoCupon(const Argumentos& a) {
  const std::string& v = a[kArgumentoVencimiento];
  return EsBlanco(v) ? "000000" : v.substr(0, 4) + "01";
}

Decimal ImporteCupon(const Argumentos& a, CamposNumericos& cifras) {
  return cifras.Numero(ValorCupon(a, kArgumentoImporte), "Importe");
}

uint8_t CopiasCupon(const Argumentos& a, CamposNumericos& cifras) {
  const std::string& argumento = a[kArgumentoCopias];
  // Acotado bounds the count to 0..255 and notes anything outside that range in cifras; the result
  // is then capped at 4, so "9" gives 4.
  const int64_t copias = cifras.Acotado(LeerEntero(argumento), 0, UINT8_MAX, "Copias", argumento);
  return static_cast<uint8_t>(std::min<int64_t>(copias, kCopiasMaximas));
}

std::vector<std::string> LineasCuponTarjeta(const Argumentos& a, Decimal importe) {
  std::vector<std::string> lineas;
  for (int n = 1; n <= kArgumentosCupon; ++n) {
    std::string linea(kRotulos[n - 1]);
    if (n == kArgumentoVencimiento) {
      // Printed even when blank (00/00), as month/year.
      const std::string v = VencimientoCupon(a);
      // From yymm, characters 2-3 are the month and 0-1 the year, giving mm/yy; a blank expiry
      // shows 00/00.
      linea += v.substr(2, 2) + "/" + v.substr(0, 2);
    } else if (EsBlanco(a[n])) {
      continue;
    } else if (n == kArgumentoImporte) {
      // The amount printed is the parsed number from the caller, not the raw argument text.
      linea += ImporteVisible(importe);
    } else {
      linea += ValorCupon(a, n);
    }
    lineas.push_back(std::move(linea));
  }
  const Parametros& p = Param();
  const struct {
    uint8_t pedido;
    std::string_view leyenda;
  } bloques[] = {
      {p.LP_TarjFirma, kFirma}, {p.LP_TarjAclaracion, kAclaracion}, {p.LP_TarjTelefono, kTelefono}};
  // Each requested block adds four lines: two spacers, the rule, then its caption. A parameter of
  // 0 adds nothing.
  for (const auto& b : bloques)
    if (b.pedido != 0)
      for (std::string_view l : {kEspaciador, kEspaciador, kRaya, b.leyenda})
        lineas.emplace_back(l);
  return lineas;
}

}  // namespace fiscal
