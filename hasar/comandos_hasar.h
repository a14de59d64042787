// The Hasar command codes the driver sends.
#pragma once

#include <cstdint>

namespace fiscal::hasar {

// Queries and set-up.
constexpr uint8_t kEstado = 0x2A;            // '*'
constexpr uint8_t kCapacidadMemoria = 0x37;  // '7'
constexpr uint8_t kCierreDiario = 0x39;      // '9': X or Z closing
constexpr uint8_t kInformeFechas = 0x3A;     // ':'
constexpr uint8_t kInformeCierres = 0x3B;    // ';'
constexpr uint8_t kComandoK = 0x4B;          // 'K'
constexpr uint8_t kAvanzarPapel = 0x52;      // 'R'
constexpr uint8_t kFijarReloj = 0x58;        // 'X'
constexpr uint8_t kLeerReloj = 0x59;         // 'Y'
constexpr uint8_t kTitulo = 0x5D;            // ']': one header or trailer line
constexpr uint8_t kConfiguracion = 0x66;     // 'f'
constexpr uint8_t kContadores = 0x67;        // 'g'
constexpr uint8_t kInicializacion = 0x73;    // 's'
constexpr uint8_t kComandoLlave = 0x7B;      // '{'
constexpr uint8_t kModelo = 0x7F;

// A fiscal document.
constexpr uint8_t kAbrirFiscal = 0x40;   // tickets, invoices, debit notes
constexpr uint8_t kAbrirOtro = 0x80;     // credit notes, receipts, delivery notes, quotations
constexpr uint8_t kCerrarFiscal = 0x45;  // 'E'
constexpr uint8_t kCerrarOtro = 0x81;
constexpr uint8_t kAjustarFormulario = 0x64;  // 'd': form settings (copies)
constexpr uint8_t kAsociado = 0x93;           // an associated document number
constexpr uint8_t kCliente = 0x62;            // 'b': customer data
constexpr uint8_t kTextoFiscal = 0x41;        // 'A'
constexpr uint8_t kTextoRecibo = 0x97;
constexpr uint8_t kTextoCotizacion = 0x84;
constexpr uint8_t kItem = 0x42;  // 'B'
constexpr uint8_t kItemRemito = 0x82;
constexpr uint8_t kSubtotal = 0x43;  // 'C'
constexpr uint8_t kPercepcion = 0x60;
constexpr uint8_t kAjuste = 0x54;  // 'T': discount or surcharge
constexpr uint8_t kPago = 0x44;    // 'D': also the manual cancellation
constexpr uint8_t kCancelar = 0x98;
constexpr uint8_t kCopias = 0x99;
constexpr uint8_t kTotalesVenta = 0x70;    // 'p'
constexpr uint8_t kTotalesCredito = 0x71;  // 'q'

// A non-fiscal document.
constexpr uint8_t kAbrirNoFiscalHoja = 0x47;  // 'G'
constexpr uint8_t kAbrirNoFiscal = 0x48;      // 'H'
constexpr uint8_t kTextoNoFiscal = 0x49;      // 'I'
constexpr uint8_t kCerrarNoFiscal = 0x4A;     // 'J'

// A health-insurance coupon, with its copies.
constexpr uint8_t kCuponObraSocial = 0x68;  // 'h'

}  // namespace fiscal::hasar
