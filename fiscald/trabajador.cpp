#include "fiscald/trabajador.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <sys/stat.h>
#endif

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/archivo.h"
#include "common/texto.h"
#include "fiscald/avisos.h"
#include "host/biblioteca.h"
#include "lp_fiscal.h"

namespace fiscald {

namespace {

// ---- The worker process ----------------------------------------------

struct Driver {
  decltype(&LP_IMPRIMIR) imprimir = nullptr;
  char* resultado = nullptr;  // [255]
  uint8_t *resultado_mostrar = nullptr, *error = nullptr, *error_mostrar = nullptr;
  char* error_mensaje = nullptr;  // [255], NUL-terminated
  int32_t* ultimo_comprobante = nullptr;
  unsigned char* totales[5] = {};
  char* numero = nullptr;             // [1]
  char* parametros_leidos = nullptr;  // [17], blank: the driver reads its parameters again
};

constexpr const char* kTotales[5] = {"LP_UltimoTotal", "LP_UltimoNeto", "LP_UltimoIva",
                                     "LP_UltimoImpInterno", "LP_UltimoPercepcion"};
constexpr const char* kNombresTotales[5] = {"total", "neto", "iva", "imp_interno", "percepcion"};

void Escribir(FILE* salida, const json& j) {
  std::fputs((j.dump(-1, ' ', false, json::error_handler_t::replace) + "\n").c_str(), salida);
  std::fflush(salida);
}

// One line, its end included; false at the end of the input.
bool LeerLinea(FILE* entrada, std::string& linea) {
  linea.clear();
  char buf[4096];
  while (std::fgets(buf, sizeof buf, entrada)) {
    linea += buf;
    if (linea.back() == '\n') return true;
  }
  return !linea.empty();
}

std::string Fijo(const char* t, size_t ancho) {
  return fiscal::Cp1252AUtf8(fiscal::SinBlancosFinales(std::string_view(t, ancho)));
}

// The parameter file as last seen. The driver reads its parameters once;
// a file replaced, rewritten or grown since makes it read them again
// before the next order, so a change takes effect without a restart.
struct Huella {
  bool existe = false;
  uint64_t archivo = 0;  // the inode: a file replaced by another
  uint64_t tamano = 0;
  int64_t modificado = 0;  // nanoseconds
  bool operator==(const Huella&) const = default;
};

Huella HuellaDe(const std::string& ruta) {
#ifdef _WIN32
  std::error_code e;
  const auto tamano = std::filesystem::file_size(ruta, e);
  if (e) return {};
  const auto hora = std::filesystem::last_write_time(ruta, e);
  if (e) return {};
  return {true, 0, tamano,
          std::chrono::duration_cast<std::chrono::nanoseconds>(hora.time_since_epoch()).count()};
#else
  struct stat st;
  if (stat(ruta.c_str(), &st) != 0) return {};
  return {true, static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
#endif
}

// Nobody sits at this process: every box goes to the log and answers by
// itself. Without a display the drivers choose that on their own.
bool SinPantalla() {
#ifdef _WIN32
  // A window station of its own, which no screen shows.
  HWINSTA invisible = CreateWindowStationA(nullptr, 0, WINSTA_ALL_ACCESS, nullptr);
  return invisible && SetProcessWindowStation(invisible);
#else
  return unsetenv("DISPLAY") == 0;
#endif
}

// Runs one order. Before the call the result variables get values no
// order writes, so that the answer says which ones this order wrote; the
// ones it left alone get their values back.
json Correr(Driver& d, const json& pedido) {
  const int orden = pedido.at("orden").get<int>();
  std::vector<std::string> textos;
  std::vector<bool> omitido;
  for (const json& t : pedido.value("textos", json::array())) {
    omitido.push_back(t.is_null());
    textos.push_back(t.is_null() ? "" : fiscal::Utf8ACp1252(t.get<std::string>()));
  }
  const char* a[22] = {};
  for (size_t i = 0; i < textos.size() && i < 22; ++i)
    a[i] = omitido[i] ? nullptr : textos[i].c_str();

  const int32_t comprobante_antes = *d.ultimo_comprobante;
  unsigned char totales_antes[5][6];
  for (int i = 0; i < 5; ++i) std::memcpy(totales_antes[i], d.totales[i], 6);
  *d.ultimo_comprobante = INT32_MIN;
  for (auto* t : d.totales) std::memset(t, 0xFF, 6);
  // What the previous order left in LP_Resultado is not this order's answer.
  if (!std::string_view(d.resultado, 255).starts_with(host::kPrefijoParametros))
    std::memset(d.resultado, ' ', 255);
  *d.resultado_mostrar = 0;
  *d.error_mostrar = 0;

  const auto inicio = std::chrono::steady_clock::now();
  d.imprimir(static_cast<int16_t>(orden), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
             a[9], a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20],
             a[21]);
  const double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

  json r = {{"orden", orden},
            {"error", *d.error != 0},
            {"mensaje",
             fiscal::Cp1252AUtf8(std::string_view(d.error_mensaje, strnlen(d.error_mensaje, 255)))},
            {"resultado", Fijo(d.resultado, 255)},
            {"ultimo_comprobante", nullptr},
            {"totales", nullptr},
            {"segundos", segundos}};
  if (*d.ultimo_comprobante == INT32_MIN) {
    *d.ultimo_comprobante = comprobante_antes;
  } else {
    r["ultimo_comprobante"] = *d.ultimo_comprobante;
  }
  bool escritos = false;
  for (auto* t : d.totales)
    for (int b = 0; b < 6; ++b) escritos |= t[b] != 0xFF;
  if (escritos) {
    r["totales"] = json::object();
    for (int i = 0; i < 5; ++i) r["totales"][kNombresTotales[i]] = host::Importe(d.totales[i]);
  } else {
    for (int i = 0; i < 5; ++i) std::memcpy(d.totales[i], totales_antes[i], 6);
  }
  r["comprobante_impresora"] = *d.ultimo_comprobante;
  return r;
}

}  // namespace

// fiscald --trabajador CANAL BIBLIOTECA CARPETA PARAMETROS NUMERO
int MainTrabajador(int argc, char** argv) {
  if (argc != 7) return 2;
  FILE *entrada = nullptr, *salida = nullptr;
  if (!AbrirCanales(argv[2], entrada, salida)) return 1;
  const std::string biblioteca = argv[3], carpeta = argv[4], parametros = argv[5], numero = argv[6];

  if (!SinPantalla()) {
    Escribir(salida, {{"fallo", "no se pudo apartar el proceso de la pantalla"}});
    return 1;
  }
  std::error_code e;
  std::filesystem::current_path(carpeta, e);
  if (e) {
    Escribir(salida,
             {{"fallo", "no se puede entrar en la carpeta " + carpeta + ": " + e.message()}});
    return 1;
  }
  host::Biblioteca lib(biblioteca);
  Driver d;
  d.imprimir = reinterpret_cast<decltype(&LP_IMPRIMIR)>(lib.Simbolo("LP_IMPRIMIR"));
  d.resultado = lib.Variable<char>("LP_Resultado");
  d.resultado_mostrar = lib.Variable<uint8_t>("LP_ResultadoMostrar");
  d.error = lib.Variable<uint8_t>("LP_Error");
  d.error_mensaje = lib.Variable<char>("LP_ErrorMensaje");
  d.error_mostrar = lib.Variable<uint8_t>("LP_ErrorMostrar");
  d.ultimo_comprobante = lib.Variable<int32_t>("LP_UltimoComprobante");
  for (int i = 0; i < 5; ++i) d.totales[i] = lib.Variable<unsigned char>(kTotales[i]);
  d.numero = lib.Variable<char>("LP_NumeroImpresora");
  d.parametros_leidos = lib.Variable<char>("LP_ParametrosLeidos");
  if (!lib.Error().empty()) {
    Escribir(salida, {{"fallo", lib.Error()}});
    return 1;
  }
  host::AsignarFijo(d.numero, 1, numero);
  if (!parametros.empty()) host::NombrarParametros(d.resultado, parametros);
  // Without a file of its own the driver reads the default profile file.
  const std::string archivo_parametros =
      parametros.empty() ? fiscal::RutaPerfilPorDefecto() : parametros;
  Huella vista = HuellaDe(archivo_parametros);
  Escribir(salida, {{"listo", true}});
  CapturaAvisos avisos;
  avisos.Empezar();

  std::string linea;
  while (LeerLinea(entrada, linea)) {
    json pedido = json::parse(linea, nullptr, false);
    if (pedido.is_discarded() || !pedido.contains("orden")) {
      Escribir(salida, {{"error", true}, {"mensaje", "pedido ilegible"}});
      continue;
    }
    // A document is never printed under two sets of parameters: the file
    // is looked at only between jobs.
    Huella ahora;
    if (pedido.value("entre_trabajos", false) &&
        !((ahora = HuellaDe(archivo_parametros)) == vista)) {
      vista = ahora;
      host::AsignarFijo(d.parametros_leidos, 17, "");
      if (!parametros.empty()) host::NombrarParametros(d.resultado, parametros);
    }
    json respuesta = Correr(d, pedido);
    respuesta["aviso"] = avisos.Leer();
    Escribir(salida, respuesta);
  }
  return 0;
}

// ---- The service's side ----------------------------------------------

namespace {

// The longest one LP_IMPRIMIR may keep the worker silent. One command
// waits at most ten minutes (Epson: 20 sends of at most 30 s each; Hasar:
// its limit per command, keep-alives included), and a line that stops
// answering ends the order within two commands (the identity query at
// first contact and the one it was on); a minute more for the rest.
constexpr int kPlazoOrdenS = 2 * 10 * 60 + 60;

// FISCALD_PLAZO_ORDEN (seconds) shortens it, for the tests of a worker
// that never answers.
int PlazoOrden() {
  const char* v = std::getenv("FISCALD_PLAZO_ORDEN");
  const int s = v ? std::atoi(v) : 0;
  return s > 0 ? s : kPlazoOrdenS;
}

}  // namespace

ProcesoTrabajador::ProcesoTrabajador(std::string ejecutable, const ConfigImpresora& config)
    : ejecutable_(std::move(ejecutable)), config_(config), plazo_s_(PlazoOrden()) {}

ProcesoTrabajador::~ProcesoTrabajador() { Terminar(); }

bool ProcesoTrabajador::Lanzar(std::string& error) {
  Terminar();
  if (!proceso_.Lanzar(ejecutable_, "--trabajador",
                       {config_.biblioteca, config_.carpeta, config_.parametros, config_.numero},
                       error))
    return false;
  pendiente_.clear();
  final_.clear();

  std::string linea;
  if (!LeerLinea(linea)) {
    Recoger(true);
    error = "el proceso de la impresora no arranco (" + final_ + ")";
    return false;
  }
  json j = json::parse(linea, nullptr, false);
  if (j.is_discarded() || !j.value("listo", false)) {
    error = j.is_object() && j.contains("fallo") ? j["fallo"].get<std::string>()
                                                 : "respuesta ilegible del proceso";
    Terminar();
    return false;
  }
  return true;
}

bool ProcesoTrabajador::LeerLinea(std::string& linea) {
  const auto vence = std::chrono::steady_clock::now() + std::chrono::seconds(plazo_s_);
  for (;;) {
    size_t fin = pendiente_.find('\n');
    if (fin != std::string::npos) {
      linea = pendiente_.substr(0, fin);
      pendiente_.erase(0, fin + 1);
      return true;
    }
    // A worker silent for longer than any order may take is stuck in the
    // driver: it is killed and counts as dead.
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
        vence - std::chrono::steady_clock::now());
    switch (proceso_.Leer(pendiente_, std::max(falta, std::chrono::milliseconds(0)))) {
      case Proceso::Lectura::Datos: break;
      case Proceso::Lectura::Plazo:
        proceso_.Matar();
        Recoger(true);
        final_ = "no contesto en " + std::to_string(plazo_s_) + " s y se lo termino";
        return false;
      case Proceso::Lectura::Fin: return false;
    }
  }
}

std::optional<json> ProcesoTrabajador::Correr(const json& pedido) {
  if (!proceso_.Activo()) return std::nullopt;
  std::string linea = pedido.dump() + "\n";
  if (!proceso_.Escribir(linea) || !LeerLinea(linea)) {
    Recoger(true);
    return std::nullopt;
  }
  json r = json::parse(linea, nullptr, false);
  if (r.is_discarded()) {
    // A worker that speaks nonsense is not trusted with the next order.
    proceso_.Matar();
    Recoger(true);
    return std::nullopt;
  }
  return r;
}

bool ProcesoTrabajador::Vivo() {
  if (!proceso_.Activo()) return false;
  Recoger(false);
  return proceso_.Activo();
}

void ProcesoTrabajador::Recoger(bool esperar) { proceso_.Recoger(esperar, final_); }

void ProcesoTrabajador::Terminar() {
  if (!proceso_.Activo()) return;
  // Its end of the pipe closes: it finishes the order it runs and ends.
  proceso_.CerrarEntrada();
  Recoger(true);
}

}  // namespace fiscald
