// The states of a job and of a printer, as the journal stores them and the
// API shows them: one table, named values for the code and the words the
// shop's page shows for each (served to it as estados.js). A job that is
// imprimiendo and a printer that is imprimiendo are different names here.
#pragma once

#include <string_view>

namespace fiscald {

struct Estado {
  std::string_view nombre, rotulo;
};

namespace estado_trabajo {
inline constexpr std::string_view kEnCola = "en_cola";
inline constexpr std::string_view kImprimiendo = "imprimiendo";
inline constexpr std::string_view kHecho = "hecho";
inline constexpr std::string_view kFallido = "fallido";
inline constexpr std::string_view kIncierto = "incierto";
inline constexpr std::string_view kCancelado = "cancelado";
// Head office's job that waited past its "vence" and never printed.
inline constexpr std::string_view kVencido = "vencido";
inline constexpr Estado kTodos[] = {
    {kEnCola, "En cola"},  {kImprimiendo, "Imprimiendo"}, {kHecho, "Hecho"},
    {kFallido, "Falló"},   {kIncierto, "Incierto"},       {kCancelado, "Cancelado"},
    {kVencido, "Vencido"},
};
// Whether a job in this state has ended: nothing more happens to it but a
// person settling an incierto one.
constexpr bool Final(std::string_view e) {
  return e == kHecho || e == kFallido || e == kIncierto || e == kCancelado || e == kVencido;
}
}  // namespace estado_trabajo

namespace estado_impresora {
inline constexpr std::string_view kLista = "lista";
inline constexpr std::string_view kImprimiendo = "imprimiendo";
inline constexpr std::string_view kSinConexion = "sin_conexion";
inline constexpr Estado kTodos[] = {
    {kLista, "Lista"}, {kImprimiendo, "Imprimiendo"}, {kSinConexion, "Sin conexión"}};
}  // namespace estado_impresora

// The printer's paper, as its own words last told it.
namespace papel {
inline constexpr std::string_view kNormal = "normal";
inline constexpr std::string_view kBajo = "bajo";
inline constexpr std::string_view kAgotado = "agotado";
}  // namespace papel

// What head office reads on the broker: a message it sent that the
// service refused (never a job), and the service itself.
namespace estado_central {
inline constexpr std::string_view kRechazado = "rechazado";
inline constexpr std::string_view kEnLinea = "en_linea";
inline constexpr std::string_view kSinServicio = "sin_servicio";
}  // namespace estado_central

}  // namespace fiscald
