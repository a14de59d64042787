"""The contract of fiscald as hosts use it, on both protocols: a ticket and
its idempotent replay, the job list and printer list, cancelling a queued
job, a failure that cancels the document it opened, the closings log, the
token, CORS and the browsers' private network preflight, /metrics and the
page. Every answer of these tests is checked against the API's description,
docs/openapi.json: its status must be one the operation describes and its
body must match that answer's schema. With FISCALD_RESPUESTAS set (ctest
sets it), each JSON answer is also written there, for the TypeScript check
of tests/cliente/tipos.py; test_documentos.py uses the same fixture."""

import hashlib
import http.client
import json
import os
import pathlib
import re
import shutil
import urllib.parse

import pytest
from jsonschema import Draft202012Validator

from conftest import CERRAR, LIMITE, Servicio, Simulador, esperar, tique, trabajador_de

PROTOCOLOS = ["epson", "hasar"]

DESCRIPCION_API = pathlib.Path(__file__).resolve().parents[2] / "docs" / "openapi.json"
API = json.loads(DESCRIPCION_API.read_text())
# This run's answers only: the folder is this test file's own.
RESPUESTAS = os.environ.get("FISCALD_RESPUESTAS")
if RESPUESTAS:
    shutil.rmtree(RESPUESTAS, ignore_errors=True)


def operacion(metodo, ruta):
    """The path template a request falls under and its operation (None when
    the path is no part of the API, as the page's files)."""
    camino = urllib.parse.urlsplit(ruta).path
    for plantilla, item in API["paths"].items():
        if re.fullmatch(re.sub(r"\{[^/]+\}", "[^/]+", plantilla), camino):
            return plantilla, item.get(metodo.lower())
    return None, None


def desreferenciar(objeto):
    """A response object, following its $ref within the description."""
    while "$ref" in objeto:
        destino = API
        for parte in objeto["$ref"].lstrip("#/").split("/"):
            destino = destino[parte.replace("~1", "/").replace("~0", "~")]
        objeto = destino
    return objeto


def validar(metodo, ruta, r):
    """Fails unless the answer is one the description gives for the request."""
    plantilla, op = operacion(metodo, ruta)
    if plantilla is None:
        return
    assert op, f"{metodo} {plantilla} no esta en {DESCRIPCION_API.name}"
    respuestas = op["responses"]
    assert str(r.estado) in respuestas, f"{metodo} {ruta}: {r} no esta descripta"
    contenido = desreferenciar(respuestas[str(r.estado)]).get("content")
    if not contenido:
        assert not r.texto, f"{metodo} {ruta}: {r} no deberia traer cuerpo"
        return
    tipo = r.cabeceras.get("content-type", "").split(";")[0]
    assert tipo in contenido, f"{metodo} {ruta}: {tipo!r} no es {list(contenido)}"
    if tipo == "application/json":
        # The description is the root, so that its $refs resolve.
        esquema = {**API, **contenido[tipo]["schema"]}
        errores = [f"{'/'.join(map(str, e.absolute_path))}: {e.message}"
                   for e in Draft202012Validator(esquema).iter_errors(r.json)]
        assert not errores, f"{metodo} {ruta} {r.estado} no sigue su esquema: {errores}"
        anotar(plantilla, metodo, r)


def anotar(plantilla, metodo, r):
    """Keeps a JSON answer in FISCALD_RESPUESTAS, one file per distinct body."""
    if not RESPUESTAS:
        return
    texto = json.dumps({"ruta": plantilla, "metodo": metodo.lower(), "estado": r.estado,
                        "cuerpo": r.json}, ensure_ascii=False, sort_keys=True)
    carpeta = pathlib.Path(RESPUESTAS)
    carpeta.mkdir(parents=True, exist_ok=True)
    (carpeta / (hashlib.sha256(texto.encode()).hexdigest()[:16] + ".json")).write_text(texto)


@pytest.fixture(autouse=True)
def respuestas_validadas(monkeypatch):
    """Every request of a test here has its answer checked by validar."""
    pedir = Servicio.pedir

    def pedir_y_validar(self, metodo, ruta, *args, **kwargs):
        r = pedir(self, metodo, ruta, *args, **kwargs)
        validar(metodo, ruta, r)
        return r

    monkeypatch.setattr(Servicio, "pedir", pedir_y_validar)


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_tique_y_repeticion_idempotente(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    ordenes = tique("Yerba mate", "150.50", "200.00")
    r = servicio.enviar(impresora, ordenes, "venta-1", esperar_s=60)
    assert r.estado == 200, r
    t = r.json
    assert r.cabeceras["location"] == f"/v1/trabajos/{t['id']}"
    assert t["estado"] == "hecho" and t["impresora"] == impresora
    assert [x["orden"] for x in t["resultados"]] == [216, 218, 222, 224]
    assert not any(x["error"] for x in t["resultados"])
    cierre = t["resultados"][-1]
    assert isinstance(cierre["ultimo_comprobante"], int) and cierre["ultimo_comprobante"] > 0
    assert cierre["totales"]["total"] == "150.50"
    assert all(isinstance(v, str) and re.fullmatch(r"-?\d+\.\d\d", v)
               for v in cierre["totales"].values())
    # Orders that write no totals say so.
    assert t["resultados"][1]["totales"] is None

    # The same key and body: the same job, whatever its state, and no second ticket.
    for esperar_s in (None, 5):
        otra = servicio.enviar(impresora, ordenes, "venta-1", esperar_s=esperar_s)
        assert otra.estado in (200, 202), otra
        assert otra.json["id"] == t["id"] and otra.json["estado"] == "hecho"
    assert len(sim.tramas(CERRAR)) == 1
    assert sim.texto_rollo().count("Yerba mate") == 1
    # The same key with another body is refused.
    distinta = servicio.enviar(impresora, tique("Otra cosa"), "venta-1")
    assert distinta.estado == 422 and "otro cuerpo" in distinta.json["error"], distinta
    assert distinta.json["id"] == t["id"]

    assert servicio.trabajo(t["id"]) == t
    lista = servicio.pedir("GET", f"/v1/trabajos?impresora={impresora}&limite=5").json["trabajos"]
    assert [x["id"] for x in lista] == [t["id"]] and lista[0]["creado"]
    estado = servicio.impresora(impresora)
    assert estado["ultimo_comprobante"] == cierre["ultimo_comprobante"]
    assert estado["ultima_respuesta"] and estado["en_cola"] == 0
    assert estado["driver"] == impresora and estado["estado"] == "lista"


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_cancelar_un_trabajo_en_cola(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    # A stopped printer holds the first job in its first order.
    sim.detener()
    primero = servicio.enviar(impresora, tique("Primero"), "a").json["id"]
    esperar(lambda: servicio.trabajo(primero)["estado"] == "imprimiendo", "empieza el primero")
    segundo = servicio.enviar(impresora, tique("Segundo"), "b")
    assert segundo.estado == 202 and segundo.json["estado"] == "en_cola", segundo
    segundo = segundo.json["id"]
    estado = servicio.impresora(impresora)
    assert estado["estado"] == "imprimiendo" and estado["en_cola"] == 1

    for _ in range(2):  # cancelling twice is no error
        r = servicio.pedir("DELETE", f"/v1/trabajos/{segundo}")
        assert r.estado == 200 and r.json["estado"] == "cancelado", r
    r = servicio.pedir("DELETE", f"/v1/trabajos/{primero}")
    assert r.estado == 409 and "imprimiendo" in r.json["error"], r
    assert servicio.pedir("DELETE", "/v1/trabajos/no-existe").estado == 404
    sim.continuar()

    assert servicio.terminado(primero)["estado"] == "hecho"
    assert servicio.trabajo(segundo)["estado"] == "cancelado"
    assert servicio.impresora(impresora)["en_cola"] == 0
    rollo = sim.texto_rollo()
    assert "Primero" in rollo and "Segundo" not in rollo


@pytest.mark.parametrize("al_fallar", [None, "cancelar"])
@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_una_orden_que_falla_detiene_el_trabajo(servicio, simuladores, impresora, al_fallar):
    sim = simuladores[impresora]
    # An item over the price limit fails: with "cancelar", the default, the
    # job cancels the ticket it opened; the orders after the failure never run.
    t = servicio.imprimir(impresora, tique("Caro", "999999.00"), "f1", al_fallar=al_fallar)
    assert t["estado"] == "fallido", t
    assert [(x["orden"], x["error"]) for x in t["resultados"]] == [
        (216, False), (218, True), (223, False)]
    assert t["resultados"][1]["mensaje"]
    # Nothing is left open: the next ticket prints.
    siguiente = servicio.imprimir(impresora, tique("Siguiente"), "f2")
    assert siguiente["estado"] == "hecho", siguiente
    assert len(sim.tramas(CERRAR)) == 1


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_cierre_z_en_el_registro_de_cierres(servicio, impresora):
    assert servicio.pedir("GET", f"/v1/impresoras/{impresora}/cierres").json == {"cierres": []}
    assert servicio.imprimir(impresora, tique("Venta", "9177.00"), "venta")["estado"] == "hecho"
    for n, orden in enumerate((206, 207)):
        t = servicio.imprimir(impresora, [{"orden": orden}], f"cierre-{n}")
        assert t["estado"] == "hecho", t
        assert t["resultados"][0]["resultado"].startswith("|01=")
    cierres = servicio.pedir("GET", f"/v1/impresoras/{impresora}/cierres").json["cierres"]
    assert len(cierres) == 2
    assert re.fullmatch(r"Z/\d{5} \d\d/\d\d/\d\d \d\d:\d\d:\d\d", cierres[0]["titulo"])
    assert cierres[1]["titulo"].startswith("X/")
    # The printer's fields by name, amounts as money: what the paper says.
    z = cierres[0]
    assert z["detalle_impresora"].startswith("|01="), z
    assert z["detalle"]["numero"] == int(z["titulo"][2:7]), z
    assert (z["detalle"]["venta"], z["detalle"]["cancelados"]) == ("9177.00", 0), z
    assert servicio.pedir("GET", "/v1/impresoras/nadie/cierres").estado == 404


@pytest.mark.parametrize("como", ["ordenes", "documento"])
def test_un_cierre_z_resuelto_a_mano_se_lista(servicio, simuladores, como):
    sim = simuladores["epson"]
    sim.detener()
    if como == "ordenes":
        id = servicio.enviar("epson", [{"orden": 207}], "z-cortado").json["id"]
    else:
        id = servicio.pedir("POST", "/v1/impresoras/epson/documentos", {"tipo": "cierre_z"},
                            {"Idempotency-Key": "z-cortado"}).json["id"]
    esperar(lambda: servicio.trabajo(id)["estado"] == "imprimiendo", "empieza el cierre Z")
    servicio.matar_trabajador(trabajador_de(servicio, "drvepson"))
    esperar(lambda: servicio.trabajo(id)["estado"] == "incierto", "el cierre queda incierto")
    # While the printer is away the service still asks it (409); once it
    # answers, a Z closing has no evidence of its own (the last number is
    # of documents) and waits for a person, who reads its number on the
    # roll.
    sim.continuar()
    resolver = lambda: servicio.pedir("POST", f"/v1/trabajos/{id}/resolver",
                                      {"impreso": True, "numero": 1})
    esperar(lambda: (r := resolver()).estado != 409 or r.json["codigo"] != "trabajo_en_consulta",
            "la impresora responde y el cierre queda para una persona")
    t = servicio.trabajo(id)
    assert t["estado"] == "hecho" and t["resuelto"].get("por", "persona") == "persona", t
    assert t["resuelto"]["ultimo_comprobante"] == 1, t
    if como == "documento":
        assert t["documento"]["numero"] == 1, t
    cierres = servicio.pedir("GET", "/v1/impresoras/epson/cierres").json["cierres"]
    assert [(c["titulo"][:8], c.get("trabajo"), c.get("resuelto_por")) for c in cierres] == [
        ("Z/00001 ", id, "persona")], cierres


def test_factura_en_modo_factura(tmp_path, simuladores):
    s = Servicio(tmp_path, {"epson": simuladores["epson"]}, tipo="FC")
    try:
        abrir = ["Cliente SA", "", "I", "CUIT", "30712345678", "", "Calle 1", "", "", "", "", "F"]
        ordenes = [{"orden": 216, "textos": abrir},
                   {"orden": 218, "textos": ["Servicio", "", "", "", "2", "121.00", "", "21",
                                             "", "", "T"]},
                   {"orden": 222, "textos": ["Efectivo", "242.00"]},
                   {"orden": 224, "textos": []}]
        t = s.imprimir("epson", ordenes, "factura-1")
        assert t["estado"] == "hecho", t
        totales = t["resultados"][-1]["totales"]
        assert totales["total"] == "242.00" and totales["neto"] == "200.00"
        assert totales["iva"] == "42.00"
        assert "Cliente SA" in simuladores["epson"].texto_rollo()
    finally:
        s.cerrar()


def test_token_cors_salud_y_metricas(tmp_path, simuladores):
    s = Servicio(tmp_path, simuladores, token="secreto-largo", origenes="http://tienda:3000")
    try:
        assert s.pedir("GET", "/v1/impresoras", token=False).estado == 401
        mal = s.pedir("GET", "/v1/impresoras", cabeceras={"Authorization": "Bearer secreto-larga"})
        assert mal.estado == 401 and mal.json["error"]
        assert s.pedir("GET", "/v1/impresoras").estado == 200
        assert s.pedir("GET", "/salud", token=False).estado == 200

        # CORS: the listed origin, preflight included; no other.
        bien = {"Origin": "http://tienda:3000"}
        r = s.pedir("GET", "/v1/impresoras", cabeceras=bien)
        assert r.cabeceras.get("access-control-allow-origin") == "http://tienda:3000"
        r = s.pedir("OPTIONS", "/v1/impresoras/epson/trabajos", token=False, cabeceras={
            **bien, "Access-Control-Request-Method": "POST",
            "Access-Control-Request-Headers": "authorization, idempotency-key, content-type"})
        assert r.estado == 204
        assert r.cabeceras["access-control-allow-origin"] == "http://tienda:3000"
        assert "POST" in r.cabeceras["access-control-allow-methods"]
        assert "Idempotency-Key" in r.cabeceras["access-control-allow-headers"]
        for origen in ("http://otra:3000", "http://tienda:3000.ataque"):
            r = s.pedir("OPTIONS", "/v1/impresoras", token=False, cabeceras={"Origin": origen})
            assert "access-control-allow-origin" not in r.cabeceras
            r = s.pedir("GET", "/v1/impresoras", cabeceras={"Origin": origen})
            assert "access-control-allow-origin" not in r.cabeceras

        t = s.imprimir("epson", tique("Medido"), "m1")
        assert t["estado"] == "hecho"
        # Prometheus sends the token as a bearer token: /metrics asks for it too.
        assert s.pedir("GET", "/metrics", token=False).estado == 401
        m = s.pedir("GET", "/metrics")
        assert m.estado == 200 and m.cabeceras["content-type"].startswith("text/plain")
        for linea in ('fiscald_trabajos{impresora="epson",estado="hecho"} 1',
                      'fiscald_ordenes_total{impresora="epson",orden="224",resultado="bien"} 1',
                      'fiscald_orden_segundos_count{impresora="epson"} 4',
                      'fiscald_impresora_lista{impresora="hasar"} 1'):
            assert linea in m.texto.splitlines(), m.texto
    finally:
        s.cerrar()


def test_esperar_vence_con_202(servicio, simuladores):
    simuladores["hasar"].detener()
    r = servicio.enviar("hasar", tique("Lento"), "lento", esperar_s=1)
    assert r.estado == 202 and r.json["estado"] in ("en_cola", "imprimiendo"), r
    assert r.cabeceras["location"] == f"/v1/trabajos/{r.json['id']}"
    simuladores["hasar"].continuar()
    assert servicio.terminado(r.json["id"])["estado"] == "hecho"


def test_la_pagina_con_su_politica(servicio):
    r = servicio.pedir("GET", "/")
    assert r.estado == 200 and r.cabeceras["content-type"].startswith("text/html")
    politica = r.cabeceras["content-security-policy"]
    assert "default-src 'self'" in politica and "unsafe-inline" not in politica
    assert "<script>" not in r.texto  # no inline script
    js = servicio.pedir("GET", "/pagina.js")
    assert js.estado == 200 and js.cabeceras["content-type"].startswith("text/javascript")
    assert servicio.pedir("GET", "/pagina.css").cabeceras["content-type"].startswith("text/css")
    assert servicio.pedir("GET", "/no-existe.js").estado == 404


VENTA = {"tipo": "tique",
         "items": [{"descripcion": "Yerba mate 1kg", "cantidad": 2, "precio": "150.50",
                    "iva": 21}],
         "pie": ["Gracias por su compra"]}


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_documentos_y_lo_que_toma_la_impresora(servicio, simuladores, impresora):
    # Every answer is checked against the description by the fixture; here,
    # what a host reads of them.
    detalle = servicio.pedir("GET", f"/v1/impresoras/{impresora}").json
    assert detalle["familia"] == impresora and "tique" in detalle["emite"], detalle
    assert servicio.pedir("GET", "/v1/impresoras/nadie").estado == 404

    ruta = f"/v1/impresoras/{impresora}/documentos?esperar=60"
    r = servicio.pedir("POST", ruta, VENTA, {"Idempotency-Key": "doc-1"})
    assert r.estado == 200 and r.cabeceras["location"] == f"/v1/trabajos/{r.json['id']}", r
    documento = r.json["documento"]
    assert r.json["estado"] == "hecho" and documento["tipo"] == "tique", r
    assert documento["totales"]["total"] == "301.00" and documento["numero"] >= 1
    otro = servicio.pedir("POST", ruta, {**VENTA, "pie": []}, {"Idempotency-Key": "doc-1"})
    assert otro.estado == 422 and otro.json["id"] == r.json["id"], otro

    mal = servicio.pedir("POST", ruta, {**VENTA, "color": "rojo"}, {"Idempotency-Key": "doc-2"})
    assert mal.estado == 400 and "color" in mal.json["error"], mal
    corto = servicio.pedir("POST", ruta, {**VENTA, "pagos": [{"medio": "Efectivo",
                                                             "importe": "1.00"}]},
                           {"Idempotency-Key": "doc-3"})
    assert corto.estado == 200 and corto.json["estado"] == "fallido", corto
    assert "1.00" in corto.json["mensaje"] and "301.00" in corto.json["mensaje"], corto
    assert len(simuladores[impresora].tramas(CERRAR)) == 1


TIENDA = "https://tienda.example"


@pytest.fixture(scope="module")
def con_origenes(tmp_path_factory):
    """A service with a token and one allowed origin, the shop's https point
    of sale."""
    carpeta = tmp_path_factory.mktemp("origenes")
    sims = {p: Simulador(p, carpeta) for p in PROTOCOLOS}
    s = Servicio(carpeta, sims, token="secreto", origenes=TIENDA)
    yield s
    s.cerrar()
    for sim in sims.values():
        sim.cerrar()


def test_la_descripcion_servida_es_la_del_codigo(con_origenes):
    # The description tells nothing of the shop: it needs no token, and a
    # tool on the shop's origin may read it.
    r = con_origenes.pedir("GET", "/v1/openapi.json", token=False, cabeceras={"Origin": TIENDA})
    assert r.estado == 200 and r.cabeceras["content-type"].startswith("application/json"), r
    assert r.json == API
    assert r.cabeceras["access-control-allow-origin"] == TIENDA
    assert r.json["openapi"].startswith("3.1")
    for esquema in API["components"]["schemas"].values():
        Draft202012Validator.check_schema(esquema)
    # A page that points its own name at this machine cannot read it either.
    ajeno = con_origenes.pedir("GET", "/v1/openapi.json", cabeceras={"Host": "ataque.example"})
    assert ajeno.estado == 421, ajeno


# A preflight from a page: its origin, and whether it asks for the private
# network (Chromium, for a public page calling this machine or the shop's
# network). (origin, asks, answers yes)
PREFLIGHTS = [
    (TIENDA, True, True),
    (TIENDA, False, False),
    ("https://otra.example", True, False),
]


@pytest.mark.parametrize("origen,pide,permite", PREFLIGHTS)
@pytest.mark.parametrize("ruta", ["/v1/impresoras/epson/documentos",
                                  "/v1/impresoras/epson/trabajos"])
def test_preflight_de_red_privada(con_origenes, origen, pide, permite, ruta):
    cabeceras = {"Origin": origen, "Access-Control-Request-Method": "POST",
                 "Access-Control-Request-Headers": "authorization, content-type, idempotency-key"}
    if pide:
        cabeceras["Access-Control-Request-Private-Network"] = "true"
    r = con_origenes.pedir("OPTIONS", ruta, token=False, cabeceras=cabeceras)
    assert r.estado == 204, r
    assert r.cabeceras.get("access-control-allow-private-network") == (
        "true" if permite else None), r.cabeceras
    assert ("access-control-allow-origin" in r.cabeceras) == (origen == TIENDA)


class Flujo:
    """GET /v1/eventos read as it comes: events as (id, event, data)."""

    def __init__(self, servicio, ruta="/v1/eventos", cabeceras=None):
        h = {"Authorization": f"Bearer {servicio.token}"} if servicio.token else {}
        self.c = http.client.HTTPConnection(servicio.host, servicio.puerto, timeout=LIMITE)
        self.c.request("GET", ruta, headers={**h, **(cabeceras or {})})
        self.r = self.c.getresponse()
        self.cabeceras = {k.lower(): v for k, v in self.r.getheaders()}

    def siguiente(self):
        """The next event, or None when the stream ended; comments and
        retry lines are skipped."""
        campos = {}
        while True:
            linea = self.r.readline()
            if not linea:
                return None
            linea = linea.decode().rstrip("\n")
            if linea == "":
                if "event" in campos:
                    return campos.get("id"), campos["event"], json.loads(campos["data"])
                campos = {}
            elif not linea.startswith(":"):
                nombre, _, valor = linea.partition(": ")
                campos[nombre] = valor

    def hasta(self, condicion, que):
        """Events up to the first that meets condicion, that one included."""
        vistos = []
        while True:
            e = self.siguiente()
            assert e, f"el flujo termino antes de: {que} (vistos: {vistos})"
            vistos.append(e)
            if condicion(e):
                return vistos

    def cerrar(self):
        self.c.close()


def test_eventos_de_trabajos_e_impresoras_reanudables(servicio, simuladores):
    f = Flujo(servicio)
    assert f.r.status == 200 and f.cabeceras["content-type"].startswith("text/event-stream")
    # On connecting: every printer as /v1/impresoras lists it.
    inicio = [f.siguiente() for _ in PROTOCOLOS]
    assert sorted(d["nombre"] for _, e, d in inicio if e == "impresora") == PROTOCOLOS, inicio
    esquema = {**API, "$ref": "#/components/schemas/Impresora"}
    for _, _, d in inicio:
        assert not list(Draft202012Validator(esquema).iter_errors(d)), d

    id_ = servicio.enviar("epson", tique("Evento"), "ev-1").json["id"]
    vistos = f.hasta(lambda e: e[1] == "trabajo" and e[2]["id"] == id_ and
                     e[2]["estado"] == "hecho", "el trabajo hecho")
    del_trabajo = [d["estado"] for _, e, d in vistos if e == "trabajo" and d["id"] == id_]
    assert del_trabajo[-1] == "hecho" and len(set(del_trabajo)) == len(del_trabajo), vistos
    assert all(d["impresora"] == "epson" for _, e, d in vistos if e == "trabajo")
    ids = [i for i, _, _ in vistos]
    numeros = [int(i.rsplit("-", 1)[1]) for i in ids]
    assert numeros == sorted(set(numeros)), ids
    f.cerrar()

    # Resumed after an event: the ones after it, and no snapshot; from an
    # id of another run, "reinicio" and every printer again.
    r = Flujo(servicio, cabeceras={"Last-Event-ID": ids[0]}, ruta="/v1/eventos?esperar=1")
    reanudados = []
    while (e := r.siguiente()) is not None:
        reanudados.append(e)
    assert reanudados[:len(vistos) - 1] == vistos[1:], (reanudados, vistos)
    r.cerrar()
    otro = Flujo(servicio, cabeceras={"Last-Event-ID": "0-5"}, ruta="/v1/eventos?esperar=1")
    e = otro.siguiente()
    assert e[1] == "reinicio" and "0-5" in e[2]["motivo"], e
    assert [otro.siguiente()[1] for _ in PROTOCOLOS] == ["impresora"] * len(PROTOCOLOS)
    # Bounded: ?esperar=1 ends by itself.
    assert otro.siguiente() is None
    otro.cerrar()


def test_eventos_con_token_y_cors(tmp_path, simuladores):
    s = Servicio(tmp_path, simuladores, token="secreto-largo", origenes=TIENDA)
    try:
        casos = [  # (path, headers, status)
            ("/v1/eventos?esperar=1", {}, 401),
            ("/v1/eventos?esperar=1&token=otro", {}, 401),
            ("/v1/eventos?esperar=1&token=secreto-largo", {"Origin": TIENDA}, 200),
            ("/v1/eventos?esperar=0", {"Authorization": "Bearer secreto-largo"}, 400),
        ]
        for ruta, cabeceras, estado in casos:
            c = http.client.HTTPConnection(s.host, s.puerto, timeout=LIMITE)
            c.request("GET", ruta, headers=cabeceras)
            r = c.getresponse()
            cuerpo = r.read()
            assert r.status == estado, (ruta, r.status, cuerpo)
            if estado == 200:
                assert r.getheader("Access-Control-Allow-Origin") == TIENDA
                assert b"event: impresora" in cuerpo
            c.close()
        # A script reads Location and Retry-After (a long poll beyond the limit).
        r = s.pedir("GET", "/v1/impresoras", cabeceras={"Origin": TIENDA})
        expuestas = [h.strip() for h in r.cabeceras["access-control-expose-headers"].split(",")]
        assert "Retry-After" in expuestas and "Location" in expuestas, r.cabeceras
    finally:
        s.cerrar()


def test_el_cliente_y_sus_tipos_se_sirven_sin_token(con_origenes):
    for ruta, tipo in (("/v1/cliente.js", "text/javascript"),
                       ("/v1/cliente.d.ts", "application/typescript"),
                       ("/v1/api.d.ts", "application/typescript")):
        r = con_origenes.pedir("GET", ruta, token=False, cabeceras={"Origin": TIENDA})
        assert r.estado == 200 and r.cabeceras["content-type"].startswith(tipo), (ruta, r)
        # A page of the shop imports it as a module, fetched with CORS.
        assert r.cabeceras["access-control-allow-origin"] == TIENDA
    assert "export class Fiscald" in con_origenes.pedir("GET", "/v1/cliente.js").texto


def test_cotizar_imprimir_y_claves_segun_la_descripcion(servicio):
    # A quote, the document printed with its notices and change, a refusal
    # naming its field and a key of another printer: each answer as the
    # description says.
    documento = {"tipo": "tique", "items": [{"descripcion": "Piña año", "cantidad": 2,
                                             "precio": "150.50", "iva": 21}],
                 "pagos": [{"medio": "Efectivo", "importe": "400.00"}]}
    cotizado = servicio.pedir("POST", "/v1/impresoras/hasar/documentos/totales", documento)
    assert cotizado.estado == 200, cotizado
    assert (cotizado.json["totales"]["total"], cotizado.json["vuelto"]) == ("301.00", "99.00")
    r = servicio.pedir("POST", "/v1/impresoras/hasar/documentos?esperar=60", documento,
                       {"Idempotency-Key": "venta-c"})
    assert r.estado in (200, 202), r
    t = r.json if r.estado == 200 else servicio.terminado(r.json["id"])
    assert t["documento"]["totales"] == cotizado.json["totales"], t
    assert t["documento"]["avisos"] == cotizado.json["avisos"] != [], t
    malo = servicio.pedir("POST", "/v1/impresoras/epson/documentos/totales",
                          {"tipo": "tique", "items": [{**documento["items"][0], "iva": 19}]})
    assert (malo.estado, malo.json["codigo"], malo.json["campo"]) == (
        400, "documento_invalido", "items[0].iva"), malo
    otra = servicio.pedir("POST", "/v1/impresoras/epson/documentos", documento,
                          {"Idempotency-Key": "venta-c"})
    assert (otra.estado, otra.json["codigo"]) == (422, "clave_de_otra_impresora"), otra
