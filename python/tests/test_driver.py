"""The Python host of the drivers: a whole ticket on the simulated printers,
texts checked before the library is called, and the variables as the
library's header declares them."""

import datetime
import os
import re
from decimal import Decimal

import pytest

import drvfiscal

from conftest import IMPRESORAS, biblioteca


def test_un_tique_con_acentos_llega_entero_al_papel(impresora):
    driver, sim = impresora
    driver.imprimir(200).verificar()  # first contact: the printer's last number
    anterior = driver.variables()["LP_UltimoComprobante"]
    # Text 12 of the opening order is the document kind: T, a ticket.
    driver.imprimir(216, *[None] * 11, "T").verificar()
    driver.imprimir(218, "Ñandú", None, None, None, "2", "150.50", None, "21", None, None,
                    "T").verificar()
    driver.imprimir(218, "Azúcar", None, None, None, "1", "99.99", None, "21", None, None,
                    "T").verificar()
    driver.imprimir(222, "Efectivo", "400.99").verificar()
    r = driver.imprimir(224, "Gracias por su compra").verificar()

    assert r.ultimo_total == Decimal("400.99")
    assert all(isinstance(v, Decimal) for v in (r.ultimo_total, r.ultimo_neto, r.ultimo_iva,
                                                 r.ultimo_imp_interno, r.ultimo_percepcion))
    assert r.ultimo_neto + r.ultimo_iva + r.ultimo_imp_interno == r.ultimo_total
    assert r.ultimo_iva > 0
    assert r.ultimo_comprobante == anterior + 1
    # The printer takes accented letters (LP_PermitirAcentos); each byte of
    # a UTF-8 letter would have become a "_".
    rollo = sim.texto_rollo()
    assert "Ñandú" in rollo and "Azúcar" in rollo
    assert "_" not in rollo


@pytest.mark.parametrize("textos, error, palabras", [
    (("Bitcoin ₿",), ValueError, ["texto 1", "U+20BF", "posicion 9"]),
    ((None, "ok", "\u0153uvre \u2603"), ValueError, ["texto 3", "U+2603"]),
    (("a\0b",), ValueError, ["texto 1", "NUL"]),
    ((b"a\0b",), ValueError, ["texto 1", "NUL"]),
    ((3.5,), TypeError, ["texto 1", "float"]),
    (("x",) * 23, TypeError, ["22"]),
])
def test_un_texto_que_no_se_puede_enviar_no_llega_a_la_biblioteca(impresora, textos, error,
                                                                   palabras):
    driver, sim = impresora
    driver.imprimir(200)
    antes = len(sim.recibidas())
    with pytest.raises(error) as e:
        driver.imprimir(218, *textos)
    for p in palabras:
        assert p in str(e.value)
    assert len(sim.recibidas()) == antes


@pytest.mark.parametrize("orden, error", [(40000, ValueError), ("200", TypeError),
                                          (True, TypeError)])
def test_el_codigo_de_orden_es_un_entero_de_16_bits(impresora, orden, error):
    driver, _ = impresora
    with pytest.raises(error):
        driver.imprimir(orden)


def test_una_orden_que_falla_lo_dice(impresora):
    driver, _ = impresora
    r = driver.imprimir(199, "texto")
    assert r.error
    assert r.mensaje == "La orden indicada no es valida|Orden=199"
    with pytest.raises(drvfiscal.ErrorFiscal) as e:
        r.verificar()
    assert e.value.orden == 199 and e.value.mensaje == r.mensaje
    assert not driver.imprimir(200).error


def test_las_variables_decodificadas(impresora):
    driver, _ = impresora
    driver.imprimir(231).verificar()  # read the printer's clock
    v = driver.variables()
    assert list(v) == [n for n, _, _ in drvfiscal.VARIABLES]
    assert isinstance(v["LP_FechaImpresora"], datetime.date)
    assert abs((v["LP_FechaImpresora"] - datetime.date.today()).days) <= 1
    assert isinstance(v["LP_HoraImpresora"], datetime.time)
    assert v["LP_NumeroImpresora"] == driver.numero_impresora
    assert v["LP_ErrorMostrar"] == 0 and v["LP_ResultadoMostrar"] == 0
    assert v["LP_ParametrosLeidos"] == "12/12/26 10:00:00"
    assert v["LP_SerieImpresora"] != ""
    assert isinstance(v["LP_UltimoTotal"], Decimal)
    assert v["LP_ErrorMensaje"] == "" and v["LP_Error"] == 0


def test_las_variables_son_las_de_la_cabecera():
    cabecera = os.environ.get("DRVFISCAL_CABECERA")
    if not cabecera:
        pytest.skip("sin DRVFISCAL_CABECERA (build/common/lp_fiscal.h)")
    tipos = {"uint8_t": ("byte",), "int32_t": ("entero", "fecha", "hora"),
             "LP_Decimal": ("decimal",), "char": ("texto", "texto_nul")}
    declaradas = re.findall(r"^LP_EXPORTA extern (\w+) (LP_\w+)(?:\[(\d+)\])?;",
                            open(cabecera).read(), re.M)
    assert [n for _, n, _ in declaradas] == [n for n, _, _ in drvfiscal.VARIABLES]
    for (tipo_c, nombre, ancho), (_, tipo, ancho_py) in zip(declaradas, drvfiscal.VARIABLES):
        assert tipo in tipos[tipo_c], nombre
        if ancho:
            assert int(ancho) == ancho_py, nombre


@pytest.mark.parametrize("datos, valor", [
    (bytes.fromhex("00000123450C"), "1234.50"),
    (bytes.fromhex("00000000005D"), "-0.05"),
    (bytes.fromhex("99999999999C"), "999999999.99"),
    (bytes.fromhex("00000000000C"), "0.00"),
])
def test_decimal_empaquetado(datos, valor):
    assert str(drvfiscal.decimal_empaquetado(datos)) == valor


@pytest.mark.parametrize("serial, fecha", [(4, datetime.date(1801, 1, 1)),
                                           (61730, datetime.date(1970, 1, 1)), (0, None)])
def test_fecha_de_serial(serial, fecha):
    assert drvfiscal.fecha_de_serial(serial) == fecha


@pytest.mark.parametrize("nombre", ["libdrvepson.so.1", "libdrvepson.so", "drvepson.so"])
def test_driver_busca_la_biblioteca_en_drvfiscal_lib_dir(tmp_path, monkeypatch, nombre):
    real = biblioteca("epson")
    if not os.path.isfile(real):
        pytest.skip("sin DRVFISCAL_BIBLIOTECA_EPSON")
    (tmp_path / nombre).symlink_to(os.path.abspath(real))
    monkeypatch.setenv("DRVFISCAL_LIB_DIR", os.pathsep.join(["/no/existe", str(tmp_path)]))
    assert drvfiscal.Driver("epson").ruta == str(tmp_path / nombre)


def test_una_biblioteca_desconocida():
    with pytest.raises(ValueError, match="epson"):
        drvfiscal.Driver("citizen")


def test_la_version_es_la_del_proyecto():
    version = os.environ.get("DRVFISCAL_VERSION")
    if not version:
        pytest.skip("sin DRVFISCAL_VERSION")
    assert drvfiscal.__version__ == version


def test_un_puerto_que_no_abre_dice_que_dispositivo_es(tmp_path, monkeypatch):
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "perfil"))
    (tmp_path / "perfil" / "drvfiscal").mkdir(parents=True)
    (tmp_path / "perfil" / "drvfiscal" / "fiscal.ini").write_text("[puertos]\ncom2 = /dev/ttyUSB7\n")
    propio = tmp_path / "tienda.ini"
    propio.write_text("[Impresora Fiscal]\nLP_ImpresoraPuerto=4\n[Puertos]\nCOM4=/dev/pts/99\n")
    mensaje = "Error al crear el puerto COM4:|Codigo=2"
    assert drvfiscal.explicar_puerto(mensaje, str(propio)) == (
        f"COM4 es /dev/pts/99 ([Puertos] COM4 de {propio}); Codigo=2: no existe ese dispositivo (ENOENT)")
    # A key the named file lacks comes from the default file, names and all.
    assert drvfiscal.explicar_puerto("Error al crear el puerto COM2:|Codigo=16", str(propio)) == (
        f"COM2 es /dev/ttyUSB7 ([Puertos] COM2 de {tmp_path}/perfil/drvfiscal/fiscal.ini); "
        "Codigo=16: otro programa lo tiene abierto (EBUSY)")
    assert drvfiscal.explicar_puerto("Error al crear el puerto COM9:|Codigo=13").startswith(
        "COM9 es /dev/ttyS8 (ningun archivo de parametros tiene [Puertos] COM9; ")
    assert drvfiscal.explicar_puerto("La orden indicada no es valida|Orden=199") == ""

    r = drvfiscal.Resultado(200, True, mensaje, "", 0, *[Decimal(0)] * 5,
                            explicacion=drvfiscal.explicar_puerto(mensaje, str(propio)))
    with pytest.raises(drvfiscal.ErrorFiscal) as e:
        r.verificar()
    assert e.value.mensaje == mensaje
    assert "COM4 es /dev/pts/99" in e.value.explicacion and "COM4 es /dev/pts/99" in str(e.value)
