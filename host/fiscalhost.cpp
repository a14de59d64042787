// fiscalhost: a command-line host for the driver libraries.
//
// Loads the library (dlopen, or LoadLibrary on Windows) and binds the
// exported names, as a host application does; sets the requested
// variables, calls LP_IMPRIMIR with the order code and up to 22 texts (the
// rest omitted) and prints every exported variable afterwards. --sesion
// runs one order per line in the same process, so that a document opened
// by one order is still open for the next. --documento prints a sale
// described as JSON: the mapping of documento turns it into orders,
// which run in one process as a session's do. The usage text below says
// the rest.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/archivo.h"
#include "common/ordenes.h"
#include "common/perfil.h"
#include "common/referencia_ordenes.h"
#include "common/texto.h"
#include "host/biblioteca.h"
#include "host/texto_host.h"
#include "lp_fiscal.h"
#ifdef FISCALHOST_DOCUMENTOS
#  include "documento/documento.h"
#endif

namespace {

// Printed both by --help and after every usage error, so it lists each way the program can be
// invoked.
constexpr const char* kSinopsis =
    "uso: fiscalhost --lib BIBLIOTECA [OPCIONES] [ORDEN [TEXTO...]]\n"
    "     fiscalhost --lib BIBLIOTECA [OPCIONES] --sesion [ARCHIVO]\n"
    "     fiscalhost --lib BIBLIOTECA [OPCIONES] [--familia F] --documento ARCHIVO\n"
    "     fiscalhost --configurar [--dispositivo RUTA] [--puerto N] [--linea MODO]\n"
    "                [--tipo TQ|TF|FC] [--iva I|R|N|E|M] [--PARAMETRO VALOR...]\n"
    "                [--parametros ARCHIVO] [--impresora N]\n"
    "     fiscalhost --ordenes [ORDEN|--markdown]\n";
// Printed after kSinopsis by MostrarAyuda. The parameter options of --configurar are not written
// here: they are generated from kAjustes, so the help cannot list an option the table lacks.
constexpr const char* kAyuda =
    "\n"
    "Carga la biblioteca, llama a LP_IMPRIMIR con la orden y sus textos (los que\n"
    "faltan van omitidos) y muestra las 33 variables exportadas. Sin ORDEN muestra\n"
    "los valores al cargar.\n"
    "\n"
    "  --parametros ARCHIVO  archivo de parametros (\"FIL:\" en LP_Resultado)\n"
    "  --impresora N         numero de impresora (LP_NumeroImpresora)\n"
    "  --sin-cajas           sin cajas de mensaje ni ventanas de informacion\n"
    "  --editor parametros|titulos\n"
    "                        abre ese editor antes de la orden\n"
    "  --sesion [ARCHIVO]    una orden por linea de ARCHIVO (o de la entrada estandar\n"
    "                        si falta o es -), todas en este proceso: el codigo y sus\n"
    "                        textos separados por blancos, con comillas como en el\n"
    "                        shell ('...' literal; \"...\" donde \\\" y \\\\ son \" y \\;\n"
    "                        \\ fuera de comillas toma el caracter siguiente); \"\" es\n"
    "                        un texto vacio; # empieza un comentario. Muestra las\n"
    "                        variables tras cada orden y se detiene en la primera\n"
    "                        que falla\n"
    "  --documento ARCHIVO   imprime el documento (una venta en JSON, como la toma\n"
    "                        fiscald) con las ordenes que le corresponden, en este\n"
    "                        proceso; al terminar muestra {\"tipo\", \"numero\",\n"
    "                        \"letra\", \"totales\"}. Un documento que la impresora no\n"
    "                        podria imprimir se rechaza (estado 2) sin enviarle nada;\n"
    "                        si una orden falla con el documento abierto, lo cancela\n"
    "                        y dice en que paso fallo (estado 1)\n"
    "  --familia epson|hasar\n"
    "                        la familia de la biblioteca, para --documento; si\n"
    "                        falta, la dice el nombre del archivo (libdrvepson.so)\n"
    "  --ordenes [ORDEN]     lista los codigos de orden de ambos drivers; con ORDEN,\n"
    "                        que significa cada texto, que deja, sus mensajes y en\n"
    "                        que difieren los drivers (--markdown: docs/ordenes.md)\n"
    "  --configurar          graba los parametros (sello \"Grabacion\" y las claves\n"
    "                        dadas) en la seccion de la impresora del archivo de\n"
    "                        parametros y, con --dispositivo, el puerto en la seccion\n"
    "                        Puertos; sirve sin pantalla. Sigue con la orden o la\n"
    "                        sesion si se da --lib\n"
    "    --dispositivo RUTA  dispositivo del puerto (/dev/ttyUSB0)\n"
    "    --puerto N          LP_ImpresoraPuerto, 1 a 16 (si falta en el archivo: 2)\n"
    "    --linea MODO        LP_ImpresoraConfig, como 9600,N,8,1\n";
// After the parameters (kAjustes).
constexpr const char* kAyudaFinal =
    "\n"
    "Los textos se leen en UTF-8 y se pasan en Windows-1252; un caracter que\n"
    "Windows-1252 no tiene es un error. Estado de salida: 0 si todo anduvo, 1 si\n"
    "una orden fallo (LP_Error) o la biblioteca no carga, 2 por un uso incorrecto.\n";

// The parameters --configurar writes, each with its option: the values it
// takes (words separated by '|', or whole numbers from `minimo` to
// `maximo` when empty) and what it means. The ranges are the parameter
// editor's.
struct Ajuste {
  // The exact command-line spelling that LeerOpciones compares each argument with.
  std::string_view opcion;
  // The key written to the printer's section of the parameter file.
  std::string_view clave;
  // Words separated by '|' that are accepted verbatim; when empty, the option takes a whole number
  // from minimo to maximo instead.
  std::string_view valores;
  long minimo, maximo;
  const char* ayuda;
};

// Position in this table is the index into Opciones::ajustes. It is also the order in which
// Configurar writes the keys and reads them back.
constexpr Ajuste kAjustes[] = {
    {"--tipo", "LP_TipoComprobante", "TQ|TF|FC", 0, 0, "tique, tique-factura, factura"},
    {"--iva", "LP_TipoIva", "I|R|N|E|M", 0, 0, "categoria de IVA del emisor"},
    {"--acentos", "LP_PermitirAcentos", "S|N", 0, 0, "S si imprime acentos y enie"},
    {"--emite-facturas", "LP_EmiteFAC", "1|0", 0, 0, "1 si emite facturas y notas de debito"},
    {"--emite-creditos", "LP_EmiteCRE", "1|0", 0, 0, "1 si emite notas de credito"},
    {"--emite-remitos", "LP_EmiteRTO", "1|0", 0, 0, "1 si emite remitos"},
    {"--emite-recibos", "LP_EmitePAG", "1|0", 0, 0, "1 si emite recibos"},
    {"--emite-cotizaciones", "LP_EmiteCOT", "1|0", 0, 0, "1 si emite presupuestos"},
    {"--obra-social", "LP_OSocEmitir", "1|0", 0, 0, "1 si emite cupones de obra social"},
    {"--decimales-cantidad", "LP_CanDecimales", "", 0, 9, "decimales de la cantidad de un item"},
    {"--decimales-precio", "LP_PreDecimales", "", 0, 9, "decimales del precio de un item"},
    {"--cantidad-maxima", "LP_CanMaxima", "", 0, 999999,
     "cantidad maxima de un item; 0 sin limite"},
    {"--precio-maximo", "LP_PreMaximo", "", 0, 999999, "precio maximo de un item; 0 sin limite"},
    {"--largo-observaciones", "LP_LonObsFac", "", 10, 130,
     "lineas extra de un item, pie del documento"},
    {"--largo-items", "LP_LonLinFac", "", 10, 130, "descripcion de un item"},
    {"--largo-pagos", "LP_LonPagFac", "", 10, 130, "descripcion de pagos y percepciones"},
    {"--largo-no-fiscal", "LP_LonLinNoF", "", 10, 130, "lineas no fiscales, cliente, referencias"},
    {"--largo-recibos", "LP_LonLinPag", "", 10, 130, "lineas de texto de un recibo"},
    {"--largo-cotizaciones", "LP_LonLinCot", "", 10, 130, "lineas de texto de un presupuesto"},
};

// What an option of kAjustes takes, as usage shows it: "TQ|TF|FC", "0-9".
std::string Valores(const Ajuste& a) {
  // For example, --largo-items has no word list, so it is shown as "10-130".
  if (!a.valores.empty()) return std::string(a.valores);
  return std::to_string(a.minimo) + "-" + std::to_string(a.maximo);
}

// Help is the synopsis, the fixed text, one line per kAjustes entry, and the closing notes on
// encodings and exit status.
void MostrarAyuda() {
  std::printf("%s%s", kSinopsis, kAyuda);
  for (const Ajuste& a : kAjustes) {
    // "    --tipo TQ|TF|FC" is 19 characters, so it is padded to column 24 and the key follows on
    // the same line. "    --decimales-cantidad 0-9" is 28 characters, so the key and help go on a
    // new line indented 24 blanks.
    const std::string uso = "    " + std::string(a.opcion) + " " + Valores(a);
    // A long option takes a line of its own, as in the list above.
    std::printf("%-24s%s%.*s: %s\n", uso.c_str(),
                uso.size() < 24 ? "" : "\n                        ",
                static_cast<int>(a.clave.size()), a.clave.data(), a.ayuda);
  }
  // The encoding and exit-status notes come after the generated parameter lines, so they close the
  // help.
  std::printf("%s", kAyudaFinal);
}

using Imprimir = decltype(&LP_IMPRIMIR);
using Editor = decltype(&LP_EDITARTITULOS);

// How Valor reads the bytes at an exported address. Texto is blank-padded to a fixed width;
// TextoNul ends at a NUL within its width; Byte is one unsigned byte; Entero is a 32-bit int;
// Decimal is a 6-byte packed amount; Fecha and Hora are 32-bit serials.
enum class Tipo { Texto, TextoNul, Byte, Entero, Decimal, Fecha, Hora };

// How one exported variable is named and read for display.
struct Variable {
  const char* nombre;
  Tipo tipo;
  // For Texto and TextoNul, the number of bytes Valor may read from the variable.
  size_t ancho;  // texts only
};

// Host binds these names in this order and keeps the addresses in the same order, so
// MostrarVariables can pair entry i with address i. If any name is not exported, Host ends the
// program with status 1.
constexpr Variable kVariables[] = {
    {"LP_Resultado", Tipo::Texto, 255},
    {"LP_ResultadoMostrar", Tipo::Byte, 0},
    {"LP_Error", Tipo::Byte, 0},
    {"LP_ErrorMensaje", Tipo::TextoNul, 255},
    {"LP_ErrorMostrar", Tipo::Byte, 0},
    {"LP_UltimoComprobante", Tipo::Entero, 0},
    {"LP_UltimoTotal", Tipo::Decimal, 0},
    {"LP_UltimoNeto", Tipo::Decimal, 0},
    {"LP_UltimoIva", Tipo::Decimal, 0},
    {"LP_UltimoImpInterno", Tipo::Decimal, 0},
    {"LP_UltimoPercepcion", Tipo::Decimal, 0},
    {"LP_SerieImpresora", Tipo::Texto, 15},
    {"LP_Fiscalizada", Tipo::Byte, 0},
    {"LP_CajonAbierto", Tipo::Byte, 0},
    {"LP_ParametrosLeidos", Tipo::Texto, 17},
    {"LP_NumeroImpresora", Tipo::Texto, 1},
    {"LP_FechaImpresora", Tipo::Fecha, 0},
    {"LP_HoraImpresora", Tipo::Hora, 0},
    {"LP_LonObsFac", Tipo::Byte, 0},
    {"LP_LonLinFac", Tipo::Byte, 0},
    {"LP_LonPagFac", Tipo::Byte, 0},
    {"LP_LonLinNoF", Tipo::Byte, 0},
    {"LP_LonLinPag", Tipo::Byte, 0},
    {"LP_LonLinCot", Tipo::Byte, 0},
    {"LP_EmiteFAC", Tipo::Byte, 0},
    {"LP_EmiteCRE", Tipo::Byte, 0},
    {"LP_EmiteRTO", Tipo::Byte, 0},
    {"LP_EmitePAG", Tipo::Byte, 0},
    {"LP_EmiteCOT", Tipo::Byte, 0},
    {"LP_CanDecimales", Tipo::Byte, 0},
    {"LP_PreDecimales", Tipo::Byte, 0},
    {"LP_CanMaxima", Tipo::Entero, 0},
    {"LP_PreMaximo", Tipo::Entero, 0},
};

// A readable value: texts in quotes with their trailing blanks removed,
// amounts with two decimals, serials as the date or time they stand for.
std::string Valor(const Variable& v, const void* dir) {
  // Scratch space for the formatted date or time; the other cases return without using it.
  char buf[64];
  switch (v.tipo) {
    case Tipo::Texto: {
      std::string_view t(static_cast<const char*>(dir), v.ancho);
      // Trailing blanks are removed. If the text is all blanks, find_last_not_of gives npos and
      // npos + 1 wraps to 0, so the result is an empty text.
      t = t.substr(0, t.find_last_not_of(' ') + 1);
      return host::Entrecomillado(t);
    }
    case Tipo::TextoNul: {
      const char* t = static_cast<const char*>(dir);
      // strnlen stops at ancho, so a variable that holds no NUL within its 255 bytes is shown cut
      // at that width.
      return host::Entrecomillado({t, strnlen(t, v.ancho)});
    }
    case Tipo::Byte: return std::to_string(*static_cast<const uint8_t*>(dir));
    case Tipo::Entero: return std::to_string(*static_cast<const int32_t*>(dir));
    case Tipo::Decimal: return host::Importe(static_cast<const unsigned char*>(dir));
    case Tipo::Fecha: {
      int32_t s = *static_cast<const int32_t*>(dir);
      // A zero serial is labelled as having no date and is never passed to lp_fecha_de_serial.
      if (s == 0) return "0 (sin fecha)";
      int a, m, d;
      lp_fecha_de_serial(s, &a, &m, &d);
      // The serial is shown first, then the date it converts to as day/month/year.
      std::snprintf(buf, sizeof buf, "%d (%02d/%02d/%04d)", s, d, m, a);
      return buf;
    }
    case Tipo::Hora: {
      int32_t s = *static_cast<const int32_t*>(dir);
      // Zero is handled the same way as an empty date: labelled, not converted.
      if (s == 0) return "0 (sin hora)";
      int h, mi, se;
      lp_hora_de_serial(s, &h, &mi, &se);
      std::snprintf(buf, sizeof buf, "%d (%02d:%02d:%02d)", s, h, mi, se);
      return buf;
    }
  }
  // Reached only if tipo holds a value outside the enumeration, since each listed case returns.
  return "?";
}

// Exit statuses as kAyudaFinal describes them. Success is 0.
constexpr int kFallo = 1;
constexpr int kMalUso = 2;

// Prints the message and the synopsis to standard error, then exits with status 2. Because it
// never returns, callers can end a branch or a function with it, as ValorAjuste does after its
// loop.
[[noreturn]] void Uso(const std::string& mensaje) {
  std::fprintf(stderr, "fiscalhost: %s\n%s(fiscalhost --help explica todo)\n", mensaje.c_str(),
               kSinopsis);
  std::exit(kMalUso);
}

#ifdef _WIN32
// Windows hands the program its arguments in the ANSI code page already.
constexpr bool kArgumentosUtf8 = false;
#else
// Tells main whether to convert positional texts from UTF-8 to Windows-1252. Sesion passes true
// regardless, because session files are always read as UTF-8.
constexpr bool kArgumentosUtf8 = true;
#endif

// One order: its code and its texts in Windows-1252.
struct Orden {
  // LP_IMPRIMIR takes the order code as a 16-bit value, so ArmarOrden rejects anything outside
  // that range.
  int16_t codigo = 0;
  // At most 22 texts, already in Windows-1252. Host::Ejecutar passes them in order and passes null
  // for the texts that are missing.
  std::vector<std::string> textos;
};

// Reads an order from its words; false, with `error`, when they are not
// one (the texts are converted from UTF-8 when `utf8`).
bool ArmarOrden(const std::vector<std::string>& palabras, bool utf8, Orden& orden,
                std::string& error) {
  // Precondition: palabras is not empty, because palabras[0] is read next. The limit is the code
  // plus the 22 text parameters of LP_IMPRIMIR.
  if (palabras.size() > 1 + 22) {
    error = "mas de 22 textos";
    return false;
  }
  char* fin = nullptr;
  const long codigo = std::strtol(palabras[0].c_str(), &fin, 10);
  // Each check catches a different bad code. The empty check is needed because strtol on "" leaves
  // fin at a '\0'. "12a" fails on *fin, and "40000" fails the range check.
  if (palabras[0].empty() || *fin != '\0' || codigo < INT16_MIN || codigo > INT16_MAX) {
    error = "la orden debe ser un numero de 16 bits: " + palabras[0];
    return false;
  }
  orden.codigo = static_cast<int16_t>(codigo);
  // Only this order's texts remain afterwards, even if the Orden was filled before.
  orden.textos.clear();
  for (size_t n = 1; n < palabras.size(); ++n) {
    std::string texto = palabras[n], detalle;
    // Without utf8 the word is kept byte for byte. Text numbers in the error start at 1, matching
    // their position after the code.
    if (utf8 && !host::ACp1252(palabras[n], texto, detalle)) {
      error = "el texto " + std::to_string(n) + ": " + detalle;
      return false;
    }
    orden.textos.push_back(std::move(texto));
  }
  return true;
}

// --ordenes: every order code with one line; with a code, its whole entry
// of the reference; with --markdown, the reference as docs/ordenes.md.
int Ordenes(const char* cual) {
  // With no argument, prints one line per reference entry, marking the orders only the Epson
  // driver has.
  if (!cual) {
    for (const fiscal::ReferenciaOrden& r : fiscal::ReferenciaOrdenes())
      std::printf("%d  %s%s\n", r.codigo, r.nombre,
                  r.drivers == fiscal::DriversOrden::kSoloEpson ? " (solo Epson)" : "");
    return 0;
  }
  if (std::string_view(cual) == "--markdown") {
    std::fputs(fiscal::ReferenciaEnMarkdown().c_str(), stdout);
    return 0;
  }
  char* fin = nullptr;
  const long codigo = std::strtol(cual, &fin, 10);
  // The code is checked exactly as ArmarOrden checks an order code. A valid number that has no
  // reference entry gives the same usage error (status 2) as text that is not a number.
  const fiscal::ReferenciaOrden* r = *cual && !*fin && codigo >= INT16_MIN && codigo <= INT16_MAX
                                         ? fiscal::BuscarReferencia(static_cast<int16_t>(codigo))
                                         : nullptr;
  if (!r) Uso(std::string("no hay orden ") + cual + " (fiscalhost --ordenes las lista)");
  std::fputs(fiscal::ReferenciaEnTexto(*r).c_str(), stdout);
  return 0;
}

// The pointers point into argv, which lives as long as the program, so nothing here is copied.
struct Opciones {
  const char* biblioteca = nullptr;
  const char* parametros = nullptr;
  const char* impresora = nullptr;
  const char* editor = nullptr;
  bool sin_cajas = false;
  bool sesion = false;
  const char* archivo_sesion = nullptr;  // null or "-": standard input
  bool configurar = false;
  const char* dispositivo = nullptr;
  const char* puerto = nullptr;
  const char* linea = nullptr;
  // Indexed like kAjustes. Configurar looks up entry k of this array and entry k of the table
  // together.
  const char* ajustes[std::size(kAjustes)] = {};  // the value given to each, or null
  const char* documento = nullptr;
  const char* familia = nullptr;
  std::vector<std::string> posicionales;

  // True when an option that only makes sense with --configurar was given. LeerOpciones uses it to
  // reject those options when --configurar is absent.
  bool Configura() const {
    if (dispositivo || puerto || linea) return true;
    for (const char* v : ajustes)
      if (v) return true;
    return false;
  }
};

Opciones LeerOpciones(int argc, char** argv) {
  Opciones o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Takes the argument after the current option as its value. If the option is the last
    // argument, this is a usage error.
    auto siguiente = [&] {
      if (i + 1 >= argc) Uso("falta el valor de " + std::string(a));
      return argv[++i];
    };
    if (a == "--lib") {
      o.biblioteca = siguiente();
    } else if (a == "--parametros") {
      o.parametros = siguiente();
    } else if (a == "--impresora") {
      o.impresora = siguiente();
    } else if (a == "--sin-cajas") {
      o.sin_cajas = true;
    } else if (a == "--editor") {
      o.editor = siguiente();
      if (std::string_view(o.editor) != "parametros" && std::string_view(o.editor) != "titulos")
        Uso("--editor es parametros o titulos");
    } else if (a == "--sesion") {
      o.sesion = true;
      // The session file is optional. The next argument is taken as the file unless it starts with
      // '-', except that "-" itself (standard input) is taken. So "--sesion --lib x" leaves
      // archivo_sesion null and the session reads standard input.
      if (i + 1 < argc && (argv[i + 1][0] != '-' || std::string_view(argv[i + 1]) == "-"))
        o.archivo_sesion = argv[++i];
    } else if (a == "--ordenes") {
      // --ordenes exits when it is met, so arguments after its optional code are never read or
      // checked.
      std::exit(Ordenes(i + 1 < argc ? argv[i + 1] : nullptr));
    } else if (a == "--configurar") {
      o.configurar = true;
    } else if (a == "--dispositivo") {
      o.dispositivo = siguiente();
    } else if (a == "--puerto") {
      o.puerto = siguiente();
    } else if (a == "--linea") {
      o.linea = siguiente();
    } else if (a == "--documento") {
      o.documento = siguiente();
    } else if (a == "--familia") {
      o.familia = siguiente();
      if (std::string_view(o.familia) != "epson" && std::string_view(o.familia) != "hasar")
        Uso("--familia es epson o hasar");
    } else if (a == "--help" || a == "-h") {
      MostrarAyuda();
      std::exit(0);
    } else if (auto* ajuste = std::find_if(std::begin(kAjustes), std::end(kAjustes),
                                           [&](const Ajuste& k) { return k.opcion == a; });
               ajuste != std::end(kAjustes)) {
      // A repeated parameter option keeps its last value. The value is checked later, by
      // ValorAjuste in Configurar.
      o.ajustes[ajuste - kAjustes] = siguiente();
    } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      Uso("opcion desconocida: " + std::string(a));
    } else {
      o.posicionales.push_back(argv[i]);
    }
  }
  if (o.Configura() && !o.configurar)
    Uso("--dispositivo, --puerto, --linea y las opciones de parametros van con --configurar");
  // Without --lib, the only valid run is --configurar alone; all other modes need a library.
  if (!o.biblioteca && !o.configurar) Uso("falta --lib");
  // Session, editor, document and order all call the library, so each of them needs --lib even
  // when --configurar is given.
  if (!o.biblioteca && (o.sesion || o.editor || o.documento || !o.posicionales.empty()))
    Uso("falta --lib");
  if (o.sesion && !o.posicionales.empty()) Uso("con --sesion las ordenes van en el archivo");
  if (o.documento && (o.sesion || !o.posicionales.empty()))
    Uso("--documento no va con --sesion ni con una orden");
  if (o.familia && !o.documento) Uso("--familia va con --documento");
  // LP_NumeroImpresora is one character wide. An empty value passes this check, and AsignarFijo
  // then fills the variable with a blank.
  if (o.impresora && std::strlen(o.impresora) > 1) Uso("--impresora es un solo caracter");
  return o;
}

bool EsUno(std::string_view valor, std::initializer_list<std::string_view> validos) {
  for (std::string_view v : validos)
    if (valor == v) return true;
  return false;
}

// The value of a parameter option as the file keeps it, or a usage error
// that says which values it takes ("--tipo es TQ, TF o FC").
std::string ValorAjuste(const Ajuste& a, std::string_view valor) {
  // A number is rewritten with std::to_string, so "007" is stored as "7". Anything outside
  // minimo..maximo, or with trailing characters, ends in a usage error.
  const std::string opcion(a.opcion);
  if (a.valores.empty()) {
    char* fin = nullptr;
    const std::string texto(valor);
    const long n = std::strtol(texto.c_str(), &fin, 10);
    if (texto.empty() || *fin || n < a.minimo || n > a.maximo)
      Uso(opcion + " va de " + std::to_string(a.minimo) + " a " + std::to_string(a.maximo));
    return std::to_string(n);
  }
  std::string lista;
  // Splits valores on '|'. The condition inicio <= size lets the last piece be checked. After it,
  // fin equals size, so inicio becomes size + 1 and the loop stops. For "TQ|TF|FC" the pieces are
  // TQ, TF and FC, and lista becomes "TQ, TF o FC".
  for (size_t inicio = 0, fin; inicio <= a.valores.size(); inicio = fin + 1) {
    fin = std::min(a.valores.find('|', inicio), a.valores.size());
    const std::string_view v = a.valores.substr(inicio, fin - inicio);
    if (valor == v) return std::string(v);
    lista += std::string(lista.empty()             ? ""
                         : fin == a.valores.size() ? " o "
                                                   : ", ") +
             std::string(v);
  }
  // Reached only when no listed word matched. The message names each accepted word.
  Uso(opcion + " es " + lista);
}

// A line setting such as 9600,N,8,1: speed, parity, data bits, stop bits.
bool LineaValida(std::string_view l) {
  // The speed is one or more digits before the first comma, and the whole setting is at most 12
  // characters.
  size_t coma = l.find(',');
  if (coma == 0 || coma == std::string_view::npos || l.size() > 12) return false;
  for (char c : l.substr(0, coma))
    if (c < '0' || c > '9') return false;
  l.remove_prefix(coma + 1);
  // Tracing "9600,N,8,1": after the speed, l is "N,8,1". l[0] is a parity letter in either case,
  // l[2] is 5 to 8 data bits, and what follows the second comma must be exactly 1, 1.5 or 2 stop
  // bits.
  if (l.size() < 5 || std::string_view("NEOMSneoms").find(l[0]) == std::string_view::npos ||
      l[1] != ',' || l[2] < '5' || l[2] > '8' || l[3] != ',')
    return false;
  return EsUno(l.substr(4), {"1", "1.5", "2"});
}

// --configurar: the save stamp and the given keys in the printer's
// section, the device of its port in section Puertos; checked by reading
// them back, since profile writes report nothing.
int Configurar(const Opciones& o) {
  // Port, line and parameter values are all checked before anything is written, so a usage error
  // leaves the file as it was.
  if (o.puerto) {
    char* fin = nullptr;
    long p = std::strtol(o.puerto, &fin, 10);
    if (!*o.puerto || *fin || p < 1 || p > 16) Uso("--puerto va de 1 a 16");
  }
  if (o.linea && !LineaValida(o.linea)) Uso("--linea es como 9600,N,8,1");
  std::vector<std::pair<std::string, std::string>> ajustes;
  for (size_t k = 0; k < std::size(kAjustes); ++k)
    if (o.ajustes[k])
      ajustes.emplace_back(kAjustes[k].clave, ValorAjuste(kAjustes[k], o.ajustes[k]));

  // A blank name is the default profile file, whose folder a write creates.
  const std::string archivo = o.parametros ? o.parametros : "";
  // --impresora 2 gives the section "Impresora Fiscal2"; without it the section is "Impresora
  // Fiscal".
  const std::string seccion = std::string("Impresora Fiscal") + (o.impresora ? o.impresora : "");
  // When --puerto is absent, the port already stored is kept, defaulting to 2. It passes through
  // atoi, so a non-numeric stored value becomes "0".
  const std::string puerto =
      o.puerto ? o.puerto
               : std::to_string(std::atoi(
                     fiscal::LeerPerfil(archivo, seccion, "LP_ImpresoraPuerto", "2").c_str()));
  char sello[32];
  const std::time_t ahora = std::time(nullptr);
  // The save stamp is local time as day/month/two-digit year and hours:minutes:seconds.
  std::strftime(sello, sizeof sello, "%d/%m/%y %H:%M:%S", std::localtime(&ahora));

  // The stamp and the port are written on every run, whichever options were given.
  fiscal::ClavesPerfil claves = {{"Grabacion", sello}, {"LP_ImpresoraPuerto", puerto}};
  if (o.linea) claves.push_back({"LP_ImpresoraConfig", o.linea});
  claves.insert(claves.end(), ajustes.begin(), ajustes.end());
  fiscal::EscribirPerfil(archivo, seccion, claves);
  if (o.dispositivo) {
    // The port's device goes to section Puertos under COMn. It is also added to claves only so
    // that the read-back below checks it.
    claves.push_back({"COM" + puerto, o.dispositivo});
    fiscal::EscribirPerfil(archivo, "Puertos", "COM" + puerto, o.dispositivo);
  }

  // Only for display: a blank archivo stands for the default profile file, so its actual path is
  // shown instead.
  const std::string ruta = o.parametros ? o.parametros : fiscal::RutaPerfilPorDefecto();
  std::printf("%s\n", ruta.c_str());
  for (const auto& [clave, valor] : claves) {
    // Only the Puertos entry starts with "COM". The printer keys are Grabacion and LP_ names.
    const bool mapeo = clave.starts_with("COM");
    const std::string leido = fiscal::LeerPerfil(archivo, mapeo ? "Puertos" : seccion, clave, "");
    // Each value is read back and compared with what was written. The first mismatch stops the
    // listing and returns status 1.
    if (leido != valor) {
      std::fprintf(stderr, "fiscalhost: no se pudo grabar %s en %s\n", clave.c_str(), ruta.c_str());
      return kFallo;
    }
    std::printf("  [%s] %s=%s\n", mapeo ? "Puertos" : seccion.c_str(), clave.c_str(),
                valor.c_str());
  }
  return 0;
}

#ifndef _WIN32
// What the system's error code of a failed open means for a serial port.
std::string SignificadoCodigo(int codigo) {
  // Turns the common open errors into a reason stated for a serial port. Any other code gets the C
  // library's text.
  switch (codigo) {
    case ENOENT: return "no existe ese dispositivo (ENOENT)";
    case EACCES: return "sin permiso para abrirlo (EACCES): el usuario va en el grupo dialout";
    case EBUSY: return "otro programa lo tiene abierto (EBUSY)";
    case ENOTTY: return "no es un puerto serie (ENOTTY)";
    case ENXIO:
    case ENODEV: return "no hay dispositivo detras de ese nombre (ENXIO, ENODEV)";
    case EIO: return "error de entrada y salida del dispositivo (EIO)";
    default: return std::strerror(codigo);
  }
}
#endif

// "Error al crear el puerto COMn:|Codigo=c" names only the port: which
// device it stood for on this machine, where that came from, and what the
// code means. Empty for any other message. The device is found as the
// drivers find it: key COMn of section Puertos of the parameter file
// named with "FIL:", else of the default profile file, else /dev/ttyS<n-1>.
std::string ExplicarPuerto(std::string_view mensaje, const char* parametros) {
  // For "Error al crear el puerto COM3:|Codigo=13", atoi stops at ':' and gives port 3, and the
  // text after "|Codigo=" gives code 13. A message without "|Codigo=" reports code 0.
  constexpr std::string_view kPrefijo = "Error al crear el puerto COM";
  if (!mensaje.starts_with(kPrefijo)) return "";
  mensaje.remove_prefix(kPrefijo.size());
  const int puerto = std::atoi(std::string(mensaje).c_str());
  const size_t pos_codigo = mensaje.find("|Codigo=");
  const int codigo = pos_codigo == std::string_view::npos
                         ? 0
                         : std::atoi(std::string(mensaje.substr(pos_codigo + 8)).c_str());
  const std::string clave = "COM" + std::to_string(puerto);
#ifdef _WIN32
  (void)parametros;
  return clave + ": es el puerto de Windows del mismo nombre; Codigo=" + std::to_string(codigo) +
         " es el codigo de error de Windows";
#else
  std::string dispositivo, origen;
  // The file named with --parametros is searched first, then the default profile. A blank name is
  // skipped, and once a device is found the remaining file is skipped.
  for (const std::string& archivo :
       {std::string(parametros ? parametros : ""), fiscal::RutaPerfilPorDefecto()}) {
    if (archivo.empty() || !dispositivo.empty()) continue;
    std::string valor = fiscal::LeerPerfil(archivo, "Puertos", clave, "");
    // Trailing blanks and tabs are removed. An all-blank value becomes empty (npos + 1 is 0) and
    // counts as absent.
    valor.erase(valor.find_last_not_of(" \t") + 1);
    if (!valor.empty()) dispositivo = valor, origen = "[Puertos] " + clave + " de " + archivo;
  }
  if (dispositivo.empty()) {
    // Port numbers start at 1 and the fallback devices at 0, so COM3 becomes /dev/ttyS2.
    dispositivo = "/dev/ttyS" + std::to_string(puerto - 1);
    origen = "ningun archivo de parametros tiene [Puertos] " + clave +
             "; fiscalhost --configurar --dispositivo RUTA lo asigna";
  }
  return clave + " es " + dispositivo + " (" + origen + "); Codigo=" + std::to_string(codigo) +
         ": " + SignificadoCodigo(codigo);
#endif
}

// The totals an order leaves, and their names in a job's answer.
struct Total {
  // variable is the exported name; nombre is the key under "totales" in Correr's answer and in
  // ImprimirDocumento's output.
  const char* variable;
  const char* nombre;
};
// Correr reads and restores these five amounts together, each 6 bytes wide.
constexpr Total kTotales[] = {{"LP_UltimoTotal", "total"},
                              {"LP_UltimoNeto", "neto"},
                              {"LP_UltimoIva", "iva"},
                              {"LP_UltimoImpInterno", "imp_interno"},
                              {"LP_UltimoPercepcion", "percepcion"}};

// Binds the library once and holds it for the whole run. Every missing symbol ends the program, so
// callers use the addresses without checking for null.
class Host {
 public:
  // Abandonar does not return, so nothing is bound from a library that failed to load.
  Host(const std::string& ruta) : lib_(ruta) {
    if (!lib_.Cargada()) Abandonar();
    imprimir_ = reinterpret_cast<Imprimir>(Simbolo("LP_IMPRIMIR"));
    // Addresses are stored in kVariables order, which is the pairing MostrarVariables relies on.
    for (const Variable& v : kVariables) direcciones_.push_back(Simbolo(v.nombre));
  }

  void* Simbolo(const char* nombre) {
    void* s = lib_.Simbolo(nombre);
    if (!s) Abandonar();
    return s;
  }
  // Reads LP_Error at each call, so it reflects the most recent call into the library.
  bool Error() { return *static_cast<uint8_t*>(Simbolo("LP_Error")) != 0; }
  std::string_view Mensaje() {
    const char* m = static_cast<const char*>(Simbolo("LP_ErrorMensaje"));
    // Limited to 255 bytes, the width of the variable, in case no NUL ends the message.
    return {m, strnlen(m, 255)};
  }

  // Runs the order; true when it left no error.
  bool Ejecutar(const Orden& orden) {
    // Flushing first makes what was printed so far appear before anything the library writes
    // during the call. Flushing stderr afterwards does the same for what follows.
    std::fflush(stdout);
    // Texts that are not given stay null and reach LP_IMPRIMIR as omitted. ArmarOrden keeps the
    // count at 22 or fewer.
    const char* t[22] = {};
    for (size_t n = 0; n < orden.textos.size(); ++n) t[n] = orden.textos[n].c_str();
    imprimir_(orden.codigo, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
              t[11], t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21]);
    std::fflush(stderr);
    std::printf("LP_IMPRIMIR(%d) ejecutada\n", orden.codigo);
    return !Error();
  }

#ifdef FISCALHOST_DOCUMENTOS
  // Runs an order of a document, printing nothing, and gives its outcome
  // as a job reports it: {"error", "mensaje", "ultimo_comprobante",
  // "totales"}, the last two null when the order did not write them (the
  // variables get values no order writes before the call).
  documento::json Correr(const documento::Orden& orden) {
    // There is one entry per text, with an empty string for an absent text, so that cp1252[n]
    // always matches textos[n].
    std::vector<std::string> cp1252;
    const char* t[22] = {};
    for (const auto& texto : orden.textos) {
      std::string convertido, detalle;
      if (texto) host::ACp1252(*texto, convertido, detalle);  // the mapping checked it
      cp1252.push_back(std::move(convertido));
    }
    // Only the first 22 texts are passed. Absent texts stay null rather than becoming empty
    // strings.
    for (size_t n = 0; n < orden.textos.size() && n < 22; ++n)
      if (orden.textos[n]) t[n] = cp1252[n].c_str();

    auto* comprobante = static_cast<int32_t*>(Simbolo("LP_UltimoComprobante"));
    unsigned char* totales[std::size(kTotales)];
    unsigned char totales_antes[std::size(kTotales)][6];
    for (size_t i = 0; i < std::size(kTotales); ++i) {
      totales[i] = static_cast<unsigned char*>(Simbolo(kTotales[i].variable));
      std::memcpy(totales_antes[i], totales[i], 6);
      // Each total is saved, then filled with 0xFF. Any byte that differs after the call shows
      // that the order wrote that total.
      std::memset(totales[i], 0xFF, 6);
    }
    const int32_t comprobante_antes = *comprobante;
    *comprobante = INT32_MIN;
    std::fflush(stdout);
    imprimir_(orden.codigo, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
              t[11], t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21]);
    std::fflush(stderr);

    documento::json r = {{"error", Error()},
                         {"mensaje", fiscal::Cp1252AUtf8(Mensaje())},
                         {"ultimo_comprobante", nullptr},
                         {"totales", nullptr}};
    // What the order left alone gets its value back.
    if (*comprobante == INT32_MIN)
      *comprobante = comprobante_antes;
    else
      r["ultimo_comprobante"] = *comprobante;
    // If any byte of any of the five totals changed, all five are reported. If none changed, all
    // are restored and "totales" stays null.
    if (std::any_of(totales, std::end(totales), [](const unsigned char* d) {
          return std::any_of(d, d + 6, [](unsigned char b) { return b != 0xFF; });
        })) {
      r["totales"] = documento::json::object();
      for (size_t i = 0; i < std::size(kTotales); ++i)
        r["totales"][kTotales[i].nombre] = host::Importe(totales[i]);
    } else {
      for (size_t i = 0; i < std::size(kTotales); ++i) std::memcpy(totales[i], totales_antes[i], 6);
    }
    return r;
  }
#endif

  // Prints each variable with its name padded to 22 characters, using the addresses bound at
  // construction.
  void MostrarVariables() {
    for (size_t i = 0; i < std::size(kVariables); ++i)
      std::printf("%-22s %s\n", kVariables[i].nombre,
                  Valor(kVariables[i], direcciones_[i]).c_str());
  }

 private:
  // Reports the library's error and exits with status 1. It is used both for a failed load and for
  // a missing symbol.
  [[noreturn]] void Abandonar() {
    std::fprintf(stderr, "fiscalhost: %s\n", lib_.Error().c_str());
    std::exit(kFallo);
  }

  host::Biblioteca lib_;
  // Bound at construction. Ejecutar and Correr call it with the code and always all 22 text slots.
  Imprimir imprimir_;
  std::vector<const void*> direcciones_;
};

// After a failed call: what the message leaves unsaid, on standard error.
void Explicar(Host& anfitrion, const char* parametros) {
  // Only port-creation messages get an explanation. For other messages nothing is printed.
  const std::string explicacion = ExplicarPuerto(anfitrion.Mensaje(), parametros);
  if (explicacion.empty()) return;
  std::fflush(stdout);
  std::fprintf(stderr, "fiscalhost: %s\n", explicacion.c_str());
}

// --sesion: one order per line, stopping at the first that fails.
int Sesion(Host& anfitrion, const char* archivo, const char* parametros) {
  // The stream must live as long as the loop that reads from it. Binary mode leaves the bytes of
  // each line exactly as they are in the file.
  std::ifstream abierto;
  std::istream* entrada = &std::cin;
  const bool estandar = !archivo || std::string_view(archivo) == "-";
  if (!estandar) {
    abierto.open(archivo, std::ios::binary);
    if (!abierto) Uso(std::string("no se puede leer ") + archivo);
    entrada = &abierto;
  }
  const std::string nombre = estandar ? "entrada" : archivo;
  std::string linea, error;
  std::vector<std::string> palabras;
  // numero counts every line, including blank and comment lines, so messages such as "archivo:7:
  // ..." point at the real line.
  for (int numero = 1; std::getline(*entrada, linea); ++numero) {
    Orden orden;
    // A malformed line is a usage error with status 2. Orders on earlier lines have already run
    // and are not undone.
    if (!host::PartirLinea(linea, palabras, error)) {
      Uso(nombre + ":" + std::to_string(numero) + ": " + error);
    }
    // A line that is blank or only a comment yields no words and is skipped.
    if (palabras.empty()) continue;
    if (!ArmarOrden(palabras, true, orden, error)) {
      Uso(nombre + ":" + std::to_string(numero) + ": " + error);
    }
    // The variables are shown after each order, including the one that failed, before the session
    // stops.
    const bool bien = anfitrion.Ejecutar(orden);
    anfitrion.MostrarVariables();
    std::printf("\n");
    if (!bien) {
      std::fflush(stdout);
      std::fprintf(stderr, "fiscalhost: %s:%d: la orden %d fallo\n", nombre.c_str(), numero,
                   orden.codigo);
      Explicar(anfitrion, parametros);
      return kFallo;
    }
  }
  return 0;
}

#ifdef FISCALHOST_DOCUMENTOS
// The family whose mapping a library takes: --familia, else the name of
// the file, as our builds name them (libdrvepson.so, drvhasar.dll).
documento::Familia FamiliaDe(const Opciones& o) {
  // When --familia is absent, the family comes from the file name. For example
  // "/opt/LibDrvEpson.so" is cut to "LibDrvEpson.so" and lowered to "libdrvepson.so", which gives
  // epson. With no slash, find_last_of gives npos and npos + 1 is 0, so the whole name is kept.
  std::string nombre = o.familia ? o.familia : "";
  if (nombre.empty()) {
    std::string archivo = o.biblioteca;
    archivo.erase(0, archivo.find_last_of("/\\") + 1);
    std::transform(archivo.begin(), archivo.end(), archivo.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool epson = archivo.find("epson") != std::string::npos;
    const bool hasar = archivo.find("hasar") != std::string::npos;
    // A name containing both words, or neither, is rejected rather than guessed.
    if (epson == hasar)
      Uso(std::string("el nombre de ") + o.biblioteca +
          " no dice si es de la familia epson o hasar: --familia lo dice");
    nombre = epson ? "epson" : "hasar";
  }
  return nombre == "epson" ? documento::Familia::Epson : documento::Familia::Hasar;
}

// The document of --documento, checked against the printer's parameters
// and translated before anything is loaded: a refusal is a usage error.
documento::Traduccion TraducirDocumento(const Opciones& o) {
  // Reads the whole file in binary mode, so the JSON reaches LeerDocumento byte for byte.
  std::ifstream archivo(o.documento, std::ios::binary);
  if (!archivo) Uso(std::string("no se puede leer ") + o.documento);
  const std::string cuerpo(std::istreambuf_iterator<char>(archivo), {});
  const documento::Impresora impresora = documento::LeerImpresora(
      FamiliaDe(o), o.parametros ? o.parametros : "", o.impresora ? o.impresora : "");
  documento::Documento doc;
  documento::Traduccion traduccion;
  std::string error;
  // A document that cannot be read or translated exits with status 2 before the library is loaded,
  // so nothing reaches the printer.
  if (!documento::LeerDocumento(cuerpo, doc, error) ||
      !documento::Traducir(doc, impresora, traduccion, error)) {
    std::fprintf(stderr, "fiscalhost: %s: %s\n", o.documento, error.c_str());
    std::exit(kMalUso);
  }
  return traduccion;
}

// --documento: runs the orders with the steps that wait for the printer's
// total, and prints the document's answer. Whatever fails once the
// document is open cancels it, so that the printer is left with none.
int ImprimirDocumento(Host& anfitrion, documento::Traduccion& t, const char* parametros) {
  // Holds the outcome of the last order that ran. It is passed to CompletarTotal for the next
  // order and finally to Respuesta.
  documento::json resultado;
  for (size_t i = 0; i < t.ordenes.size(); ++i) {
    documento::Orden& orden = t.ordenes[i];
    std::string falla;
    // When CompletarTotal returns false the order is not run. Whatever it left in falla then
    // decides whether the step counts as a failure.
    if (documento::CompletarTotal(orden, resultado, falla)) {
      resultado = anfitrion.Correr(orden);
      if (resultado["error"].get<bool>())
        falla = resultado["mensaje"].get<std::string>();
      else if (auto cortos = documento::FallaDelTotal(orden, resultado))
        falla = *cortos;
    }
    if (falla.empty()) continue;
    std::string cancelacion;
    // Cancellation runs only when the failing step is not the first one and the translation gave a
    // cancel code.
    if (i > 0 && t.cancelar_con != 0) {
      documento::Orden cancelar;
      cancelar.codigo = t.cancelar_con;
      const documento::json r = anfitrion.Correr(cancelar);
      if (r["error"].get<bool>())
        cancelacion = "; no se pudo cancelar el documento: " + r["mensaje"].get<std::string>();
    }
    // The step name says where the document failed. A failed cancellation is added to the same
    // line.
    std::fprintf(stderr, "fiscalhost: %s: %s%s\n", orden.paso.c_str(), falla.c_str(),
                 cancelacion.c_str());
    Explicar(anfitrion, parametros);
    return kFallo;
  }
  // Reached only when every order succeeded; the answer is printed as a single JSON line.
  std::printf("%s\n", documento::Respuesta(t, resultado).dump().c_str());
  return 0;
}
#endif

}  // namespace

// Option errors exit with status 2 inside LeerOpciones, before anything is loaded or written.
int main(int argc, char** argv) {
  const Opciones o = LeerOpciones(argc, argv);

  // The order is checked before anything is loaded or written.
  Orden orden;
  if (!o.posicionales.empty()) {
    std::string error;
    if (!ArmarOrden(o.posicionales, kArgumentosUtf8, orden, error)) Uso(error);
  }
  // Configuration happens before the library is loaded. Without --lib the run ends here with its
  // result.
  if (o.configurar) {
    if (int r = Configurar(o); r != 0) return r;
    if (!o.biblioteca) return 0;
  }
#ifdef FISCALHOST_DOCUMENTOS
  documento::Traduccion traduccion;
  // The document is translated before the library is loaded, so a refusal leaves the printer
  // untouched.
  if (o.documento) traduccion = TraducirDocumento(o);
#else
  if (o.documento) Uso("este fiscalhost se construyo sin documentos (falta nlohmann-json3-dev)");
#endif

  // Exits with status 1 if the library or any of its variables cannot be bound.
  Host anfitrion(o.biblioteca);
  if (o.parametros) {
    // The parameter file is named in LP_Resultado before any call, so the first order reads it.
    host::NombrarParametros(static_cast<char*>(anfitrion.Simbolo("LP_Resultado")), o.parametros);
  }
  if (o.impresora)
    host::AsignarFijo(static_cast<char*>(anfitrion.Simbolo("LP_NumeroImpresora")), 1, o.impresora);
  // With both display flags at 0, no message boxes or information windows open during the calls.
  if (o.sin_cajas) {
    *static_cast<uint8_t*>(anfitrion.Simbolo("LP_ErrorMostrar")) = 0;
    *static_cast<uint8_t*>(anfitrion.Simbolo("LP_ResultadoMostrar")) = 0;
  }

  int estado = 0;
  // The editor runs before any order. A failure in it (LP_Error set) skips the session, the
  // document and the order.
  if (o.editor) {
    const bool titulos = std::string_view(o.editor) == "titulos";
    std::fflush(stdout);
    reinterpret_cast<Editor>(
        anfitrion.Simbolo(titulos ? "LP_EDITARTITULOS" : "LP_EDITARPARAMETROS"))();
    std::fflush(stderr);
    std::printf("%s ejecutada\n", titulos ? "LP_EDITARTITULOS" : "LP_EDITARPARAMETROS");
    if (anfitrion.Error()) estado = kFallo;
  }
  // Session and document modes return their own status and skip the final listing of variables.
  if (estado == 0 && o.sesion) return Sesion(anfitrion, o.archivo_sesion, o.parametros);
#ifdef FISCALHOST_DOCUMENTOS
  if (estado == 0 && o.documento) return ImprimirDocumento(anfitrion, traduccion, o.parametros);
#endif
  if (estado == 0 && !o.posicionales.empty() && !anfitrion.Ejecutar(orden)) estado = kFallo;
  // The variables are shown in every remaining case. When no order was given, they are the values
  // present right after loading.
  anfitrion.MostrarVariables();
  if (estado != 0) Explicar(anfitrion, o.parametros);
  return estado;
}
