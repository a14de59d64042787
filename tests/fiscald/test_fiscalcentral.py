"""fiscalcentral, head office's program, with three tills on one broker:
a real mosquitto on loopback, each till a fiscald with an Epson and a
Hasar simulator, and fiscalcentral spoken to over HTTP as a till is. Every
job is in head office's journal before its 202, reaches its till through
the broker, prints once and ends with one final state, through a
fiscalcentral killed with kill -9, a till off past a job's expiry and a
doubt settled from head office."""

import datetime
import json
import os
import pathlib
import re
import shutil
import subprocess
import types
import urllib.parse

import pytest
from jsonschema import Draft202012Validator

from conftest import (CERRAR, ITEM, LIMITE, Servicio, Simulador, esperar, sin_informes, tique,
                      trabajador_de)
# The broker fixture is the till tests' own.
from test_central import Broker, broker, conectado, ini_central, sostener  # noqa: F401

FISCALCENTRAL = os.environ.get("FISCALCENTRAL", "fiscalcentral")
FINALES = ("hecho", "fallido", "cancelado", "vencido", "rechazado")


def ahora_utc():
    """The time as the journals write it, to compare with a "vence"."""
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.%f")[:-3] + "Z"


def venta(n):
    return {"tipo": "tique", "items": [{"descripcion": f"Articulo {n}", "cantidad": 1,
                                        "precio": "10.00", "iva": "21"}]}


class FiscalCentral(Servicio):
    """fiscalcentral with its journal in `carpeta`; pedir() as a till's."""

    def __init__(self, carpeta, broker, reenviar=2, token=""):
        self.carpeta = carpeta
        self.token = token
        self.config = carpeta / "central.ini"
        self.config.write_text(
            f"[Servicio]\nEscuchar=127.0.0.1:0\nToken={token}\nDiario=central.db\n\n"
            f"[Broker]\nBroker={broker.url()}\nReenviar={reenviar}\n")
        self.proceso = None
        # What Servicio's kill -9 and checks keep; fiscalcentral has no workers.
        self.vistos, self.esperados, self.caidas_esperadas = set(), set(), False
        self.arrancar()

    def cerrar(self):
        """Ends fiscalcentral. Fails when a sanitizer spoke, or when it had
        ended by itself or does not end cleanly when asked."""
        try:
            if self.proceso is None:
                return
            esperado = self.proceso.pid in self.esperados
            vivo_al_cerrar = self.proceso.poll() is None
            if vivo_al_cerrar:
                self._terminar(self.proceso.terminate)
            sin_informes(self.carpeta / "fiscalcentral.err", "fiscalcentral")
            if esperado:
                return
            assert vivo_al_cerrar, (f"fiscalcentral termino solo, con estado "
                                    f"{self.proceso.returncode}: {self.errores()[-3000:]}")
            assert self.proceso.returncode == 0, \
                f"fiscalcentral termino con estado {self.proceso.returncode}: {self.errores()[-3000:]}"
        finally:
            self.salida_errores.close()

    def arrancar(self):
        self.salida_errores = open(self.carpeta / "fiscalcentral.err", "a")
        self.proceso = subprocess.Popen([FISCALCENTRAL, "--config", str(self.config)],
                                        stdout=subprocess.PIPE, stderr=self.salida_errores,
                                        text=True)
        url = self.proceso.stdout.readline().strip()
        if not url:
            self.proceso.wait(timeout=30)
            pytest.fail(f"fiscalcentral no arranco: {self.errores()}")
        partes = urllib.parse.urlsplit(url)
        self.host, self.puerto = partes.hostname, partes.port
        esperar(lambda: self.pedir("GET", "/v1/tiendas").json["broker"]["conectado"],
                "fiscalcentral se conecta al broker")

    def errores(self):
        return (self.carpeta / "fiscalcentral.err").read_text()

    def documento(self, tienda, impresora, cuerpo, clave, consulta=""):
        return self.pedir("POST", f"/v1/tiendas/{tienda}/impresoras/{impresora}/documentos"
                          + consulta, cuerpo, {"Idempotency-Key": clave})

    def final(self, id, estados=FINALES):
        def fin():
            r = self.pedir("GET", f"/v1/trabajos/{id}?esperar=5")
            return r.json if r.json["estado"] in estados else None
        return esperar(fin, f"el trabajo {id} llega a {estados}")

    def tienda(self, nombre):
        return next((t for t in self.pedir("GET", "/v1/tiendas").json["tiendas"]
                     if t["tienda"] == nombre), None)


@pytest.fixture
def cajas(tmp_path, broker):
    """Three tills, caja0 to caja2, each with an Epson and a Hasar."""
    hechas = {}
    try:
        for n in range(3):
            carpeta = tmp_path / f"caja{n}"
            carpeta.mkdir()
            sims = {p: Simulador(p, carpeta) for p in ("epson", "hasar")}
            hechas[f"caja{n}"] = (sims, None)
            hechas[f"caja{n}"] = (sims, Servicio(carpeta, sims,
                                                 extra=ini_central(broker, f"caja{n}")))
        for _, s in hechas.values():
            esperar(lambda: conectado(s), "cada caja se conecta al broker")
        yield hechas
    finally:
        for sims, s in hechas.values():
            if s:
                s.cerrar()
            for sim in sims.values():
                sim.cerrar()


@pytest.fixture
def central(tmp_path, broker):
    carpeta = tmp_path / "central"
    carpeta.mkdir()
    c = FiscalCentral(carpeta, broker)
    yield c
    c.cerrar()


def cerrados(cajas):
    return {(t, p): len(sim.tramas(CERRAR)) for t, (sims, _) in cajas.items()
            for p, sim in sims.items()}


def test_sesenta_documentos_y_una_clave_repetida(cajas, central):
    enviados = []
    for i in range(60):
        tienda, impresora = f"caja{i % 3}", ("epson", "hasar")[(i // 3) % 2]
        r = central.documento(tienda, impresora, venta(i), f"doc-{i}")
        assert r.estado == 202 and r.json["estado"] == "en_cola", r
        assert r.cabeceras["location"] == f"/v1/trabajos/{r.json['id']}"
        enviados.append(r.json["id"])
    trabajos = [central.final(id) for id in enviados]
    assert all(t["estado"] == "hecho" for t in trabajos), trabajos
    assert len({t["id_caja"] for t in trabajos}) == 60
    assert all(t["documento"]["numero"] for t in trabajos), trabajos[0]
    assert set(cerrados(cajas).values()) == {10}
    # The same key again is the same job, answered with its result; with
    # another body it is refused.
    otra = central.documento("caja0", "epson", venta(0), "doc-0", "?esperar=5")
    assert otra.estado == 200 and otra.json["id"] == enviados[0], otra
    distinta = central.documento("caja0", "epson", venta(99), "doc-0")
    assert distinta.estado == 422 and distinta.json["id"] == enviados[0], distinta
    assert set(cerrados(cajas).values()) == {10}
    assert central.pedir("GET", "/v1/trabajos?limite=200").json["trabajos"].__len__() == 60


def test_fiscalcentral_muerto_a_mitad_de_tanda(cajas, central):
    ids = {}
    for i in range(30):
        if i == 15:
            central.matar()
            central.arrancar()
        r = central.documento(f"caja{i % 3}", "hasar", venta(i), f"tanda-{i}")
        assert r.estado == 202, r
        ids[i] = r.json["id"]
    # The client sends the whole batch again, as after any doubt: the same
    # jobs, not new ones.
    for i in range(30):
        r = central.documento(f"caja{i % 3}", "hasar", venta(i), f"tanda-{i}")
        assert r.json["id"] == ids[i], r
    trabajos = [central.final(id) for id in ids.values()]
    assert all(t["estado"] == "hecho" for t in trabajos), trabajos
    assert sum(n for (t, p), n in cerrados(cajas).items() if p == "hasar") == 30


def test_una_caja_apagada_pasado_el_vencimiento(cajas, central):
    sims, caja = cajas["caja1"]
    caja.cerrar()
    esperar(lambda: (central.tienda("caja1") or {}).get("estado") == "sin_servicio",
            "la central ve la caja fuera de linea")
    r = central.documento("caja1", "epson", venta(1), "vieja", "?vence=1")
    assert r.estado == 202, r
    # The job's time runs out while the till is off.
    vence = central.pedir("GET", f"/v1/trabajos/{r.json['id']}").json["vence"]
    esperar(lambda: ahora_utc() > vence, "vence el trabajo")
    caja.arrancar()
    t = central.final(r.json["id"])
    assert t["estado"] == "vencido" and t["vence"] in t["error"], t
    assert len(sims["epson"].tramas(CERRAR)) == 0
    # A job in time still prints.
    assert central.final(central.documento("caja1", "epson", venta(2), "nueva")
                         .json["id"])["estado"] == "hecho"


def en_cola_en_la_caja(central, caja, tienda, impresora, cuerpo, clave):
    """Sends a job with a short expiry and returns its answer once it is
    queued at the till. Its time must outlast the trip there however loaded
    the machine: one that expires on the way is refused on arrival instead,
    and goes again with more time."""
    for segundos in (5, 10, 20, 40, 80, 160):
        c = f"{clave}-{segundos}"
        r = central.documento(tienda, impresora, cuerpo, c, f"?vence={segundos}")
        assert r.estado == 202, r

        def llego():
            if any(t["clave"] == c and t["estado"] == "en_cola"
                   for t in caja.pedir("GET", "/v1/trabajos").json["trabajos"]):
                return "en cola"
            return central.pedir("GET", f"/v1/trabajos/{r.json['id']}").json["estado"] == \
                "vencido" and "vencido al llegar"
        if esperar(llego, f"la caja recibe {c}") == "en cola":
            return r
    pytest.fail("ningun trabajo llego a tiempo a la caja")


def test_un_trabajo_que_vence_en_la_cola_de_la_caja(cajas, central):
    sims, caja = cajas["caja0"]
    hasar = sims["hasar"]
    # The printer works on the first sale for as long as the test wants;
    # the second waits in the till's queue, and its time runs out there.
    sostener(hasar, ITEM)
    primero = central.documento("caja0", "hasar", venta(1), "delante")
    esperar(lambda: hasar.esperas(), "la impresora trabaja en el primero")
    r = en_cola_en_la_caja(central, caja, "caja0", "hasar", venta(2), "detras")
    vence = central.pedir("GET", f"/v1/trabajos/{r.json['id']}").json["vence"]
    esperar(lambda: ahora_utc() > vence, "vence el segundo")
    hasar.orden("end-keepalives")
    assert central.final(primero.json["id"])["estado"] == "hecho"
    t = central.final(r.json["id"])
    assert t["estado"] == "vencido" and vence in t["mensaje"], t
    assert caja.trabajo(t["id_caja"])["estado"] == "vencido"
    assert len(hasar.tramas(CERRAR)) == 1 and "Articulo 2" not in hasar.texto_rollo()


def test_un_trabajo_vence_con_la_impresora_apagada(tmp_path, broker, central):
    # A till whose printer never answers: its port is not there.
    carpeta = tmp_path / "apagada"
    carpeta.mkdir()
    apagada = types.SimpleNamespace(protocolo="epson", ruta=str(carpeta / "sin-puerto"))
    caja = Servicio(carpeta, {"epson": apagada}, listas=False,
                    extra=ini_central(broker, "apagada"))
    try:
        esperar(lambda: conectado(caja), "la caja se conecta al broker")
        esperar(lambda: caja.impresora("epson")["estado"] == "sin_conexion",
                "la impresora no responde")
        r = en_cola_en_la_caja(central, caja, "apagada", "epson", venta(1), "apagada")
        # It ends while the printer is still off, and head office hears it.
        t = central.final(r.json["id"])
        assert t["estado"] == "vencido" and t["vence"] in t["mensaje"], t
        assert caja.trabajo(t["id_caja"])["estado"] == "vencido"
    finally:
        caja.cerrar()


def test_un_trabajo_incierto_se_resuelve_desde_la_central(cajas, central):
    sims, caja = cajas["caja2"]
    epson = sims["epson"]
    # A Z closing cut while the printer is frozen: once it answers again,
    # nothing it says settles a closing (its last number is of documents).
    epson.detener()
    r = central.documento("caja2", "epson", {"tipo": "cierre_z"}, "dudosa")
    assert r.estado == 202, r
    esperar(lambda: any(t["estado"] == "imprimiendo" for t in
                        caja.pedir("GET", "/v1/trabajos").json["trabajos"]), "empieza")
    caja.matar_trabajador(trabajador_de(caja, "libdrvepson"))
    t = central.final(r.json["id"], ("incierto",))
    assert t["incierto"], t
    # Only an incierto job is settled, and DELETE only cancels a queued one.
    assert central.pedir("DELETE", f"/v1/trabajos/{r.json['id']}").estado == 409
    # While the till still asks its printer, the till answers 409; then the
    # doubt is a person's, settled from head office.
    epson.continuar()
    respuestas = []
    esperar(lambda: respuestas.append(central.pedir(
        "POST", f"/v1/trabajos/{r.json['id']}/resolver?esperar=60",
        {"impreso": True, "numero": 1})) or
        respuestas[-1].estado != 409 or respuestas[-1].json.get("codigo") != "trabajo_en_consulta",
        "la caja deja la duda a una persona")
    resuelto = respuestas[-1]
    assert resuelto.estado == 200 and resuelto.json["estado"] == "hecho", resuelto
    # The number the person read is the document's, at head office and at
    # the till.
    assert resuelto.json["documento"]["numero"] == 1, resuelto
    assert caja.trabajo(t["id_caja"])["documento"]["numero"] == 1
    again = central.pedir("POST", f"/v1/trabajos/{r.json['id']}/resolver", {"impreso": False})
    assert again.estado == 409, again


def test_cancelar_desde_la_central(cajas, central):
    sims, caja = cajas["caja0"]
    # The printer holds the first job; the second waits in the till's queue.
    sims["hasar"].detener()
    primero = central.documento("caja0", "hasar", venta(1), "primero")
    esperar(lambda: any(t["estado"] == "imprimiendo" for t in
                        caja.pedir("GET", "/v1/trabajos").json["trabajos"]), "empieza")
    segundo = central.documento("caja0", "hasar", venta(2), "segundo")
    esperar(lambda: len(caja.pedir("GET", "/v1/trabajos").json["trabajos"]) == 2,
            "la caja recibe el segundo")
    r = central.pedir("DELETE", f"/v1/trabajos/{segundo.json['id']}?esperar=60")
    assert r.estado == 200 and r.json["estado"] == "cancelado", r
    # The one that began is refused at the till, in its words.
    r = central.pedir("DELETE", f"/v1/trabajos/{primero.json['id']}?esperar=60")
    assert r.estado == 409 and "empezo" in r.json["error"], r
    sims["hasar"].continuar()
    assert central.final(primero.json["id"])["estado"] == "hecho"
    assert len(sims["hasar"].tramas(CERRAR)) == 1


def impresoras_de(central, tienda):
    """The printers of a till as head office lists them, by name."""
    t = central.tienda(tienda)
    return {i["impresora"]: i for i in t["impresoras"]} if t else {}


def metrica(central, nombre, tienda, impresora):
    return next((l.rsplit(" ", 1)[1] for l in central.pedir("GET", "/metrics").texto.splitlines()
                 if l.startswith(f'{nombre}{{tienda="{tienda}",impresora="{impresora}"}} ')), None)


def test_papel_en_tiendas_y_metricas(cajas, central):
    sims, caja = cajas["caja1"]
    for p in ("epson", "hasar"):
        sims[p].orden("paper out")
        central.documento("caja1", p, venta(p), f"papel-{p}")
    esperar(lambda: {i["papel"] for i in impresoras_de(central, "caja1").values()} == {"agotado"},
            "la central ve las dos impresoras sin papel")
    t = central.tienda("caja1")
    assert "hasar: sin papel" in t["problemas"] and "epson: sin papel" in t["problemas"], t
    assert central.pedir("GET", "/v1/tiendas").json["tiendas"][0]["tienda"] == "caja1"
    assert all(i["hora"] for i in t["impresoras"])
    assert metrica(central, "fiscalcentral_impresora_sin_papel", "caja1", "hasar") == "1"
    assert 'fiscalcentral_tienda_en_linea{tienda="caja0"} 1' in central.pedir("GET", "/metrics").texto
    # A roll put back, a short one: the printer's status says so, with no
    # job in between.
    sims["epson"].orden("paper low")
    esperar(lambda: impresoras_de(central, "caja1")["epson"]["papel"] == "bajo",
            "la central ve que volvio el papel, poco")
    assert metrica(central, "fiscalcentral_impresora_sin_papel", "caja1", "epson") == "0"
    assert metrica(central, "fiscalcentral_impresora_papel_bajo", "caja1", "epson") == "1"
    assert "epson: poco papel" in central.tienda("caja1")["problemas"]
    # A Hasar names its paper only when it will not print: the next sale
    # that prints says the roll is back.
    sims["hasar"].orden("paper normal")
    t = central.final(central.documento("caja1", "hasar", venta(3), "papel-de-nuevo").json["id"])
    assert t["estado"] == "hecho", t
    esperar(lambda: impresoras_de(central, "caja1")["hasar"]["papel"] == "normal",
            "la central ve que la Hasar tiene papel")


def test_un_cierre_z_pendiente_en_tiendas_y_metricas(cajas, central):
    sims, caja = cajas["caja2"]
    sims["epson"].orden("z-due")
    t = central.final(central.documento("caja2", "epson", venta(1), "z-debida").json["id"])
    assert t["estado"] == "fallido" and t["mensaje"] == "Debe realizar el cierre Z", t
    esperar(lambda: impresoras_de(central, "caja2")["epson"]["cierre_z_pendiente"],
            "la central ve el cierre Z pendiente")
    assert "epson: debe hacer el cierre Z" in central.tienda("caja2")["problemas"]
    assert metrica(central, "fiscalcentral_impresora_cierre_z_pendiente", "caja2", "epson") == "1"
    # The closing, through head office too, starts the day again.
    z = central.final(central.documento("caja2", "epson", {"tipo": "cierre_z"}, "z-hoy").json["id"])
    assert z["estado"] == "hecho", z
    esperar(lambda: not impresoras_de(central, "caja2")["epson"]["cierre_z_pendiente"],
            "la central ve el cierre Z hecho")
    assert metrica(central, "fiscalcentral_impresora_cierre_z_pendiente", "caja2", "epson") == "0"


# Head office's errors carry fiscald's codes for the same faults, so that
# one client reads both. "{id}" is a job for a till that never comes.
A_NADIE = "/v1/tiendas/nadie/impresoras/epson/documentos"
CLAVE = {"Idempotency-Key": "otra"}
VENTA = json.dumps(venta(0))
ERRORES = [
    # (case, method, path, headers, body, status, codigo, campo)
    ("JSON roto", "POST", A_NADIE, CLAVE, "{", 400, "cuerpo_invalido", None),
    ("ordenes de mas", "POST", "/v1/tiendas/nadie/impresoras/epson/trabajos", CLAVE,
     '{"ordenes": [], "otra": 1}', 400, "cuerpo_invalido", None),
    ("caja imposible", "POST", "/v1/tiendas/caja*1/impresoras/epson/documentos", CLAVE, VENTA,
     404, "tienda_inexistente", None),
    ("impresora imposible", "POST", "/v1/tiendas/caja0/impresoras/ep*son/documentos", CLAVE,
     VENTA, 404, "impresora_inexistente", None),
    ("sin clave", "POST", A_NADIE, {}, VENTA, 400, "falta_clave", None),
    ("clave con barra", "POST", A_NADIE, {"Idempotency-Key": "a/b"}, VENTA, 400,
     "clave_invalida", None),
    ("clave con otro cuerpo", "POST", A_NADIE, {"Idempotency-Key": "en-cola"},
     json.dumps(venta(9)), 422, "clave_con_otro_cuerpo", None),
    ("esperar de mas", "POST", A_NADIE + "?esperar=61", CLAVE, VENTA, 400, "parametro_invalido",
     "esperar"),
    ("vence cero", "POST", A_NADIE + "?vence=0", CLAVE, VENTA, 400, "parametro_invalido",
     "vence"),
    ("texto plano", "POST", A_NADIE, {**CLAVE, "Content-Type": "text/plain"}, VENTA, 415,
     "tipo_no_admitido", None),
    ("trabajo desconocido", "GET", "/v1/trabajos/nada", {}, None, 404, "trabajo_inexistente",
     None),
    ("limite cero", "GET", "/v1/trabajos?limite=0", {}, None, 400, "parametro_invalido",
     "limite"),
    ("resolver uno desconocido", "POST", "/v1/trabajos/nada/resolver", {}, '{"impreso": true}',
     404, "trabajo_inexistente", None),
    ("resolver con texto", "POST", "/v1/trabajos/{id}/resolver", {}, '{"impreso": "si"}', 400,
     "cuerpo_invalido", "impreso"),
    ("numero de lo que no se imprimio", "POST", "/v1/trabajos/{id}/resolver", {},
     '{"impreso": false, "numero": 3}', 400, "cuerpo_invalido", "numero"),
    ("resolver uno en cola", "POST", "/v1/trabajos/{id}/resolver", {}, '{"impreso": true}', 409,
     "trabajo_no_incierto", None),
    ("cancelar con cuerpo", "DELETE", "/v1/trabajos/{id}", {}, "{}", 400, "pedido_invalido",
     None),
    ("otro token", "GET", "/v1/tiendas", {"Authorization": "Bearer otro"}, None, 401,
     "sin_autorizacion", None),
    ("Host ajeno", "GET", "/v1/tiendas", {"Host": "ataque.example"}, None, 421, "nombre_ajeno",
     None),
    ("ruta desconocida", "GET", "/v1/nada", {}, None, 404, "ruta_inexistente", None),
]


def openapi_ruta(api, ruta):
    """The description's path that a request's path falls under; None for
    a path it does not have."""
    ruta = ruta.split("?")[0]
    for plantilla in api["paths"]:
        patron = re.sub(r"\\\{[^}]+\\\}", "[^/]+", re.escape(plantilla))
        if re.fullmatch(patron, ruta):
            return plantilla
    return None


def test_los_errores_de_la_central_llevan_los_codigos_de_fiscald(tmp_path, broker):
    carpeta = tmp_path / "central"
    carpeta.mkdir()
    central = FiscalCentral(carpeta, broker, token="token-de-la-central")
    try:
        r = central.documento("nadie", "epson", venta(0), "en-cola")
        assert r.estado == 202, r
        id = r.json["id"]
        # Each answer as head office's description says an error is.
        api = central.pedir("GET", "/v1/openapi.json").json
        error = Draft202012Validator({"$ref": "#/components/schemas/Error",
                                      "components": api["components"]})
        for caso, metodo, ruta, cabeceras, cuerpo, estado, codigo, campo in ERRORES:
            r = central.pedir(metodo, ruta.replace("{id}", id), cuerpo, cabeceras)
            assert (r.estado, r.json["codigo"], r.json["campo"]) == (estado, codigo, campo), \
                (caso, r)
            assert r.json["error"] and not list(error.iter_errors(r.json)), (caso, r)
            if plantilla := openapi_ruta(api, ruta):
                respuestas = api["paths"][plantilla][metodo.lower()]["responses"]
                assert str(estado) in respuestas, (caso, "sin documentar")
    finally:
        central.cerrar()


CLIENTE_JS = pathlib.Path(__file__).resolve().parents[2] / "fiscald" / "pagina" / "cliente.js"


def test_el_cliente_de_las_paginas_habla_con_la_central(tmp_path, cajas, central):
    """The web client, given a till's name, prints through head office as
    it does on the till: one key, one document, errors by code."""
    node = shutil.which("node")
    if not node:
        pytest.skip("falta node")
    programa = tmp_path / "cliente.mjs"
    programa.write_text(f"""
import {{Fiscald}} from {json.dumps(CLIENTE_JS.as_uri())};
const f = new Fiscald({{url: process.argv[2], tienda: 'caja1'}});
const venta = {json.dumps(venta(1))};
const primero = await f.imprimir('hasar', venta, {{clave: 'pagina-1'}});
const otra = await f.imprimir('hasar', venta, {{clave: 'pagina-1'}});
let error = null;
try {{
  await f.imprimir('hasar', {{tipo: 'tique', items: []}}, {{clave: 'pagina-2'}});
}} catch (e) {{
  error = {{nombre: e.name, estado: e.estado, codigo: e.codigo}};
}}
console.log(JSON.stringify({{primero, otra, error}}));
""")
    antes = cerrados(cajas)
    r = subprocess.run([node, str(programa), f"http://{central.host}:{central.puerto}"],
                       capture_output=True, text=True, timeout=LIMITE)
    assert r.returncode == 0, r.stderr
    salida = json.loads(r.stdout)
    primero, otra = salida["primero"], salida["otra"]
    assert primero["estado"] == "hecho" and primero["tienda"] == "caja1", primero
    assert primero["documento"]["numero"], primero
    assert otra["id"] == primero["id"], otra
    assert salida["error"]["nombre"] == "ErrorFiscald" and salida["error"]["estado"] == 400 \
        and salida["error"]["codigo"], salida["error"]
    despues = cerrados(cajas)
    assert despues[("caja1", "hasar")] == antes[("caja1", "hasar")] + 1
    assert {k: v for k, v in despues.items() if k != ("caja1", "hasar")} == \
        {k: v for k, v in antes.items() if k != ("caja1", "hasar")}


def test_la_pagina_de_la_central_en_chromium(tmp_path, broker, cajas):
    webdriver = pytest.importorskip("selenium.webdriver")
    from selenium.webdriver.chrome.service import Service
    from selenium.common.exceptions import StaleElementReferenceException
    from selenium.webdriver.common.by import By
    chromium = shutil.which("chromium")
    driver = shutil.which("chromedriver") or "/usr/lib/chromium/chromedriver"
    if not chromium or not os.path.exists(driver):
        pytest.skip("faltan chromium o chromium-driver")
    carpeta = tmp_path / "central"
    carpeta.mkdir()
    central = FiscalCentral(carpeta, broker, token="token-de-la-central")
    o = webdriver.ChromeOptions()
    o.binary_location = chromium
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1024,800",
              f"--user-data-dir={tmp_path / 'perfil'}"):
        o.add_argument(a)
    navegador = webdriver.Chrome(service=Service(driver), options=o)
    try:
        cajas["caja2"][0]["hasar"].orden("paper out")
        central.documento("caja2", "hasar", venta(1), "sin-papel")
        navegador.get(f"http://127.0.0.1:{central.puerto}/")
        # The token first; a wrong one is said so.
        esperar(lambda: navegador.find_element(By.ID, "acceso").is_displayed(), "pide el token")
        navegador.find_element(By.ID, "token").send_keys("otro")
        navegador.find_element(By.CSS_SELECTOR, "#acceso button").click()
        esperar(lambda: "no es el de la central" in navegador.find_element(
            By.ID, "acceso-error").text, "dice que el token no es")
        campo = navegador.find_element(By.ID, "token")
        campo.clear()
        campo.send_keys("token-de-la-central")
        navegador.find_element(By.CSS_SELECTOR, "#acceso button").click()

        def filas():
            # The table is drawn again every few seconds: a row may go
            # while it is read.
            try:
                return [(f.get_attribute("data-tienda"), f.get_attribute("class"), f.text)
                        for f in navegador.find_elements(By.CSS_SELECTOR, "#tiendas tbody tr")]
            except StaleElementReferenceException:
                return []
        # The till without paper first, marked; the others after it.
        esperar(lambda: (f := filas()) and len(f) == 3 and f[0][0] == "caja2"
                and "hasar: sin papel" in f[0][2], "la caja sin papel va primero")
        f = esperar(filas, "la tabla")
        assert f[0][1] == "problema" and [x[1] for x in f[1:]] == ["", ""], f
        assert "conectado" in navegador.find_element(By.ID, "broker").text
    finally:
        navegador.quit()
        central.cerrar()
