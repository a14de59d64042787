// Profile files: lookup rules, writes that keep the rest of the file, the
// append path of ever-growing logs, and what a killed writer leaves.
#include "common/perfil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/archivo.h"
#include "tests/soporte/carpeta_temporal.h"
#include "tests/soporte/entradas_perfil.h"
#include "tests/soporte/matar_al_azar.h"

namespace {

using fiscal::AnexarPerfil;
using fiscal::EscribirPerfil;
using fiscal::IncrementarPerfil;
using fiscal::LeerPerfil;
using prueba::Contenido;
using prueba::Grabar;

class Perfil : public ::testing::Test {
 protected:
  prueba::CarpetaTemporal carpeta;
};

TEST_F(Perfil, BuscaComoLasFuncionesDeWindows) {
  struct Caso {
    const char* nombre;
    std::string archivo, seccion, clave, esperado;
  };
  const Caso casos[] = {
      {"mayusculas en seccion y clave", "[Impresora Fiscal]\nLP_TipoIva=R\n", "IMPRESORA fiscal",
       "lp_tipoiva", "R"},
      {"blancos y tabuladores alrededor", "  [ S ]  \n\t clave \t=  valor con blancos \t\n", "S",
       "clave", "valor con blancos"},
      {"la primera clave gana", "[S]\nk=1\nK=2\n", "S", "k", "1"},
      {"la primera seccion gana", "[S]\nk=1\n[T]\nk=9\n[s]\nk=2\n", "S", "k", "1"},
      {"clave en un bloque posterior", "[S]\na=1\n[T]\nk=9\n[S]\nk=2\n", "S", "k", "2"},
      {"finales CR LF", "[S]\r\nk=v\r\nz=w\r\n", "S", "k", "v"},
      {"marca UTF-8 al comienzo", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
      {"igual dentro del valor", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"valor vacio no es defecto", "[S]\nk=\n", "S", "k", ""},
      {"clave antes de toda seccion", "k=antes\n[S]\nj=1\n", "S", "k", "defecto"},
      {"linea sin igual", "[S]\nk\n", "S", "k", "defecto"},
      {"seccion ausente", "[T]\nk=1\n", "S", "k", "defecto"},
      {"ultima linea sin salto", "[S]\nk=fin", "S", "k", "fin"},
      {"bytes de control en el valor",
       "[S]\nk=\x02"
       "A\x1c"
       "B\x03\n",
       "S", "k",
       "\x02"
       "A\x1c"
       "B\x03"},
  };
  for (const Caso& c : casos) {
    Grabar("p.ini", c.archivo);
    EXPECT_EQ(c.esperado, LeerPerfil("p.ini", c.seccion, c.clave, "defecto")) << c.nombre;
  }
}

// The whole file as a reader sees it: a section in several blocks (as the
// appends leave a log) is one, the first occurrence of a key wins.
TEST_F(Perfil, SeccionesConSusClavesEnOrden) {
  const auto secciones = fiscal::SeccionesPerfil(
      "suelta=1\r\n[Historial]\r\nX/00001 01/02/26 10:00:00=|01=1\r\n[Ultimo cierre]\r\n"
      "Titulo=X\r\n[HISTORIAL]\r\nZ/00002 01/02/26 18:00:00=|01=2\r\n"
      "x/00001 01/02/26 10:00:00=repetida\r\n; nota\r\n");
  ASSERT_EQ(secciones.size(), 2u);
  EXPECT_EQ(secciones[0].nombre, "Historial");
  const fiscal::ClavesPerfil historial = {{"X/00001 01/02/26 10:00:00", "|01=1"},
                                          {"Z/00002 01/02/26 18:00:00", "|01=2"}};
  EXPECT_EQ(secciones[0].claves, historial);
  EXPECT_EQ(secciones[1].nombre, "Ultimo cierre");
  EXPECT_EQ(secciones[1].claves, (fiscal::ClavesPerfil{{"Titulo", "X"}}));
  EXPECT_TRUE(fiscal::SeccionesPerfil("").empty());
}

TEST_F(Perfil, ArchivoAusenteDaElDefecto) {
  EXPECT_EQ("d", LeerPerfil("no-existe.ini", "S", "k", "d"));
  EXPECT_EQ("d", LeerPerfil("", "S", "k", "d"));
  EXPECT_FALSE(std::filesystem::exists("no-existe.ini"));
}

TEST_F(Perfil, NombreEnBlancoEsElArchivoPorDefecto) {
  EscribirPerfil("  ", "S", "k", "v");
  std::string defecto = carpeta.En("drvfiscal/fiscal.ini");
  EXPECT_EQ("[S]\nk=v\n", Contenido(defecto));
  EXPECT_EQ("v", LeerPerfil("", "S", "k", "d"));
  EXPECT_EQ("v", LeerPerfil(defecto, "S", "k", "d"));
}

TEST_F(Perfil, EscribirCambiaSoloLoNecesario) {
  const std::string original =
      "; comentario\r\n"
      "[Otra]\r\n"
      "x = 1\r\n"
      "\r\n"
      "[Impresora Fiscal]\r\n"
      "  LP_TipoIva =  I\r\n"
      "LP_TipoLetra=12\r\n"
      "\r\n"
      "[Ultima]\r\n"
      "y=2";
  // Each write changes one piece of the original: `antes` becomes `despues`.
  struct Caso {
    const char* nombre;
    std::string seccion, clave, valor, antes, despues;
  };
  const Caso casos[] = {
      {"clave existente, otra grafia", "impresora fiscal", "lp_tipoiva", "R",
       "  LP_TipoIva =  I\r\n", "  LP_TipoIva =R\r\n"},
      {"clave nueva al final de su seccion", "Impresora Fiscal", "LP_Nueva", "7",
       "LP_TipoLetra=12\r\n", "LP_TipoLetra=12\r\nLP_Nueva=7\r\n"},
      {"clave nueva tras una ultima linea sin salto", "Ultima", "z", "3", "y=2", "y=2\r\nz=3\r\n"},
      {"seccion nueva al final", "Impresora Fiscal2", "LP_TipoIva", "M", "y=2",
       "y=2\r\n[Impresora Fiscal2]\r\nLP_TipoIva=M\r\n"},
  };
  for (const Caso& c : casos) {
    Grabar("p.ini", original);
    EscribirPerfil("p.ini", c.seccion, c.clave, c.valor);
    std::string esperado = original;
    esperado.replace(esperado.find(c.antes), c.antes.size(), c.despues);
    EXPECT_EQ(esperado, Contenido("p.ini")) << c.nombre;
  }
}

TEST_F(Perfil, DosSeccionesConLasMismasClaves) {
  EscribirPerfil("p.ini", "Impresora Fiscal", "LP_ImpresoraPuerto", "1");
  EscribirPerfil("p.ini", "Impresora Fiscal2", "LP_ImpresoraPuerto", "2");
  EscribirPerfil("p.ini", "Impresora Fiscal", "LP_ImpresoraPuerto", "3");
  EXPECT_EQ("3", LeerPerfil("p.ini", "Impresora Fiscal", "LP_ImpresoraPuerto", ""));
  EXPECT_EQ("2", LeerPerfil("p.ini", "Impresora Fiscal2", "LP_ImpresoraPuerto", ""));
  EXPECT_EQ("[Impresora Fiscal]\nLP_ImpresoraPuerto=3\n[Impresora Fiscal2]\nLP_ImpresoraPuerto=2\n",
            Contenido("p.ini"));
}

TEST_F(Perfil, ValoresQueRomperianElArchivo) {
  EscribirPerfil("p.ini", "S", "k", std::string("a\r\nb\0c\nd", 8));
  EscribirPerfil("p.ini", "S", "j", "\x02x\x1cy\x03");
  EXPECT_EQ("a  b c d", LeerPerfil("p.ini", "S", "k", ""));
  EXPECT_EQ("\x02x\x1cy\x03", LeerPerfil("p.ini", "S", "j", ""));
  EXPECT_EQ("v", LeerPerfil("p.ini", "S", "z", "v"));
}

TEST_F(Perfil, NombresInvalidosNoSeEscriben) {
  const std::pair<std::string, std::string> nombres[] = {
      {"", "k"}, {"a]b", "k"}, {"S", ""}, {"S", "a=b"}, {"S", "[k"}, {"S\nT", "k"}, {"S", "k\n"},
  };
  for (const auto& [seccion, clave] : nombres) {
    EscribirPerfil("p.ini", seccion, clave, "v");
    AnexarPerfil("p.ini", seccion, clave, "v");
    EXPECT_EQ(0, IncrementarPerfil("p.ini", seccion, clave));
  }
  EXPECT_FALSE(std::filesystem::exists("p.ini"));
}

TEST_F(Perfil, VariasClavesEnUnPaso) {
  Grabar("p.ini", "[S]\nb=viejo\n");
  EscribirPerfil("p.ini", "S", fiscal::ClavesPerfil{{"a", "1"}, {"b", "2"}, {"c", "3"}});
  EXPECT_EQ("[S]\nb=2\na=1\nc=3\n", Contenido("p.ini"));
}

TEST_F(Perfil, SinCambiosNoReescribe) {
  Grabar("p.ini", "[S]\nk=v\n");
  auto antes = std::filesystem::last_write_time("p.ini");
  std::filesystem::last_write_time("p.ini", antes - std::chrono::hours(1));
  EscribirPerfil("p.ini", "S", "k", "v");
  EXPECT_EQ(antes - std::chrono::hours(1), std::filesystem::last_write_time("p.ini"));
}

TEST_F(Perfil, AnexarAbreOtroBloqueCuandoOtraSeccionEsUltima) {
  AnexarPerfil("log", "A", "1", "uno");
  AnexarPerfil("log", "A", "2", "dos");
  AnexarPerfil("log", "B", "1", "otro");
  AnexarPerfil("log", "a", "3", "tres");
  EXPECT_EQ("[A]\n1=uno\n2=dos\n[B]\n1=otro\n[a]\n3=tres\n", Contenido("log"));
  EXPECT_EQ("tres", LeerPerfil("log", "A", "3", ""));
  EXPECT_EQ("otro", LeerPerfil("log", "B", "1", ""));
}

TEST_F(Perfil, AnexarSigueLaTerminacionDelArchivo) {
  Grabar("log", "[A]\r\n1=uno");
  AnexarPerfil("log", "A", "2", "dos");
  EXPECT_EQ("[A]\r\n1=uno\r\n2=dos\r\n", Contenido("log"));
}

TEST_F(Perfil, AnexarUnaClaveExistenteLaReemplaza) {
  Grabar("log", "[A]\n1=uno\n[B]\n");
  AnexarPerfil("log", "A", "1", "nuevo");
  EXPECT_EQ("[A]\n1=nuevo\n[B]\n", Contenido("log"));
}

TEST_F(Perfil, AnexarNotaLosCambiosDeOtros) {
  AnexarPerfil("log", "A", "1", "uno");
  // Another program rewrites the file: the next append must see it.
  Grabar("log", "[A]\n1=uno\n[B]\nx=1\n");
  AnexarPerfil("log", "A", "2", "dos");
  EXPECT_EQ("[A]\n1=uno\n[B]\nx=1\n[A]\n2=dos\n", Contenido("log"));
}

TEST_F(Perfil, UnAnexoNoCruzaElLimiteDeUnBloque) {
  // A kill can cut a write only where it crosses a block boundary.
  for (int k = 1; k <= 300; ++k)
    AnexarPerfil("log", "A", std::to_string(k), std::string(k % 90, 'v'));
  AnexarPerfil("log", "A", "largo", std::string(5000, 'w'));
  std::string c = Contenido("log");
  for (size_t inicio = 0, fin; inicio < c.size(); inicio = fin + 1) {
    fin = c.find('\n', inicio);
    if (c.find_first_not_of(' ', inicio) == fin || c.compare(inicio, 6, "largo=") == 0) continue;
    EXPECT_EQ(inicio / fiscal::kBloqueEntero, fin / fiscal::kBloqueEntero) << c.substr(inicio, 20);
  }
  for (int k = 1; k <= 300; ++k)
    ASSERT_EQ(std::string(k % 90, 'v'), LeerPerfil("log", "A", std::to_string(k), "?")) << k;
  EXPECT_EQ(std::string(5000, 'w'), LeerPerfil("log", "A", "largo", ""));
}

TEST_F(Perfil, ContadorEnSitio) {
  EXPECT_EQ(1, IncrementarPerfil("log", "A", "Lineas"));
  EXPECT_EQ(2, IncrementarPerfil("log", "A", "Lineas"));
  AnexarPerfil("log", "A", "1", "uno");
  EXPECT_EQ(3, IncrementarPerfil("log", "a", "LINEAS"));
  EXPECT_EQ("3", LeerPerfil("log", "A", "Lineas", ""));
  EXPECT_EQ("[A]\nLineas=         3\n1=uno\n", Contenido("log"));
}

TEST_F(Perfil, ContadorCambiadoPorOtros) {
  struct Caso {
    const char* nombre;
    std::string archivo;
    long long siguiente;
    std::string queda;
  };
  const Caso casos[] = {
      {"otro tamanio", "[A]\nLineas=41\n", 42, "[A]\nLineas=42\n"},
      {"mismo tamanio", "[A]\nLineas=         7\n", 8, "[A]\nLineas=         8\n"},
      {"blancos tras el numero", "[A]\nLineas=7   \n", 8, "[A]\nLineas=         8\n"},
      {"sin lugar", "[A]\nLineas=99\n", 100, "[A]\nLineas=       100\n"},
      {"no es numero", "[A]\nLineas=abc\n", 1, "[A]\nLineas=  1\n"},
      {"sin contador", "[A]\n1=x\n", 1, "[A]\n1=x\nLineas=         1\n"},
  };
  for (const Caso& c : casos) {
    IncrementarPerfil("log", "A", "Lineas");  // leaves the file known to this process
    Grabar("log", c.archivo);
    EXPECT_EQ(c.siguiente, IncrementarPerfil("log", "A", "Lineas")) << c.nombre;
    EXPECT_EQ(c.queda, Contenido("log")) << c.nombre;
    std::filesystem::remove("log");
  }
}

TEST_F(Perfil, DosContadoresEnElMismoArchivo) {
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(i, IncrementarPerfil("log", "Impresora 1", "Lineas"));
    AnexarPerfil("log", "Impresora 1", std::to_string(i), "a");
    EXPECT_EQ(i, IncrementarPerfil("log", "Impresora 2", "Lineas"));
    AnexarPerfil("log", "Impresora 2", std::to_string(i), "b");
  }
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ("a", LeerPerfil("log", "Impresora 1", std::to_string(i), ""));
    EXPECT_EQ("b", LeerPerfil("log", "Impresora 2", std::to_string(i), ""));
  }
  EXPECT_EQ("3", LeerPerfil("log", "Impresora 2", "Lineas", ""));
}

// The first entry after the library is loaded finds the counter and the
// end of the file from the file's head and tail alone; what it writes is
// what a reading of the whole file gives.
TEST_F(Perfil, PrimeraEntradaTrasCargarSinLeerElArchivoEntero) {
  const std::string relleno = "Relleno=" + std::string(4070, 'r') + "\n";
  // Section lines far back from the end: a log of one printer that grew.
  std::string largo = "[Impresora 1]\nLineas=      3000\n";
  for (int k = 1; largo.size() < 70'000; ++k)
    largo += std::to_string(k) + "=" + std::string(40, 'e') + "\n";
  // Up to a block boundary, so that the entry needs no filling.
  size_t falta = fiscal::kBloqueEntero - largo.size() % fiscal::kBloqueEntero;
  if (falta < 3) falta += fiscal::kBloqueEntero;
  largo += ";" + std::string(falta - 2, 'c') + "\n";
  const std::string otro_relleno = "Relleno=" + std::string(4000, 'r') + "\n";
  struct Caso {
    const char* nombre;
    std::string archivo;
    long long numero;
    std::string queda;  // empty: the file with the counter and the entry as below
  };
  const Caso casos[] = {
      {"vacio", "", 1, "[Impresora 1]\nLineas=         1\n1=v\n"},
      {"una entrada", "[Impresora 1]\nLineas=         1\n1=a\n", 2,
       "[Impresora 1]\nLineas=         2\n1=a\n2=v\n"},
      {"sin salto final", "[Impresora 1]\nLineas=         1\n1=a", 2,
       "[Impresora 1]\nLineas=         2\n1=a\n2=v\n"},
      {"CRLF", "[Impresora 1]\r\nLineas=         1\r\n1=a\r\n", 2,
       "[Impresora 1]\r\nLineas=         2\r\n1=a\r\n2=v\r\n"},
      {"marca UTF-8", "\xEF\xBB\xBF[Impresora 1]\nLineas=         1\n", 2,
       "\xEF\xBB\xBF[Impresora 1]\nLineas=         2\n2=v\n"},
      {"otra seccion al final",
       "[Impresora 1]\nLineas=         1\n1=a\n  [Impresora 2]\nLineas=         1\n1=b\n", 2,
       "[Impresora 1]\nLineas=         2\n1=a\n  [Impresora 2]\nLineas=         1\n1=b\n"
       "[Impresora 1]\n2=v\n"},
      {"la propia al final sin salto",
       "[Impresora 2]\nLineas=         1\n[Impresora 1]\nLineas=         4\n[Impresora 1]", 5,
       "[Impresora 2]\nLineas=         1\n[Impresora 1]\nLineas=         5\n[Impresora 1]\n5=v\n"},
      {"contador en el borde de la cabeza", "[Impresora 1]\n" + relleno + "Lineas=         9\n", 10,
       "[Impresora 1]\n" + relleno + "Lineas=        10\n10=v\n"},
      {"contador lejos de la cabeza",
       "[Impresora 1]\n" + relleno + otro_relleno + "Lineas=         9\n", 10,
       "[Impresora 1]\n" + relleno + otro_relleno + "Lineas=        10\n10=v\n"},
      {"contador sin lugar", "[Impresora 1]\nLineas=9\n", 10,
       "[Impresora 1]\nLineas=        10\n10=v\n"},
      {"la ultima seccion a mas de 64 KB del final", largo, 3001, ""},
  };
  for (const Caso& c : casos) {
    Grabar("fiscal.log", c.archivo);
    fiscal::OlvidarArchivosConocidos();
    const long long n = IncrementarPerfil("fiscal.log", "Impresora 1", "Lineas");
    EXPECT_EQ(c.numero, n) << c.nombre;
    AnexarPerfil("fiscal.log", "Impresora 1", std::to_string(n), "v");
    if (!c.queda.empty()) {
      EXPECT_EQ(c.queda, Contenido("fiscal.log")) << c.nombre;
    } else {
      // The section in force at the end is not known without reading the
      // whole file: the entry comes under a section line of its own, and
      // readers see the same keys.
      std::string esperado = c.archivo;
      esperado.replace(esperado.find("3000"), 4, "3001");
      esperado += "[Impresora 1]\n3001=v\n";
      EXPECT_EQ(esperado, Contenido("fiscal.log")) << c.nombre;
      EXPECT_EQ("v", LeerPerfil("fiscal.log", "Impresora 1", "3001", "")) << c.nombre;
      EXPECT_EQ("e" + std::string(39, 'e'), LeerPerfil("fiscal.log", "Impresora 1", "1", ""));
    }
    // The next entry of the same process goes on from what was learned.
    const long long m = IncrementarPerfil("fiscal.log", "Impresora 1", "Lineas");
    EXPECT_EQ(n + 1, m) << c.nombre;
    AnexarPerfil("fiscal.log", "Impresora 1", std::to_string(m), "w");
    EXPECT_EQ("w", LeerPerfil("fiscal.log", "Impresora 1", std::to_string(m), "")) << c.nombre;
    EXPECT_EQ(std::to_string(m), LeerPerfil("fiscal.log", "Impresora 1", "Lineas", "")) << c.nombre;
  }
}

// A file read once is read again only when it changed: by hand (size or
// modification time) or by this library.
TEST_F(Perfil, ReleeSoloLoQueCambio) {
  const auto viejo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  Grabar("p.ini", "[S]\nk=uno\n");
  std::filesystem::last_write_time("p.ini", viejo);
  EXPECT_EQ("uno", LeerPerfil("p.ini", "S", "k", ""));

  // Same size, same time, same file: taken as unchanged, so not read again.
  Grabar("p.ini", "[S]\nk=dos\n");
  std::filesystem::last_write_time("p.ini", viejo);
  EXPECT_EQ("uno", LeerPerfil("p.ini", "S", "k", ""));

  std::filesystem::last_write_time("p.ini", viejo + std::chrono::seconds(1));
  EXPECT_EQ("dos", LeerPerfil("p.ini", "S", "k", ""));
  Grabar("p.ini", "[S]\nk=tres!\n");
  std::filesystem::last_write_time("p.ini", viejo + std::chrono::seconds(1));
  EXPECT_EQ("tres!", LeerPerfil("p.ini", "S", "k", ""));

  EscribirPerfil("p.ini", "S", "k", "seis!");
  std::filesystem::last_write_time("p.ini", viejo + std::chrono::seconds(1));
  EXPECT_EQ("seis!", LeerPerfil("p.ini", "S", "k", ""));

  // Written just now: a change within the same tick of the clock is seen.
  Grabar("p.ini", "[S]\nk=siete\n");
  EXPECT_EQ("siete", LeerPerfil("p.ini", "S", "k", ""));
  Grabar("p.ini", "[S]\nk=ocho!\n");
  EXPECT_EQ("ocho!", LeerPerfil("p.ini", "S", "k", ""));
  std::filesystem::remove("p.ini");
  EXPECT_EQ("nada", LeerPerfil("p.ini", "S", "k", "nada"));
}

// A value that shows whether it is whole: its number at both ends and a
// length that grows with it.
std::string Valor(long long n) {
  return std::to_string(n) + ":" + std::string(static_cast<size_t>(n * 37 % 4000), 'x') + ":" +
         std::to_string(n);
}

// The number of a whole value, or -1.
long long NumeroDe(const std::string& v) {
  long long n = std::strtoll(v.c_str(), nullptr, 10);
  return v == Valor(n) ? n : -1;
}

TEST_F(Perfil, UnaEscrituraInterrumpidaDejaElArchivoViejoOElNuevo) {
  EscribirPerfil("p.ini", "Otra", "k", "v");
  EscribirPerfil("p.ini", "S", "valor", Valor(0));
  long long ultimo = 0;
  prueba::MatarAlAzar(
      300,
      [n = -1LL]() mutable -> int64_t {
        // Where the killed child stopped is read once; then only writes.
        if (n < 0) n = NumeroDe(LeerPerfil("p.ini", "S", "valor", ""));
        ++n;
        EscribirPerfil("p.ini", "S", fiscal::ClavesPerfil{{"valor", Valor(n)}, {"eco", Valor(n)}});
        return n;
      },
      [&](int64_t informado) {
        // Both keys of one write, whole; no finished write undone.
        std::string v = LeerPerfil("p.ini", "S", "valor", "");
        long long n = NumeroDe(v);
        ASSERT_GE(n, std::max<long long>(ultimo, informado)) << v.substr(0, 40);
        ASSERT_EQ(v, LeerPerfil("p.ini", "S", "eco", ""));
        ASSERT_EQ("v", LeerPerfil("p.ini", "Otra", "k", ""));
        ultimo = n;
      });
}

// An entry of the log test: whole or visibly not.
std::string Entrada(long long k) {
  return "<" + std::to_string(k) + std::string(k % 60, '.') + ">";
}

TEST_F(Perfil, UnAnexoInterrumpidoNoRompeElRegistro) {
  const int kMuertes = 200;
  prueba::MatarAlAzar(
      kMuertes,
      []() -> int64_t {
        long long n = IncrementarPerfil("log", "Impresora 1", "Lineas");
        AnexarPerfil("log", "Impresora 1", std::to_string(n), Entrada(n));
        // Now and then another section, so that blocks reopen.
        if (n % 7 == 0) {
          long long m = IncrementarPerfil("log", "Impresora 2", "Lineas");
          AnexarPerfil("log", "Impresora 2", std::to_string(m), Entrada(m));
        }
        return n;
      },
      [](int64_t informado) {
        // The entry of the last finished round is there, whole; none lies
        // beyond the counter. A number taken just before a kill stays
        // without entry.
        long long lineas = std::stoll(LeerPerfil("log", "Impresora 1", "Lineas", "0"));
        ASSERT_GE(lineas, informado);
        ASSERT_EQ(Entrada(informado),
                  LeerPerfil("log", "Impresora 1", std::to_string(informado), ""));
        for (long long k = std::max(1LL, lineas - 1); k <= lineas; ++k) {
          std::string v = LeerPerfil("log", "Impresora 1", std::to_string(k), "");
          if (!v.empty()) {
            ASSERT_EQ(Entrada(k), v);
          }
        }
        ASSERT_EQ("", LeerPerfil("log", "Impresora 1", std::to_string(lineas + 1), ""))
            << Contenido("log");
      });
  // Every entry of the file, whole; at most one number lost per kill. Each
  // child finished two rounds at least, so the second section exists.
  auto entradas = prueba::EntradasPerfil(Contenido("log"));
  ASSERT_EQ(2u, entradas.size()) << Contenido("log");
  for (const auto& [seccion, claves] : entradas) {
    ASSERT_EQ(1u, claves.count("Lineas")) << Contenido("log");
    long long lineas = std::stoll(claves.at("Lineas"));
    long long faltan = 0;
    for (long long k = 1; k <= lineas; ++k) {
      auto e = claves.find(std::to_string(k));
      if (e == claves.end())
        ++faltan;
      else
        EXPECT_EQ(Entrada(k), e->second) << seccion << " " << k;
    }
    EXPECT_GT(lineas, 0);
    EXPECT_LE(faltan, kMuertes) << seccion;
    EXPECT_EQ(static_cast<size_t>(lineas - faltan + 1), claves.size()) << seccion;
  }
}

}  // namespace
