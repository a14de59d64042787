/*
 * Runs one command exchange for either printer family through kProtocolo. EnviarComando numbers
 * and builds the frame, may ask the operator first, then loops, sending the frame and calling the
 * family's recibir, until an answer is valid, an error is raised or the sends run out; the
 * family's verificar then checks the status. JuzgarRespuesta and BytesPorVenir serve an answer
 * reader, working on the shared Enlace, which also keeps the retry detail, the shortest answer for
 * each code and the one-command marks. A status check starts with IniciarVerificacion, fills an
 * InformeEstado and ends with Informar, which drops those marks.
 */
#include "common/enlace.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/driver.h"
#include "common/errores.h"
#include "common/lp_fiscal.h"
#include "common/puerto_serie.h"
#include "common/traza.h"

namespace fiscal {

namespace {
constexpr std::string_view kErrorComunicacion = "Error en la comunicacion con impresora|";
constexpr size_t kAnchoDetalle = 1500;
}  // namespace

void EnviarComando(uint8_t codigo, std::span<const std::string_view> campos) {
  const Protocolo& pr = kProtocolo;
  EstadoDriver& e = Estado();
  Enlace& en = e.enlace;
  const Parametros& p = e.parametros;
  en.RespuestaValida = 0;
  // The number moves on before each frame is built and falls back to the first value once it
  // leaves the range: with a range of 20h to 7Fh, 7Fh becomes 80h and then 20h, and the starting 0
  // becomes 20h on the first command.
  if (++en.SecuenciaComando < pr.primera_secuencia || en.SecuenciaComando > pr.ultima_secuencia)
    en.SecuenciaComando = pr.primera_secuencia;
  const std::string trama = pr.armar(static_cast<uint8_t>(en.SecuenciaComando), codigo, campos);
  // Cleared as soon as the frame is built, so this mark never reaches the next command's frame.
  en.CamposSinNormalizar = 0;
  if (p.LP_GenerarLog) TrazarComando(codigo, trama);
  // Declining sends nothing, and RespuestaValida stays 0; the return also skips verificar and the
  // trace's closing.
  if (p.LP_MostrarComandos && !ConfirmarEnvio(trama, pr.titulo_confirmacion(codigo))) return;
  if (pr.preparar && !pr.preparar()) {
    OlvidarMarcas(en);
    return;
  }

  en.DetalleReintentos.clear();
  // An absolute deadline in centiseconds on the driver's clock; a limit of 0 means only the answer
  // reader's own timing applies.
  const int64_t vence = pr.limite_comando_cs ? ElReloj().Centesimas() + pr.limite_comando_cs
                                             : std::numeric_limits<int64_t>::max();
  bool repetida_tras_corte = false;
  for (int envio = 1;; ++envio) {
    // Reset on each send, so it can only name a field from the refusal of the latest frame.
    en.CampoRechazado = 0;
    EscribirPuerto(p.LP_ImpresoraPuerto, trama);
    // A failed write leaves the loop with LP_Error set; verificar still runs, and its
    // IniciarVerificacion sees the error.
    if (LP_Error) break;
    if (pr.anotar_envios) AnotarDetalle("|INTENTO=" + std::to_string(envio));
    const Resultado r = pr.recibir(codigo, vence);
    if (LP_Error) break;
    if (r == Resultado::kValida) {
      en.RespuestaValida = 1;
      if (pr.mostrar_respuesta && p.LP_MostrarComandos)
        ElOperador().Mostrar({.texto = en.DetalleReintentos, .titulo = "Respuesta"});
      break;
    }
    // A cut answer is asked for again once; a second cut, or one with no
    // send left, ends the command as the time limit always did.
    if (r == Resultado::kCortada && !repetida_tras_corte && envio < pr.envios_maximos) {
      repetida_tras_corte = true;
      continue;
    }
    // kAbandonar ends here. So does a second cut, or a cut that has no send left.
    if (r != Resultado::kReenviar) {
      MostrarError(std::string(kErrorComunicacion) + en.DetalleReintentos);
      break;
    }
    // With envios_maximos 3, sends 1 and 2 go out again after kReenviar, and the third reports
    // agotado followed by the detail.
    if (envio >= pr.envios_maximos) {
      MostrarError(std::string(kErrorComunicacion) + std::string(pr.agotado) +
                   en.DetalleReintentos);
      break;
    }
  }
  // Runs after every way out of the loop, so that a failed exchange still drops the command's
  // marks.
  pr.verificar(codigo, e.orden_en_curso);
  if (p.LP_GenerarLog) TrazarCierre();
}

// The return fields are copied before any check, so even a refused answer leaves its fields in
// CamposRespuesta. The shortest-length record is updated only by an answer that passed every
// check: lengths of 40 and then 35 keep 35, and a later 50 leaves it at 35.
Falla JuzgarRespuesta(const ColectorRespuesta& col, uint8_t codigo, bool con_bcc, int byte_codigo) {
  Enlace& en = ElEnlace();
  CopiarCampos(col, en);
  if (con_bcc && CalcularBCC(col.Trama()) != col.Bcc()) return Falla::kBcc;
  if (col.Byte(2) != en.SecuenciaComando) return Falla::kSecuencia;
  if (col.Byte(byte_codigo) != codigo) return Falla::kCodigo;
  TomarEstado(col, en);
  if (en.EstadoImpresora & kBufferLleno) return Falla::kBufferLleno;
  if (Param().LP_GenerarLog) TrazarRespuesta(col.Trama());
  uint16_t& corta = en.RespuestaMasCorta[codigo];
  const auto largo = static_cast<uint16_t>(col.Trama().size());
  if (corta == 0 || largo < corta) corta = largo;
  return Falla::kNinguna;
}

// Before the frame has begun, only the collector's own count applies. Once it has begun, with a
// shortest earlier answer of 40 bytes, 12 taken and a collector count of 1, the result is 28.
size_t BytesPorVenir(const ColectorRespuesta& col, uint8_t codigo) {
  const size_t faltan = col.Faltan();
  if (!col.Iniciado()) return faltan;
  const size_t corta = ElEnlace().RespuestaMasCorta[codigo];
  const size_t tomados = col.Trama().size();
  return corta > tomados ? std::max(faltan, corta - tomados) : faltan;
}

void AnotarDetalle(std::string_view marca) {
  std::string& d = ElEnlace().DetalleReintentos;
  // Appends only what still fits: with 1490 characters held, a 20-character mark adds its first
  // 10, and at 1500 or more it adds nothing. The min keeps the subtraction from wrapping.
  d.append(marca.substr(0, kAnchoDetalle - std::min(d.size(), kAnchoDetalle)));
}

void OlvidarMarcas(Enlace& en) {
  en.ToleraRechazo = 0;
  en.ErrorPapelFatal = 0;
}

void LimpiarRespuesta(Enlace& en) {
  for (auto& c : en.CamposRespuesta) c = "";
  for (auto& e : en.EtiquetasRespuesta) e = "";
  en.TextoEstado = "";
  en.EstadoImpresora = 0;
  en.EstadoFiscal = 0;
}

void CopiarCampos(const ColectorRespuesta& col, Enlace& en) {
  // Campo counts from 1, so fields 1 to 25 land at indices 0 to 24.
  for (int n = 1; n <= kCamposRespuesta; ++n) en.CamposRespuesta[n - 1] = col.Campo(n);
}

void TomarEstado(const ColectorRespuesta& col, Enlace& en) {
  en.EstadoImpresora = col.EstadoImpresora();
  en.EstadoFiscal = col.EstadoFiscal();
  en.TextoEstado = TextoEstado(en.EstadoImpresora, en.EstadoFiscal);
}

OpcionesTrama OpcionesDeTrama(bool esc) {
  // Normalizing is on unless this command's mark turned it off, and accents are allowed only when
  // the parameter is exactly "S".
  return {.normalizar = !ElEnlace().CamposSinNormalizar,
          .permitir_acentos = Param().LP_PermitirAcentos == "S",
          .dieresis = kDriver.dieresis,
          .esc = esc};
}

void InformeEstado::Agregar(std::string& texto, std::string_view m) {
  constexpr size_t kMaximo = 500;
  // Trailing blanks are trimmed before each append so that joined messages carry no padding; the
  // total is then cut to 500.
  texto.resize(SinBlancosFinales(texto).size());
  texto += m;
  if (texto.size() > kMaximo) texto.resize(kMaximo);
}

bool IniciarVerificacion(Enlace& en) {
  // Set back to 1 at the start of every check, because RevisarBitsFiscales may clear it and a
  // rejection must not carry over to the next command.
  en.ComandoAceptado = 1;
  if (!LP_Error) return true;
  OlvidarMarcas(en);
  return false;
}

void Informar(Enlace& en, const InformeEstado& inf, std::string_view sufijo, bool mostrar_avisos) {
  const std::string avisos(SinBlancosFinales(inf.avisos));
  if (!EsBlanco(inf.errores))
    MostrarError(std::string(SinBlancosFinales(inf.errores)) + avisos + std::string(sufijo));
  // The warnings are shown on their own whether or not there were errors, so with both present and
  // mostrar_avisos set they appear in the error text and again in the AVISO box.
  if (!avisos.empty() && mostrar_avisos) MostrarAviso(avisos + std::string(sufijo));
  OlvidarMarcas(en);
}

bool ConfirmarEnvio(std::string_view trama, std::string_view titulo) {
  Respuesta r = ElOperador().Mostrar({.texto = trama,
                                      .titulo = titulo,
                                      .icono = Icono::Advertencia,
                                      .botones = Botones::SiNo,
                                      .defecto = Respuesta::Si});
  // Any reply other than No counts as consent to send.
  if (r != Respuesta::No) return true;
  OlvidarMarcas(ElEnlace());
  return false;
}

}  // namespace fiscal
