// Times as the journals and the broker's messages write them: ISO 8601 in
// UTC with milliseconds, "2026-12-13T21:15:00.000Z", which sort as text.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace fiscald {

std::string HoraIso(std::chrono::system_clock::time_point t);
// The time now.
std::string Ahora();
// Whether `t` is a time written so: what a message's "vence" must be.
bool EsHoraIso(const std::string& t);

// The day of a date that starts "YYYY-MM-DD", as days since 1970-01-01;
// nothing when it does not.
std::optional<long long> Dia(const std::string& fecha);
// A time written as HoraIso does, as seconds since 1970.
std::optional<double> Segundos(const std::string& hora);

}  // namespace fiscald
