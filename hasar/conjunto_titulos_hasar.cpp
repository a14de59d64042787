// The Hasar title set: lines 1 to 20, without markers.
#include "common/edicion_titulos.h"
#include "common/lp_fiscal.h"

namespace fiscal {

namespace {
constexpr GrupoTitulos kGrupos[] = {
    {1, 5, "Direccion empresa   ", 0},
    {6, 13, "Utilizado x sistema ", 0},
    {14, 20, "Pie del comprobante ", 0},
};
}  // namespace

const ConjuntoTitulos kConjuntoTitulos = {
    .grupos = kGrupos,
    .digitos = 2,
    .campo_texto = 1,
    .caracteres = 250,
    .ancho = &LP_LonObsFac,
};

}  // namespace fiscal
