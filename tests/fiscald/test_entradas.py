"""Malformed requests: each gets its status and a message naming the field
or value at fault, and nothing reaches a printer."""

import json
import pathlib
import re
import socket
import sqlite3
import subprocess
import time

import pytest

from conftest import FISCALD, LIMITE, Servicio, Simulador, tique

TRABAJOS = "/v1/impresoras/epson/trabajos"
BIEN = {"ordenes": [{"orden": 200}]}


def con(**cambios):
    return json.dumps({**BIEN, **cambios})


def orden(**campos):
    return json.dumps({"ordenes": [{"orden": 200}, campos]})


CLAVE = {"Idempotency-Key": "k"}
# The codes an error answer may carry, as the API's description lists them.
CODIGOS = json.loads((pathlib.Path(__file__).resolve().parents[2] / "docs" / "openapi.json")
                     .read_text())["components"]["schemas"]["Codigo"]["enum"]

# (what, method, path, headers, body, status, words of the message)
CASOS = [
    ("sin token", "GET", "/v1/impresoras", {"Authorization": ""}, None, 401, "Authorization"),
    ("token de otro esquema", "GET", "/v1/impresoras", {"Authorization": "Basic c2VjcmV0bw=="},
     None, 401, "Authorization"),
    ("token equivocado", "POST", TRABAJOS, {**CLAVE, "Authorization": "Bearer secret"},
     json.dumps(BIEN), 401, "token"),
    ("impresora desconocida", "POST", "/v1/impresoras/caja9/trabajos", CLAVE, json.dumps(BIEN),
     404, "caja9"),
    ("trabajo desconocido", "GET", "/v1/trabajos/abc", {}, None, 404, "abc"),
    ("ruta desconocida", "GET", "/v1/nada", {}, None, 404, "/v1/nada"),
    ("sin Idempotency-Key", "POST", TRABAJOS, {}, json.dumps(BIEN), 400, "Idempotency-Key"),
    ("Idempotency-Key con blancos", "POST", TRABAJOS, {"Idempotency-Key": "a b"},
     json.dumps(BIEN), 400, "Idempotency-Key"),
    ("Idempotency-Key larga", "POST", TRABAJOS, {"Idempotency-Key": "k" * 256},
     json.dumps(BIEN), 400, "Idempotency-Key"),
    ("JSON roto", "POST", TRABAJOS, CLAVE, '{"ordenes": [', 400, "JSON"),
    ("UTF-8 invalido", "POST", TRABAJOS, CLAVE, b'{"ordenes": [{"orden": 200, "textos": ["\xff"]}]}',
     400, "JSON"),
    ("cuerpo vacio", "POST", TRABAJOS, CLAVE, "", 400, "JSON"),
    ("no es un objeto", "POST", TRABAJOS, CLAVE, "[1, 2]", 400, "objeto"),
    ("campo desconocido", "POST", TRABAJOS, CLAVE, con(prioridad=1), 400, "prioridad"),
    ("sin ordenes", "POST", TRABAJOS, CLAVE, "{}", 400, "ordenes"),
    ("ordenes no es lista", "POST", TRABAJOS, CLAVE, con(ordenes={"orden": 200}), 400, "ordenes"),
    ("ordenes vacia", "POST", TRABAJOS, CLAVE, con(ordenes=[]), 400, "vacia"),
    ("al_fallar desconocido", "POST", TRABAJOS, CLAVE, con(al_fallar="ignorar"), 400, "al_fallar"),
    ("orden no es objeto", "POST", TRABAJOS, CLAVE, con(ordenes=[200]), 400, "orden 1"),
    ("orden sin codigo", "POST", TRABAJOS, CLAVE, orden(textos=[]), 400, "orden 2"),
    ("codigo como texto", "POST", TRABAJOS, CLAVE, orden(orden="216"), 400, "orden 2"),
    ("codigo con decimales", "POST", TRABAJOS, CLAVE, orden(orden=216.5), 400, "decimales"),
    ("codigo que ningun driver tiene", "POST", TRABAJOS, CLAVE, orden(orden=230), 400, "230"),
    ("codigo fuera de rango", "POST", TRABAJOS, CLAVE, orden(orden=70000), 400, "70000"),
    ("codigo solo de Epson en Hasar", "POST", "/v1/impresoras/hasar/trabajos", CLAVE,
     orden(orden=233), 400, "hasar"),
    ("campo desconocido en una orden", "POST", TRABAJOS, CLAVE, orden(orden=200, texto=["a"]),
     400, "texto"),
    ("textos no es lista", "POST", TRABAJOS, CLAVE, orden(orden=226, textos="hola"), 400,
     "textos"),
    ("23 textos", "POST", TRABAJOS, CLAVE, orden(orden=226, textos=["a"] * 23), 400, "22"),
    ("texto numerico", "POST", TRABAJOS, CLAVE, orden(orden=218, textos=["Pan", "", "", "", 1]),
     400, "orden 2, texto 5"),
    ("caracter fuera de Windows-1252", "POST", TRABAJOS, CLAVE,
     orden(orden=226, textos=["", "Bit \u20bf"]), 400, "orden 2, texto 2"),
    ("caracter nulo", "POST", TRABAJOS, CLAVE, orden(orden=226, textos=["a\u0000b"]), 400,
     "orden 2, texto 1"),
    ("texto de 251 caracteres", "POST", TRABAJOS, CLAVE, orden(orden=226, textos=["x" * 251]),
     400, "250"),
    ("mas de 100 ordenes", "POST", TRABAJOS, CLAVE, con(ordenes=[{"orden": 200}] * 101), 413,
     "100"),
    ("cuerpo de mas de 64 KiB", "POST", TRABAJOS, CLAVE,
     con(ordenes=[{"orden": 226, "textos": ["x" * 200] * 22}] * 20), 413, "64 KiB"),
    ("esperar de mas", "POST", TRABAJOS + "?esperar=61", CLAVE, json.dumps(BIEN), 400,
     "esperar"),
    ("esperar no numerico", "POST", TRABAJOS + "?esperar=1s", CLAVE, json.dumps(BIEN), 400,
     "esperar"),
    ("limite cero", "GET", "/v1/trabajos?limite=0", {}, None, 400, "limite"),
    ("listado de impresora desconocida", "GET", "/v1/trabajos?impresora=caja9", {}, None, 404,
     "caja9"),
    # Only JSON: what a browser sends from any page without asking first
    # (a form, text/plain) is refused before it is read.
    ("resolver con text/plain", "POST", "/v1/trabajos/{id}/resolver",
     {"Content-Type": "text/plain"}, '{"impreso": true}', 415, "application/json"),
    ("formulario", "POST", TRABAJOS, {**CLAVE, "Content-Type": "application/x-www-form-urlencoded"},
     json.dumps(BIEN), 415, "application/json"),
    ("sin Content-Type", "POST", "/v1/impresoras/epson/documentos", {**CLAVE, "Content-Type": ""},
     json.dumps({"tipo": "tique"}), 415, "application/json"),
    ("resolver sin cuerpo", "POST", "/v1/trabajos/{id}/resolver", {}, "", 400, "JSON"),
    ("resolver con texto", "POST", "/v1/trabajos/{id}/resolver", {}, '{"impreso": "si"}', 400,
     "impreso"),
    ("resolver con campo de mas", "POST", "/v1/trabajos/{id}/resolver", {},
     '{"impreso": true, "quien": "yo"}', 400, "quien"),
    ("resolver un trabajo hecho", "POST", "/v1/trabajos/{id}/resolver", {}, '{"impreso": true}',
     409, "hecho"),
    ("resolver uno desconocido", "POST", "/v1/trabajos/abc/resolver", {}, '{"impreso": true}',
     404, "abc"),
    ("cancelar un trabajo hecho", "DELETE", "/v1/trabajos/{id}", {}, None, 409, "hecho"),
    # Texts the driver reads as numbers are read before anything is queued.
    ("precio que no es un numero", "POST", TRABAJOS, CLAVE,
     con(ordenes=tique("Pan", "abc")), 400,
     'orden 2 (218), texto 6 (precio unitario): "abc" no es un numero'),
    ("una letra por un cero en la cantidad", "POST", TRABAJOS, CLAVE,
     orden(orden=218, textos=["Pan", "", "", "", "1O", "10", "", "21"]), 400,
     'orden 2 (218), texto 5 (cantidad): "1O" no es un numero'),
    ("coma decimal y punto de miles", "POST", TRABAJOS, CLAVE,
     orden(orden=222, textos=["Efectivo", "1.234,50"]), 400,
     'orden 2 (222), texto 2 (importe): "1.234,50" no es un numero'),
    ("importe que no cabe en ningun campo", "POST", TRABAJOS, CLAVE,
     orden(orden=221, textos=["Descuento", "-1e30"]), 400,
     'orden 2 (221), texto 2 (importe): "-1e30" esta fuera de rango'),
    ("tasa de percepcion de Hasar", "POST", "/v1/impresoras/hasar/trabajos", CLAVE,
     orden(orden=220, textos=["tres", "Percepcion", "1.00"]), 400,
     'orden 2 (220), texto 1 (tasa de la percepcion): "tres" no es un numero'),
    # DNS rebinding: a page whose own name points at this machine. Every
    # route refuses it, the page and /salud included, token or not.
    ("Host ajeno", "GET", "/v1/impresoras", {"Host": "ataque.example"}, None, 421,
     "ataque.example"),
    ("Host ajeno con puerto y token", "POST", TRABAJOS, {**CLAVE, "Host": "ataque.example:8620"},
     json.dumps(BIEN), 421, "ataque.example"),
    ("Host ajeno en /salud", "GET", "/salud", {"Host": "ataque.example"}, None, 421, "Nombres"),
    ("Host ajeno en la pagina", "GET", "/", {"Host": "ataque.example"}, None, 421, "Nombres"),
    ("Host ajeno en /metrics", "GET", "/metrics", {"Host": "ataque.example"}, None, 421,
     "Nombres"),
    ("Host ajeno en un preflight", "OPTIONS", TRABAJOS,
     {"Host": "ataque.example", "Origin": "http://ataque.example"}, None, 421, "Nombres"),
    ("Host que empieza como loopback", "GET", "/v1/impresoras",
     {"Host": "127.0.0.1.ataque.example"}, None, 421, "127.0.0.1.ataque.example"),
    ("Host que empieza como localhost", "GET", "/v1/impresoras",
     {"Host": "localhost.ataque.example"}, None, 421, "localhost.ataque.example"),
    ("Host que contiene un nombre de la lista", "GET", "/v1/impresoras",
     {"Host": "caja1.local.ataque.example"}, None, 421, "caja1.local.ataque.example"),
    ("Host de otra red", "GET", "/v1/impresoras", {"Host": "192.168.7.8"}, None, 421,
     "192.168.7.8"),
]


@pytest.fixture(scope="module")
def entorno(tmp_path_factory):
    carpeta = tmp_path_factory.mktemp("entradas")
    sims = {p: Simulador(p, carpeta) for p in ("epson", "hasar")}
    s = Servicio(carpeta, sims, token="secreto", extra="Nombres=caja1.local, 192.168.7.7")
    hecho = s.imprimir("epson", tique("Base"), "base")
    assert hecho["estado"] == "hecho"
    yield s, sims, hecho["id"]
    s.cerrar()
    for sim in sims.values():
        sim.cerrar()


@pytest.mark.parametrize("que,metodo,ruta,cabeceras,cuerpo,estado,palabras", CASOS,
                         ids=[c[0] for c in CASOS])
def test_pedido_mal_formado(entorno, que, metodo, ruta, cabeceras, cuerpo, estado, palabras):
    s, sims, id_hecho = entorno
    antes = {p: len(sim.tramas()) for p, sim in sims.items()}
    trabajos_antes = s.pedir("GET", "/v1/trabajos?limite=200").json["trabajos"]
    r = s.pedir(metodo, ruta.replace("{id}", id_hecho), cuerpo, cabeceras)
    assert r.estado == estado, r
    assert r.cabeceras["content-type"].startswith("application/json"), r
    assert palabras in r.json["error"], r
    assert r.json["codigo"] in CODIGOS and "campo" in r.json, r
    # Nothing was queued and nothing reached a printer.
    assert s.pedir("GET", "/v1/trabajos?limite=200").json["trabajos"] == trabajos_antes
    assert {p: len(sim.tramas()) for p, sim in sims.items()} == antes


def conexion(s):
    return socket.create_connection((s.host, s.puerto), timeout=LIMITE)


def respuesta_cruda(f, cerrar=True):
    """The status and the JSON of the next answer read from a raw
    connection's file, and (with `cerrar`) whether the service closed the
    connection after it."""
    linea = f.readline()
    assert linea, "la conexion se cerro sin respuesta"
    largo = 0
    while (cabecera := f.readline()) not in (b"\r\n", b""):
        nombre, _, valor = cabecera.partition(b":")
        if nombre.strip().lower() == b"content-length":
            largo = int(valor)
    cuerpo = json.loads(f.read(largo))
    return int(linea.split()[1]), cuerpo, cerrar and f.read(1) == b""


def cabeza(metodo, ruta, *lineas):
    return "\r\n".join([f"{metodo} {ruta} HTTP/1.1", "Host: 127.0.0.1",
                         "Authorization: Bearer secreto", *lineas, "", ""]).encode()


# A body the service cannot bound before reading it is refused on its
# headers alone, answered while the body is not sent, and the connection
# ends. (what, request's head, status, words of the message)
SIN_LEER = [
    ("por partes", cabeza("POST", TRABAJOS, "Idempotency-Key: k", "Content-Type: application/json",
                          "Transfer-Encoding: chunked"), 411, "Content-Length"),
    ("sin largo", cabeza("POST", TRABAJOS, "Idempotency-Key: k",
                         "Content-Type: application/json"), 411, "Content-Length"),
    ("64 MiB anunciados", cabeza("POST", TRABAJOS, "Idempotency-Key: k",
                                 "Content-Type: application/json",
                                 f"Content-Length: {64 << 20}"), 413, "64 KiB"),
    ("texto plano", cabeza("POST", "/v1/trabajos/abc/resolver", "Content-Type: text/plain",
                           "Content-Length: 17"), 415, "application/json"),
    ("PUT sin largo", cabeza("PUT", TRABAJOS), 405, "PUT"),
]


@pytest.mark.parametrize("que,pedido,estado,palabras", SIN_LEER, ids=[c[0] for c in SIN_LEER])
def test_cuerpo_rechazado_antes_de_leerlo(entorno, que, pedido, estado, palabras):
    s, sims, _ = entorno
    antes = {p: len(sim.tramas()) for p, sim in sims.items()}
    with conexion(s) as c:
        c.sendall(pedido)
        codigo, cuerpo, cerrada = respuesta_cruda(c.makefile("rb"))
    assert (codigo, cerrada) == (estado, True), cuerpo
    assert palabras in cuerpo["error"]
    assert {p: len(sim.tramas()) for p, sim in sims.items()} == antes


@pytest.mark.parametrize("ruta", ["/v1/trabajos/abc", "/v1/nada"])
def test_delete_sin_cuerpo_ni_largo(entorno, ruta):
    """A DELETE as curl sends it, with no Content-Length, is answered at
    once: a body is not waited for to the end of the connection."""
    s, _, _ = entorno
    with conexion(s) as c:
        c.sendall(cabeza("DELETE", ruta) + cabeza("GET", "/salud"))
        f = c.makefile("rb")
        codigo, cuerpo, _ = respuesta_cruda(f, cerrar=False)
        assert codigo == 404 and ruta.split("/")[-1] in cuerpo["error"]
        # The next request on the connection was not taken for a body.
        assert respuesta_cruda(f, cerrar=False)[:2] == (200, {"estado": "bien"})


def enviar_sin_fin(c, trozos):
    """Sends the pieces until the service ends the connection; returns how
    many it took."""
    for i, trozo in enumerate(trozos):
        try:
            c.sendall(trozo)
        except OSError:
            return i
    return len(trozos)


# Headers that never end: one endless line, or lines without end. The
# service keeps a bounded part of a request's head and ends the connection
# long before the client has sent it all. (what, first bytes, each piece)
CABEZAS_SIN_FIN = [
    ("una linea sin fin", "GET /salud HTTP/1.1\r\nX-Relleno: ", b"a" * 65536),
    ("lineas sin fin", "GET /salud HTTP/1.1\r\n", b"X-Relleno: a\r\n" * 4096),
    ("ruta sin fin", "GET /", b"a" * 65536),
]


@pytest.mark.parametrize("que,inicio,trozo", CABEZAS_SIN_FIN, ids=[c[0] for c in CABEZAS_SIN_FIN])
def test_cabeceras_acotadas(entorno, que, inicio, trozo):
    s, _, _ = entorno
    trozos = [inicio.encode()] + [trozo] * 256  # 16 MiB
    with conexion(s) as c:
        enviados = enviar_sin_fin(c, trozos)
    assert enviados < len(trozos), "el servicio leyo 16 MiB de cabeceras"
    assert s.pedir("GET", "/salud").estado == 200


def test_un_cliente_lento_no_retiene_un_hilo(entorno):
    """A byte of header now and then, each well within a read's time-out:
    the request as a whole has a deadline, and the connection ends."""
    s, _, _ = entorno
    fin = time.monotonic() + LIMITE
    with conexion(s) as c:
        c.sendall(b"GET /salud HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        c.settimeout(0.5)
        while time.monotonic() < fin:
            try:
                c.recv(65536)
                break  # an answer, or the end: the service gave the request up
            except socket.timeout:
                pass
            except OSError:
                break
            try:
                c.sendall(b"X: a\r\n")
            except OSError:
                break
        else:
            pytest.fail("el servicio siguio esperando el resto del pedido")
    assert s.pedir("GET", "/salud").estado == 200


# Names this machine answers to: loopback addresses and names, and those
# listed in Nombres, with or without a port, in any case.
HOSTS_PROPIOS = ["127.0.0.1", "127.0.0.1:8620", "127.8.9.10", "localhost", "LocalHost:80",
                 "caja.localhost", "localhost.", "[::1]", "[::1]:8620", "caja1.local",
                 "CAJA1.Local:8620", "192.168.7.7:8620"]


@pytest.mark.parametrize("host", HOSTS_PROPIOS)
def test_host_propio(entorno, host):
    s, _, _ = entorno
    for ruta in ("/salud", "/v1/impresoras", "/"):
        r = s.pedir("GET", ruta, cabeceras={"Host": host})
        assert r.estado == 200, (ruta, r)


# (what, configuration after the line "[Servicio]", words of the message)
CONFIGURACIONES = [
    ("clave desconocida", "Escuhar=127.0.0.1:0\n[Impresora a]\nDriver=epson\n",
     "[Servicio] Escuhar: clave desconocida"),
    ("direccion sin puerto", "Escuchar=127.0.0.1\n[Impresora a]\nDriver=epson\n",
     "[Servicio] Escuchar"),
    ("fuera de la maquina sin token", "Escuchar=0.0.0.0:0\n[Impresora a]\nDriver=epson\n",
     "[Servicio] Token"),
    ("sin impresoras", "Escuchar=127.0.0.1:0\n", "[Impresora NOMBRE]"),
    ("sin driver", "[Impresora a]\nParametros=\n", "[Impresora a] Driver"),
    ("driver inexistente", "[Impresora a]\nDriver=no-existe.so\n", "[Impresora a] Driver"),
    ("driver con otro nombre", "[Impresora a]\nDriver=epsom\n",
     "[Impresora a] Driver: \"epsom\" no es un driver: se espera epson, hasar o la ruta"),
    # Saved as Windows-1252: refused, rather than folders with garbled names.
    ("no es utf-8", b"Diario=Dep\xf3sito.db\n[Impresora a]\nDriver=epson\n",
     "la linea 2 no esta en UTF-8"),
    ("parametros ilegibles", "[Impresora a]\nDriver=hasar\nParametros=falta.ini\n",
     "[Impresora a] Parametros"),
    ("numero de dos caracteres", "[Impresora a]\nDriver=epson\nNumero=12\n",
     "[Impresora a] Numero"),
    ("tasa de iva que no es un porcentaje", "[Impresora a]\nDriver=epson\nTasasIva=19, 105\n",
     "[Impresora a] TasasIva"),
    ("nombre con barra", "[Impresora a/b]\nDriver=epson\n", "[Impresora a/b]"),
    ("seccion desconocida", "[Impresora a]\nDriver=epson\n[Impresoras b]\n", "[Impresoras b]"),
    ("carpeta compartida", "[Impresora a]\nDriver=epson\nCarpeta=x\n[Impresora b]\n"
     "Driver=hasar\nCarpeta=x\n", "[Impresora b] Carpeta"),
    ("origen sin esquema", "Origenes=tienda:3000\n[Impresora a]\nDriver=epson\n",
     "[Servicio] Origenes"),
    ("nombre con esquema", "Nombres=http://caja1\n[Impresora a]\nDriver=epson\n",
     "[Servicio] Nombres"),
    ("nombre con puerto", "Nombres=caja1:8620\n[Impresora a]\nDriver=epson\n",
     "[Servicio] Nombres"),
    ("token del ejemplo", "Token=cambie-este-secreto-por-uno-largo\n[Impresora a]\n"
     "Driver=epson\n", "[Servicio] Token"),
    ("central sin broker", "[Impresora a]\nDriver=epson\n[Central]\nTienda=caja1\n",
     "[Central]: Broker"),
    ("central por http", "[Impresora a]\nDriver=epson\n[Central]\nBroker=http://central:1883\n"
     "Tienda=caja1\n", "[Central]: Broker"),
    ("central sin tienda", "[Impresora a]\nDriver=epson\n[Central]\nBroker=mqtt://central\n",
     "[Central]: Tienda"),
    ("tienda con barra", "[Impresora a]\nDriver=epson\n[Central]\nBroker=mqtt://central\n"
     "Tienda=a/b\n", "[Central]: Tienda"),
    ("prefijo con comodin", "[Impresora a]\nDriver=epson\n[Central]\nBroker=mqtt://central\n"
     "Tienda=a\nPrefijo=cadena/#\n", "[Central]: Prefijo"),
    ("ca sin tls", "[Impresora a]\nDriver=epson\n[Central]\nBroker=mqtt://central\nTienda=a\n"
     "CA=ca.pem\n", "[Central]: CA"),
    ("clave sin usuario", "[Impresora a]\nDriver=epson\n[Central]\nBroker=mqtt://central\n"
     "Tienda=a\nClave=secreta\n", "[Central]: Usuario"),
    ("archivo de clave ilegible", "[Impresora a]\nDriver=epson\n[Central]\n"
     "Broker=mqtts://central\nTienda=a\nUsuario=u\nArchivoClave=falta.txt\n",
     "[Central]: ArchivoClave"),
    ("central con clave desconocida", "[Impresora a]\nDriver=epson\n[Central]\n"
     "Broker=mqtt://central\nTienda=a\nPuerto=1883\n", "[Central]: Puerto"),
]


def fiscald(config):
    """fiscald run with a configuration that must stop it at once."""
    return subprocess.run([FISCALD, "--config", str(config)], capture_output=True, text=True,
                          timeout=60)


@pytest.mark.parametrize("que,texto,palabras", CONFIGURACIONES, ids=[c[0] for c in CONFIGURACIONES])
def test_configuracion_que_no_sirve(tmp_path, que, texto, palabras):
    config = tmp_path / "fiscald.ini"
    config.write_bytes(b"[Servicio]\n" + (texto if isinstance(texto, bytes) else texto.encode()))
    r = fiscald(config)
    assert r.returncode == 2, r
    assert palabras in r.stderr, r.stderr
    assert not (tmp_path / "trabajos.db").exists()


def test_configuracion_utf8_con_marca_y_acentos(tmp_path):
    # As Notepad saves it: a byte order mark first, names with accents.
    config = tmp_path / "fiscald.ini"
    config.write_bytes("\ufeff[Servicio]\nEscuchar=127.0.0.1:0\nDiario=Depósito ñ/trabajos.db\n"
                       "[Impresora caja1]\nDriver=epson\nCarpeta=Caja Ñandú\n".encode())
    (tmp_path / "Depósito ñ").mkdir()
    p = subprocess.Popen([FISCALD, "--config", str(config)], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    try:
        assert p.stdout.readline().startswith("http://"), p.stderr.read()
        nombres = sorted(a.name for a in tmp_path.iterdir())
        assert nombres == ["Caja Ñandú", "Depósito ñ", "fiscald.ini"], nombres
        assert {"trabajos.db", "trabajos.db.lock"} <= {a.name for a in
                                                       (tmp_path / "Depósito ñ").iterdir()}
    finally:
        # Its printer has no parameters and may be asking for them: only
        # the names are checked here.
        p.kill()
        p.communicate(timeout=60)


def test_puerto_ocupado_dice_por_que(tmp_path):
    with socket.socket() as ocupado:
        ocupado.bind(("127.0.0.1", 0))
        ocupado.listen()
        puerto = ocupado.getsockname()[1]
        config = tmp_path / "fiscald.ini"
        config.write_text(f"[Servicio]\nEscuchar=127.0.0.1:{puerto}\n[Impresora a]\nDriver=epson\n")
        r = fiscald(config)
    assert r.returncode == 1, r
    assert f"no se puede escuchar en 127.0.0.1:{puerto}: " in r.stderr, r.stderr
    assert "otro programa ya escucha ahi" in r.stderr, r.stderr


def test_un_solo_servicio_por_diario(entorno):
    s, _, _ = entorno
    r = fiscald(s.config)
    assert r.returncode == 1 and "otro fiscald" in r.stderr, r


def test_error_interno_sin_el_texto_de_sqlite(servicio):
    # The journal refuses every new job, as a full disk would.
    diario = sqlite3.connect(servicio.carpeta / "trabajos.db")
    diario.execute("CREATE TRIGGER lleno BEFORE INSERT ON trabajos "
                   "BEGIN SELECT RAISE(ABORT, 'disco lleno de prueba'); END")
    diario.commit()
    diario.close()
    r = servicio.enviar("epson", tique("Perdida"), "lleno")
    assert r.estado == 500 and r.json == {"error": "error interno", "codigo": "error_interno",
                                          "campo": None}, r
    # The detail goes to the log, for whoever runs the service.
    assert "disco lleno de prueba" in (servicio.carpeta / "fiscald.err").read_text()


# The README's sale, with a typo in its price.
VENTA_DEL_README = [
    {"orden": 216, "textos": ["", "", "", "", "", "", "", "", "", "", "", "T"]},
    {"orden": 218, "textos": ["Yerba mate 1kg", "", "", "", "2", "abc", "", "21", "", "", "T"]},
    {"orden": 222, "textos": ["Efectivo", "400.99"]},
    {"orden": 224, "textos": ["Gracias por su compra"]}]


def test_un_precio_mal_escrito_no_llega_al_papel(servicio, simuladores):
    sim = simuladores["epson"]
    antes = len(sim.tramas())
    r = servicio.enviar("epson", VENTA_DEL_README, "venta-0001")
    assert r.estado == 400, r
    assert r.json["error"] == 'orden 2 (218), texto 6 (precio unitario): "abc" no es un numero'
    assert len(sim.tramas()) == antes
    assert servicio.pedir("GET", "/v1/trabajos").json["trabajos"] == []
    # Fixed, the same key prints it: the refused one was never queued.
    VENTA_DEL_README[1]["textos"][5] = "150.50"
    t = servicio.imprimir("epson", VENTA_DEL_README, "venta-0001")
    assert t["estado"] == "hecho", t
    assert sim.texto_rollo().count("Yerba mate 1kg") == 1


def venta(cantidad="1", precio="10.00", interno="", tasa_adicional=""):
    return [{"orden": 216, "textos": [""] * 11 + ["T"]},
            {"orden": 218, "textos": ["Pan", "", "", "", "3", "10.00", "", "21", "", "", "T"]},
            {"orden": 218, "textos": ["Pan", "", "", "", cantidad, precio, "", "21",
                                      tasa_adicional, interno, "T"]},
            {"orden": 222, "textos": ["Efectivo", "100"]},
            {"orden": 224, "textos": []}]


# (what, printer, orders): numbers as the drivers take them.
BIEN_ESCRITAS = [
    ("coma decimal sola", "epson", venta(precio="10,50")),
    ("coma decimal sola", "hasar", venta(cantidad="1,5")),
    ("impuesto interno en blanco", "epson", venta(interno="   ")),
    ("cantidad negativa: una devolucion", "hasar", venta(cantidad="-1")),
    ("cantidad negativa: una devolucion", "epson", venta(cantidad="-1")),
    ("con exponente", "epson", venta(precio="1e1")),
    # Hasar does not read the additional rate.
    ("tasa adicional en Hasar", "hasar", venta(tasa_adicional="no se lee")),
]


@pytest.mark.parametrize("que,impresora,ordenes", BIEN_ESCRITAS,
                         ids=[f"{c[0]} ({c[1]})" for c in BIEN_ESCRITAS])
def test_numeros_bien_escritos(entorno, que, impresora, ordenes):
    s, _, _ = entorno
    t = s.imprimir(impresora, ordenes, f"bien-{que.replace(' ', '_')}-{impresora}")
    assert t["estado"] == "hecho", t
