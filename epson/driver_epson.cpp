// What makes this library the Epson driver.
#include "common/driver.h"
#include "common/parametros.h"

namespace fiscal {

const DescripcionDriver kDriver = {
    .marca = "EPSON",
    .tipo_comprobante_defecto = "TF",
    .tipo_letra_inicial = "12",
    .traza_orden_al_entrar = true,
    .dieresis = ReglaDieresis::Vocal,
    .aviso_auditoria = true,
    .separador_serie = "",
};

void AplicarModelo() { AplicarTablaModelos(kModelosEpson); }

}  // namespace fiscal
