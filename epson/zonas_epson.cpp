// The print zones of the continuous invoice forms (233 for the form of 95
// columns, 234 for the one of 136): where the printer puts each block of
// the form. The operator confirms first; the title lines the zones
// replace are erased, then the form set-up and the zone table go out
// under the progress window.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/estado.h"
#include "common/formatos.h"
#include "common/plataforma.h"
#include "epson/comandos_epson.h"
#include "epson/ordenes_epson.h"

namespace fiscal {

namespace {

constexpr std::string_view kPregunta =
    "Esta seguro de redefinir las zonas de impresion ?||Se programaran las zonas para papel "
    "continuo de 12x25|Debe realizarse inmediatamente despues de un cirre Z";

// Title lines the zones take the place of.
struct Tramo {
  int desde, hasta;
};
constexpr Tramo kTitulosBorrados[] = {{3, 10}, {14, 20}, {63, 65}};

// One zone: its number, first column and line, last column and line.
struct Zona {
  std::string_view numero;
  int columna1, linea1, columna2, linea2;
};

constexpr Zona kZonas95[] = {
    {"010", 46, 2, 50, 2},   {"022", 2, 2, 44, 2},    {"024", 2, 3, 44, 5},
    {"026", 2, 6, 44, 12},   {"034", 52, 3, 94, 5},   {"036", 52, 6, 94, 12},
    {"042", 2, 13, 44, 17},  {"044", 2, 18, 44, 19},  {"052", 52, 13, 94, 17},
    {"054", 52, 18, 94, 19}, {"060", 2, 22, 94, 41},  {"061", 2, 22, 16, 41},
    {"062", 18, 22, 40, 41}, {"063", 42, 22, 56, 41}, {"064", 58, 22, 67, 41},
    {"065", 69, 22, 78, 41}, {"066", 80, 22, 94, 41}, {"070", 2, 22, 94, 41},
    {"090", 2, 22, 94, 47},  {"091", 2, 22, 12, 47},  {"092", 14, 22, 22, 47},
    {"093", 24, 22, 34, 47}, {"094", 36, 22, 58, 47}, {"081", 36, 22, 47, 47},
    {"082", 49, 22, 58, 47}, {"083", 36, 22, 47, 47}, {"084", 49, 22, 58, 47},
    {"095", 60, 22, 82, 47}, {"085", 60, 22, 70, 47}, {"086", 72, 22, 82, 47},
    {"097", 84, 22, 94, 47}, {"100", 2, 49, 94, 49},  {"101", 2, 49, 47, 49},
    {"102", 49, 49, 94, 49}, {"110", 2, 51, 94, 57},  {"111", 2, 51, 78, 57},
    {"112", 80, 51, 94, 57}, {"120", 2, 58, 94, 60},  {"142", 2, 61, 47, 65},
    {"144", 49, 61, 94, 65},
};

// Zone 095 goes twice, as the printer's own table has it.
constexpr Zona kZonas136[] = {
    {"010", 65, 3, 66, 3},     {"022", 0, 3, 64, 3},      {"024", 0, 5, 64, 7},
    {"026", 0, 9, 64, 14},     {"034", 68, 5, 135, 7},    {"036", 68, 9, 135, 14},
    {"042", 0, 15, 64, 19},    {"044", 0, 20, 64, 21},    {"052", 68, 15, 134, 19},
    {"054", 68, 20, 135, 21},  {"060", 0, 23, 135, 46},   {"061", 0, 23, 13, 46},
    {"062", 15, 23, 78, 46},   {"063", 80, 23, 96, 46},   {"064", 98, 23, 107, 46},
    {"065", 109, 23, 117, 46}, {"066", 119, 23, 135, 46}, {"070", 0, 23, 135, 46},
    {"081", 40, 23, 59, 51},   {"082", 61, 23, 81, 51},   {"083", 40, 23, 59, 51},
    {"084", 61, 23, 81, 51},   {"095", 60, 22, 82, 47},   {"085", 83, 23, 102, 51},
    {"086", 104, 23, 117, 51}, {"090", 0, 23, 135, 51},   {"091", 0, 23, 13, 51},
    {"092", 16, 23, 23, 51},   {"093", 25, 23, 38, 51},   {"094", 40, 23, 81, 51},
    {"095", 83, 23, 117, 51},  {"097", 119, 23, 135, 51}, {"100", 0, 52, 135, 52},
    {"101", 0, 52, 96, 52},    {"102", 99, 52, 135, 52},  {"110", 0, 53, 135, 57},
    {"111", 0, 53, 81, 57},    {"112", 82, 53, 135, 57},  {"120", 0, 58, 135, 61},
    {"142", 0, 62, 64, 66},    {"144", 67, 62, 135, 66},
};

using Campos = std::vector<std::string_view>;

// A form: the set-up commands before and after its zone table.
struct Formulario {
  std::vector<Campos> antes;
  std::span<const Zona> zonas;
  Campos despues;
  // Columns go as 3 characters: at least 2 digits, a leading blank when
  // there are only 2.
  bool columnas_de_tres;
};

const Formulario kFormulario95 = {{{"P", "D", "M", "F", "A", "N"},
                                   {"P", "P", "R", "S", "U", "95", "72"},
                                   {"P", "P", "S", "U", "95", "72"}},
                                  kZonas95,
                                  {"P", "C", "O", "901", "0", "20"},
                                  false};

const Formulario kFormulario136 = {{{"P", "D", "M", "F", "A", "N"},
                                    {"P", "P", "R", "S", "U", "96", "72"},
                                    {"P", "P", "S", "U", "136", "72"},
                                    {"P", "L", "O", "N", "N", "12"}},
                                   kZonas136,
                                   {"P", "C", "O", "901", "0", "24"},
                                   true};

std::string Columna(int columna, bool de_tres) {
  std::string c = EnteroFijo(columna, 2);
  return de_tres && c.size() < 3 ? " " + c : c;
}

int TitulosBorrados() {
  int n = 0;
  for (const Tramo& t : kTitulosBorrados) n += t.hasta - t.desde + 1;
  return n;
}

bool Confirmado() {
  return ElOperador().Mostrar({.texto = kPregunta,
                               .titulo = "ZONAS DE IMPRESION",
                               .icono = Icono::Exclamacion,
                               .botones = Botones::SiNo,
                               .defecto = Respuesta::No}) != Respuesta::No;
}

}  // namespace

// Each command is sent whatever became of the one before: a failure is
// reported on its own and the rest of the table still goes out.
void ProgramarZonas(int formulario) {
  if (!Confirmado()) return;
  const Formulario& f = formulario == 1 ? kFormulario95 : kFormulario136;
  const int total = TitulosBorrados() + static_cast<int>(f.antes.size() + f.zonas.size()) + 1;
  VentanaProgreso progreso(total);
  for (const Tramo& t : kTitulosBorrados) {
    for (int linea = t.desde; linea <= t.hasta; ++linea) {
      progreso.Avanzar();
      EnviarTolerado(epson::kTitulo, {EnteroFijo(linea, 2), kDEL});
    }
  }
  auto enviar = [&](std::span<const std::string_view> campos) {
    progreso.Avanzar();
    EnviarComando(epson::kZona, campos);
  };
  for (const Campos& c : f.antes) enviar(c);
  for (const Zona& z : f.zonas) {
    const std::string columna1 = Columna(z.columna1, f.columnas_de_tres);
    const std::string columna2 = Columna(z.columna2, f.columnas_de_tres);
    const std::string linea1 = EnteroFijo(z.linea1, 2), linea2 = EnteroFijo(z.linea2, 2);
    const std::string_view campos[] = {"P",      "C",    "Z",      "U",   z.numero,
                                       columna1, linea1, columna2, linea2};
    enviar(campos);
  }
  enviar(f.despues);
}

void ZonasPrimerFormulario(Argumentos&) { ProgramarZonas(1); }
void ZonasSegundoFormulario(Argumentos&) { ProgramarZonas(2); }

}  // namespace fiscal
