// The parameter file: load with its defaults, save with every key, and a
// save that a kill cannot leave half done.
#include "common/parametros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/driver.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/perfil.h"
#include "tests/soporte/carpeta_temporal.h"
#include "tests/soporte/entradas_perfil.h"
#include "tests/soporte/matar_al_azar.h"

namespace {

using fiscal::kDriver;
using fiscal::Param;
using prueba::Contenido;
using prueba::Grabar;

// The default rows differ by driver, so the tests branch on this value.
const bool kEpson = kDriver.marca == "EPSON";

class Parametros : public prueba::PruebaEnCarpeta {
 protected:
  // The default parameter file inside the temporary folder.
  std::string Defecto() const { return carpeta.En("drvfiscal/fiscal.ini"); }
  // Replaces the whole default file with one section, creating its folder first.
  void Archivo(const std::string& seccion, const std::string& lineas) {
    std::filesystem::create_directories(carpeta.En("drvfiscal"));
    Grabar(Defecto(), "[" + seccion + "]\n" + lineas);
  }
  // Vectors in a fixed order, so one EXPECT_EQ checks all six lengths or all five flags.
  static std::vector<int> Longitudes() {
    return {LP_LonObsFac, LP_LonLinFac, LP_LonPagFac, LP_LonLinNoF, LP_LonLinPag, LP_LonLinCot};
  }
  static std::vector<int> Emite() {
    return {LP_EmiteFAC, LP_EmiteCRE, LP_EmiteRTO, LP_EmitePAG, LP_EmiteCOT};
  }
};

// The file is empty, so every value must come from the driver's defaults.
TEST_F(Parametros, ArchivoVacioDaLosDefectosDelDriver) {
  Grabar("vacio.ini", "");
  fiscal::Estado().ArchivoParametros = "vacio.ini";
  fiscal::LeerParametros();
  // No "Grabacion" key is found, so the 17-character stamp ("dd/mm/yy hh:mm:ss") is all blanks.
  EXPECT_EQ(std::string(17, ' '), std::string(LP_ParametrosLeidos, 17));
  EXPECT_EQ(2, Param().LP_ImpresoraPuerto);
  EXPECT_EQ("9600,N,8,1", Param().LP_ImpresoraConfig.Valor());
  EXPECT_EQ(1, Param().LP_TarjFirma);
  EXPECT_EQ(0, Param().LP_OSocEmitir);
  if (kEpson) {
    EXPECT_EQ("TF", Param().LP_TipoComprobante.Valor());
    EXPECT_EQ((std::vector<int>{22, 20, 25, 40, 40, 100}), Longitudes());
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 0}), Emite());
  } else {
    EXPECT_EQ("TQ", Param().LP_TipoComprobante.Valor());
    EXPECT_EQ((std::vector<int>{30, 20, 30, 40, 40, 106}), Longitudes());
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0}), Emite());
  }
}

// Setting only the document type changes the lengths and flags to those of the model's row.
TEST_F(Parametros, FacturaSolaTomaLosDefectosDelModelo) {
  Archivo("Impresora Fiscal", "LP_TipoComprobante=FC\n");
  fiscal::LeerParametros();
  if (kEpson) {  // no model known yet: the any-other-model row
    EXPECT_EQ((std::vector<int>{40, 23, 40, 40, 40, 100}), Longitudes());
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0, 0}), Emite());
  } else {
    EXPECT_EQ((std::vector<int>{50, 50, 50, 120, 106, 106}), Longitudes());
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1}), Emite());
  }
}

// Covers four cases: a stamp copied as read, a port that is not a number, a length that is read,
// and an LP_ErrorMostrar that is ignored on load.
TEST_F(Parametros, ValoresLeidosDelArchivo) {
  Archivo("Impresora Fiscal",
          "Grabacion=01/02/26 03:04:05\n"
          "LP_ImpresoraPuerto=abc\n"
          "LP_LonLinCot=60\n"
          "LP_ErrorMostrar=0\n"
          "LP_GenerarLog=1\n");
  LP_ErrorMostrar = 1;
  fiscal::LeerParametros();
  EXPECT_EQ("01/02/26 03:04:05", std::string(LP_ParametrosLeidos, 17));
  // "abc" is not a number, so the port reads as 0.
  EXPECT_EQ(0, Param().LP_ImpresoraPuerto);  // not a number
  EXPECT_EQ(60, LP_LonLinCot);
  EXPECT_EQ(1, Param().LP_GenerarLog);
  EXPECT_EQ(1, LP_ErrorMostrar);  // saved, never read back
}

// The keys a save writes after "Grabacion" and "LP_ErrorMostrar", in its
// order, with two sets of values that differ in every key.
struct ValorDeClave {
  // The key as written in the file.
  const char* clave;
  // Value in set A, written to a.ini and by even-numbered saves.
  const char* a;
  // Value in set B, written to b.ini and by odd-numbered saves.
  const char* b;
};
// 34 keys; together with "Grabacion" and "LP_ErrorMostrar" a save writes 36, which the tests
// check.
constexpr ValorDeClave kConjuntos[] = {
    {"LP_MostrarComandos", "0", "1"},   {"LP_GenerarLog", "0", "1"},
    {"LP_ImpresoraPuerto", "2", "7"},   {"LP_ImpresoraConfig", "9600,N,8,1", "115200,E,7,2"},
    {"LP_TipoComprobante", "TF", "FC"}, {"LP_TipoIva", "I", "M"},
    {"LP_TipoLetra", "A", "BC"},        {"LP_PapelPreimpreso", "N", "S"},
    {"LP_PapelContinuo", "S", "N"},     {"LP_PermitirAcentos", "N", "S"},
    {"LP_TarjFirma", "1", "0"},         {"LP_TarjAclaracion", "1", "0"},
    {"LP_TarjTelefono", "1", "0"},      {"LP_OSocEmitir", "0", "1"},
    {"LP_OSocDomicilio", "1", "0"},     {"LP_OSocDocumento", "1", "0"},
    {"LP_OSocFirma", "1", "0"},         {"LP_OSocAclaracion", "1", "0"},
    {"LP_OSocTelefono", "1", "0"},      {"LP_LonObsFac", "22", "30"},
    {"LP_LonLinFac", "20", "21"},       {"LP_LonPagFac", "25", "31"},
    {"LP_LonLinNoF", "40", "41"},       {"LP_LonLinPag", "40", "42"},
    {"LP_LonLinCot", "100", "106"},     {"LP_EmiteFAC", "1", "0"},
    {"LP_EmiteCRE", "0", "1"},          {"LP_EmiteRTO", "0", "1"},
    {"LP_EmitePAG", "0", "1"},          {"LP_EmiteCOT", "0", "1"},
    {"LP_CanDecimales", "0", "3"},      {"LP_PreDecimales", "2", "4"},
    {"LP_CanMaxima", "1000", "99900"},  {"LP_PreMaximo", "500000", "9999900"},
};

TEST_F(Parametros, GrabarEscribeLas36ClavesEnOrden) {
  // The clock is fixed, so the stamp reads "07/03/26 09:05:02" as day/month/year.
  reloj.ahora = {2026, 3, 7, 9, 5, 2};
  LP_LonLinCot = 60;
  LP_ErrorMostrar = 0;
  fiscal::GrabarParametros();
  std::vector<std::string> claves = {"Grabacion", "LP_ErrorMostrar"};
  for (const ValorDeClave& v : kConjuntos) claves.push_back(v.clave);
  ASSERT_EQ(36u, claves.size());
  std::string texto = Contenido(Defecto());
  std::vector<std::string> escritas;
  // Skips the first line (the section header), then takes the text before '=' on each line that
  // ends in '\n'.
  for (size_t pos = texto.find('\n') + 1; pos < texto.size();) {
    size_t fin = texto.find('\n', pos);
    std::string linea = texto.substr(pos, fin - pos);
    escritas.push_back(linea.substr(0, linea.find('=')));
    pos = fin + 1;
  }
  EXPECT_EQ(claves, escritas);
  EXPECT_EQ(0u, texto.find("[Impresora Fiscal]\nGrabacion=07/03/26 09:05:02\nLP_ErrorMostrar=0\n"));
  EXPECT_EQ("07/03/26 09:05:02", std::string(LP_ParametrosLeidos, 17));

  // What was saved loads again.
  LP_LonLinCot = 80;
  // Loading must bring back the saved 60 over the 80 that was just set.
  fiscal::LeerParametros();
  EXPECT_EQ(60, LP_LonLinCot);
}

TEST_F(Parametros, ImpresoraDosSoloTocaSuSeccion) {
  Archivo("Impresora Fiscal", "LP_ImpresoraPuerto=5\n");
  const std::string antes = Contenido(Defecto());
  // Printer number '2' makes the save go to section "Impresora Fiscal2". The old text must stay
  // byte for byte, with the new section appended after it.
  LP_NumeroImpresora[0] = '2';
  Param().LP_ImpresoraPuerto = 3;
  fiscal::GrabarParametros();
  std::string despues = Contenido(Defecto());
  EXPECT_EQ(0u, despues.find(antes + "[Impresora Fiscal2]\nGrabacion="));
  EXPECT_EQ("3", fiscal::LeerPerfil("", "Impresora Fiscal2", "LP_ImpresoraPuerto", ""));
  EXPECT_EQ("5", fiscal::LeerPerfil("", "Impresora Fiscal", "LP_ImpresoraPuerto", ""));
}

// Every variable a save writes, so that a writer switches sets without
// loading a file between saves.
class Juego {
 public:
  // Loads a file and captures every variable a save writes. It also changes ArchivoParametros,
  // which the caller must set again afterwards.
  static Juego Cargado(const char* archivo) {
    fiscal::Estado().ArchivoParametros = archivo;
    fiscal::LeerParametros();
    Juego j;
    j.parametros_ = fiscal::Param();
    for (size_t i = 0; i < std::size(kBytes); ++i) j.bytes_[i] = *kBytes[i];
    j.maximos_ = {LP_CanMaxima, LP_PreMaximo};
    return j;
  }
  // Puts the captured values back, so the next save writes this set.
  void Poner() const {
    fiscal::Param() = parametros_;
    for (size_t i = 0; i < std::size(kBytes); ++i) *kBytes[i] = bytes_[i];
    std::tie(LP_CanMaxima, LP_PreMaximo) = maximos_;
  }

 private:
  // The uint8_t globals of a save. Cargado and Poner walk them in the same order.
  static constexpr uint8_t* kBytes[] = {
      &LP_LonObsFac, &LP_LonLinFac,    &LP_LonPagFac,   &LP_LonLinNoF, &LP_LonLinPag,
      &LP_LonLinCot, &LP_EmiteFAC,     &LP_EmiteCRE,    &LP_EmiteRTO,  &LP_EmitePAG,
      &LP_EmiteCOT,  &LP_CanDecimales, &LP_PreDecimales};
  fiscal::Parametros parametros_;
  uint8_t bytes_[std::size(kBytes)];
  std::pair<int32_t, int32_t> maximos_;
};

// Save n stores set B when n is odd, A when even, and n in its stamp.
fiscal::FechaHora SelloDe(int64_t n) {
  // n counts seconds from day 1, 00:00:00, of a fixed month. For example, n = 90061 gives day 2 at
  // 01:01:01.
  return {2026,
          1,
          static_cast<int>(1 + n / 86400),
          static_cast<int>(n / 3600 % 24),
          static_cast<int>(n / 60 % 60),
          static_cast<int>(n % 60)};
}
// The inverse of SelloDe: it ignores month and year, and returns -1 when the text is not 17
// characters or does not parse. For example, "02/01/26 01:01:01" gives 90061.
int64_t NumeroDeSello(const std::string& sello) {
  int dia, mes, anio, hora, minuto, segundo;
  if (sello.size() != 17 || std::sscanf(sello.c_str(), "%2d/%2d/%2d %2d:%2d:%2d", &dia, &mes, &anio,
                                        &hora, &minuto, &segundo) != 6)
    return -1;
  return (dia - 1) * 86400LL + hora * 3600 + minuto * 60 + segundo;
}

// Each child process keeps saving alternate sets until it is killed at random; after each kill,
// p.ini must hold one whole set, never a mix of the two.
TEST_F(Parametros, UnaGrabacionInterrumpidaDejaElConjuntoViejoOElNuevo) {
  // a.ini holds set A and b.ini holds set B, for Juego::Cargado to load.
  for (const char* letra : {"a", "b"}) {
    std::string lineas = "[Impresora Fiscal]\n";
    for (const ValorDeClave& v : kConjuntos)
      lineas += std::string(v.clave) + "=" + (*letra == 'a' ? v.a : v.b) + "\n";
    Grabar(std::string(letra) + ".ini", lineas);
  }
  // Every save must keep this other section as it is.
  Grabar("p.ini", "[Impresora Fiscal2]\nLP_ImpresoraPuerto=5\n");
  const std::string seccion = "Impresora Fiscal";
  int64_t ultimo = 0;
  // The first lambda makes one save and returns its number; the second checks p.ini against the
  // number that was reported.
  prueba::MatarAlAzar(
      100,
      [&, n = int64_t{-1}, juegos = std::vector<Juego>{}]() mutable -> int64_t {
        // Where the killed child stopped is read once, and both sets loaded.
        if (n < 0) {
          // A new child resumes from the stamp of the last save that reached the file; with no
          // stamp it starts from 0.
          const std::string sello = fiscal::LeerPerfil("p.ini", seccion, "Grabacion", "");
          n = std::max<int64_t>(0, NumeroDeSello(sello));
          juegos = {Juego::Cargado("a.ini"), Juego::Cargado("b.ini")};
          // Cargado left ArchivoParametros pointing at b.ini, so it is pointed back at p.ini.
          fiscal::Estado().ArchivoParametros = "p.ini";
        }
        ++n;
        // Odd n loads set B and even n loads set A.
        juegos[n % 2].Poner();
        // LP_ErrorMostrar also carries the parity, so the check at load can tell which set it
        // should see.
        LP_ErrorMostrar = n % 2;
        // The stamp encodes n, so a reader knows which save the file holds.
        reloj.ahora = SelloDe(n);
        fiscal::GrabarParametros();
        return n;
      },
      [&](int64_t informado) {
        auto entradas = prueba::EntradasPerfil(Contenido("p.ini"));
        // The other section must survive every interrupted save.
        ASSERT_EQ("5", entradas["Impresora Fiscal2"]["LP_ImpresoraPuerto"]);
        const auto& guardadas = entradas[seccion];
        // All 36 keys must be present; a half-written section would have fewer.
        ASSERT_EQ(36u, guardadas.size()) << Contenido("p.ini");
        int64_t n = NumeroDeSello(guardadas.at("Grabacion"));
        // The file must not fall behind a save that was reported finished, nor behind one already
        // seen.
        ASSERT_GE(n, std::max(ultimo, informado)) << guardadas.at("Grabacion");
        ASSERT_EQ(n % 2 ? "1" : "0", guardadas.at("LP_ErrorMostrar"));
        for (const ValorDeClave& v : kConjuntos)
          ASSERT_EQ(n % 2 ? v.b : v.a, guardadas.at(v.clave)) << v.clave << " of save " << n;
        // Remembered, so the next check rejects a file that went backwards.
        ultimo = n;
      });
}

}  // namespace
