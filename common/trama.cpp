/*
 * Builds the frames sent to the printer and collects the bytes of its answer. ArmarTrama puts STX,
 * the sequence byte, an optional ESC and the order code first, then each field after an FS,
 * cleaned by NormalizarCampo when asked, and closes with ETX and the four-digit check from
 * CalcularBCC. ColectorRespuesta takes an answer one byte at a time and needs Iniciar before each
 * answer. Tomar sorts each byte into the status words, the fields or the check, and Faltan says
 * how many bytes at least are still due.
 */
#include "common/trama.h"

#include <algorithm>

#include "common/texto.h"

namespace fiscal {

// The check sums every byte from the first STX through the next ETX, both included, and writes the
// low 16 bits as four hex digits, high byte first: a sum of 0x1A3 gives "01A3". A text lacking
// either mark gives "XXXX".
std::string CalcularBCC(std::string_view texto) {
  size_t inicio = texto.find(STX);
  if (inicio == std::string_view::npos) return "XXXX";
  size_t fin = texto.find(ETX, inicio);
  if (fin == std::string_view::npos) return "XXXX";
  unsigned suma = 0;
  for (size_t i = inicio; i <= fin; ++i) suma += static_cast<unsigned char>(texto[i]);
  return HexaDeByte(suma >> 8) + HexaDeByte(suma);
}

namespace {

// The accented letters and what they become when accents are not allowed.
struct Acento {
  unsigned char letra;
  char vocal;
};
constexpr Acento kAcentos[] = {
    {0xE1, 'a'}, {0xE9, 'e'}, {0xED, 'i'}, {0xF3, 'o'}, {0xFA, 'u'}, {0xC1, 'A'}, {0xC9, 'E'},
    {0xCD, 'I'}, {0xD3, 'O'}, {0xDA, 'U'}, {0xF1, '#'}, {0xD1, '#'}, {0xFC, 'u'}, {0xDC, 'U'},
};

constexpr size_t kMaximoCampo = 200;

}  // namespace

std::string NormalizarCampo(std::string_view texto, bool permitir_acentos, ReglaDieresis regla) {
  // Trailing blanks are dropped first, and the field is then cut to kMaximoCampo bytes.
  texto = SinBlancosFinales(texto).substr(0, kMaximoCampo);
  std::string r;
  r.reserve(texto.size());
  for (char c : texto) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20) {
      r += '/';
    } else if (b <= 0x7F) {
      r += c;
    } else {
      // A high byte not in kAcentos becomes '_'. A byte in the table is kept when accents are
      // allowed and is otherwise replaced by its plain letter, except that the two dieresis
      // entries become '#' under ReglaDieresis::Numeral.
      char sale = '_';
      for (const Acento& a : kAcentos) {
        if (a.letra != b) continue;
        bool dieresis = b == 0xFC || b == 0xDC;
        if (permitir_acentos)
          sale = c;
        else if (dieresis && regla == ReglaDieresis::Numeral)
          sale = '#';
        else
          sale = a.vocal;
      }
      r += sale;
    }
  }
  return r;
}

namespace {
void AgregarBits(std::string& t, uint16_t palabra) {
  // Bits go out most significant first, with a dot after every four: 0x8001 gives
  // "1000.0000.0000.0001".
  for (int bit = 15; bit >= 0; --bit) {
    t += (palabra >> bit) & 1 ? '1' : '0';
    if (bit == 12 || bit == 8 || bit == 4) t += '.';
  }
}
}  // namespace

std::string TextoEstado(uint16_t impresora, uint16_t fiscal) {
  std::string t = "I :";
  AgregarBits(t, impresora);
  t += "|F:";
  AgregarBits(t, fiscal);
  return t;
}

std::string ArmarTrama(uint8_t secuencia, uint8_t codigo, std::span<const std::string_view> campos,
                       const OpcionesTrama& o) {
  std::string t;
  t += STX;
  t += static_cast<char>(secuencia);
  if (o.esc) t += ESC;
  t += static_cast<char>(codigo);
  for (std::string_view campo : campos) {
    // Each FS follows the frame with its trailing blanks cut, which also trims the end of the
    // field before it when fields are not normalized.
    t.resize(SinBlancosFinales(t).size());
    t += FS;
    if (o.normalizar)
      t += NormalizarCampo(campo, o.permitir_acentos, o.dieresis);
    else
      t += campo;
  }
  t.resize(SinBlancosFinales(t).size());
  t += ETX;
  // The check covers the frame built so far, from STX through the ETX just added.
  t += CalcularBCC(t);
  return t;
}

void ColectorRespuesta::Iniciar() {
  trama_.clear();
  estado_impresora_.clear();
  estado_fiscal_.clear();
  bcc_.clear();
  for (auto& c : campos_) c.clear();
  // A campo_ of -1 means the status words have not begun. The first FS moves to the printer status
  // (0), the next to the fiscal status (1), and each later one to a field from 2 up.
  campo_ = -1;
  en_bcc_ = false;
}

bool ColectorRespuesta::Tomar(char b) {
  // The whole frame is kept, up to kMaximo bytes, for Byte(); bytes past that limit are still
  // sorted below.
  if (trama_.size() < kMaximo) trama_ += b;
  if (trama_.size() == 1) return false;  // the STX
  if (en_bcc_) {
    bcc_ += b;
    // Tomar returns true only on the fourth check byte, which ends the frame.
    return bcc_.size() == 4;
  }
  if (b == ETX) {
    en_bcc_ = true;
  } else if (b == FS) {
    ++campo_;
  } else if (campo_ == 0) {
    if (estado_impresora_.size() < 4) estado_impresora_ += b;
  } else if (campo_ == 1) {
    if (estado_fiscal_.size() < 4) estado_fiscal_ += b;
  } else if (campo_ >= 2 && campo_ - 2 < kCampos) {
    std::string& c = campos_[campo_ - 2];
    if (c.size() < kAnchoCampo) c += b;
  }
  return false;
}

namespace {
constexpr size_t kEstado = 4;            // a status word
constexpr size_t kBloque = 4;            // the block check
constexpr size_t kCierre = 1 + kBloque;  // ETX and the block check
size_t RestoEstado(const std::string& estado) { return kEstado - std::min(estado.size(), kEstado); }
}  // namespace

size_t ColectorRespuesta::Faltan() const {
  if (trama_.empty()) return 1;
  if (en_bcc_) return kBloque - std::min(bcc_.size(), kBloque);
  switch (campo_) {
    // Before the first FS at least 15 bytes remain: FS, four status digits, FS, four more, and ETX
    // with its four-digit check.
    case -1: return 1 + kEstado + 1 + kEstado + kCierre;
    case 0: return RestoEstado(estado_impresora_) + 1 + kEstado + kCierre;
    case 1: return RestoEstado(estado_fiscal_) + kCierre;
    default: return kCierre;
  }
}

uint8_t ColectorRespuesta::Byte(size_t n) const {
  // Positions count from 1, so Byte(1) is the first byte taken; 0 or a position past the kept
  // frame gives 0.
  return n >= 1 && n <= trama_.size() ? static_cast<uint8_t>(trama_[n - 1]) : 0;
}

// Status texts are four hexadecimal digits; any other character counts
// as a zero digit.
uint16_t ColectorRespuesta::LeerHexa(std::string_view t) {
  uint16_t v = 0;
  for (char c : t) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                     : 0;
    // Each character shifts one hex digit in, and the uint16_t keeps only the last four: "12345"
    // gives 0x2345.
    v = static_cast<uint16_t>(v * 16 + d);
  }
  return v;
}

}  // namespace fiscal
