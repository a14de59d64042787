// A printer's parameters read as its driver reads them.
#include <string>

#include "common/perfil.h"
#include "common/texto.h"
#include "documento/familias.h"

namespace documento {

// Reads each key from the section named "Impresora Fiscal" plus the number, with trailing blanks
// trimmed. Missing keys fall back to the family's rules or to the row of the model table matching
// the document kind and model.
Impresora LeerImpresora(Familia familia, std::string_view archivo, std::string_view numero,
                        std::string_view modelo) {
  const ReglasFamilia& reglas = Reglas(familia);
  const std::string seccion =
      std::string(fiscal::SinBlancosFinales("Impresora Fiscal" + std::string(numero)));
  // Cuts the value to ancho characters before dropping trailing blanks, so "FCX" read with ancho 2
  // yields "FC".
  auto texto = [&](std::string_view clave, std::string_view defecto, size_t ancho) {
    return std::string(fiscal::SinBlancosFinales(
        fiscal::LeerPerfil(archivo, seccion, clave, defecto).substr(0, ancho)));
  };
  // Numbers land in the driver's variables: 8 bits for lengths, flags and
  // decimals, 32 for the maxima.
  auto byte = [&](std::string_view clave, long defecto) {
    // The cast to uint8_t wraps as an 8-bit variable would: 300 reads as 44 and -1 as 255.
    return static_cast<int>(static_cast<uint8_t>(
        fiscal::LeerEntero(texto(clave, std::to_string(defecto), std::string::npos))));
  };
  auto entero32 = [&](std::string_view clave) {
    // Truncating to 32 bits and then widening keeps the sign, so 4294967295 reads as -1.
    return static_cast<int64_t>(
        static_cast<int32_t>(fiscal::LeerEntero(texto(clave, "0", std::string::npos))));
  };

  Impresora i;
  i.familia = familia;
  i.tipo_comprobante = texto("LP_TipoComprobante", reglas.tipo_comprobante_defecto, 2);
  // Replaced before the model lookup, so an RF printer takes the FC row's defaults.
  if (i.tipo_comprobante == "RF") i.tipo_comprobante = "FC";  // as the opening order does
  i.tipo_iva = texto("LP_TipoIva", "I", 1);
  i.osoc_emitir = byte("LP_OSocEmitir", 0) != 0;
  i.permitir_acentos = texto("LP_PermitirAcentos", "N", 1) == "S";
  i.can_decimales = byte("LP_CanDecimales", 0);
  i.pre_decimales = byte("LP_PreDecimales", 0);
  i.can_maxima = entero32("LP_CanMaxima");
  i.pre_maximo = entero32("LP_PreMaximo");

  // The row's six lengths and five issue flags are used by index, so both pairs of arrays below
  // must stay in that row's order.
  const fiscal::FilaModelo* fila =
      fiscal::BuscarFilaModelo(reglas.modelos, i.tipo_comprobante, modelo);
  int* longitudes[] = {&i.lon_obs_fac,  &i.lon_lin_fac, &i.lon_pag_fac,
                       &i.lon_lin_no_f, &i.lon_lin_pag, &i.lon_lin_cot};
  const char* claves_longitud[] = {"LP_LonObsFac", "LP_LonLinFac", "LP_LonPagFac",
                                   "LP_LonLinNoF", "LP_LonLinPag", "LP_LonLinCot"};
  for (int k = 0; k < 6; ++k) *longitudes[k] = byte(claves_longitud[k], fila->longitudes[k]);
  bool* emite[] = {&i.emite_fac, &i.emite_cre, &i.emite_rto, &i.emite_pag, &i.emite_cot};
  const char* claves_emite[] = {"LP_EmiteFAC", "LP_EmiteCRE", "LP_EmiteRTO", "LP_EmitePAG",
                                "LP_EmiteCOT"};
  // Any nonzero value, including a wrapped one, counts as issuing.
  for (int k = 0; k < 5; ++k) *emite[k] = byte(claves_emite[k], fila->emite[k]) != 0;
  return i;
}

}  // namespace documento
