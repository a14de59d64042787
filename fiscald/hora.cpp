/*
 * Formats a system clock time as ISO 8601 UTC with milliseconds, checks that a string has exactly
 * that shape, and reads dates and such times back as days or seconds since 1970. Segundos reads
 * its fields at fixed offsets and depends on EsHoraIso having already checked the layout.
 */
#include "fiscald/hora.h"

#include <cctype>
#include <cstdio>

namespace fiscald {

std::string HoraIso(std::chrono::system_clock::time_point ahora) {
  using namespace std::chrono;
  // Flooring to milliseconds makes subseconds() count milliseconds. Flooring to days keeps times
  // before 1970 from getting a negative time of day.
  const auto t = floor<milliseconds>(ahora);
  const auto dia = floor<days>(t);
  const year_month_day f{dia};
  const hh_mm_ss h{t - dia};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(f.year()),
                static_cast<unsigned>(f.month()), static_cast<unsigned>(f.day()),
                static_cast<int>(h.hours().count()), static_cast<int>(h.minutes().count()),
                static_cast<int>(h.seconds().count()), static_cast<int>(h.subseconds().count()));
  return buf;
}

std::string Ahora() { return HoraIso(std::chrono::system_clock::now()); }

bool EsHoraIso(const std::string& t) {
  static constexpr char kForma[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  // sizeof counts the terminating null, so the string must be exactly 24 characters.
  if (t.size() != sizeof kForma - 1) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (kForma[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : t[i] != kForma[i])
      return false;
  return true;
}

std::optional<long long> Dia(const std::string& fecha) {
  int a, m, d;
  // Text after the date is ignored, so a full time string parses as its day.
  if (fecha.size() < 10 || std::sscanf(fecha.c_str(), "%4d-%2d-%2d", &a, &m, &d) != 3)
    return std::nullopt;
  const std::chrono::year_month_day f{std::chrono::year(a), std::chrono::month(m),
                                      std::chrono::day(d)};
  // ok() rejects impossible dates such as 2026-02-30.
  if (!f.ok()) return std::nullopt;
  return std::chrono::sys_days(f).time_since_epoch().count();
}

std::optional<double> Segundos(const std::string& hora) {
  if (!EsHoraIso(hora)) return std::nullopt;
  const auto dia = Dia(hora);
  if (!dia) return std::nullopt;
  int h, m, s, ms;
  // Offset 11 skips "YYYY-MM-DDT". EsHoraIso already guaranteed a digit at every field position.
  std::sscanf(hora.c_str() + 11, "%2d:%2d:%2d.%3d", &h, &m, &s, &ms);
  // For example, 1970-01-02T00:00:01.500Z gives 86400 + 1 + 0.5 = 86401.5.
  return *dia * 86400.0 + h * 3600 + m * 60 + s + ms / 1000.0;
}

}  // namespace fiscald
