/*
 * Rounds millionths to fewer decimals by adding half the divisor and truncating.
 */
#include "common/decimal.h"

namespace fiscal {

int64_t Decimal::Redondeado(int decimales) const {
  static constexpr int64_t kPotencias[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};
  if (decimales > kDecimales) decimales = kDecimales;
  if (decimales < 0) decimales = 0;
  int64_t divisor = kPotencias[kDecimales - decimales];
  int64_t mitad = divisor / 2;
  // Negative values round on their magnitude, so -1.005 with 2 decimals gives -101, the mirror of
  // 101.
  return millonesimos >= 0 ? (millonesimos + mitad) / divisor
                           : -((-millonesimos + mitad) / divisor);
}

}  // namespace fiscal
