// The printer's title lines: written with "]" and read with "^" on both
// protocols. A text may come with one attribute byte in front (F0h plus
// 1 highlighted, 2 double height, 4 double width, 8 underlined) and F0h
// after it; the printer keeps the attributes apart from the text and sends
// them back in the same form. DEL as the text erases the line.
#include <string_view>

#include "simulador/formato.h"
#include "simulador/impresora.h"

namespace simulador {

namespace {

constexpr unsigned char kFinAtributos = 0xF0;

Titulo DesarmarTitulo(const std::string& campo) {
  Titulo t;
  if (campo == "\x7F") return t;
  std::string_view texto = campo;
  if (!texto.empty() && static_cast<unsigned char>(texto[0]) > kFinAtributos) {
    t.atributos = static_cast<uint8_t>(texto[0] & 0x0F);
    texto.remove_prefix(1);
    texto = texto.substr(0, texto.find(static_cast<char>(kFinAtributos)));
  }
  // Attribute bytes anywhere else, and DEL, are no text.
  t.texto = SinAtributos(texto);
  if (t.texto.empty()) t.atributos = 0;
  return t;
}

std::string ArmarTitulo(const Titulo& t) {
  if (t.texto.empty()) return "\x7F";
  if (t.atributos == 0) return t.texto;
  return static_cast<char>(kFinAtributos | t.atributos) + t.texto +
         static_cast<char>(kFinAtributos);
}

}  // namespace

bool Impresora::TituloConocido(const std::string& campo, long& n) const {
  const std::set<int>& conocidos = modelo_.titulos_conocidos;
  return LeerEntero(campo, n) && n >= 1 && n < static_cast<long>(titulos_.size()) &&
         (conocidos.empty() || conocidos.count(static_cast<int>(n)));
}

Impresora::Salida Impresora::GrabarTitulo(const Trama& t) {
  long n = 0;
  if (!TituloConocido(Campo(t, 1), n)) return Rechazo(kFiscalCampo, 1);
  if (t.campos.size() < 2) return Rechazo(kFiscalCampo, 2);
  titulos_[n] = DesarmarTitulo(t.campos[1]);
  return {};
}

Impresora::Salida Impresora::LeerTitulo(const Trama& t) {
  long n = 0;
  if (!TituloConocido(Campo(t, 1), n)) return Rechazo(kFiscalCampo, 1);
  Salida s;
  if (protocolo_ == Protocolo::Epson)
    s.campos = {t.campos[0], ArmarTitulo(titulos_[n])};
  else
    s.campos = {ArmarTitulo(titulos_[n])};
  return s;
}

Titulo Impresora::TituloGuardado(int n) const {
  std::lock_guard<std::mutex> l(mutex_);
  return n >= 1 && n < static_cast<int>(titulos_.size()) ? titulos_[n] : Titulo{};
}

}  // namespace simulador
