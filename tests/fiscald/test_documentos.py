"""Documents: a sale sent as JSON to POST /v1/impresoras/{nombre}/documentos,
checked against the printer's parameters before anything is queued, printed
all or nothing on either protocol, its number and totals in the job as the
roll shows them."""

import json
import os
import re
import signal
import subprocess

import pytest

from conftest import CERRAR, LIMITE, Servicio, Simulador, esperar, trabajador_de
# Every answer checked against docs/openapi.json, as in the contract tests.
from test_contrato import respuestas_validadas  # noqa: F401

FISCALHOST = os.environ.get("FISCALD_FISCALHOST", "fiscalhost")
BIBLIOTECAS = {"epson": os.environ.get("FISCALD_DRVEPSON", "libdrvepson.so.1"),
               "hasar": os.environ.get("FISCALD_DRVHASAR", "libdrvhasar.so.1")}

PROTOCOLOS = ["epson", "hasar"]

CLIENTE_A = {"nombre": "Ferretería Sur SRL", "iva": "responsable_inscripto",
             "documento": {"tipo": "CUIT", "numero": "30-71234567-1"},
             "domicilio": ["Av. Siempreviva 742"]}
YERBA = {"descripcion": "Yerba mate 1kg", "cantidad": "2", "precio": "150.50", "iva": "21"}
BOMBILLA = {"descripcion": "Bombilla", "cantidad": 1, "precio": 99.99, "iva": 10.5}
TIQUE = {"tipo": "tique", "items": [YERBA]}


class Caja:
    """fiscald with one printer of a protocol, set up for invoices (TF,
    issuer responsable inscripto) unless told otherwise."""

    def __init__(self, carpeta, protocolo, tipo="TF", mas_parametros=""):
        self.nombre = protocolo
        self.sim = Simulador(protocolo, carpeta)
        try:
            self.servicio = Servicio(carpeta, {protocolo: self.sim}, tipo=tipo,
                                     mas_parametros=mas_parametros)
        except BaseException:
            self.sim.cerrar()
            raise
        self.parametros = carpeta / f"{protocolo}.ini"

    def enviar(self, documento, clave, esperar_s=60):
        ruta = f"/v1/impresoras/{self.nombre}/documentos"
        if esperar_s:
            ruta += f"?esperar={esperar_s}"
        return self.servicio.pedir("POST", ruta, documento, {"Idempotency-Key": clave})

    def imprimir(self, documento, clave):
        """The document's job once it has ended."""
        r = self.enviar(documento, clave)
        assert r.estado in (200, 202), r
        return r.json if r.estado == 200 else self.servicio.terminado(r.json["id"])

    def cerrar(self):
        self.servicio.cerrar()
        self.sim.cerrar()


@pytest.fixture(params=PROTOCOLOS)
def protocolo(request):
    return request.param


@pytest.fixture
def caja(tmp_path, protocolo):
    c = Caja(tmp_path, protocolo, mas_parametros="LP_EmiteCRE=1\n")
    yield c
    c.cerrar()


def enviado(documento, trabajo):
    """The job carries the document as it was sent."""
    return all(trabajo["documento"][k] == v for k, v in documento.items())


# Each kind a shop prints, what the answer says of it and what the roll
# shows: the heading with letter and number, the total, or its lines.
IMPRESOS = {
    "tique": (TIQUE, "B", "301.00", []),
    "factura_a": ({"tipo": "factura", "cliente": CLIENTE_A, "items": [YERBA, BOMBILLA],
                   "ajustes": [{"descripcion": "Descuento jubilados", "importe": "-30.00"}],
                   "pagos": [{"medio": "Efectivo", "importe": "300.00"},
                             {"medio": "Tarjeta", "importe": "70.99"}],
                   "pie": ["Gracias por su compra"]},
                  "A", "370.99", ["Ferreteria Sur SRL", "Gracias por su compra"]),
    "nota_credito": ({"tipo": "nota_credito", "cliente": CLIENTE_A,
                      "referencias": ["0001-00000012"], "items": [YERBA]},
                     "A", "301.00", ["NOTA DE CREDITO", "0001-00000012"]),
    "no_fiscal": ({"tipo": "no_fiscal", "lineas": ["Turno 12", "Mesa 4"]}, None, None,
                  ["DOCUMENTO NO FISCAL", "Turno 12", "Mesa 4"]),
    "cierre_x": ({"tipo": "cierre_x"}, None, None, ['CIERRE "X"']),
    "cupon_tarjeta": ({"tipo": "cupon_tarjeta", "tipo_tarjeta": "Visa", "tarjeta": "4509",
                       "titular": "Juan Perez", "vencimiento": "2803", "importe": "100.00",
                       "cuotas": 1},
                      None, None, ["Visa", "Juan Perez", "100.00"]),
}


@pytest.mark.parametrize("caso", IMPRESOS)
def test_cada_tipo_se_imprime_y_la_respuesta_dice_lo_del_rollo(caja, caso):
    documento, letra, total, en_rollo = IMPRESOS[caso]
    t = caja.imprimir(documento, "k1")
    assert t["estado"] == "hecho", t
    assert enviado(documento, t), t["documento"]
    d = t["documento"]
    assert (d["tipo"], d["letra"]) == (documento["tipo"], letra), d
    rollo = caja.sim.texto_rollo()
    for texto in en_rollo:
        assert texto in rollo, (texto, rollo)
    if total is None:
        assert d["totales"] is None, d
        return
    # A fiscal document: the heading with its letter and number, its total.
    assert re.search(rf'"{letra}" +Nro\.{d["numero"]:08d}\n', rollo), (d, rollo)
    assert d["totales"]["total"] == total, d
    assert re.search(rf"\nTOTAL +{re.escape(total)}\n", rollo), rollo


def test_fiscald_responde_lo_mismo_que_fiscalhost_por_el_mismo_documento(caja, tmp_path):
    documento = IMPRESOS["factura_a"][0]
    t = caja.imprimir(documento, "k1")
    assert t["estado"] == "hecho", t
    # fiscalhost --documento on a printer of its own, set up the same.
    otra = tmp_path / "fiscalhost"
    otra.mkdir()
    sim = Simulador(caja.nombre, otra)
    try:
        parametros = otra / "parametros.ini"
        parametros.write_text(re.sub(r"COM2=.*", f"COM2={sim.ruta}", caja.parametros.read_text()))
        archivo = otra / "documento.json"
        archivo.write_text(json.dumps(documento))
        r = subprocess.run([FISCALHOST, "--lib", BIBLIOTECAS[caja.nombre], "--parametros",
                            str(parametros), "--sin-cajas", "--documento", str(archivo)],
                           capture_output=True, text=True, cwd=otra, timeout=LIMITE)
        assert r.returncode == 0, r.stderr
    finally:
        sim.cerrar()
    respuesta = json.loads(r.stdout.splitlines()[-1])
    assert respuesta == {k: t["documento"][k] for k in ("tipo", "numero", "letra", "totales")}


def test_un_tique_sin_pagos_se_paga_en_efectivo_por_el_total_de_la_impresora(caja):
    t = caja.imprimir({"tipo": "tique", "items": [YERBA, BOMBILLA]}, "k1")
    assert t["estado"] == "hecho", t
    assert t["documento"]["totales"]["total"] == "400.99", t
    # The payment took the total the subtotal left.
    pago = next(o for o in t["ordenes_pedidas"] if o["orden"] == 222)
    assert pago["texto_del_total"] == 2, pago
    assert re.search(r"\nEfectivo +400\.99\n", caja.sim.texto_rollo())


# What is refused before anything is queued, with its message naming the
# field by its path.
RECHAZOS = {
    "cuit": ({"tipo": "factura", "items": [YERBA],
              "cliente": {**CLIENTE_A, "documento": {"tipo": "CUIT", "numero": "30-71234567-2"}}},
             "cliente.documento.numero: el digito verificador del CUIT 30-71234567-2 no es valido"),
    "largo": ({"tipo": "tique", "items": [{**YERBA, "descripcion": "Yerba mate compuesta 1kg"}]},
              "items[0].descripcion: tiene 24 caracteres y la impresora toma 20 (LP_LonLinFac)"),
    "decimales": ({"tipo": "tique", "items": [YERBA, {**BOMBILLA, "precio": 0.30000000000000004}]},
                  "items[1].precio: 0.30000000000000004 tiene 17 decimales y la impresora toma"),
    "no_emite": ({"tipo": "nota_credito", "cliente": CLIENTE_A, "referencias": ["0001-00000012"],
                  "items": [YERBA]},
                 "tipo: la impresora no emite notas de credito (LP_EmiteCRE 0)"),
    "desconocido": ({"tipo": "tique", "items": [{**YERBA, "color": "verde"}]},
                    "items[0].color: campo desconocido"),
    "no_json": ("{tipo: tique", ""),
}


@pytest.mark.parametrize("caso", RECHAZOS)
def test_un_documento_que_la_impresora_no_toma_se_rechaza_sin_enviar_nada(tmp_path, protocolo,
                                                                         caso):
    documento, mensaje = RECHAZOS[caso]
    caja = Caja(tmp_path, protocolo)
    try:
        tramas = len(caja.sim.tramas())
        r = caja.enviar(documento, "k1", esperar_s=None)
        assert r.estado == 400, r
        assert r.json["error"].startswith(mensaje), r.json
        assert caja.servicio.pedir("GET", "/v1/trabajos").json["trabajos"] == []
        assert len(caja.sim.tramas()) == tramas
    finally:
        caja.cerrar()


def test_pagos_que_no_cubren_el_total_cancelan_el_documento_antes_de_pagar(caja):
    documento = {"tipo": "factura", "cliente": CLIENTE_A, "items": [YERBA],
                 "pagos": [{"medio": "Efectivo", "importe": "300.00"}]}
    t = caja.imprimir(documento, "k1")
    assert t["estado"] == "fallido", t
    assert t["paso"] == "subtotal", t
    assert t["mensaje"] == "los pagos suman 300.00 y el total del documento es 301.00", t
    assert [r["orden"] for r in t["resultados"]] == [216, 218, 219, 223], t
    assert not t["resultados"][-1]["error"], t
    assert (t["documento"]["numero"], t["documento"]["totales"]) == (None, None), t
    assert "CANCELADO" in caja.sim.texto_rollo()
    assert "Efectivo" not in caja.sim.texto_rollo()


def test_una_falla_a_mitad_del_documento_lo_cancela_y_el_siguiente_se_imprime(caja):
    # The printer refuses the first item, once the document is open: the
    # command that sold an item before (an invoice printer's own on Epson).
    documento = {"tipo": "tique", "items": [YERBA, BOMBILLA]}
    caja.imprimir(TIQUE, "antes")
    item = next(e["cmd"] for e in caja.sim.tramas() if e["campos"][:1] == [YERBA["descripcion"]])
    caja.sim.orden(f"fault-command {item}; reject-field 1")
    t = caja.imprimir(documento, "k1")
    assert t["estado"] == "fallido", t
    assert t["paso"] == "item 1", t
    falla = t["resultados"][-2]
    assert (falla["orden"], falla["error"]) == (218, True), t
    assert t["mensaje"] == falla["mensaje"] and falla["mensaje"], t
    assert (t["resultados"][-1]["orden"], t["resultados"][-1]["error"]) == (223, False), t
    assert caja.servicio.impresora(caja.nombre)["documento_abierto"] is False

    despues = caja.imprimir(TIQUE, "despues")
    assert despues["estado"] == "hecho", despues
    assert despues["documento"]["numero"] == 2, despues


def test_un_documento_repetido_es_el_mismo_trabajo_y_se_imprime_una_vez(caja):
    primero = caja.imprimir(TIQUE, "k1")
    assert primero["estado"] == "hecho", primero
    # The same document, its fields in another order, after the parameter
    # file changed so that it would be refused now.
    caja.parametros.write_text(caja.parametros.read_text().replace(
        "[Puertos]", "LP_LonLinFac=5\n[Puertos]"))
    otra_vez = caja.enviar({"items": [dict(reversed(YERBA.items()))], "tipo": "tique"}, "k1")
    assert otra_vez.estado == 200, otra_vez
    assert otra_vez.json["id"] == primero["id"]
    assert otra_vez.json["documento"]["numero"] == primero["documento"]["numero"]
    assert caja.sim.texto_rollo().count("TOTAL") == 1
    assert len(caja.servicio.pedir("GET", "/v1/trabajos").json["trabajos"]) == 1

    distinto = caja.enviar({"tipo": "tique", "items": [BOMBILLA]}, "k1")
    assert distinto.estado == 422, distinto
    assert distinto.json["id"] == primero["id"]


def test_un_documento_cortado_en_su_cierre_lo_resuelven_los_numeros_de_la_impresora(
        tmp_path, protocolo):
    caja = Caja(tmp_path, protocolo, tipo="TQ")
    try:
        servicio, sim = caja.servicio, caja.sim
        # The service dies while the printer works on the closing, which it
        # then ends with nobody listening.
        sim.orden(f"fault-command {CERRAR}; keepalives 0.2,3600")
        id_ = caja.enviar(TIQUE, "k1", esperar_s=None).json["id"]
        esperar(lambda: sim.tramas(CERRAR) and sim.esperas(), "la impresora trabaja en el cierre")
        os.kill(trabajador_de(servicio, f"libdrv{protocolo}"), signal.SIGSTOP)
        servicio.matar()
        sim.orden("end-keepalives")
        esperar(lambda: sim.respuestas(CERRAR), "la impresora termina el cierre")

        servicio.arrancar()
        # No document open and the number moved by one: printed, once.
        t = servicio.terminado(id_)
        assert t["estado"] == "hecho", t
        assert t["resuelto"]["por"] == "servicio", t
        assert t["documento"]["numero"] == t["resuelto"]["ultimo_comprobante"] == 1, t
        assert t["documento"]["totales"] is None, t
        assert len(sim.tramas(CERRAR)) == 1
        assert caja.imprimir(TIQUE, "k2")["documento"]["numero"] == 2
    finally:
        caja.cerrar()


def test_un_no_fiscal_cortado_abierto_se_cierra_con_su_propia_orden(tmp_path, protocolo):
    caja = Caja(tmp_path, protocolo, tipo="TQ")
    try:
        servicio, sim = caja.servicio, caja.sim
        no_fiscal = {"tipo": "no_fiscal", "lineas": ["Turno 12", "Mesa 4"]}
        assert caja.imprimir(no_fiscal, "antes")["estado"] == "hecho"
        linea = next(e["cmd"] for e in sim.tramas() if e["campos"][:1] == ["Mesa 4"])
        # The service dies while the printer works on the first line.
        sim.orden(f"fault-command {linea}; keepalives 0.2,3600")
        id_ = caja.enviar({**no_fiscal, "lineas": ["Turno 13", "Mesa 5"]}, "k1",
                          esperar_s=None).json["id"]
        esperar(lambda: len(sim.tramas(linea)) == 3 and sim.esperas(),
                "la impresora trabaja en una linea")
        os.kill(trabajador_de(servicio, f"libdrv{protocolo}"), signal.SIGSTOP)
        servicio.matar()
        sim.orden("end-keepalives")
        esperar(lambda: len(sim.respuestas(linea)) == 3, "la impresora termina la linea")

        servicio.arrancar()
        # The document left open is closed by the order that ends a
        # non-fiscal document, and the next sale prints.
        t = servicio.terminado(id_)
        assert t["estado"] == "fallido", t
        assert t["incierto"]["documento_abierto"] is True, t
        assert (t["resultados"][-1]["orden"], t["resultados"][-1]["error"]) == (227, False), t
        assert caja.imprimir(TIQUE, "k2")["estado"] == "hecho"
    finally:
        caja.cerrar()


def test_la_impresora_dice_que_documentos_toma_segun_sus_parametros(tmp_path, protocolo):
    caja = Caja(tmp_path, protocolo, tipo="TQ")
    try:
        ruta = f"/v1/impresoras/{caja.nombre}"
        i = caja.servicio.pedir("GET", ruta).json
        assert (i["nombre"], i["driver"], i["familia"]) == (protocolo, protocolo, protocolo), i
        assert i["estado"] == "lista", i
        assert (i["tipo_comprobante"], i["iva"]) == ("TQ", "I"), i
        assert "factura" not in i["emite"] and "tique" in i["emite"], i
        # Read from the parameter file as it is now.
        caja.parametros.write_text(caja.parametros.read_text().replace(
            "LP_TipoComprobante=TQ", "LP_TipoComprobante=TF\nLP_EmiteCRE=1\nLP_LonLinFac=18"))
        i = caja.servicio.pedir("GET", ruta).json
        assert i["tipo_comprobante"] == "TF", i
        assert {"tique", "factura", "nota_credito", "nota_debito"} <= set(i["emite"]), i
        assert i["largos"]["items[].descripcion"] == 18, i
        assert i["maximos"]["precio"] == 100000, i
        assert caja.servicio.pedir("GET", "/v1/impresoras/otra").estado == 404
    finally:
        caja.cerrar()
