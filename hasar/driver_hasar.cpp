// What makes this library the Hasar driver.
#include "common/driver.h"
#include "common/parametros.h"

namespace fiscal {

const DescripcionDriver kDriver = {
    .marca = "HASAR",
    .tipo_comprobante_defecto = "TQ",
    .tipo_letra_inicial = "10",
    .traza_orden_al_entrar = false,
    .dieresis = ReglaDieresis::Numeral,
    .aviso_auditoria = false,
    .separador_serie = " #",
};

void AplicarModelo() { AplicarTablaModelos(kModelosHasar); }

}  // namespace fiscal
