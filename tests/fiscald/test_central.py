"""Head office through an MQTT broker: a real mosquitto on loopback, started
and stopped here, the tills' fiscald with [Central], and head office as a
paho client with a persistent session of its own. Jobs go to
{prefijo}/{tienda}/{impresora}/trabajos, results come back on .../resultados/
{clave}; nothing prints twice and every job's result reaches head office,
through a broker that restarts and a service killed at the worst moments."""

import json
import os
import re
import shutil
import signal
import socket
import sqlite3
import subprocess
import threading

import pytest

from conftest import CERRAR, ITEM, LIMITE, Servicio, Simulador, esperar, tique, trabajador_de

paho = pytest.importorskip("paho.mqtt.client")

MOSQUITTO = shutil.which("mosquitto") or shutil.which("mosquitto", path="/usr/sbin")
if not MOSQUITTO:
    pytest.skip("falta mosquitto (tools/instalar.sh lo instala)", allow_module_level=True)

PREFIJO = "drvfiscal"
FINALES = ("hecho", "fallido", "incierto", "cancelado")
TIQUE = {"tipo": "tique", "items": [{"descripcion": "Yerba mate 1kg", "cantidad": "2",
                                     "precio": "150.50", "iva": "21"}]}


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Broker:
    """mosquitto on a loopback port, with persistence in its folder: what
    it holds (sessions, queued messages, retained ones) survives a stop.
    Its log says what it sent and what was acknowledged."""

    def __init__(self, carpeta, arrancar=True, acceso="allow_anonymous true\n", listeners=""):
        self.carpeta = carpeta / "broker"
        self.carpeta.mkdir()
        self.puerto = puerto_libre()
        self.log = self.carpeta / "mosquitto.log"
        (self.carpeta / "mosquitto.conf").write_text(
            f"{acceso}persistence true\npersistence_location {self.carpeta}/\n"
            f"log_dest file {self.log}\nlog_type all\nmax_queued_messages 10000\n"
            # Run as root, mosquitto would otherwise drop to its own user,
            # which cannot write here.
            f"user root\nlistener {self.puerto} 127.0.0.1\n{listeners}")
        self.proceso = None
        if arrancar:
            self.arrancar()

    def arrancar(self):
        self.proceso = subprocess.Popen([MOSQUITTO, "-c", str(self.carpeta / "mosquitto.conf")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        esperar(self.escucha, "el broker escucha")

    def escucha(self):
        try:
            socket.create_connection(("127.0.0.1", self.puerto), timeout=5).close()
            return True
        except OSError:
            return self.proceso.poll() is not None and pytest.fail("mosquitto no arranco")

    def parar(self):
        """A clean stop: the broker writes what it holds to disk."""
        self.proceso.terminate()
        self.proceso.wait(timeout=LIMITE)

    def texto_log(self):
        return self.log.read_text(errors="replace") if self.log.exists() else ""

    def url(self):
        return f"mqtt://127.0.0.1:{self.puerto}"


class Central:
    """Head office: sends jobs, collects results and states. A persistent
    session, so that what the tills publish while it is away waits."""

    def __init__(self, broker, nombre="central", clave=None):
        self.lock = threading.Lock()
        self.resultados = []  # (topic, payload) in arrival order
        self.estados = {}  # topic -> last payload
        self.conexiones = 0
        self.cliente = paho.Client(client_id=f"prueba-{nombre}", clean_session=False)
        self.cliente.on_connect = self._conectado
        self.cliente.on_message = self._mensaje
        self.cliente.reconnect_delay_set(1, 2)
        if clave:
            self.cliente.username_pw_set(nombre, clave)
        self.cliente.connect("127.0.0.1", broker.puerto, keepalive=30)
        self.conectada = threading.Event()
        self.cliente.loop_start()
        esperar(self.conectada.is_set, "la central se conecta")

    def _conectado(self, cliente, datos, banderas, rc):
        if rc == 0:
            cliente.subscribe([(f"{PREFIJO}/+/+/resultados/#", 1), (f"{PREFIJO}/+/+/estado", 1),
                               (f"{PREFIJO}/+/estado", 1)])
            with self.lock:
                self.conexiones += 1
            self.conectada.set()

    def _mensaje(self, cliente, datos, m):
        cuerpo = json.loads(m.payload) if m.payload else None
        with self.lock:
            if "/resultados" in m.topic:
                self.resultados.append((m.topic, cuerpo))
            else:
                self.estados[m.topic] = cuerpo

    def enviar(self, tienda, impresora, cuerpo):
        """A job's message, once the broker has it."""
        texto = cuerpo if isinstance(cuerpo, (str, bytes)) else json.dumps(cuerpo)
        info = self.cliente.publish(f"{PREFIJO}/{tienda}/{impresora}/trabajos", texto, qos=1)
        esperar(info.is_published, "el broker toma el trabajo")

    def de(self, tienda, impresora, clave=None):
        """The results received for that key (or for messages without one)."""
        topico = f"{PREFIJO}/{tienda}/{impresora}/resultados" + (f"/{clave}" if clave else "")
        with self.lock:
            return [c for t, c in self.resultados if t == topico]

    def final(self, tienda, impresora, clave, estados=FINALES):
        """The last result of the key once it is one of `estados`."""
        def hay():
            r = self.de(tienda, impresora, clave)
            return r and r[-1]["estado"] in estados and r[-1]
        return esperar(hay, f"llega el resultado de {clave} en {estados}")

    def estado(self, topico):
        """The last retained state on topico; empty until one arrives."""
        with self.lock:
            return self.estados.get(f"{PREFIJO}/{topico}", {})

    def cerrar(self):
        self.cliente.loop_stop()
        self.cliente.disconnect()


def ini_central(broker, tienda="caja1"):
    return f"\n[Central]\nBroker={broker.url()}\nTienda={tienda}\n"


@pytest.fixture
def broker(tmp_path):
    b = Broker(tmp_path)
    yield b
    if b.proceso.poll() is None:
        b.parar()


@pytest.fixture
def central(broker):
    c = Central(broker)
    yield c
    c.cerrar()


@pytest.fixture
def servicio(tmp_path, simuladores, broker):
    s = Servicio(tmp_path, simuladores, extra=ini_central(broker))
    yield s
    s.cerrar()


def conectado(servicio):
    return servicio.pedir("GET", "/v1/impresoras").json["central"]["conectado"]


def sostener(sim, codigo):
    """The printer works on the next frame of this command until told
    ("end-keepalives"), however long a loaded machine takes meanwhile."""
    sim.orden(f"fault-command {codigo}; keepalives 0.2,3600")


def test_un_documento_por_la_central_se_imprime_una_vez_y_vuelve_su_resultado(
        servicio, simuladores, central):
    esperar(lambda: conectado(servicio), "fiscald se conecta al broker")
    # The till says it is there, and how each printer is.
    esperar(lambda: central.estado("caja1/estado").get("estado") == "en_linea",
            "la caja aparece en linea")
    assert central.estado("caja1/estado")["version"]
    esperar(lambda: central.estado("caja1/epson/estado").get("estado") == "lista",
            "la impresora aparece lista")

    central.enviar("caja1", "epson", {"clave": "venta-1", "documento": TIQUE})
    r = central.final("caja1", "epson", "venta-1")
    assert r["estado"] == "hecho", r
    # The result is the job as the API shows it.
    assert r == servicio.trabajo(r["id"])
    assert isinstance(r["documento"]["numero"], int), r

    # The same key again: the same job, its result sent again, nothing printed.
    central.enviar("caja1", "epson", {"clave": "venta-1", "documento": TIQUE})
    esperar(lambda: len(central.de("caja1", "epson", "venta-1")) == 2, "vuelve el resultado")
    assert central.de("caja1", "epson", "venta-1")[1] == r

    # One sale sent both ways is one job, whichever comes first.
    cuerpo = {"tipo": "tique", "items": [{"descripcion": "Bombilla", "cantidad": 1,
                                          "precio": "99.99", "iva": "21"}]}
    http = servicio.pedir("POST", "/v1/impresoras/hasar/documentos?esperar=60", cuerpo,
                          {"Idempotency-Key": "venta-2"})
    assert http.estado == 200 and http.json["estado"] == "hecho", http
    central.enviar("caja1", "hasar", {"clave": "venta-2", "documento": cuerpo})
    assert central.final("caja1", "hasar", "venta-2")["id"] == http.json["id"]

    central.enviar("caja1", "hasar", {"clave": "venta-3", "ordenes": tique("Mate")})
    por_mqtt = central.final("caja1", "hasar", "venta-3")
    otra = servicio.enviar("hasar", tique("Mate"), "venta-3", esperar_s=60)
    assert otra.json["id"] == por_mqtt["id"] and otra.json["estado"] == "hecho", otra

    assert len(simuladores["epson"].tramas(CERRAR)) == 1
    assert len(simuladores["hasar"].tramas(CERRAR)) == 2
    assert simuladores["hasar"].texto_rollo().count("Mate") == 1
    # The printer's state follows what it printed.
    esperar(lambda: central.estado("caja1/epson/estado").get("ultimo_comprobante")
            == r["documento"]["numero"], "el estado dice el ultimo comprobante")


def test_sin_broker_la_caja_imprime_y_se_conecta_cuando_aparece(tmp_path, simuladores):
    broker = Broker(tmp_path, arrancar=False)
    s = Servicio(tmp_path, simuladores, extra=ini_central(broker))
    central = None
    try:
        c = s.pedir("GET", "/v1/impresoras").json["central"]
        assert c["conectado"] is False and c["problema"], c
        assert "fiscald_central_conectado 0" in s.pedir("GET", "/metrics").texto
        # Local printing does not wait for head office; the printer's
        # warning shows in its state and in the metrics.
        simuladores["epson"].orden("paper low")
        assert s.imprimir("epson", tique("Local"), "local")["estado"] == "hecho"
        assert s.imprimir("epson", [{"orden": 200}], "estado")["estado"] == "hecho"
        assert "Poco papel" in s.impresora("epson")["aviso"]
        assert 'fiscald_impresora_papel_bajo{impresora="epson"} 1' in s.pedir(
            "GET", "/metrics").texto

        broker.arrancar()
        central = Central(broker)
        esperar(lambda: conectado(s), "fiscald se conecta cuando el broker aparece")
        esperar(lambda: "Poco papel" in (central.estado("caja1/epson/estado").get("aviso") or ""),
                "la central ve el aviso de papel")
        assert "conectado como drvfiscal/caja1" in s.errores()
        # A clean stop says so to head office.
        s.cerrar()
        esperar(lambda: central.estado("caja1/estado").get("estado") == "sin_servicio",
                "la caja dice que deja el servicio")
    finally:
        s.cerrar()
        if central:
            central.cerrar()
        if broker.proceso:
            broker.parar()


def certificados(carpeta):
    """A certificate authority and the broker's certificate for 127.0.0.1."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=carpeta)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=CA prueba",
            "-keyout", "ca.key", "-out", "ca.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
            "broker.key", "-out", "broker.csr")
    (carpeta / "san.cnf").write_text("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("x509", "-req", "-in", "broker.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "san.cnf", "-out", "broker.pem")
    return carpeta / "ca.pem", carpeta / "broker.pem", carpeta / "broker.key"


@pytest.mark.skipif(not shutil.which("openssl") or not shutil.which("mosquitto_passwd"),
                    reason="faltan openssl o mosquitto_passwd")
def test_mqtts_con_usuario_y_clave(tmp_path, simuladores):
    ca, cert, llave = certificados(tmp_path)
    claves = tmp_path / "claves"
    for i, (usuario, clave) in enumerate([("caja1", "secreto-caja1"), ("central", "secreto-c")]):
        subprocess.run(["mosquitto_passwd", "-b"] + (["-c"] if i == 0 else []) +
                       [str(claves), usuario, clave], check=True, capture_output=True)
    tls = puerto_libre()
    # TLS for the tills; head office on the plain loopback listener.
    broker = Broker(tmp_path, acceso=f"allow_anonymous false\npassword_file {claves}\n",
                    listeners=f"listener {tls} 127.0.0.1\ncafile {ca}\ncertfile {cert}\n"
                              f"keyfile {llave}\n")
    central = Central(broker, "central", "secreto-c")
    (tmp_path / "clave.txt").write_text("secreto-caja1\n")
    ini = f"\n[Central]\nBroker=mqtts://127.0.0.1:{tls}\nTienda=caja1\nUsuario=caja1\nCA={ca}\n"
    servicios = []
    try:
        # A wrong password: refused, said so, and the till prints anyway.
        (tmp_path / "mala").mkdir()
        mala = Servicio(tmp_path / "mala", simuladores, extra=ini + "Clave=otra\n")
        servicios.append(mala)
        esperar(lambda: "rechazo" in (mala.pedir("GET", "/v1/impresoras").json["central"][
            "problema"] or ""), "el broker rechaza la clave")
        assert mala.imprimir("hasar", tique("Sin central"), "local")["estado"] == "hecho"
        mala.cerrar()
        assert "el broker rechazo la conexion" in mala.errores()

        buena = Servicio(tmp_path, simuladores, extra=ini + "ArchivoClave=clave.txt\n")
        servicios.append(buena)
        esperar(lambda: conectado(buena), "fiscald se conecta por TLS")
        central.enviar("caja1", "epson", {"clave": "por-tls", "ordenes": tique("Cifrada")})
        assert central.final("caja1", "epson", "por-tls")["estado"] == "hecho"
    finally:
        for s in servicios:
            s.cerrar()
        central.cerrar()
        broker.parar()


def http_error(servicio, impresora, cuerpo, clave):
    """What HTTP answers for the same body: the message a refusal carries."""
    if isinstance(cuerpo, dict) and "documento" in cuerpo:
        ruta, cuerpo = "documentos", cuerpo["documento"]
    else:
        ruta = "trabajos"
        if isinstance(cuerpo, dict):
            cuerpo = {k: v for k, v in cuerpo.items() if k != "clave"}
    r = servicio.pedir("POST", f"/v1/impresoras/{impresora}/{ruta}", cuerpo,
                       {"Idempotency-Key": clave})
    assert 400 <= r.estado < 500, r
    return r.json


# message, printer of the topic, key the result carries (None: without a
# usable key, on .../resultados), the refusal's words when HTTP has no
# counterpart (None: the same as HTTP's for the same body).
RECHAZOS = {
    "no_json": ("{clave: 1", "epson", None, "el cuerpo no es JSON valido"),
    "no_objeto": ("[1, 2]", "epson", None, "el cuerpo debe ser un objeto JSON, no "),
    "sin_clave": ({"ordenes": tique("x")}, "epson", None, "falta \"clave\""),
    "clave_con_barra": ({"clave": "a/b", "ordenes": tique("x")}, "epson", None,
                        "la clave va en un topico"),
    "campo_desconocido": ({"clave": "k", "ordenes": tique("x"), "color": 1}, "epson", None,
                          "campo desconocido: \"color\""),
    "impresora_desconocida": ({"clave": "k", "ordenes": tique("x")}, "otra", "k",
                              "no existe la impresora \"otra\""),
    "orden_desconocida": ({"clave": "k", "ordenes": [{"orden": 9999}]}, "epson", "k", None),
    "documento_que_no_emite": (
        {"clave": "k", "documento": {"tipo": "nota_credito", "referencias": ["0001-00000012"],
                                     "items": TIQUE["items"]}}, "hasar", "k", None),
    "documento_invalido": ({"clave": "k", "documento": {"tipo": "tique", "items": [
        {**TIQUE["items"][0], "color": "verde"}]}}, "epson", "k", None),
}


def test_mensajes_rechazados(servicio, simuladores, central):
    esperar(lambda: conectado(servicio), "fiscald se conecta al broker")
    tramas = {n: len(s.tramas()) for n, s in simuladores.items()}
    for caso, (cuerpo, impresora, clave, mensaje) in RECHAZOS.items():
        antes = len(central.de("caja1", impresora, clave))
        central.enviar("caja1", impresora, cuerpo)
        esperar(lambda: len(central.de("caja1", impresora, clave)) > antes, f"rechazo de {caso}")
        r = central.de("caja1", impresora, clave)[-1]
        assert r["estado"] == "rechazado" and r["clave"] == clave, (caso, r)
        if mensaje:
            assert r["error"].startswith(mensaje), (caso, r, mensaje)
            assert isinstance(r["codigo"], str) and isinstance(r["estado_http"], int), (caso, r)
            continue
        # The same refusal as over HTTP: its status by name, the same code.
        http = http_error(servicio, impresora, cuerpo, clave)
        assert (r["error"], r["codigo"], r["campo"]) == (
            http["error"], http["codigo"], http["campo"]), (caso, r, http)
        assert r["estado_http"] == 400, (caso, r)
    # A key used with another body: the same refusal as over HTTP.
    hecho = servicio.imprimir("epson", tique("Uno"), "usada")
    central.enviar("caja1", "epson", {"clave": "usada", "ordenes": tique("Dos")})
    r = central.final("caja1", "epson", "usada", ("rechazado",))
    http = http_error(servicio, "epson", {"ordenes": tique("Dos")}, "usada")
    assert (r["error"], r["codigo"], r["estado_http"]) == (http["error"], http["codigo"], 422), r
    # Nothing reached a printer but the one job sent by HTTP.
    assert [t["id"] for t in servicio.pedir("GET", "/v1/trabajos").json["trabajos"]] == [
        hecho["id"]]
    assert len(simuladores["hasar"].tramas()) == tramas["hasar"]
    assert simuladores["epson"].texto_rollo().count("Dos") == 0


def test_el_broker_se_cae_con_trabajos_en_curso_y_en_cola(tmp_path, servicio, simuladores,
                                                         broker, central):
    esperar(lambda: conectado(servicio), "fiscald se conecta al broker")
    epson = simuladores["epson"]
    sostener(epson, ITEM)
    claves = [f"e{n}" for n in range(3)]
    for c in claves:
        central.enviar("caja1", "epson", {"clave": c, "ordenes": tique(f"Venta {c}")})
    esperar(lambda: len(servicio.pedir("GET", "/v1/trabajos").json["trabajos"]) == 3,
            "los trabajos llegan al diario")
    assert servicio.trabajo(servicio.pedir("GET", "/v1/trabajos?limite=1").json["trabajos"][0][
        "id"])["estado"] == "en_cola"

    conexiones = central.conexiones
    broker.parar()
    # The service says so, and goes on printing.
    esperar(lambda: not conectado(servicio), "fiscald ve caer el broker")
    c = servicio.pedir("GET", "/v1/impresoras").json["central"]
    assert c["problema"], c
    assert "fiscald_central_conectado 0" in servicio.pedir("GET", "/metrics").texto
    assert servicio.imprimir("hasar", tique("Local"), "local")["estado"] == "hecho"
    epson.orden("end-keepalives")
    for t in servicio.pedir("GET", "/v1/trabajos?impresora=epson").json["trabajos"]:
        servicio.terminado(t["id"])
    esperar(lambda: re.search(r"fiscald_central_sin_publicar 3\b",
                              servicio.pedir("GET", "/metrics").texto),
            "los resultados esperan al broker")
    assert "central" in servicio.errores()

    # The service stops (its results still unsent) and jobs wait at the
    # broker for it.
    servicio.cerrar()
    broker.arrancar()
    esperar(lambda: central.conexiones > conexiones, "la central vuelve a conectarse")
    for c in ("h0", "h1"):
        central.enviar("caja1", "hasar", {"clave": c, "ordenes": tique(f"Cola {c}")})
    servicio.arrancar()
    for c in claves:
        assert central.final("caja1", "epson", c)["estado"] == "hecho"
    for c in ("h0", "h1"):
        assert central.final("caja1", "hasar", c)["estado"] == "hecho"
    for c in claves:
        assert epson.texto_rollo().count(f"Venta {c}") == 1
    for c in ("h0", "h1"):
        assert simuladores["hasar"].texto_rollo().count(f"Cola {c}") == 1
    esperar(lambda: "fiscald_central_sin_publicar 0" in servicio.pedir("GET", "/metrics").texto,
            "el broker confirma todo")


def test_el_trabajo_y_su_resultado_van_juntos_al_diario(tmp_path, servicio, simuladores, central):
    """A job from head office and the result owed for it are one write: when
    the journal cannot take the result, the job is not there either, the
    message is not acknowledged, and it arrives again once it can."""
    esperar(lambda: conectado(servicio), "fiscald se conecta al broker")
    db = sqlite3.connect(tmp_path / "trabajos.db", timeout=60, isolation_level=None)
    db.execute("CREATE TRIGGER sin_lugar BEFORE INSERT ON resultados_central "
               "BEGIN SELECT RAISE(ABORT, 'sin lugar para el resultado'); END")
    central.enviar("caja1", "epson", {"clave": "junta", "ordenes": tique("Junta")})
    esperar(lambda: "sin lugar para el resultado" in servicio.errores(),
            "el diario no toma el resultado")
    assert db.execute("SELECT COUNT(*) FROM trabajos WHERE clave = 'junta'").fetchone()[0] == 0
    db.execute("DROP TRIGGER sin_lugar")
    db.close()
    assert central.final("caja1", "epson", "junta")["estado"] == "hecho"
    assert simuladores["epson"].texto_rollo().count("Junta") == 1


class BrokerQueRechaza:
    """A broker whose permissions leave the till out: it takes the
    connection and refuses every subscription (0x80 in the SUBACK), as
    brokers that check them at subscription do. (mosquitto grants it to an
    MQTT 3.1.1 client and then sends nothing.)"""

    def __init__(self):
        self.servidor = socket.create_server(("127.0.0.1", 0))
        self.puerto = self.servidor.getsockname()[1]
        threading.Thread(target=self._aceptar, daemon=True).start()

    def url(self):
        return f"mqtt://127.0.0.1:{self.puerto}"

    def _aceptar(self):
        while True:
            try:
                conexion, _ = self.servidor.accept()
            except OSError:
                return
            threading.Thread(target=self._atender, args=(conexion,), daemon=True).start()

    def _atender(self, conexion):
        with conexion, conexion.makefile("rb") as f:
            while cabeza := f.read(1):
                largo, peso = 0, 1
                while True:
                    b = f.read(1)[0]
                    largo, peso = largo + (b & 127) * peso, peso * 128
                    if b < 128:
                        break
                cuerpo = f.read(largo)
                tipo = cabeza[0] >> 4
                if tipo == 1:  # CONNECT: accepted
                    conexion.sendall(b"\x20\x02\x00\x00")
                elif tipo == 8:  # SUBSCRIBE: refused
                    conexion.sendall(b"\x90\x03" + cuerpo[:2] + b"\x80")
                elif tipo == 12:  # PINGREQ
                    conexion.sendall(b"\xd0\x00")
                elif tipo == 14:  # DISCONNECT
                    return

    def parar(self):
        self.servidor.close()


def test_una_suscripcion_rechazada_es_un_problema(tmp_path, simuladores):
    """A broker that takes the connection and refuses the jobs' topic: no
    job would ever arrive, and the service says so instead of conectado."""
    broker = BrokerQueRechaza()
    s = Servicio(tmp_path, simuladores, extra=ini_central(broker))
    try:
        def problema():
            c = s.pedir("GET", "/v1/impresoras").json["central"]
            return "suscripcion" in (c["problema"] or "") and c
        c = esperar(problema, "el servicio dice que el broker rechazo la suscripcion")
        assert c["conectado"] is False and "drvfiscal/caja1/+/trabajos" in c["problema"], c
        assert "fiscald_central_conectado 0" in s.pedir("GET", "/metrics").texto
        # The till prints all the same.
        assert s.imprimir("hasar", tique("Sin central"), "local")["estado"] == "hecho"
    finally:
        s.cerrar()
        broker.parar()


def test_kill_9_antes_de_confirmar_y_a_mitad_de_tique(tmp_path, servicio, simuladores, broker,
                                                      central):
    esperar(lambda: conectado(servicio), "fiscald se conecta al broker")
    hasar = simuladores["hasar"]
    # The journal cannot take the job: the message arrives and is not
    # acknowledged. The service dies then.
    db = sqlite3.connect(tmp_path / "trabajos.db", timeout=60, isolation_level=None)
    db.execute("BEGIN EXCLUSIVE")
    central.enviar("caja1", "hasar", {"clave": "sin-confirmar", "ordenes": tique("Primera")})
    esperar(lambda: re.search(r"Sending PUBLISH to drvfiscal/caja1 .*hasar/trabajos",
                              broker.texto_log()), "el broker entrega el trabajo")
    fin_de_conexion = re.compile(r"Client drvfiscal/caja1 (closed its connection|disconnected)|"
                                 r"Socket error on client drvfiscal/caja1")
    finales = len(fin_de_conexion.findall(broker.texto_log()))
    servicio.matar()
    db.execute("ROLLBACK")
    db.close()
    # An acknowledgement would come before the broker sees the connection end.
    esperar(lambda: len(fin_de_conexion.findall(broker.texto_log())) > finales,
            "el broker ve terminar la conexion")
    assert not re.search(r"Received PUBACK from drvfiscal/caja1", broker.texto_log())

    # After the restart it arrives again, and prints once.
    servicio.arrancar()
    assert central.final("caja1", "hasar", "sin-confirmar")["estado"] == "hecho"

    # The service dies in the middle of a ticket sent by head office.
    sostener(hasar, ITEM)
    central.enviar("caja1", "hasar", {"clave": "cortada", "ordenes": tique("Cortada")})
    esperar(lambda: hasar.tramas(ITEM) and hasar.esperas(), "la impresora trabaja en el articulo")
    servicio.matar_trabajador(trabajador_de(servicio, "libdrvhasar"), signal.SIGSTOP)
    central.enviar("caja1", "hasar", {"clave": "detras", "ordenes": tique("Detras")})
    esperar(lambda: len(servicio.pedir("GET", "/v1/trabajos").json["trabajos"]) == 3,
            "el trabajo de detras llega al diario")
    servicio.matar()
    hasar.orden("end-keepalives")
    esperar(lambda: hasar.respuestas(ITEM), "la impresora termina el articulo")
    servicio.arrancar()
    # The cut ticket is settled as over HTTP (never closed: cancelled), and
    # head office hears of it; the job behind it prints once.
    r = central.final("caja1", "hasar", "cortada", ("fallido",))
    assert r["incierto"]["documento_abierto"] is True, r
    assert central.final("caja1", "hasar", "detras")["estado"] == "hecho"
    rollo = hasar.texto_rollo()
    assert rollo.count("Primera") == 1 and rollo.count("Detras") == 1
    assert len(hasar.tramas(CERRAR)) == 2


def test_un_trabajo_incierto_se_publica_y_otra_vez_al_resolverse(servicio, simuladores, central):
    esperar(lambda: conectado(servicio), "fiscald se conecta al broker")
    epson = simuladores["epson"]
    # The worker dies in the middle of the job while the printer is
    # frozen: nobody can know yet whether it printed.
    epson.detener()
    central.enviar("caja1", "epson", {"clave": "dudosa", "ordenes": tique("Dudosa")})
    esperar(lambda: any(t["estado"] == "imprimiendo" for t in
                        servicio.pedir("GET", "/v1/trabajos").json["trabajos"]), "empieza")
    servicio.matar_trabajador(trabajador_de(servicio, "libdrvepson"))
    r = central.final("caja1", "epson", "dudosa")
    assert r["estado"] == "incierto" and "senal 9" in r["incierto"]["motivo"], r
    # The printer answers again and settles it: head office hears the end.
    epson.continuar()
    r = central.final("caja1", "epson", "dudosa", ("fallido",))
    assert r["resuelto"]["impreso"] is False, r
    assert [x["estado"] for x in central.de("caja1", "epson", "dudosa")] == ["incierto", "fallido"]
    assert len(epson.tramas(CERRAR)) == 0


def test_una_flota_de_tres_cajas(tmp_path, broker, central):
    cajas = []
    try:
        for n in range(3):
            carpeta = tmp_path / f"caja{n}"
            carpeta.mkdir()
            sims = {p: Simulador(p, carpeta) for p in ("epson", "hasar")}
            cajas.append((sims, None))
            cajas[-1] = (sims, Servicio(carpeta, sims, extra=ini_central(broker, f"caja{n}")))
        for _, s in cajas:
            esperar(lambda: conectado(s), "cada caja se conecta al broker")
        enviados = []
        for i in range(60):
            tienda, impresora = f"caja{i % 3}", ("epson", "hasar")[(i // 3) % 2]
            clave = f"doc-{i}"
            central.enviar(tienda, impresora, {"clave": clave, "documento": {
                "tipo": "tique", "items": [{"descripcion": f"Articulo {i}", "cantidad": 1,
                                            "precio": "10.00", "iva": "21"}]}})
            enviados.append((tienda, impresora, clave))
        resultados = [central.final(*e) for e in enviados]
        assert all(r["estado"] == "hecho" for r in resultados), resultados
        assert len({r["id"] for r in resultados}) == 60
        # Ten documents for each printer, each printed once.
        for sims, _ in cajas:
            for sim in sims.values():
                assert len(sim.tramas(CERRAR)) == 10
    finally:
        for sims, s in cajas:
            if s:
                s.cerrar()
            for sim in sims.values():
                sim.cerrar()
