// The Hasar exchange: the frame goes out and is acknowledged, the printer
// may keep the line alive while it works, then answers; a frame that went
// wrong goes out again, up to five more times.
#include "hasar/enlace_hasar.h"

#include <string>

#include "common/driver.h"
#include "common/enlace.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "common/trama.h"
#include "hasar/verificar_estado_hasar.h"

namespace fiscal {

const Protocolo kProtocolo = {
    .primera_secuencia = 0x20,
    .ultima_secuencia = 0x7F,
    .envios_maximos = 6,
    .agotado = "Se reintento 5 veces el ultimo comando|",
    .limite_comando_cs = kLimiteComandoCs,
    .anotar_envios = true,
    .mostrar_respuesta = true,
    .armar =
        [](uint8_t secuencia, uint8_t codigo, std::span<const std::string_view> campos) {
          return ArmarTrama(secuencia, codigo, campos,
                            OpcionesDeTrama(Param().LP_TipoComprobante == "FC"));
        },
    .titulo_confirmacion =
        [](uint8_t codigo) { return "Envia comando " + HexaDeByte(codigo) + "h ?"; },
    // Until the printer's identity is known, whatever it left pending on
    // the line is drained first.
    .preparar =
        [] {
          if (!Estado().SerieLeida.Blanco()) return true;
          DesbloquearImpresora();
          return !LP_Error;
        },
    .recibir = RecibirRespuesta,
    .verificar = VerificarEstado,
};

}  // namespace fiscal
