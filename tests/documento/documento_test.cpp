#include "tools/documento/documento.h"

#include <gtest/gtest.h>

TEST(Documento, Compila) {}
