// The title editor against the printer simulator, the window played by the
// scripted operator: the lines read with their labels and attributes, a
// changed line written at once and an unchanged one not at all, and what
// happens without a screen, without a printer and after errors.
#include "common/edicion_titulos.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/driver.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "resources/editor_titulos.h"
#include "tests/soporte/simulador_fixture.h"

namespace {

using fiscal::LineaTitulo;

const bool kEpson = fiscal::kDriver.marca == "EPSON";

// The line number as the driver sends it.
std::string Linea(int n) {
  std::string t = std::to_string(n);
  return std::string((kEpson ? 4u : 2u) - t.size(), '0') + t;
}

// The line-length parameter the driver cuts titles to.
uint8_t& Ancho() { return kEpson ? LP_LonLinNoF : LP_LonObsFac; }

std::string Marcas(const LineaTitulo& l) { return {l.Res, l.Alt, l.Anc, l.Sub}; }

// What the printer returns, into a row.
TEST(DesarmarTitulo, AtributosYCaracteres) {
  struct Caso {
    const char* nombre;
    std::string texto;
    size_t maximo;
    std::string marcas, valor;
  } casos[] = {
      {"texto llano", "LA ESQUINA", 40, "    ", "LA ESQUINA"},
      {"resaltado y doble alto",
       "\xF3"
       "SUPER\xF0",
       40, "xx  ", "SUPER"},
      {"atributos repartidos", "\xF8UNO\xF4", 40, "  xx", "UNO"},
      {"el signo de pregunta es un blanco", "A?B", 40, "    ", "A B"},
      {"DEL termina",
       "AB\x7F"
       "CD",
       40, "    ", "AB"},
      {"bytes de 80h a F0h se descartan", "Caf\xE9 \x80\xF0ok", 40, "    ", "Caf ok"},
      {"se mira hasta el maximo", std::string(45, 'A') + "\xF1", 40, "    ", std::string(40, 'A')},
      {"borrada", "\x7F", 250, "    ", ""},
  };
  for (const Caso& c : casos) {
    LineaTitulo l;
    l.Res = l.Sub = 'x';  // left from before: replaced
    fiscal::DesarmarTitulo(c.texto, c.maximo, l);
    EXPECT_EQ(c.marcas, Marcas(l)) << c.nombre;
    EXPECT_EQ(c.valor, l.Valor.Valor()) << c.nombre;
  }
}

// The two windows both toolkits draw: the line window's controls edit
// their own field of the row and no other, and the list's headings stand
// over their columns.
TEST(TablaTitulos, VentanasYColumnas) {
  using fiscal::editor::Campo;
  using fiscal::editor::Clase;
  const auto& linea = fiscal::editor::VentanaLinea(fiscal::kDriver.marca);
  EXPECT_STREQ(kEpson ? "Modificar linea ..." : "Modificar linea", linea.titulo);
  int editan = 0;
  for (const auto& c : linea.controles) {
    if (c.clase != Clase::Marca && c.clase != Clase::Texto) continue;
    ++editan;
    const std::string valor = c.clase == Clase::Marca ? c.valor : "OTRO";
    LineaTitulo l;
    fiscal::editor::PonerCampo(l, c.campo, valor);
    EXPECT_EQ(valor, fiscal::editor::LeerCampo(l, c.campo)) << c.etiqueta;
    const LineaTitulo limpia;
    for (const auto& otro : linea.controles) {
      if (otro.campo == c.campo) continue;
      EXPECT_EQ(fiscal::editor::LeerCampo(limpia, otro.campo),
                fiscal::editor::LeerCampo(l, otro.campo))
          << c.etiqueta << " moved " << otro.etiqueta;
    }
  }
  EXPECT_EQ(5, editan);

  const auto& lista = fiscal::editor::VentanaTitulos(fiscal::kDriver.marca);
  EXPECT_STREQ("Edicion de titulos de comprobantes", lista.titulo);
  std::vector<std::string> etiquetas;
  for (const auto& c : lista.controles)
    if (c.clase != Clase::Tabla) etiquetas.push_back(c.etiqueta);
  std::vector<std::string> esperadas = {"...", "Editar", "Salir"};
  if (kEpson)
    esperadas.push_back(
        "(*) En facturas no utilizar estos titulos si define las zonas por el sistema");
  EXPECT_EQ(esperadas, etiquetas);

  LineaTitulo l;
  l.Alt = 'x';
  l.Descripcion = "*Otros datos";
  l.Valor = std::string(45, 'V') + "\t";
  l.Nro = 7;
  const std::string fila = fiscal::editor::Renglon(l);
  const std::string titulos = fiscal::editor::RenglonTitulos();
  const std::string grupos = fiscal::editor::RenglonGrupos();
  EXPECT_EQ(0u, grupos.find("Estilo"));
  EXPECT_EQ(titulos.find("Descripcion"), grupos.find("Linea"));
  EXPECT_EQ(titulos.find("Alt"), fila.find('x'));
  EXPECT_EQ(titulos.find("Descripcion"), fila.find("*Otros datos"));
  EXPECT_EQ(titulos.find("Valor"), fila.find(std::string(40, 'V')));
  EXPECT_EQ(std::string::npos, fila.find(std::string(41, 'V')));  // the first 40 only
  EXPECT_EQ(titulos.find("Nro"), fila.find("07"));
}

class EdicionTitulos : public prueba::PruebaConSimulador {
 protected:
  // Stores a title in the simulated printer, as a "]" command would.
  void Guardar(int n, const std::string& texto) {
    simulador::Trama t;
    t.codigo = ']';
    t.campos = {std::to_string(n), texto};
    ASSERT_TRUE(sim->impresora().Ejecutar(t).ejecutado);
  }
  // The frames of one command the printer received.
  std::vector<simulador::Evento> Recibidos(char codigo) const {
    std::vector<simulador::Evento> r;
    for (auto& e : sim->Recibidas())
      if (e.codigo == static_cast<unsigned char>(codigo)) r.push_back(e);
    return r;
  }
  // Runs the editor; the script sees the lines read.
  void Editar(std::function<void(fiscal::EdicionTitulos&)> guion) {
    operador.titulos = std::move(guion);
    LP_EDITARTITULOS();
  }
  bool PuertoAbierto() const {
    return fiscal::Estado().puertos.at(fiscal::Param().LP_ImpresoraPuerto) != nullptr;
  }
};

TEST_F(EdicionTitulos, LeeElJuegoConEtiquetasYAtributos) {
  ASSERT_NO_FATAL_FAILURE(Guardar(1,
                                  "\xF3"
                                  "SUPER\xF0"));
  ASSERT_NO_FATAL_FAILURE(Guardar(7, "A?B"));
  ASSERT_NO_FATAL_FAILURE(Guardar(14, "Gracias"));
  std::vector<LineaTitulo> filas;
  bool abierto = false;
  Editar([&](fiscal::EdicionTitulos& e) {
    filas = e.filas;
    abierto = PuertoAbierto();
    EXPECT_EQ("", e.mensaje);  // hidden once read
  });
  EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
  EXPECT_TRUE(abierto);
  EXPECT_FALSE(PuertoAbierto());  // the connection ends with the window

  std::vector<int> nros, esperados;
  for (const LineaTitulo& l : filas) nros.push_back(l.Nro);
  if (kEpson) {
    for (int n : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 50, 51, 52, 53, 54, 55, 57, 58,
                  59, 60, 61, 62, 63, 64, 65, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
      esperados.push_back(n);
  } else {
    for (int n = 1; n <= 20; ++n) esperados.push_back(n);
  }
  ASSERT_EQ(esperados, nros);

  struct Rotulo {
    int nro;
    const char* descripcion;
  };
  const std::vector<Rotulo> epson = {{1, " Nombre de fantasia "},  {3, "*Nombre de fantasia "},
                                     {6, "*Otros datos        "},  {10, "*Otros datos        "},
                                     {51, " Domicilio comercial"}, {57, " Numeros ingr.brutos"},
                                     {62, " Inicio de actividad"}, {65, "*Otras leyendas     "},
                                     {13, " Utilizado x sistema"}, {20, "*Pie del comprobante"}};
  const std::vector<Rotulo> hasar = {{1, "Direccion empresa   "},
                                     {5, "Direccion empresa   "},
                                     {6, "Utilizado x sistema "},
                                     {20, "Pie del comprobante "}};
  for (const Rotulo& r : kEpson ? epson : hasar) {
    for (const LineaTitulo& l : filas) {
      if (l.Nro != r.nro) continue;
      EXPECT_EQ(r.descripcion, l.Descripcion.Completo()) << r.nro;
    }
  }
  EXPECT_EQ("xx  ", Marcas(filas[0]));
  EXPECT_EQ("SUPER", filas[0].Valor.Valor());
  EXPECT_EQ("A B", filas[6].Valor.Valor());
  EXPECT_EQ("    ", Marcas(filas[6]));

  // One read per line, numbered as the protocol wants; nothing written.
  const auto lecturas = Recibidos('^');
  ASSERT_EQ(esperados.size(), lecturas.size());
  EXPECT_EQ(std::vector<std::string>{Linea(1)}, lecturas[0].campos);
  EXPECT_TRUE(Recibidos(']').empty());
  // The message line cycles through five steps.
  ASSERT_GE(operador.mensajes_titulos.size(), 6u);
  EXPECT_EQ("< Leyendo >", operador.mensajes_titulos[0]);
  EXPECT_EQ("<<<<< Leyendo >>>>>", operador.mensajes_titulos[4]);
  EXPECT_EQ("< Leyendo >", operador.mensajes_titulos[5]);
  EXPECT_TRUE(operador.cajas.empty());
}

// A model that knows only some lines: the others are refused and left out
// without a word, and a refused line lends its label to nobody.
class TitulosDesconocidos : public EdicionTitulos {
 protected:
  void Configurar(simulador::Configuracion& c) override { c.modelo.titulos_conocidos = conocidos; }
  std::set<int> conocidos;
};

class SoloDiezLineas : public TitulosDesconocidos {
 protected:
  SoloDiezLineas() { conocidos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; }
};

TEST_F(SoloDiezLineas, MuestraDiezFilas) {
  size_t filas = 0;
  Editar([&](fiscal::EdicionTitulos& e) { filas = e.filas.size(); });
  EXPECT_EQ(10u, filas);
  EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
  EXPECT_TRUE(operador.cajas.empty());
  EXPECT_EQ(kEpson ? 35u : 20u, Recibidos('^').size());
}

class SinElPrimeroDeUnGrupo : public TitulosDesconocidos {
 protected:
  SinElPrimeroDeUnGrupo() {
    for (int n = 1; n <= 65; ++n) conocidos.insert(n);
    conocidos.erase(kEpson ? 50 : 6);
  }
};

TEST_F(SinElPrimeroDeUnGrupo, LasLineasSiguientesConservanSuEtiqueta) {
  std::vector<LineaTitulo> filas;
  Editar([&](fiscal::EdicionTitulos& e) { filas = e.filas; });
  const int siguiente = kEpson ? 51 : 7;
  const std::string etiqueta = kEpson ? " Domicilio comercial" : "Utilizado x sistema ";
  bool vista = false;
  for (const LineaTitulo& l : filas) {
    EXPECT_NE(kEpson ? 50 : 6, l.Nro);
    if (l.Nro == siguiente) {
      vista = true;
      EXPECT_EQ(etiqueta, l.Descripcion.Completo());
    }
  }
  EXPECT_TRUE(vista);
}

// "Grabar" in the line window: what goes to the printer (or nothing, when
// the line did not change) and what the row holds afterwards.
TEST_F(EdicionTitulos, GrabarEnviaSoloLoQueCambio) {
  struct Caso {
    const char* nombre;
    std::string guardado;            // line 5 in the printer before
    std::string valor;               // what the operator left in the window
    std::string marcas;              // Res, Alt, Anc, Sub ticked ("x")
    const char* acentos;             // LP_PermitirAcentos
    std::vector<std::string> envio;  // the "]" frame's text, none if empty
    std::string fila_valor, fila_marcas;
  };
  const std::string a45(45, 'A');
  const std::vector<Caso> casos = {
      {"sin cambios", "HOLA", "HOLA", "    ", "N", {}, "HOLA", "    "},
      {"blancos al final no son un cambio", "HOLA", "HOLA    ", "    ", "N", {}, "HOLA", "    "},
      {"texto nuevo", "HOLA", "CHAU", "    ", "N", {"CHAU"}, "CHAU", "    "},
      {"solo cambia un atributo", "HOLA", "HOLA", "   x", "N", {"\xF8HOLA\xF0"}, "HOLA", "   x"},
      {"doble ancho en 40: 38 caracteres entre F4h y F0h",
       "HOLA",
       a45,
       "  x ",
       "N",
       {"\xF4" + std::string(38, 'A') + "\xF0"},
       std::string(38, 'A'),
       "  x "},
      {"sin atributos se corta en 40",
       "HOLA",
       a45,
       "    ",
       "N",
       {std::string(40, 'A')},
       std::string(40, 'A'),
       "    "},
      {"vacio borra y limpia las marcas",
       "\xF3"
       "HOLA\xF0",
       "   ",
       "x   ",
       "N",
       {"\x7F"},
       "",
       "    "},
      {"vacio sobre vacio no es un cambio", "\x7F", "", "x   ", "N", {}, "", "    "},
      {"sin acentos permitidos", "HOLA", "Caf\xE9", "    ", "N", {"Cafe"}, "Cafe", "    "},
      // Attribute bytes (o, n, u with accents are F0h and up), DEL and
      // control bytes never go out raw.
      {"con acentos, nada que la impresora confunda",
       "HOLA",
       "Caf\xE9 \xF1"
       "and\xFA\x7F\x1C\x03!",
       "x   ",
       "S",
       {"\xF1"
        "Caf\xE9 #andu///!\xF0"},
       "Caf\xE9 #andu///!",
       "x   "},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ASSERT_NO_FATAL_FAILURE(Guardar(5, c.guardado));
    sim->sim().diario().Vaciar();
    fiscal::Param().LP_PermitirAcentos = c.acentos;
    Ancho() = 40;
    bool cerrar = false;
    LineaTitulo fila;
    Editar([&](fiscal::EdicionTitulos& e) {
      ASSERT_EQ(5, e.filas.at(4).Nro);
      LineaTitulo copia = e.filas[4];
      copia.Valor = c.valor;
      copia.Res = c.marcas[0], copia.Alt = c.marcas[1], copia.Anc = c.marcas[2];
      copia.Sub = c.marcas[3];
      copia.Descripcion = "no se graba";
      cerrar = e.GrabarLinea(4, copia);
      fila = e.filas[4];
    });
    EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
    EXPECT_TRUE(cerrar);
    const auto escritos = Recibidos(']');
    std::vector<std::string> envio;
    for (const auto& e : escritos) {
      ASSERT_EQ(2u, e.campos.size());
      EXPECT_EQ(Linea(5), e.campos[0]);
      envio.push_back(e.campos[1]);
    }
    EXPECT_EQ(c.envio, envio);
    EXPECT_EQ(c.fila_valor, fila.Valor.Valor());
    EXPECT_EQ(c.fila_marcas, Marcas(fila));
    EXPECT_NE("no se graba", fila.Descripcion.Valor());
  }
}

// A write the printer refuses keeps the window open and the row as it was;
// the next try goes out again. A row that is not there writes nothing.
TEST_F(EdicionTitulos, UnErrorAlGrabarNoCambiaLaFila) {
  ASSERT_NO_FATAL_FAILURE(Guardar(5, "HOLA"));
  std::vector<bool> cerrar;
  std::vector<std::string> valores;
  Editar([&](fiscal::EdicionTitulos& e) {
    LineaTitulo copia = e.filas.at(4);
    copia.Valor = "CHAU";
    sim->Fallar("reject-field 2");
    cerrar.push_back(e.GrabarLinea(4, copia));
    valores.push_back(std::string(e.filas[4].Valor.Valor()));
    cerrar.push_back(e.GrabarLinea(4, copia));
    valores.push_back(std::string(e.filas[4].Valor.Valor()));
    cerrar.push_back(e.GrabarLinea(e.filas.size(), copia));
  });
  EXPECT_EQ((std::vector<bool>{false, true, true}), cerrar);
  EXPECT_EQ((std::vector<std::string>{"HOLA", "CHAU"}), valores);
  EXPECT_EQ(2u, Recibidos(']').size());
  EXPECT_EQ(1u, operador.Con("ERROR").size());
  EXPECT_EQ("CHAU", sim->impresora().TituloGuardado(5).texto);
}

// With "Mostrar comandos" the operator may decline the write: nothing is
// sent, so the row must not claim otherwise.
TEST_F(EdicionTitulos, UnEnvioRechazadoPorElOperadorNoCambiaLaFila) {
  ASSERT_NO_FATAL_FAILURE(Guardar(5, "HOLA"));
  bool cerrar = true;
  std::string valor;
  Editar([&](fiscal::EdicionTitulos& e) {
    fiscal::Param().LP_MostrarComandos = 1;
    operador.respuestas = {fiscal::Respuesta::No};
    LineaTitulo copia = e.filas.at(4);
    copia.Valor = "CHAU";
    cerrar = e.GrabarLinea(4, copia);
    valor = e.filas[4].Valor.Valor();
  });
  EXPECT_FALSE(cerrar);
  EXPECT_EQ("HOLA", valor);
  EXPECT_TRUE(Recibidos(']').empty());
  EXPECT_EQ("HOLA", sim->impresora().TituloGuardado(5).texto);
}

TEST_F(EdicionTitulos, SinPantallaInformaYNoEnviaNada) {
  operador.pantalla = false;
  bool guion = false;
  Editar([&](fiscal::EdicionTitulos&) { guion = true; });
  EXPECT_FALSE(guion);
  EXPECT_EQ(1, LP_Error);
  EXPECT_STREQ("No hay pantalla para mostrar el editor de titulos", LP_ErrorMensaje);
  EXPECT_TRUE(sim->Recibidas().empty());
  EXPECT_FALSE(PuertoAbierto());
}

// No printer on the line: the connection fails and no window opens.
TEST_F(EdicionTitulos, SinConexionNoHayVentana) {
  sim->Fallar("nak 30");
  bool guion = false;
  Editar([&](fiscal::EdicionTitulos&) { guion = true; });
  EXPECT_FALSE(guion);
  EXPECT_EQ(1, LP_Error);
  EXPECT_TRUE(Recibidos('^').empty());
  EXPECT_FALSE(PuertoAbierto());
}

// A line that fails with an error (here the printer's fiscal memory) stops
// the reading instead of failing once per line.
TEST_F(EdicionTitulos, LaLecturaSeDetieneEnElPrimerError) {
  fiscal::Estado().SerieLeida = "SIM";  // no identity query: the first command is a read
  sim->Fallar("fiscal-memory error");
  size_t filas = 1;
  Editar([&](fiscal::EdicionTitulos& e) { filas = e.filas.size(); });
  EXPECT_EQ(0u, filas);
  EXPECT_EQ(1u, Recibidos('^').size());
  EXPECT_EQ(1u, operador.Con("ERROR").size());
  EXPECT_FALSE(PuertoAbierto());
}

}  // namespace
