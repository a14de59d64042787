// The Hasar information orders and the information window: each return
// field captioned by order, dates and times made readable, the list left in
// LP_Resultado and shown on request.
#include <span>
#include <string_view>

#include "common/driver.h"
#include "common/estado.h"
#include "common/lista_respuesta.h"
#include "common/lp_fiscal.h"
#include "common/ordenes.h"
#include "hasar/ordenes_hasar.h"

namespace fiscal {

namespace {

using Etiquetas = std::span<const std::string_view>;

// Ties an order to the window title and to the captions of its answer. Caption n names field n of
// CamposRespuesta.
struct Rotulos {
  int16_t orden;
  std::string_view titulo;
  Etiquetas etiquetas;
};

constexpr std::string_view kEstado[] = {
    "Ult.compr.B/C emitido", "Status auxiliar",  "Ult.compr.A   emitido", "Status documento",
    "Ult.NC B/C emitida",    "Ult.NC A emitida", "Ult.RE emitido"};
constexpr std::string_view kConfiguracion[] = {
    "Limite p/Cons.Final",      "Limite p/tiquet-factura",  "%iva resp.no inscripto",
    "Cantidad copias",          "Mostrar cambio    (P=si)", "Mostrar leyendas  (P=si)",
    "Corte (F=total P=parcial)"};
constexpr std::string_view kInicializacion[] = {
    "CUIT",      "Razon social",       "Numero registro",        "Fecha inicializacion",
    "Numero PV", "Numero ingr.brutos", "Fecha inicio actividad", "Categoria iva (I/N/E/N)"};
constexpr std::string_view kCapacidad[] = {"Cant.registros total", "Cant.registros utilizados"};
// Captions of the "Memoria RAM" information order, in the order of its nineteen answer fields.
constexpr std::string_view kMemoria[] = {
    "DF  cancelados",        "DNF emitidos",       "DF  emitidos",          "Ult.compr.B/C emitido",
    "Ult.compr.A   emitido", "Venta acumulada",    "Iva   acumulado",       "IInt  acumulado",
    "Perc  acumulado",       "IvaNI acumulado",    "Ult.NCred.B/C emitida", "Ult.NCred.A   emitida",
    "Venta acumulada NC",    "Iva   acumulado NC", "IInt  acumulado NC",    "Perc  acumulado NC",
    "IvaNI acumulado NC",    "Ult.Remito emitido", "NC  emitidas"};
// Field 6 of a closing has no caption: listed only when it has a value.
constexpr std::string_view kCierre[] = {
    "Numero de cierre",      "DF  cancelados",        "DNF homologados",
    "DNF no homolog",        "DF emitidos",           "",
    "Ult.compr.B/C emitido", "Ult.compr.A   emitido", "Venta acumulada",
    "Iva   acumulado",       "IInt  acumulado",       "Perc  acumulado",
    "IvaNI acumulado",       "Ult.NCred.B/C emitida", "Ult.NCred.A   emitida",
    "Venta acumulada NC",    "Iva   acumulado NC",    "IInt  acumulado NC",
    "Perc  acumulado NC",    "IvaNI acumulado NC",    "Ult.Remito emitido"};
// Index 0 is a date and index 1 a time. MostrarRespuestaHasar reformats those two fields to match.
constexpr std::string_view kReloj[] = {"Fecha impresora", "Hora  impresora"};

// Both daily closings share the kCierre captions and differ only in title. An order missing from
// this table makes MostrarRespuestaHasar return without building anything.
constexpr Rotulos kRotulos[] = {
    {kOrdenInformacion1, "Estado", kEstado},
    {kOrdenInformacion2, "Configuracion", kConfiguracion},
    {kOrdenInformacion3, "Inicializacion", kInicializacion},
    {kOrdenInformacion4, "Capacidad memoria fiscal", kCapacidad},
    {kOrdenInformacion5, "Memoria RAM", kMemoria},
    {kOrdenCierreX, "Resultado del cierre X", kCierre},
    {kOrdenCierreZ, "Resultado del cierre Z", kCierre},
    {kOrdenMostrarReloj, "Reloj interno de la impresora", kReloj},
};

// A linear search that returns the first entry for the order, or nullptr when none has it.
const Rotulos* BuscarRotulos(int16_t orden) {
  for (const Rotulos& r : kRotulos)
    if (r.orden == orden) return &r;
  return nullptr;
}

}  // namespace

void MostrarRespuestaHasar(int16_t orden) {
  // After a failed command, the captions and LP_Resultado keep what the previous answer left
  // there.
  if (LP_Error) return;
  const Rotulos* r = BuscarRotulos(orden);
  if (!r) return;
  Enlace& en = ElEnlace();
  size_t n = 0;
  // Each caption list must fit EtiquetasRespuesta; the longest here, kCierre, has 21 entries. The
  // remaining slots are blanked. Without that, after a closing's 21 captions, a later two-field
  // clock answer would still show 19 stale captions.
  for (std::string_view e : r->etiquetas) en.EtiquetasRespuesta[n++] = e;
  for (; n < en.EtiquetasRespuesta.size(); ++n) en.EtiquetasRespuesta[n] = "";
  auto& campos = en.CamposRespuesta;
  // In the initialization answer, fields 3 and 6 are the two dates ("Fecha inicializacion", "Fecha
  // inicio actividad"). They are rewritten in place before the list is built, so LP_Resultado
  // holds the readable form.
  if (orden == kOrdenInformacion3) {
    FechaLegible(campos[3]);
    FechaLegible(campos[6]);
  } else if (orden == kOrdenMostrarReloj) {
    FechaLegible(campos[0]);
    HoraLegible(campos[1]);
  }
  // The flag stays set: a host that asked once sees every later answer.
  PresentarListaRespuesta(ArmarListaRespuesta(en), r->titulo, LP_ResultadoMostrar != 0);
}

}  // namespace fiscal
