// The reference of the orders (fiscalhost --ordenes, docs/ordenes.md)
// names exactly the orders this driver's table runs, each with an entry a
// host developer can use.
#include "common/referencia_ordenes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/driver.h"

namespace {

#ifdef DRVFISCAL_DRIVER_epson
// On the Epson build every reference entry must be in the driver's table; on the other build only
// entries marked for both drivers.
constexpr bool kEsEpson = true;
#else
constexpr bool kEsEpson = false;
#endif

TEST(ReferenciaOrdenes, NombraLasOrdenesDeLaTablaDelDriver) {
  std::set<int> de_la_tabla, de_la_referencia;
  for (const fiscal::Orden& o : fiscal::TablaDeOrdenes()) de_la_tabla.insert(o.codigo);
  int anterior = -1;
  for (const fiscal::ReferenciaOrden& r : fiscal::ReferenciaOrdenes()) {
    // The strict comparison also catches a code listed twice, which the sets alone would merge;
    // starting from -1 lets code 0 pass.
    EXPECT_LT(anterior, r.codigo) << "in ascending order, once each";
    anterior = r.codigo;
    if (kEsEpson || r.drivers == fiscal::DriversOrden::kAmbos) de_la_referencia.insert(r.codigo);
  }
  EXPECT_EQ(de_la_tabla, de_la_referencia);
}

TEST(ReferenciaOrdenes, CadaEntradaDiceTodo) {
  for (const fiscal::ReferenciaOrden& r : fiscal::ReferenciaOrdenes()) {
    SCOPED_TRACE(r.codigo);
    for (const char* t : {r.nombre, r.descripcion, r.deja, r.mensajes, r.diferencias})
      EXPECT_NE('\0', t[0]);
    for (const fiscal::TextoReferencia& t : r.textos) {
      SCOPED_TRACE(t.numeros);
      for (const char* c : {t.numeros, t.significado, t.forma, t.blanco}) EXPECT_NE('\0', c[0]);
    }
    const std::string texto = fiscal::ReferenciaEnTexto(r);
    // Position 0 means the rendered entry begins with the code, two blanks and the name, as in
    // "200  " followed by the name.
    EXPECT_EQ(0u, texto.find(std::to_string(r.codigo) + "  " + r.nombre));
  }
}

}  // namespace
