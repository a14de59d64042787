#include "common/edicion_titulos.h"

#include <algorithm>

#include "common/conexion.h"
#include "common/driver.h"
#include "common/errores.h"
#include "common/estado.h"
#include "common/formatos.h"
#include "common/lp_fiscal.h"
#include "common/puerto_serie.h"
#include "common/trama.h"

namespace fiscal {

namespace {

constexpr uint8_t kLeerTitulo = 0x5E, kGrabarTitulo = 0x5D;
constexpr int kPasosProgreso = 5;
constexpr std::string_view kSinPantalla = "No hay pantalla para mostrar el editor de titulos";

struct Marca {
  char LineaTitulo::*campo;
  uint8_t bit;
};
constexpr Marca kMarcas[] = {{&LineaTitulo::Res, kResaltado},
                             {&LineaTitulo::Alt, kDobleAlto},
                             {&LineaTitulo::Anc, kDobleAncho},
                             {&LineaTitulo::Sub, kSubrayado}};

// The marker, then the label without its last character; or the label.
std::string Descripcion(char marca, std::string_view etiqueta) {
  std::string d(etiqueta);
  d.resize(decltype(LineaTitulo::Descripcion)::kAncho, ' ');
  if (marca) {
    d.pop_back();
    d.insert(d.begin(), marca);
  }
  return d;
}

// The operator's text as it may go out without the field filter: printable,
// and with no byte the printer would take for an attribute or for DEL.
std::string TextoEnviable(std::string_view valor) {
  std::string r = NormalizarCampo(valor, Param().LP_PermitirAcentos == "S", kDriver.dieresis);
  for (char& c : r) {
    const auto b = static_cast<unsigned char>(c);
    if (b == static_cast<unsigned char>(DEL)) {
      c = '/';
    } else if (b >= kFinAtributos) {
      c = NormalizarCampo(std::string_view(&c, 1), false, kDriver.dieresis).front();
    }
  }
  return r;
}

}  // namespace

uint8_t Atributos(const LineaTitulo& l) {
  uint8_t a = 0;
  for (const Marca& m : kMarcas)
    if (l.*m.campo == 'x') a |= m.bit;
  return a;
}

void PonerAtributos(LineaTitulo& l, uint8_t atributos) {
  for (const Marca& m : kMarcas) l.*m.campo = (atributos & m.bit) ? 'x' : ' ';
}

void DesarmarTitulo(std::string_view texto, size_t maximo, LineaTitulo& l) {
  uint8_t atributos = 0;
  std::string valor;
  for (char c : texto.substr(0, std::min(maximo, texto.size()))) {
    const auto b = static_cast<unsigned char>(c);
    if (b == static_cast<unsigned char>(DEL)) break;
    if (b > kFinAtributos) {
      atributos |= b & 0x0F;
    } else if (c == '?') {
      valor += ' ';
    } else if (b < 0x80) {
      valor += c;
    }
  }
  PonerAtributos(l, atributos);
  l.Valor = valor;
}

EdicionTitulos::~EdicionTitulos() {
  if (puerto_) CerrarPuerto(puerto_);
}

bool EdicionTitulos::Abrir() {
  IniciarConexion();
  if (LP_Error) return false;
  puerto_ = Param().LP_ImpresoraPuerto;
  return true;
}

void EdicionTitulos::LeerTitulos(const std::function<bool()>& seguir) {
  filas.clear();
  progreso_ = 0;
  // The label goes on from group to group whether or not the printer knows
  // their lines, so a refused line never lends its label to the next group.
  std::string_view etiqueta;
  for (const GrupoTitulos& g : kConjuntoTitulos.grupos) {
    if (!EsBlanco(g.etiqueta)) etiqueta = g.etiqueta;
    for (int n = g.desde; n <= g.hasta; ++n) {
      LineaTitulo l;
      l.Nro = static_cast<int16_t>(n);
      l.Descripcion = Descripcion(g.marca, etiqueta);
      LeerLineaTitulo(l);
      // A line that failed (no answer, a printer fault) would fail again
      // for every line after it: stop at the first.
      if (LP_Error || (seguir && !seguir())) {
        mensaje.clear();
        return;
      }
    }
  }
  mensaje.clear();
}

void EdicionTitulos::LeerLineaTitulo(LineaTitulo l) {
  progreso_ = progreso_ % kPasosProgreso + 1;
  const std::string flechas(static_cast<size_t>(progreso_), '<');
  mensaje = flechas + " Leyendo " + std::string(flechas.size(), '>');

  const ConjuntoTitulos& c = kConjuntoTitulos;
  Enlace& en = ElEnlace();
  en.ToleraRechazo = 1;
  en.CamposSinNormalizar = 1;
  EnviarComando(kLeerTitulo, {EnteroFijo(l.Nro, c.digitos)});
  // Refused (an unknown line number), failed, or not sent at all when the
  // operator declined it: no row, rather than one with another line's text.
  if (LP_Error || !en.RespuestaValida || !en.ComandoAceptado) return;
  DesarmarTitulo(en.CamposRespuesta.at(c.campo_texto - 1).Valor(), c.caracteres, l);
  filas.push_back(l);
}

bool EdicionTitulos::GrabarLinea(size_t fila, const LineaTitulo& linea) {
  if (fila >= filas.size()) return true;
  const ConjuntoTitulos& c = kConjuntoTitulos;
  LineaTitulo nueva = filas[fila];
  std::string texto;
  uint8_t atributos = 0;
  if (!linea.Valor.Blanco()) {
    atributos = Atributos(linea);
    // With attributes the two attribute bytes take two of the line's places.
    const int ancho = std::max(0, *c.ancho - (atributos ? 2 : 0));
    texto = TextoEnviable(linea.Valor.Valor().substr(0, static_cast<size_t>(ancho)));
  }
  if (texto.empty()) atributos = 0;
  if (texto == nueva.Valor.Valor() && atributos == Atributos(nueva)) return true;

  std::string campo(1, DEL);
  if (!texto.empty() && atributos) {
    campo = static_cast<char>(kFinAtributos | atributos) + texto + static_cast<char>(kFinAtributos);
  } else if (!texto.empty()) {
    campo = texto;
  }
  Enlace& en = ElEnlace();
  en.CamposSinNormalizar = 1;
  EnviarComando(kGrabarTitulo, {EnteroFijo(nueva.Nro, c.digitos), campo});
  // The row changes only when the printer took the line.
  if (LP_Error || !en.RespuestaValida) return false;
  nueva.Valor = texto;
  PonerAtributos(nueva, atributos);
  filas[fila] = nueva;
  return true;
}

void EditarTitulos() {
  // The editor is no order: status rules that depend on the last order
  // must not apply to its commands.
  Estado().orden_en_curso = 0;
  EdicionTitulos edicion;
  if (ElOperador().EditarTitulos(edicion) == ResultadoDialogo::SinPantalla)
    MostrarError(kSinPantalla);
}

}  // namespace fiscal
