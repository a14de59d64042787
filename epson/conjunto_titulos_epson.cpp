// The Epson title set: 35 lines in the order the editor reads them. The
// marked ones ("*") are those an invoice must not use when the print zones
// are defined by the system; line 56 is not part of the set.
#include "common/edicion_titulos.h"
#include "common/lp_fiscal.h"

namespace fiscal {

namespace {
constexpr GrupoTitulos kGrupos[] = {
    {1, 2, "Nombre de fantasia  ", ' '},   {3, 5, "", '*'},
    {6, 10, "Otros datos         ", '*'},  {50, 52, "Domicilio comercial ", ' '},
    {53, 55, "Domicilio fiscal    ", ' '}, {57, 61, "Numeros ingr.brutos ", ' '},
    {62, 62, "Inicio de actividad ", ' '}, {63, 65, "Otras leyendas      ", '*'},
    {11, 13, "Utilizado x sistema ", ' '}, {14, 20, "Pie del comprobante ", '*'},
};
}  // namespace

const ConjuntoTitulos kConjuntoTitulos = {
    .grupos = kGrupos,
    .digitos = 4,
    .campo_texto = 2,
    .caracteres = 40,
    .ancho = &LP_LonLinNoF,
};

}  // namespace fiscal
