// The codes of error answers, the same in fiscald and fiscalcentral, over
// HTTP and in a refusal published through the broker. Every error answer
// carries, beside the Spanish message ("error"), a stable code a program
// switches on ("codigo", one of these; the APIs' descriptions list them as
// an enum) and the path of the field at fault ("campo", "items[1].precio",
// or null).
#pragma once

namespace fiscald {

namespace codigo {
inline constexpr const char* kSinAutorizacion = "sin_autorizacion";              // 401
inline constexpr const char* kNombreAjeno = "nombre_ajeno";                      // 421
inline constexpr const char* kRutaInexistente = "ruta_inexistente";              // 404
inline constexpr const char* kImpresoraInexistente = "impresora_inexistente";    // 404
inline constexpr const char* kTiendaInexistente = "tienda_inexistente";          // 404
inline constexpr const char* kTrabajoInexistente = "trabajo_inexistente";        // 404
inline constexpr const char* kFaltaClave = "falta_clave";                        // 400
inline constexpr const char* kClaveInvalida = "clave_invalida";                  // 400
inline constexpr const char* kParametroInvalido = "parametro_invalido";          // 400
inline constexpr const char* kCuerpoInvalido = "cuerpo_invalido";                // 400
inline constexpr const char* kDocumentoInvalido = "documento_invalido";          // 400
inline constexpr const char* kSinDocumentos = "impresora_sin_documentos";        // 400
inline constexpr const char* kCuerpoGrande = "cuerpo_grande";                    // 413
inline constexpr const char* kMetodoNoAdmitido = "metodo_no_admitido";           // 405
inline constexpr const char* kFaltaLargo = "falta_largo";                        // 411
inline constexpr const char* kTipoNoAdmitido = "tipo_no_admitido";               // 415
inline constexpr const char* kClaveConOtroCuerpo = "clave_con_otro_cuerpo";      // 422
inline constexpr const char* kClaveDeOtraImpresora = "clave_de_otra_impresora";  // 422
inline constexpr const char* kTrabajoEmpezado = "trabajo_empezado";              // 409
inline constexpr const char* kTrabajoNoIncierto = "trabajo_no_incierto";         // 409
inline constexpr const char* kTrabajoEnConsulta = "trabajo_en_consulta";         // 409
inline constexpr const char* kOcupado = "ocupado";                               // 429, 503
inline constexpr const char* kErrorInterno = "error_interno";                    // 500
inline constexpr const char* kPedidoInvalido = "pedido_invalido";                // any other
}  // namespace codigo

// The code of an error answer that has no more precise one, by its status.
constexpr const char* CodigoDeEstado(int estado) {
  switch (estado) {
    case 401: return codigo::kSinAutorizacion;
    case 404: return codigo::kRutaInexistente;
    case 405: return codigo::kMetodoNoAdmitido;
    case 411: return codigo::kFaltaLargo;
    case 413: return codigo::kCuerpoGrande;
    case 415: return codigo::kTipoNoAdmitido;
    case 421: return codigo::kNombreAjeno;
    case 429:
    case 503: return codigo::kOcupado;
    case 500: return codigo::kErrorInterno;
    default: return codigo::kPedidoInvalido;
  }
}

}  // namespace fiscald
