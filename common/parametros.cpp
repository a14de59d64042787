/*
 * Loads and saves the driver's parameters as keys of one profile section, named after the printer
 * number, in the file given by ArchivoParametros. Reading goes key by key through LeerPerfil, each
 * key with its own default. The length and issue keys default to the variables' current values, so
 * the model values set by AplicarModelo must be in place before they are read. Saving gathers
 * every key in a Grabacion and hands them to the profile layer in one EscribirPerfil call, after
 * stamping the time in LP_ParametrosLeidos and under the key "Grabacion".
 */
#include "common/parametros.h"

#include <cstdio>
#include <string>

#include "common/driver.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"

namespace fiscal {

namespace {

// A blank or all-blank value makes the profile layer fall back to its default file.
std::string_view Archivo() { return Estado().ArchivoParametros.Valor(); }

std::string Leer(std::string_view clave, std::string_view defecto) {
  return LeerPerfil(Archivo(), SeccionParametros(), clave, defecto);
}

// The key's default is the variable's own value, so a missing key leaves it as it was: with
// LP_LonLinFac at 40 from the model and no key, Leer returns "40" and 40 is stored again.
template <typename T>
void LeerNumero(std::string_view clave, T& variable) {
  variable = static_cast<T>(LeerEntero(Leer(clave, std::to_string(variable))));
}

// The variable's current value is ignored here: a missing key always gives `defecto`. The result
// is cast to T, so for a uint8_t field a stored 300 becomes 44.
template <typename T>
void LeerNumero(std::string_view clave, T& variable, long defecto) {
  variable = static_cast<T>(LeerEntero(Leer(clave, std::to_string(defecto))));
}

template <size_t N>
void LeerTexto(std::string_view clave, Texto<N>& variable, std::string_view defecto) {
  variable = Leer(clave, defecto);
}

// Collects the keys of one save, written in a single step.
class Grabacion {
 public:
  // Nothing reaches the file here; keys pile up in call order until Terminar.
  void Escribir(std::string_view clave, std::string_view valor) {
    claves_.emplace_back(clave, valor);
  }
  void Escribir(std::string_view clave, long valor) { Escribir(clave, std::to_string(valor)); }
  // The profile layer reads the file once and replaces it once for all collected keys.
  void Terminar() { EscribirPerfil(Archivo(), SeccionParametros(), claves_); }

 private:
  ClavesPerfil claves_;
};

}  // namespace

// Trailing blanks of the joined text are dropped, so a padded number such as "3  " gives the
// section "Impresora Fiscal3".
std::string SeccionParametros() {
  return std::string(
      SinBlancosFinales("Impresora Fiscal" + std::string(LeerFijo(LP_NumeroImpresora))));
}

void AplicarTablaModelos(std::span<const FilaModelo> filas) {
  std::string_view tipo = Param().LP_TipoComprobante.Valor();
  std::string_view modelo = Estado().ModeloImpresora.Valor();
  // The row is chosen from the current document type and printer model; with no match, every
  // length and flag keeps its value.
  const FilaModelo* f = BuscarFilaModelo(filas, tipo, modelo);
  if (f == nullptr) return;
  // The six lengths and five flags are copied by position, so each row's columns must follow
  // exactly this order.
  uint8_t* longitudes[] = {&LP_LonObsFac, &LP_LonLinFac, &LP_LonPagFac,
                           &LP_LonLinNoF, &LP_LonLinPag, &LP_LonLinCot};
  uint8_t* emite[] = {&LP_EmiteFAC, &LP_EmiteCRE, &LP_EmiteRTO, &LP_EmitePAG, &LP_EmiteCOT};
  for (int i = 0; i < 6; ++i) *longitudes[i] = f->longitudes[i];
  for (int i = 0; i < 5; ++i) *emite[i] = f->emite[i];
}

std::string SelloGrabacion() {
  FechaHora a = ElReloj().Ahora();
  char sello[32];
  // Each field is taken modulo 100 and printed with at least two digits, so the year 2024 prints
  // as "24" and the stamp always fits the 32-byte buffer.
  std::snprintf(sello, sizeof sello, "%02d/%02d/%02d %02d:%02d:%02d", a.dia % 100, a.mes % 100,
                a.anio % 100, a.hora % 100, a.minuto % 100, a.segundo % 100);
  return sello;
}

void LeerParametros() {
  Parametros& p = Param();
  // Holds the stamp of the last save, or empty when the file has none.
  AsignarFijo(LP_ParametrosLeidos, Leer("Grabacion", ""));
  LeerNumero("LP_MostrarComandos", p.LP_MostrarComandos, 0);
  LeerNumero("LP_GenerarLog", p.LP_GenerarLog, 0);
  LeerNumero("LP_ImpresoraPuerto", p.LP_ImpresoraPuerto, 2);
  LeerTexto("LP_ImpresoraConfig", p.LP_ImpresoraConfig, "9600,N,8,1");
  LeerTexto("LP_TipoComprobante", p.LP_TipoComprobante, kDriver.tipo_comprobante_defecto);
  LeerTexto("LP_TipoIva", p.LP_TipoIva, "I");
  LeerTexto("LP_TipoLetra", p.LP_TipoLetra, kDriver.tipo_letra_inicial);
  LeerTexto("LP_PapelPreimpreso", p.LP_PapelPreimpreso, "N");
  LeerTexto("LP_PapelContinuo", p.LP_PapelContinuo, "S");
  LeerTexto("LP_PermitirAcentos", p.LP_PermitirAcentos, "N");
  LeerNumero("LP_TarjFirma", p.LP_TarjFirma, 1);
  LeerNumero("LP_TarjAclaracion", p.LP_TarjAclaracion, 1);
  LeerNumero("LP_TarjTelefono", p.LP_TarjTelefono, 1);
  LeerNumero("LP_OSocEmitir", p.LP_OSocEmitir, 0);
  LeerNumero("LP_OSocDomicilio", p.LP_OSocDomicilio, 1);
  LeerNumero("LP_OSocDocumento", p.LP_OSocDocumento, 1);
  LeerNumero("LP_OSocFirma", p.LP_OSocFirma, 1);
  LeerNumero("LP_OSocAclaracion", p.LP_OSocAclaracion, 1);
  LeerNumero("LP_OSocTelefono", p.LP_OSocTelefono, 1);
  // These four are plain variables outside Param, read the same way with 0 as default.
  LeerNumero("LP_CanDecimales", LP_CanDecimales, 0);
  LeerNumero("LP_PreDecimales", LP_PreDecimales, 0);
  LeerNumero("LP_CanMaxima", LP_CanMaxima, 0);
  LeerNumero("LP_PreMaximo", LP_PreMaximo, 0);
  // A key missing from the file takes the default of the document type.
  AplicarModelo();
  // Read after AplicarModelo, so a key in the file overrides the model's value and a missing one
  // keeps it.
  LeerNumero("LP_LonObsFac", LP_LonObsFac);
  LeerNumero("LP_LonLinFac", LP_LonLinFac);
  LeerNumero("LP_LonPagFac", LP_LonPagFac);
  LeerNumero("LP_LonLinNoF", LP_LonLinNoF);
  LeerNumero("LP_LonLinPag", LP_LonLinPag);
  LeerNumero("LP_LonLinCot", LP_LonLinCot);
  LeerNumero("LP_EmiteFAC", LP_EmiteFAC);
  LeerNumero("LP_EmiteCRE", LP_EmiteCRE);
  LeerNumero("LP_EmiteRTO", LP_EmiteRTO);
  LeerNumero("LP_EmitePAG", LP_EmitePAG);
  LeerNumero("LP_EmiteCOT", LP_EmiteCOT);
  // LP_ErrorMostrar is saved but deliberately not read back: it stays what
  // the host or the editor set.
}

void GrabarParametros() {
  const Parametros& p = Param();
  std::string sello = SelloGrabacion();
  // The same stamp goes to memory and to the file, so after a save LP_ParametrosLeidos matches
  // what a later LeerParametros reads back.
  AsignarFijo(LP_ParametrosLeidos, sello);
  Grabacion g;
  g.Escribir("Grabacion", sello);
  g.Escribir("LP_ErrorMostrar", LP_ErrorMostrar);
  g.Escribir("LP_MostrarComandos", p.LP_MostrarComandos);
  g.Escribir("LP_GenerarLog", p.LP_GenerarLog);
  g.Escribir("LP_ImpresoraPuerto", p.LP_ImpresoraPuerto);
  g.Escribir("LP_ImpresoraConfig", p.LP_ImpresoraConfig.Valor());
  g.Escribir("LP_TipoComprobante", p.LP_TipoComprobante.Valor());
  g.Escribir("LP_TipoIva", p.LP_TipoIva.Valor());
  g.Escribir("LP_TipoLetra", p.LP_TipoLetra.Valor());
  g.Escribir("LP_PapelPreimpreso", p.LP_PapelPreimpreso.Valor());
  g.Escribir("LP_PapelContinuo", p.LP_PapelContinuo.Valor());
  g.Escribir("LP_PermitirAcentos", p.LP_PermitirAcentos.Valor());
  g.Escribir("LP_TarjFirma", p.LP_TarjFirma);
  g.Escribir("LP_TarjAclaracion", p.LP_TarjAclaracion);
  g.Escribir("LP_TarjTelefono", p.LP_TarjTelefono);
  g.Escribir("LP_OSocEmitir", p.LP_OSocEmitir);
  g.Escribir("LP_OSocDomicilio", p.LP_OSocDomicilio);
  g.Escribir("LP_OSocDocumento", p.LP_OSocDocumento);
  g.Escribir("LP_OSocFirma", p.LP_OSocFirma);
  g.Escribir("LP_OSocAclaracion", p.LP_OSocAclaracion);
  g.Escribir("LP_OSocTelefono", p.LP_OSocTelefono);
  g.Escribir("LP_LonObsFac", LP_LonObsFac);
  g.Escribir("LP_LonLinFac", LP_LonLinFac);
  g.Escribir("LP_LonPagFac", LP_LonPagFac);
  g.Escribir("LP_LonLinNoF", LP_LonLinNoF);
  g.Escribir("LP_LonLinPag", LP_LonLinPag);
  g.Escribir("LP_LonLinCot", LP_LonLinCot);
  g.Escribir("LP_EmiteFAC", LP_EmiteFAC);
  g.Escribir("LP_EmiteCRE", LP_EmiteCRE);
  g.Escribir("LP_EmiteRTO", LP_EmiteRTO);
  g.Escribir("LP_EmitePAG", LP_EmitePAG);
  g.Escribir("LP_EmiteCOT", LP_EmiteCOT);
  g.Escribir("LP_CanDecimales", LP_CanDecimales);
  g.Escribir("LP_PreDecimales", LP_PreDecimales);
  g.Escribir("LP_CanMaxima", LP_CanMaxima);
  g.Escribir("LP_PreMaximo", LP_PreMaximo);
  // Every key above is written in this single step.
  g.Terminar();
}

}  // namespace fiscal
