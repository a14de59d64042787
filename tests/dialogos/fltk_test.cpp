// The FLTK message box, parameter editor and the printer's windows on a
// virtual X server, driven
// from the window hook as an operator would. With DRVFISCAL_CAPTURAS set to
// a folder, each window is also saved there as a screenshot.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/driver.h"
#include "common/edicion_parametros.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/posix/operador_fltk.h"
#include "common/posix/operador_fltk_formulario.h"
#include "common/texto.h"
#include "resources/editor_parametros.h"
#include "resources/editor_titulos.h"
#include "tests/soporte/carpeta_temporal.h"
#include "tests/soporte/simulador_fixture.h"

// Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using fiscal::Param;
using fiscal::fltk::Giro;

const bool kEpson = fiscal::kDriver.marca == "EPSON";

// Every widget of the window, in creation order (which is the tab order).
void Juntar(Fl_Group& g, std::vector<Fl_Widget*>& r) {
  for (int i = 0; i < g.children(); ++i) {
    r.push_back(g.child(i));
    if (auto* h = g.child(i)->as_group(); h && !dynamic_cast<Giro*>(h)) Juntar(*h, r);
  }
}
std::vector<Fl_Widget*> Widgets(Fl_Window& w) {
  std::vector<Fl_Widget*> r;
  Juntar(w, r);
  return r;
}
template <typename T>
std::vector<T*> DeClase(Fl_Window& w) {
  std::vector<T*> r;
  for (Fl_Widget* x : Widgets(w))
    if (auto* t = dynamic_cast<T*>(x)) r.push_back(t);
  return r;
}
// The button labelled `etiqueta` (Windows-1252, as in the table).
Fl_Button* Boton(Fl_Window& w, const char* etiqueta) {
  const std::string buscada = fiscal::Cp1252AUtf8(etiqueta);
  for (Fl_Button* b : DeClase<Fl_Button>(w))
    if (b->label() && buscada == b->label()) return b;
  ADD_FAILURE() << "no button " << buscada;
  return nullptr;
}
void Pulsar(Fl_Window& w, const char* etiqueta) {
  if (Fl_Button* b = Boton(w, etiqueta)) {
    if (b->type() == FL_TOGGLE_BUTTON) b->value(1);  // what a click leaves
    b->do_callback();
  }
}
void Enter(Fl_Window& w) {
  Fl::e_keysym = FL_Enter;
  Fl::handle(FL_KEYBOARD, &w);
}
void Capturar(const std::string& nombre) {
  const char* carpeta = std::getenv("DRVFISCAL_CAPTURAS");
  if (!carpeta) return;
  for (int i = 0; i < 20; ++i) Fl::wait(0.02);
  const std::string orden = "import -window root '" + std::string(carpeta) + "/" + nombre + "'";
  EXPECT_EQ(0, std::system(orden.c_str()));
}
// How many colours the screen shows inside the window: a window that was
// mapped but never drawn is one flat colour.
size_t ColoresEnPantalla(Fl_Window& w) {
  XImage* imagen = XGetImage(fl_display, fl_xid(&w), 0, 0, static_cast<unsigned>(w.w()),
                             static_cast<unsigned>(w.h()), AllPlanes, ZPixmap);
  if (!imagen) return 0;
  std::set<unsigned long> colores;
  for (int y = 0; y < w.h(); ++y)
    for (int x = 0; x < w.w(); ++x) colores.insert(XGetPixel(imagen, x, y));
  XDestroyImage(imagen);
  return colores.size();
}
std::vector<int> Valores(const std::vector<Giro*>& giros, size_t desde, size_t n) {
  std::vector<int> r;
  for (size_t i = desde; i < desde + n && i < giros.size(); ++i) r.push_back(giros[i]->Valor());
  return r;
}

// A key as the X server delivers it to the window: queued until FLTK
// next looks at its events.
void EnviarTecla(Fl_Window& w, KeySym tecla) {
  XKeyEvent e{};
  e.type = KeyPress;
  e.display = fl_display;
  e.window = fl_xid(&w);
  e.root = DefaultRootWindow(fl_display);
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(fl_display, tecla);
  XSendEvent(fl_display, e.window, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
  e.type = KeyRelease;
  XSendEvent(fl_display, e.window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
  XSync(fl_display, False);
}
// ... and handled: after the server has it, FLTK takes every queued event.
void Tecla(Fl_Window& w, KeySym tecla) {
  EnviarTecla(w, tecla);
  Fl::check();
}

class DialogosFltk : public prueba::PruebaEnCarpeta {
 protected:
  void SetUp() override {
    prueba::PruebaEnCarpeta::SetUp();
    fiscal::Operador* ventanas = fiscal::OperadorFltk(fiscal::kDriver.marca);
    ASSERT_NE(nullptr, ventanas) << "no X display";
    fiscal::Estado().entorno.operador = ventanas;
  }
  void TearDown() override {
    fiscal::PonerGanchoVentanas({});
    prueba::PruebaEnCarpeta::TearDown();
  }
  std::string Defecto() const { return carpeta.En("drvfiscal/fiscal.ini"); }
};

TEST_F(DialogosFltk, GrabarEscribeElArchivoConElTipoNuevo) {
  fiscal::Estado().ModeloImpresora = "LX-300F";
  fiscal::Estado().SerieLeida = "ABC1234567";
  std::vector<int> longitudes, emite_creditos;
  std::string titulo;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    titulo = w.label();
    Capturar(std::string("editor_") + (kEpson ? "epson" : "hasar") + ".png");
    Pulsar(w, "FC=factura");
    EXPECT_EQ(0, Boton(w, "TQ=tique")->value());
    EXPECT_EQ(0, Boton(w, "TF=tique-factura")->value());
    // The port comes first; the six line lengths follow it.
    longitudes = Valores(DeClase<Giro>(w), 1, 6);
    emite_creditos.push_back(Boton(w,
                                   " Emite Cr\xE9"
                                   "ditos")
                                 ->value());
    Pulsar(w, "Grabar");
  });
  LP_EDITARPARAMETROS();
  EXPECT_EQ(
      "Modificar parametros de impresion - " + std::string(fiscal::kDriver.marca) + " Ver 6.15",
      titulo);
  const std::vector<int> factura = kEpson ? std::vector<int>{23, 23, 40, 40, 40, 100}
                                          : std::vector<int>{50, 50, 50, 120, 106, 106};
  EXPECT_EQ(factura, longitudes);
  EXPECT_EQ(std::vector<int>{1}, emite_creditos);
  EXPECT_EQ("FC", Param().LP_TipoComprobante.Valor());
  EXPECT_EQ(1, LP_EmiteCRE);
  const std::string archivo = prueba::Contenido(Defecto());
  EXPECT_NE(std::string::npos, archivo.find("LP_TipoComprobante=FC")) << archivo;
  EXPECT_NE(std::string::npos, archivo.find("LP_LonLinFac=" + std::to_string(factura[1])));
  EXPECT_FALSE(fiscal::LeerFijo(LP_ParametrosLeidos).empty());
}

TEST_F(DialogosFltk, SalirNoGraba) {
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    auto* puerto = DeClase<Giro>(w).front();
    static_cast<Fl_Input*>(puerto->child(0))->value("9");
    Pulsar(w, " Mostrar comandos");
    Pulsar(w, "Salir");
  });
  LP_EDITARPARAMETROS();
  EXPECT_EQ("", prueba::Contenido(Defecto()));
  EXPECT_EQ(2, Param().LP_ImpresoraPuerto);
  EXPECT_EQ(0, Param().LP_MostrarComandos);
  EXPECT_TRUE(fiscal::LeerFijo(LP_ParametrosLeidos).empty());
}

TEST_F(DialogosFltk, GiroFueraDeRangoSeAcota) {
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    static_cast<Fl_Input*>(DeClase<Giro>(w).front()->child(0))->value("99");
    Pulsar(w, "Grabar");
  });
  LP_EDITARPARAMETROS();
  EXPECT_EQ(16, Param().LP_ImpresoraPuerto);
}

// Enter walks the controls in the table's order, like Tab, and stops at
// the buttons; on a button it presses it.
TEST_F(DialogosFltk, EnterAvanzaEnElOrdenDeTabulacion) {
  std::vector<std::string> esperadas;
  using fiscal::editor::Clase;
  for (const auto& c : fiscal::editor::DialogoDe(fiscal::kDriver.marca).controles) {
    if (c.clase == Clase::Marca || c.clase == Clase::Opcion) {
      esperadas.push_back(fiscal::Cp1252AUtf8(c.etiqueta));
    }
  }
  esperadas.push_back("Grabar");
  std::vector<std::string> vistas;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    DeClase<Giro>(w).front()->take_focus();
    for (int i = 0; i < 80; ++i) {
      Enter(w);
      auto* b = dynamic_cast<Fl_Button*>(Fl::focus());
      if (b && b->label()) vistas.push_back(b->label());
      if (!vistas.empty() && vistas.back() == "Grabar") break;
    }
    if (vistas.empty() || vistas.back() != "Grabar") return Pulsar(w, "Salir");
    Enter(w);  // on "Grabar": saves and closes
  });
  LP_EDITARPARAMETROS();
  EXPECT_EQ(esperadas, vistas);
  EXPECT_NE("", prueba::Contenido(Defecto()));
}

TEST_F(DialogosFltk, CajaDeMensajeConTituloLineasYBotonPorDefecto) {
  std::string titulo, foco;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    titulo = w.label();
    if (auto* b = dynamic_cast<Fl_Button*>(Fl::focus())) foco = b->label();
    Capturar("mensaje.png");
    Enter(w);
  });
  const fiscal::Respuesta r = fiscal::ElOperador().Mostrar(
      {.texto = "Error al leer el puerto|Codigo=5|Acci\xF3n: reintentar",
       .titulo = "AVISO",
       .icono = fiscal::Icono::Exclamacion,
       .botones = fiscal::Botones::SiNo,
       .defecto = fiscal::Respuesta::No});
  EXPECT_EQ(fiscal::Respuesta::No, r);
  EXPECT_EQ("AVISO", titulo);
  EXPECT_EQ("No", foco);

  fiscal::PonerGanchoVentanas([&](Fl_Window& w) { w.do_callback(); });  // the close box
  EXPECT_EQ(fiscal::Respuesta::Aceptar,
            fiscal::ElOperador().Mostrar(
                {.texto = "Hecho", .titulo = "ERROR", .icono = fiscal::Icono::Error}));
}

// The labels of the window's boxes, in creation order.
std::vector<std::string> Rotulos(Fl_Window& w) {
  std::vector<std::string> r;
  for (Fl_Box* b : DeClase<Fl_Box>(w)) r.push_back(b->label() ? b->label() : "");
  return r;
}

// ESC as the X server delivers it to the window, queued until the
// operator's next look at its events.
void PulsarEscape(Fl_Window& w) { EnviarTecla(w, XK_Escape); }

struct CasoRespuesta {
  bool fiscalizada;
  bool con_caja_de_cierre;  // closed with the close box instead of the button
};

class VentanaRespuestaFltk : public DialogosFltk,
                             public ::testing::WithParamInterface<CasoRespuesta> {};

// The rows in two columns (Windows-1252 shown as UTF-8, "@" and tabs as
// plain text), the title and status lines, "Fisc" only when fiscalised,
// and the window waits until it is closed.
TEST_P(VentanaRespuestaFltk, MuestraLasFilasYEsperaElCierre) {
  const CasoRespuesta caso = GetParam();
  const std::vector<fiscal::FilaRespuesta> filas = {
      {"Ult.comprobante emitido  ", "00001234"},
      {"Raz\xF3n social             ", "Caf\xE9 @ la\tesquina"},
      {"Obs                      ", ""}};
  std::string caption, boton, tip;
  std::vector<std::string> rotulos, lineas;
  int columna_etiqueta = 0;
  bool fisc_visible = false, abierta_en_el_gancho = false;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    caption = w.label();
    abierta_en_el_gancho = w.shown();
    rotulos = Rotulos(w);
    if (auto l = DeClase<Fl_Browser>(w); !l.empty()) {
      for (int i = 1; i <= l[0]->size(); ++i) lineas.push_back(l[0]->text(i));
      columna_etiqueta = l[0]->column_widths()[0];
      EXPECT_EQ(FL_COURIER, l[0]->textfont());
    }
    for (Fl_Check_Button* c : DeClase<Fl_Check_Button>(w))
      if (std::string("Fisc") == c->label()) fisc_visible = c->visible();
    Fl_Button* b = Boton(w, kEpson ? "Cerrar" : "Aceptar");
    if (b) boton = b->label(), tip = b->tooltip() ? b->tooltip() : "";
    Capturar(std::string("respuesta_") + (kEpson ? "epson" : "hasar") + ".png");
    if (caso.con_caja_de_cierre || !b) {
      w.do_callback();
    } else {
      b->do_callback();
    }
  });
  fiscal::ElOperador().MostrarRespuesta({.titulo = "Informacion general",
                                         .filas = filas,
                                         .estado = "Impresora: sin errores",
                                         .fiscalizada = caso.fiscalizada});
  EXPECT_TRUE(abierta_en_el_gancho);
  EXPECT_EQ("Respuesta impresora fiscal", caption);
  EXPECT_EQ((std::vector<std::string>{"Ult.comprobante emitido  \t00001234",
                                      "Raz\xC3\xB3n social             \tCaf\xC3\xA9 @ la esquina",
                                      "Obs                      \t"}),
            lineas);
  EXPECT_GT(columna_etiqueta, 0);
  EXPECT_NE(rotulos.end(), std::find(rotulos.begin(), rotulos.end(), "Informacion general"));
  EXPECT_NE(rotulos.end(), std::find(rotulos.begin(), rotulos.end(), "Impresora: sin errores"));
  EXPECT_EQ(caso.fiscalizada, fisc_visible);
  EXPECT_EQ("Cerrar la ventana", tip);
}

INSTANTIATE_TEST_SUITE_P(Casos, VentanaRespuestaFltk,
                         ::testing::Values(CasoRespuesta{true, false}, CasoRespuesta{false, true}));

// Long title and status texts are cut to the widths the window shows.
TEST_F(DialogosFltk, RespuestaCortaTituloYEstado) {
  const std::vector<fiscal::FilaRespuesta> filas = {{"Fecha impresora          ", "05/03/14"}};
  std::vector<std::string> rotulos;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    rotulos = Rotulos(w);
    w.hide();
  });
  fiscal::ElOperador().MostrarRespuesta(
      {.titulo = std::string(50, 'T'), .filas = filas, .estado = std::string(90, 'E')});
  EXPECT_NE(rotulos.end(), std::find(rotulos.begin(), rotulos.end(), std::string(40, 'T')));
  EXPECT_NE(rotulos.end(), std::find(rotulos.begin(), rotulos.end(), std::string(66, 'E')));
}

// The progress window shows, advances within 0 to 100 and hides, and none
// of it waits for the operator. It is on the screen, drawn, when the call
// returns: the long command that follows lets the toolkit draw nothing.
TEST_F(DialogosFltk, ProgresoSeAbreAvanzaYCierraSinEsperar) {
  Fl_Window* ventana = nullptr;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) { ventana = &w; });
  fiscal::Operador& op = fiscal::ElOperador();
  for (int vez = 0; vez < 2; ++vez) {  // a second command opens it again from 0
    op.AbrirProgreso();
    ASSERT_NE(nullptr, ventana);
    EXPECT_TRUE(ventana->shown());
    EXPECT_GT(ColoresEnPantalla(*ventana), 2u);
    Fl_Progress* barra = DeClase<Fl_Progress>(*ventana).front();
    EXPECT_EQ(0.0f, barra->value());
    EXPECT_EQ(100.0f, barra->maximum());
    EXPECT_NE(std::vector<std::string>{}, Rotulos(*ventana));
    EXPECT_EQ("Imprimiendo", Rotulos(*ventana).front());
    op.AvanzarProgreso(40);
    EXPECT_EQ(40.0f, barra->value());
    op.AvanzarProgreso(250);
    EXPECT_EQ(100.0f, barra->value());
    if (vez == 0) Capturar("progreso.png");
    op.CerrarProgreso();
    EXPECT_FALSE(ventana->shown());
  }
}

// The prompt's three lines and its animation; ESC pressed while it is
// shown is seen once; ESC pressed before the wait starts is forgotten.
TEST_F(DialogosFltk, HojaSueltaVeElEscape) {
  Fl_Window* ventana = nullptr;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) { ventana = &w; });
  fiscal::Operador& op = fiscal::ElOperador();
  op.AbrirHojaSuelta();
  ASSERT_NE(nullptr, ventana);
  EXPECT_TRUE(ventana->shown());
  EXPECT_EQ((std::vector<std::string>{"Colocar hoja suelta para continuar", "...",
                                      "Presione ESC para suspender"}),
            Rotulos(*ventana));
  op.AnimarHojaSuelta(5);
  EXPECT_EQ("*****", Rotulos(*ventana)[1]);
  EXPECT_FALSE(op.EscapePulsado());

  PulsarEscape(*ventana);
  op.DescartarTeclas();
  EXPECT_FALSE(op.EscapePulsado());

  PulsarEscape(*ventana);
  EXPECT_TRUE(op.EscapePulsado());
  EXPECT_FALSE(op.EscapePulsado());
  EXPECT_TRUE(ventana->shown());  // ESC only asks; the driver closes it

  ventana->do_callback();  // the close box asks the same
  EXPECT_TRUE(op.EscapePulsado());
  op.CerrarHojaSuelta();
  EXPECT_FALSE(ventana->shown());
}

// Every spin box reached with Tab steps with Up and Down by its step, its
// field keeps its text to itself otherwise, and a step stops at the ends
// of the range instead of going round.
TEST_F(DialogosFltk, LosGirosPasanConLasFlechas) {
  struct Visto {
    int antes, arriba, abajo, otra_vez_abajo;
  };
  std::vector<Giro*> giros;
  std::map<Giro*, Visto> vistos;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    giros = DeClase<Giro>(w);
    Boton(w, "Salir")->take_focus();  // Tab goes round from the last control
    for (int i = 0; i < 200 && vistos.size() < giros.size(); ++i) {
      Tecla(w, XK_Tab);
      for (Giro* g : giros) {
        if (!g->contains(Fl::focus()) || vistos.count(g)) continue;
        Visto v{g->Valor(), 0, 0, 0};
        Tecla(w, XK_Up);
        v.arriba = g->Valor();
        Tecla(w, XK_Down);
        v.abajo = g->Valor();
        Tecla(w, XK_Down);
        v.otra_vez_abajo = g->Valor();
        vistos[g] = v;
      }
    }
    Pulsar(w, "Salir");
  });
  LP_EDITARPARAMETROS();
  std::vector<const fiscal::editor::Control*> controles;
  for (const auto& c : fiscal::editor::DialogoDe(fiscal::kDriver.marca).controles)
    if (c.clase == fiscal::editor::Clase::Giro) controles.push_back(&c);
  ASSERT_EQ(controles.size(), giros.size());
  EXPECT_EQ(giros.size(), vistos.size());
  for (size_t i = 0; i < giros.size(); ++i) {
    const auto& c = *controles[i];
    if (!vistos.count(giros[i])) continue;
    const Visto v = vistos[giros[i]];
    const int arriba = std::min(v.antes + c.paso, c.maximo);
    SCOPED_TRACE(i);
    EXPECT_EQ(arriba, v.arriba);
    EXPECT_EQ(std::max(arriba - c.paso, c.minimo), v.abajo);
    EXPECT_EQ(std::max(v.abajo - c.paso, c.minimo), v.otra_vez_abajo);
  }
}

// Whether the X server still shows window `xid`, asked over a connection
// of its own: what the library's connection has not sent yet is not there.
bool error_x = false;
bool EnPantalla(Window xid) {
  Display* otra = XOpenDisplay(nullptr);
  if (!otra) return false;
  error_x = false;
  auto previo = XSetErrorHandler([](Display*, XErrorEvent*) {
    error_x = true;
    return 0;
  });
  XWindowAttributes a{};
  const Status hay = XGetWindowAttributes(otra, xid, &a);
  XSync(otra, False);
  XSetErrorHandler(previo);
  XCloseDisplay(otra);
  return hay && !error_x && a.map_state == IsViewable;
}

struct CasoCierre {
  const char* nombre;
  std::function<void()> abrir;  // shows the window, answered by the hook
};
void PrintTo(const CasoCierre& c, std::ostream* os) { *os << c.nombre; }

class VentanasCerradas : public DialogosFltk, public ::testing::WithParamInterface<CasoCierre> {};

// A window the library closes is gone from the screen when the call
// returns, though nothing runs FLTK's loop after it.
TEST_P(VentanasCerradas, NoQuedanEnPantalla) {
  std::vector<Window> vistas;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    XSync(fl_display, False);
    vistas.push_back(fl_xid(&w));
    EXPECT_TRUE(EnPantalla(vistas.back()));
    // Answers as an operator: the way out of the editor, the focused
    // button of the others.
    if (std::string(w.label()).rfind("Modificar", 0) == 0) {
      Pulsar(w, "Salir");
    } else if (w.modal()) {
      Enter(w);
    }
  });
  GetParam().abrir();
  ASSERT_FALSE(vistas.empty());
  for (Window x : vistas) EXPECT_FALSE(EnPantalla(x));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, VentanasCerradas,
    ::testing::Values(
        CasoCierre{"error", [] { fiscal::MostrarError("Error en la comunicacion con impresora"); }},
        CasoCierre{"confirmacion",
                   [] {
                     fiscal::ElOperador().Mostrar({.texto = "Desea enviar ?",
                                                   .titulo = "2Ah) Desea emviar ?",
                                                   .botones = fiscal::Botones::SiNo});
                   }},
        CasoCierre{"parametros", [] { LP_EDITARPARAMETROS(); }},
        CasoCierre{"respuesta",
                   [] {
                     const fiscal::FilaRespuesta filas[] = {{"Fecha impresora", "05/03/14"}};
                     fiscal::ElOperador().MostrarRespuesta(
                         {.titulo = "Reloj", .filas = filas, .estado = ""});
                   }},
        CasoCierre{"progreso",
                   [] {
                     fiscal::ElOperador().AbrirProgreso();
                     fiscal::ElOperador().CerrarProgreso();
                   }},
        CasoCierre{"hoja suelta",
                   [] {
                     fiscal::ElOperador().AbrirHojaSuelta();
                     fiscal::ElOperador().CerrarHojaSuelta();
                   }}),
    [](const auto& i) {
      std::string n = i.param.nombre;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

// The title editor against a simulated printer, from the keyboard: the
// list is read into the window, Down moves to line 5, Enter opens it;
// "Salir" there writes nothing, "Grabar" the next time writes the new text
// with double width; both windows are gone when the call returns.
class EditorTitulosFltk : public DialogosFltk {
 protected:
  void SetUp() override {
    DialogosFltk::SetUp();
    fiscal::Estado().entorno.reloj = &reloj_real;
    fiscal::AsignarFijo(LP_ParametrosLeidos, "11/12/26 10:00:00");
    sim = std::make_unique<prueba::SimuladorConectado>();
    ASSERT_NO_FATAL_FAILURE(sim->Conectar(Param().LP_ImpresoraPuerto));
  }
  void TearDown() override {
    sim.reset();
    DialogosFltk::TearDown();
  }
  prueba::RelojAcelerado reloj_real;
  std::unique_ptr<prueba::SimuladorConectado> sim;
};

TEST_F(EditorTitulosFltk, SeLeeYSeGrabaUnaLineaDesdeElTeclado) {
  Window lista_x = 0, linea_x = 0;
  int filas = 0, elegida = 0, lineas_abiertas = 0;
  bool foco_en_la_lista = false, leyendo_visible = true;
  std::string titulo_linea, valor_leido, fila_cancelada, fila_grabada;
  size_t escritos_al_cancelar = 1;
  fiscal::PonerGanchoVentanas([&](Fl_Window& w) {
    if (std::string(w.label()) == "Edicion de titulos de comprobantes") {
      lista_x = fl_xid(&w);
      Fl_Browser* lista = DeClase<Fl_Browser>(w).front();
      filas = lista->size();
      foco_en_la_lista = Fl::focus() == lista;
      leyendo_visible = false;
      for (Fl_Box* b : DeClase<Fl_Box>(w))
        if (b->visible() && b->label() &&
            std::string(b->label()).find("Leyendo") != std::string::npos)
          leyendo_visible = true;
      Capturar(std::string("titulos_") + (kEpson ? "epson" : "hasar") + ".png");
      for (int i = 0; i < 4; ++i) Tecla(w, XK_Down);
      elegida = lista->value();
      const std::string antes = lista->text(5);
      // The line window opens and is answered below: first left with
      // "Salir" after a change, then saved.
      Tecla(w, XK_Return);
      fila_cancelada = lista->text(5) == antes ? "igual" : lista->text(5);
      escritos_al_cancelar = sim->Codigos().find(']') == std::string::npos ? 0 : 1;
      Tecla(w, XK_Return);
      fila_grabada = lista->text(5);
      Pulsar(w, "Salir");
    } else {
      linea_x = fl_xid(&w);
      titulo_linea = w.label();
      for (Fl_Input* e : DeClase<Fl_Input>(w)) {
        if (dynamic_cast<Fl_Output*>(e)) continue;
        valor_leido = e->value();
        e->value("NUEVO");
      }
      Pulsar(w, " Doble ancho");
      if (++lineas_abiertas == 1) return Pulsar(w, "Salir");
      Capturar(std::string("linea_") + (kEpson ? "epson" : "hasar") + ".png");
      Pulsar(w, "Grabar");
    }
  });
  LP_EDITARTITULOS();
  EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
  EXPECT_EQ(kEpson ? 35 : 20, filas);
  EXPECT_TRUE(foco_en_la_lista);
  EXPECT_FALSE(leyendo_visible);
  EXPECT_EQ(5, elegida);
  EXPECT_EQ(kEpson ? "Modificar linea ..." : "Modificar linea", titulo_linea);
  EXPECT_EQ("", valor_leido);  // the second time too: the cancelled change was not kept
  EXPECT_EQ("igual", fila_cancelada);
  EXPECT_EQ(0u, escritos_al_cancelar);
  EXPECT_EQ(2, lineas_abiertas);
  fiscal::LineaTitulo esperada;
  esperada.Anc = 'x';
  esperada.Descripcion = kEpson ? "*Nombre de fantasia " : "Direccion empresa   ";
  esperada.Valor = "NUEVO";
  esperada.Nro = 5;
  EXPECT_EQ(fiscal::editor::Renglon(esperada), fila_grabada);
  const simulador::Titulo t = sim->impresora().TituloGuardado(5);
  EXPECT_EQ("NUEVO", t.texto);
  EXPECT_EQ(fiscal::kDobleAncho, t.atributos);
  EXPECT_NE(0u, lista_x);
  EXPECT_FALSE(EnPantalla(lista_x));
  EXPECT_FALSE(EnPantalla(linea_x));
}

}  // namespace
