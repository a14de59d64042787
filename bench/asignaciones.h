// Counts the heap allocations of the calling thread: the benchmark
// binaries replace the global operator new and delete with counting ones.
#pragma once

#include <cstdint>

namespace conteo {

// Allocations made by this thread so far.
uint64_t Asignaciones();
// Bytes this thread holds on the heap now (allocated minus freed by it).
int64_t BytesVivos();
// The most BytesVivos reached since the last ReiniciarPico.
int64_t Pico();
void ReiniciarPico();

}  // namespace conteo
