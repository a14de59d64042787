// The orders of a document as the lines of a fiscalhost session, so that a
// test can print them on the simulator through the real drivers:
//   documento_sesion epson|hasar PARAMETERS.ini DOCUMENT.json
// Exit status 1, with the message, for a refused document; 3 for one whose
// orders wait for the printer's total, which a session cannot pass on.
#include <fstream>
#include <iostream>
#include <sstream>

#include "documento/documento.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "uso: documento_sesion epson|hasar PARAMETROS.ini DOCUMENTO.json\n";
    return 2;
  }
  const documento::Familia familia =
      std::string(argv[1]) == "hasar" ? documento::Familia::Hasar : documento::Familia::Epson;
  std::stringstream cuerpo;
  cuerpo << std::ifstream(argv[3]).rdbuf();
  documento::Documento doc;
  documento::Traduccion t;
  std::string error;
  if (!documento::LeerDocumento(cuerpo.str(), doc, error) ||
      !documento::Traducir(doc, documento::LeerImpresora(familia, argv[2]), t, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  for (const documento::Orden& o : t.ordenes) {
    if (o.texto_del_total > 0) {
      std::cerr << o.paso << ": espera el total de la impresora\n";
      return 3;
    }
    std::cout << o.codigo;
    for (const auto& texto : o.textos) {
      std::cout << " \"";
      for (char c : texto.value_or("")) std::cout << (c == '"' || c == '\\' ? "\\" : "") << c;
      std::cout << "\"";
    }
    std::cout << "\n";
  }
  return 0;
}
