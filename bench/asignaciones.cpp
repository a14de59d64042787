/*
 * Replaces the global operator new and delete so that every heap block taken or freed passes
 * through Tomar and Soltar. These keep thread-local counters: allocations made, usable bytes held
 * now, and the highest value that count has reached. To measure a span's peak, call ReiniciarPico,
 * run the code, then read Pico minus the BytesVivos taken at the reset.
 */
#include "bench/asignaciones.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace conteo {

namespace {
thread_local uint64_t asignaciones = 0;
thread_local int64_t vivos = 0;
thread_local int64_t pico = 0;

void* Tomar(std::size_t n) {
  // malloc(0) may return null, so a zero-byte request asks for one byte and still gets a distinct
  // non-null pointer.
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  ++asignaciones;
  // Counts the allocator's usable size, which may exceed n, so Soltar can subtract exactly the
  // same amount.
  vivos += static_cast<int64_t>(malloc_usable_size(p));
  if (vivos > pico) pico = vivos;
  return p;
}

void Soltar(void* p) {
  if (!p) return;
  vivos -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

uint64_t Asignaciones() { return asignaciones; }
int64_t BytesVivos() { return vivos; }
int64_t Pico() { return pico; }
void ReiniciarPico() { pico = vivos; }

}  // namespace conteo

void* operator new(std::size_t n) { return conteo::Tomar(n); }
void* operator new[](std::size_t n) { return conteo::Tomar(n); }
// The nothrow forms turn the bad_alloc from Tomar into a null return.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return conteo::Tomar(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return conteo::Tomar(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { conteo::Soltar(p); }
void operator delete[](void* p) noexcept { conteo::Soltar(p); }
// The sized forms ignore the size, since Soltar reads the block's usable size again.
void operator delete(void* p, std::size_t) noexcept { conteo::Soltar(p); }
void operator delete[](void* p, std::size_t) noexcept { conteo::Soltar(p); }
