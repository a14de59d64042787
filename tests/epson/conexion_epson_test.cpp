// One order call from the host's side: parameters, port, identity, order.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/edicion_parametros.h"
#include "common/estado.h"
#include "common/lp_fiscal.h"
#include "tests/soporte/entorno_prueba.h"

namespace {

using prueba::RespuestaEpson;

// The fake port answers every written frame itself, echoing the frame's sequence and code, so that
// calls complete without a printer.
class ConexionEpson : public prueba::EntornoPrueba {
 protected:
  void SetUp() override {
    EntornoPrueba::SetUp();
    puerto.al_escribir = [this](std::string_view w) {
      auto t = prueba::DesarmarTrama(w);
      // With falla_p set, the P query gets no answer, which the call reports as a communication
      // failure.
      if (t.codigo == '*' && falla_p && t.campos.at(0) == "P") return;  // silent printer
      std::vector<std::string> campos;
      // The N answer carries the last document number in its first field and the serial in its
      // seventh; the P answer carries the model in its eleventh.
      if (t.codigo == '*' && t.campos.at(0) == "N")
        campos = {"00000457", "", "", "", "", "", serie};
      if (t.codigo == '*' && t.campos.at(0) == "P")
        campos = {"", "", "", "", "", "", "", "", "", "", "TM-U200"};
      puerto.Enviar(RespuestaEpson(t.secuencia, t.codigo, 0, 0x0600, campos));
    };
  }
  // Renders each sent frame as its code followed by its space-separated fields, so the identity
  // query reads "* P".
  std::vector<std::string> Ordenes() const {
    std::vector<std::string> r;
    for (const auto& t : Tramas()) {
      std::string o(1, static_cast<char>(t.codigo));
      for (const auto& c : t.campos) o += " " + c;
      r.push_back(o);
    }
    return r;
  }

  std::string serie = "EPS0012345";
  bool falla_p = false;
};

TEST_F(ConexionEpson, IdentidadSoloEnElPrimerContacto) {
  LP_IMPRIMIR(200);
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  LP_IMPRIMIR(200);
  ASSERT_EQ(0, LP_Error) << LP_ErrorMensaje;
  // The first call sends N, P and then N again. The second call sends only N, because the identity
  // is asked only while the serial is unknown.
  EXPECT_EQ((std::vector<std::string>{"* N", "* P", "* N", "* N"}), Ordenes());
  // Each call opens the port once and closes it again, and both calls use the default mode string.
  EXPECT_EQ(2, puerto.aperturas);
  EXPECT_FALSE(puerto.abierto);
  EXPECT_EQ("/dev/ttyS1", puerto.dispositivo);  // port 2 with no mapping
  EXPECT_EQ((std::vector<std::string>{"COM2:9600,N,8,1", "COM2:9600,N,8,1"}), puerto.modos);
  // The serial fills a 15-character field padded with spaces. The value 457 is read from the N
  // answer's "00000457".
  EXPECT_EQ(std::string("EPS0012345     "), std::string(LP_SerieImpresora, 15));
  EXPECT_EQ(457, LP_UltimoComprobante);
  EXPECT_EQ("TM-U200", fiscal::Estado().ModeloImpresora.Valor());
  EXPECT_EQ(1, LP_Fiscalizada);
}

TEST_F(ConexionEpson, SerieEnBlancoSeVuelveAConsultar) {
  serie = "";
  LP_IMPRIMIR(200);
  LP_IMPRIMIR(200);
  // With a blank serial, each call repeats the identity exchange, giving six frames in all.
  EXPECT_EQ((std::vector<std::string>{"* N", "* P", "* N", "* N", "* P", "* N"}), Ordenes());
}

TEST_F(ConexionEpson, FallaLaSegundaConsultaDeIdentidad) {
  falla_p = true;
  LP_IMPRIMIR(200);
  EXPECT_EQ(1, LP_Error);
  EXPECT_STREQ("Error en la comunicacion con impresora| 30\"", LP_ErrorMensaje);
  // The serial from N is stored before the P query times out, so the next call sends only N even
  // though the model is still blank.
  EXPECT_EQ("EPS0012345", std::string(fiscal::LeerFijo(LP_SerieImpresora)));
  EXPECT_TRUE(fiscal::Estado().ModeloImpresora.Blanco());
  EXPECT_FALSE(puerto.abierto);
  falla_p = false;
  puerto.escrituras.clear();
  LP_IMPRIMIR(200);
  EXPECT_EQ(0, LP_Error);
  EXPECT_EQ((std::vector<std::string>{"* N"}), Ordenes());
}

TEST_F(ConexionEpson, OrdenDesconocidaConImpresora) {
  // Orders 199 and 230 are refused; the message names the order and the port is not left open.
  for (int16_t orden : {199, 230}) {
    LP_IMPRIMIR(orden, "A");
    EXPECT_EQ("La orden indicada no es valida|Orden=" + std::to_string(orden),
              std::string(LP_ErrorMensaje));
    EXPECT_FALSE(puerto.abierto);
  }
}

TEST_F(ConexionEpson, PuertoOcupadoNoEnviaNada) {
  // A busy port fails the open, the message carries the errno value, and nothing is written.
  puerto.error_abrir = EBUSY;
  LP_IMPRIMIR(200);
  EXPECT_EQ("Error al crear el puerto COM2:|Codigo=" + std::to_string(EBUSY),
            std::string(LP_ErrorMensaje));
  EXPECT_TRUE(puerto.escrituras.empty());
  // The next call, with the port free, works.
  puerto.error_abrir = 0;
  LP_IMPRIMIR(200);
  EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
}

TEST_F(ConexionEpson, UnPuertoQuedadoAbiertoSeCierraAntesDeReabrir) {
  // A port left open beforehand is closed before the call opens its own, giving two opens and two
  // closes. A failed open adds no close.
  AbrirPuertoGuionado();
  LP_IMPRIMIR(200);
  EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
  EXPECT_EQ(2, puerto.aperturas);
  EXPECT_EQ(2, puerto.cierres);
  // A failed open keeps nothing to close later.
  puerto.error_abrir = EBUSY;
  LP_IMPRIMIR(200);
  EXPECT_EQ(2, puerto.cierres);
}

TEST_F(ConexionEpson, ConfiguracionRechazadaCierraElPuerto) {
  // The configured mode is prefixed with COM2:. When the line settings are refused, the port is
  // closed before anything is written.
  fiscal::Param().LP_ImpresoraConfig = "9600,X,8,1";
  puerto.error_linea = EINVAL;
  LP_IMPRIMIR(200);
  EXPECT_EQ(
      "Error al indicar parametros del puerto|COM2:9600,X,8,1|Codigo=" + std::to_string(EINVAL),
      std::string(LP_ErrorMensaje));
  EXPECT_FALSE(puerto.abierto);
  EXPECT_TRUE(puerto.escrituras.empty());
}

TEST_F(ConexionEpson, SinParametrosNiPantallaNoSeQuedaEsperando) {
  // With the read-parameters stamp cleared and no editor installed, the call shows one warning and
  // stops without opening the port.
  fiscal::AsignarFijo(LP_ParametrosLeidos, "");
  LP_IMPRIMIR(200);
  EXPECT_STREQ("Falta definir los parametros de impresion", LP_ErrorMensaje);
  EXPECT_EQ(0, puerto.aperturas);
  ASSERT_FALSE(operador.Con("AVISO").empty());
  EXPECT_EQ("Falta definir los parametros de impresion", operador.Con("AVISO")[0].texto);
}

TEST_F(ConexionEpson, ElEditorInsisteHastaQueSeGraba) {
  fiscal::AsignarFijo(LP_ParametrosLeidos, "");
  int veces = 0;
  // The editor closes twice without saving, with a warning for each round. On the third round it
  // saves port 5, which the call then opens as /dev/ttyS4.
  operador.editor = [&](fiscal::EdicionParametros& e) {
    if (++veces < 3) return fiscal::ResultadoDialogo::Cerrado;
    e.copia.p.LP_ImpresoraPuerto = 5;
    e.Grabar();
    return fiscal::ResultadoDialogo::Grabado;
  };
  LP_IMPRIMIR(200);
  EXPECT_EQ(0, LP_Error) << LP_ErrorMensaje;
  EXPECT_EQ(3, operador.ediciones);
  EXPECT_EQ(3u, operador.Con("AVISO").size());
  EXPECT_EQ("/dev/ttyS4", puerto.dispositivo);
  EXPECT_EQ("11/12/26 10:30:15", std::string(fiscal::LeerFijo(LP_ParametrosLeidos)));
}

TEST_F(ConexionEpson, NombreDeArchivoFIL) {
  // A result text starting with FIL: names the parameter file; the name is taken and the text
  // cleared.
  fiscal::AsignarFijo(LP_Resultado, "FIL:otro.ini");
  LP_IMPRIMIR(200);
  EXPECT_EQ("otro.ini", fiscal::Estado().ArchivoParametros.Valor());
  EXPECT_TRUE(fiscal::LeerFijo(LP_Resultado).empty());
  // A result text that names no file is left alone.
  fiscal::AsignarFijo(LP_Resultado, "1,2,3");
  LP_IMPRIMIR(200);
  EXPECT_EQ("1,2,3", fiscal::LeerFijo(LP_Resultado));
  EXPECT_EQ("otro.ini", fiscal::Estado().ArchivoParametros.Valor());
}

}  // namespace
