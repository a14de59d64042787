// The Epson command codes the driver sends. Documents use the ticket
// command in ticket mode and its invoice twin otherwise.
#pragma once

#include <cstdint>

namespace fiscal::epson {

// Queries and set-up.
constexpr uint8_t kEstado = 0x2A;             // '*': status, identity, counters
constexpr uint8_t kCierreDiario = 0x39;       // '9': X or Z closing
constexpr uint8_t kInformeFechas = 0x3A;      // ':': fiscal memory by dates
constexpr uint8_t kInformeCierres = 0x3B;     // ';': fiscal memory by closings
constexpr uint8_t kComandoK = 0x4B;           // 'K'
constexpr uint8_t kAvanzarPapel = 0x52;       // 'R': feed lines
constexpr uint8_t kAvanzarPapelViejo = 0x53;  // 'S': the feed of printers without 'R'
constexpr uint8_t kFijarReloj = 0x58;         // 'X'
constexpr uint8_t kLeerReloj = 0x59;          // 'Y'
constexpr uint8_t kZona = 0x5A;               // 'Z': print zone of a form or sheet
constexpr uint8_t kFormatoHoja = 0x5B;        // '[': sheet layout
constexpr uint8_t kHojaSuelta = 0x5C;         // '\': take a loose sheet
constexpr uint8_t kTitulo = 0x5D;             // ']': one header or trailer line
constexpr uint8_t kComandoLlave = 0x7B;       // '{'
constexpr uint8_t kComandoBarra = 0x7C;       // '|'
constexpr uint8_t kCupon = 0x4F;              // 'O': card or health-insurance coupon

// A fiscal document: ticket mode, then invoice mode.
constexpr uint8_t kAbrirTique = 0x40, kAbrirFactura = 0x60;
constexpr uint8_t kTextoTique = 0x41;  // 'A'; on an invoice, a quotation's text uses kTextoNoFiscal
constexpr uint8_t kItemTique = 0x42, kItemFactura = 0x62;          // 'B', 'b'
constexpr uint8_t kSubtotalTique = 0x43, kSubtotalFactura = 0x63;  // 'C', 'c'
constexpr uint8_t kAjusteTique = 0x44, kAjusteFactura = 0x64;      // 'D', 'd': also payments
constexpr uint8_t kCerrarTique = 0x45, kCerrarFactura = 0x65;      // 'E', 'e'
constexpr uint8_t kImpuestoFactura = 0x66;                         // 'f'

// A non-fiscal document.
constexpr uint8_t kAbrirNoFiscal = 0x48;   // 'H'
constexpr uint8_t kTextoNoFiscal = 0x49;   // 'I'
constexpr uint8_t kCerrarNoFiscal = 0x4A;  // 'J'

}  // namespace fiscal::epson
