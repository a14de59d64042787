/*
 * Shared text routines: trimming, decimal reading, hex digits, and conversion between Windows-1252
 * bytes and UTF-8. Both conversions pass through a Unicode character. CaracterCp1252 and
 * ByteCp1252 read the same 32-entry table in opposite directions, and AgregarUtf8 writes the
 * character out as UTF-8.
 */
#include "common/texto.h"

namespace fiscal {

std::string_view Recortado(std::string_view t) {
  size_t a = 0, b = t.size();
  while (a < b && (t[a] == ' ' || t[a] == '\t')) ++a;
  while (b > a && (t[b - 1] == ' ' || t[b - 1] == '\t')) --b;
  return t.substr(a, b - a);
}

int64_t LeerEntero(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negativo = false;
  // Only one sign is taken, so a second one stops the number at once: "--5" gives 0.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negativo = t[i++] == '-';
  int64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    // Once v reaches INT64_MAX / 10, further digits are read but dropped, so a long number keeps
    // its leading digits instead of overflowing; "-12x" gives -12 and " +" gives 0.
    if (v < INT64_MAX / 10) v = v * 10 + (t[i] - '0');
  }
  return negativo ? -v : v;
}

std::string HexaDeByte(unsigned n) {
  static constexpr char kDigitos[] = "0123456789ABCDEF";
  return {kDigitos[(n >> 4) & 0xF], kDigitos[n & 0xF]};
}

namespace {
// Code points of 0x80..0x9F in Windows-1252 (0 where the byte is unused);
// the other bytes are the Unicode characters of the same number.
constexpr char16_t kCp1252Alto[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

char32_t CaracterCp1252(unsigned char b) {
  // Only bytes in the band 0x80 to 0x9F go through the table; every other byte is its own
  // character.
  return b >= 0x80 && b < 0xA0 ? kCp1252Alto[b - 0x80] : b;
}

int ByteCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // Zero entries are skipped, so a character can never match an unassigned byte; character 0 has
  // already returned through the first test.
  for (int k = 0; k < 32; ++k)
    if (kCp1252Alto[k] != 0 && kCp1252Alto[k] == c) return 0x80 + k;
  return -1;
}

// The byte count follows the character's size: below 0x80 one, below 0x800 two, below 0x10000
// three, else four; 0x800 gives E0 A0 80.
void AgregarUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp1252AUtf8(std::string_view t) {
  std::string s;
  s.reserve(t.size() + t.size() / 4);
  for (unsigned char b : t) {
    const char32_t c = CaracterCp1252(b);
    // An unassigned byte maps to 0 and is written as '?', while a real 0 byte stays a single 0
    // byte.
    AgregarUtf8(s, c == 0 && b != 0 ? U'?' : c);
  }
  return s;
}

std::string Utf8ACp1252(std::string_view t) {
  std::string s;
  s.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    unsigned char b = static_cast<unsigned char>(t[i]);
    char32_t c;
    size_t largo;
    if (b < 0x80) {
      c = b, largo = 1;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < t.size()) {
      c = ((b & 0x1F) << 6) | (t[i + 1] & 0x3F), largo = 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < t.size()) {
      c = ((b & 0x0F) << 12) | ((t[i + 1] & 0x3F) << 6) | (t[i + 2] & 0x3F), largo = 3;
    } else {
      s += '?';
      // A four-byte lead skips four bytes and gives a single '?', since no such character is in
      // the code page; any other bad byte, or a lead cut off at the end of the text, skips one
      // byte.
      i += (b & 0xF8) == 0xF0 ? 4 : 1;
      continue;
    }
    i += largo;
    const int byte = ByteCp1252(c);
    // A decoded character the code page lacks, such as one above 0xFF that is not in the table,
    // becomes '?'.
    s += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return s;
}

}  // namespace fiscal
