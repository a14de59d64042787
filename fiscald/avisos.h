// The printer's warnings as a worker sees them. A driver shows a warning
// (paper low, a Z closing due) in a box of its operator, which in a process
// without a display is a "[AVISO] text" block on standard error, and
// nowhere else. The worker's standard error goes through a pipe of its
// own: after each order what the driver wrote is passed on to the real
// standard error, and the last warning block is kept for the answer.
#pragma once

#include <string>

namespace fiscald {

class CapturaAvisos {
 public:
  // Puts the pipe in place of standard error; false leaves it as it was.
  bool Empezar();
  // What the driver wrote since the last call, passed on; the text of its
  // last warning ("Poco papel para auditoria; Poco papel para
  // comprobantes"), or empty when it showed none.
  std::string Leer();

 private:
  int lectura_ = -1, original_ = -1;
};

// The warning of a "[AVISO] ..." block of the console operator: its lines
// up to the first blank one (the status words follow), joined by "; ".
std::string AvisoDe(const std::string& salida);

}  // namespace fiscald
