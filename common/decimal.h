// A decimal number held exactly, for prices, quantities and amounts.
#pragma once

#include <compare>
#include <cstdint>

namespace fiscal {

// A decimal number held exactly, in millionths.
struct Decimal {
  static constexpr int kDecimales = 6;
  static constexpr int64_t kUno = 1'000'000;
  int64_t millonesimos = 0;

  static Decimal Entero(int64_t v) { return {v * kUno}; }
  bool operator==(const Decimal&) const = default;
  auto operator<=>(const Decimal&) const = default;
  // Rounded half away from zero to `decimales` places, as a count of
  // units of that place (1.005 with 2 decimals gives 101).
  int64_t Redondeado(int decimales) const;
};

}  // namespace fiscal
