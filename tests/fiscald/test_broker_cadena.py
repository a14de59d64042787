"""The chain's shipped broker configuration (central/mosquitto/cadena.conf
and its ACL) run as it is, only its ports and paths changed: what it
acknowledged survives a kill -9, a day of results waits for head office,
and a till reaches only its own topics."""

import json
import pathlib
import shutil
import signal
import subprocess
import threading
import time

import pytest

from conftest import esperar
from test_central import MOSQUITTO, certificados, puerto_libre

paho = pytest.importorskip("paho.mqtt.client")
if not shutil.which("openssl") or not shutil.which("mosquitto_passwd"):
    pytest.skip("faltan openssl o mosquitto_passwd", allow_module_level=True)

CADENA = pathlib.Path(__file__).resolve().parents[2] / "central" / "mosquitto"
CLAVES = {"central": "secreto-central", "caja1": "secreto-1", "caja2": "secreto-2"}


class BrokerCadena:
    def __init__(self, carpeta):
        self.carpeta = carpeta
        ca, cert, llave = certificados(carpeta)
        self.ca = ca
        claves = carpeta / "drvfiscal.passwd"
        for i, (usuario, clave) in enumerate(CLAVES.items()):
            subprocess.run(["mosquitto_passwd", "-b"] + (["-c"] if i == 0 else []) +
                           [str(claves), usuario, clave], check=True, capture_output=True)
        shutil.copy(CADENA / "acl", carpeta / "drvfiscal.acl")
        self.puerto, self.tls = puerto_libre(), puerto_libre()
        texto = (CADENA / "cadena.conf").read_text()
        for antes, despues in [
                ("/var/lib/mosquitto/", f"{carpeta}/"),
                ("/etc/mosquitto/drvfiscal.passwd", str(claves)),
                ("/etc/mosquitto/drvfiscal.acl", str(carpeta / "drvfiscal.acl")),
                ("/etc/mosquitto/certs/broker.crt", str(cert)),
                ("/etc/mosquitto/certs/broker.key", str(llave)),
                ("listener 8883\n", f"listener {self.tls} 127.0.0.1\n"),
                ("listener 1883 127.0.0.1", f"listener {self.puerto} 127.0.0.1")]:
            assert antes in texto, antes
            texto = texto.replace(antes, despues)
        # Run as root, mosquitto would drop to its own user otherwise.
        texto += f"user root\nlog_dest file {carpeta}/mosquitto.log\n"
        (carpeta / "mosquitto.conf").write_text(texto)
        self.arrancar()

    def arrancar(self):
        desde = len(self.log())
        self.proceso = subprocess.Popen([MOSQUITTO, "-c", str(self.carpeta / "mosquitto.conf")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        esperar(lambda: self.proceso.poll() is not None and pytest.fail("mosquitto no arranco")
                or f"listen socket on port {self.puerto}" in self.log()[desde:],
                "el broker escucha")

    def log(self):
        archivo = self.carpeta / "mosquitto.log"
        return archivo.read_text(errors="replace") if archivo.exists() else ""

    def guardado(self):
        archivo = self.carpeta / "mosquitto.db"
        return archivo.read_bytes() if archivo.exists() else b""

    def matar(self):
        self.proceso.send_signal(signal.SIGKILL)
        self.proceso.wait(timeout=60)

    def parar(self):
        if self.proceso.poll() is None:
            self.proceso.terminate()
            self.proceso.wait(timeout=60)


class Cliente:
    """A persistent session of `usuario`, over TLS, that keeps what it gets."""

    def __init__(self, broker, usuario, suscripciones=()):
        self.lock = threading.Lock()
        self.mensajes = []
        self.suscripciones = list(suscripciones)
        self.conectado = threading.Event()
        self.suscrito = threading.Event()
        self.c = paho.Client(client_id=f"drvfiscal/{usuario}", clean_session=False)
        self.c.username_pw_set(usuario, CLAVES[usuario])
        self.c.tls_set(ca_certs=str(broker.ca))
        self.c.max_inflight_messages_set(1000)
        self.c.max_queued_messages_set(0)
        self.c.on_connect = self._conectado
        self.c.on_subscribe = lambda *a: self.suscrito.set()
        self.c.on_message = self._mensaje
        self.c.connect("127.0.0.1", broker.tls, keepalive=30)
        self.c.loop_start()
        esperar(self.conectado.is_set, f"{usuario} se conecta")
        if self.suscripciones:
            esperar(self.suscrito.is_set, f"{usuario} se suscribe")

    def _conectado(self, cliente, datos, banderas, rc):
        assert rc == 0, rc
        if self.suscripciones:
            cliente.subscribe([(t, 1) for t in self.suscripciones])
        self.conectado.set()

    def _mensaje(self, cliente, datos, m):
        with self.lock:
            self.mensajes.append((m.topic, m.payload.decode()))

    def recibidos(self, topico=None):
        with self.lock:
            return [p for t, p in self.mensajes if topico is None or t == topico]

    def publicar(self, topico, cuerpos):
        """Each message once the broker acknowledged it."""
        infos = [self.c.publish(topico, c, qos=1) for c in cuerpos]
        esperar(lambda: all(i.is_published() for i in infos), f"el broker toma {topico}")

    def cerrar(self):
        self.c.disconnect()
        self.c.loop_stop()


@pytest.fixture
def broker(tmp_path):
    b = BrokerCadena(tmp_path)
    yield b
    b.parar()


def test_kill_9_con_trabajos_para_una_caja_apagada(broker):
    # The till has been on line once: its session waits for its jobs.
    caja = Cliente(broker, "caja1", ["drvfiscal/caja1/+/trabajos"])
    caja.cerrar()
    central = Cliente(broker, "central")
    trabajos = [json.dumps({"clave": f"v-{i}", "documento": {"tipo": "cierre_x"}})
                for i in range(10)]
    central.publicar("drvfiscal/caja1/epson/trabajos", trabajos)
    central.cerrar()
    # mosquitto acknowledges a message before the same turn of its loop saves
    # it: a kill inside that turn loses it, which head office's publishing
    # again covers. Killed once the last one is on disk, nothing may be lost.
    esperar(lambda: b"v-9" in broker.guardado(), "el broker guarda los trabajos")
    broker.matar()
    broker.arrancar()
    caja = Cliente(broker, "caja1", ["drvfiscal/caja1/+/trabajos"])
    esperar(lambda: len(caja.recibidos()) >= 10, "la caja recibe sus 10 trabajos")
    assert sorted(caja.recibidos()) == sorted(trabajos)
    caja.cerrar()


def test_cinco_mil_resultados_con_la_central_ausente(broker):
    central = Cliente(broker, "central", ["drvfiscal/+/+/resultados/+"])
    central.cerrar()
    caja = Cliente(broker, "caja1")
    inicio = time.monotonic()
    for lote in range(10):
        caja.publicar("drvfiscal/caja1/epson/resultados/r",
                      [json.dumps({"estado": "hecho", "n": i})
                       for i in range(lote * 500, lote * 500 + 500)])
    publicados = time.monotonic() - inicio
    caja.cerrar()
    central = Cliente(broker, "central", ["drvfiscal/+/+/resultados/+"])
    esperar(lambda: len(central.recibidos()) >= 5000, "llegan los 5000 resultados")
    assert sorted(json.loads(p)["n"] for p in central.recibidos()) == list(range(5000))
    central.cerrar()
    print(f"5000 resultados publicados en {publicados:.1f} s con guardado en cada cambio")


def test_una_caja_solo_llega_a_sus_topicos(broker):
    caja2 = Cliente(broker, "caja2", ["drvfiscal/caja2/+/trabajos", "drvfiscal/caja2/+/acciones"])
    caja1 = Cliente(broker, "caja1", ["drvfiscal/caja1/#"])
    central = Cliente(broker, "central", ["drvfiscal/+/+/resultados/+"])
    # A till may not send jobs (its own or another's), settle, nor speak
    # for another till; the broker drops those messages.
    caja1.publicar("drvfiscal/caja2/epson/trabajos", ['{"clave": "ajena"}'])
    caja1.publicar("drvfiscal/caja1/epson/trabajos", ['{"clave": "propia"}'])
    caja1.publicar("drvfiscal/caja2/epson/acciones", ['{"clave": "x", "accion": "cancelar"}'])
    caja1.publicar("drvfiscal/caja2/epson/resultados/x", ['{"estado": "hecho", "falso": 1}'])
    # Then what is allowed, in order after them.
    caja1.publicar("drvfiscal/caja1/epson/resultados/x", ['{"estado": "hecho"}'])
    central.publicar("drvfiscal/caja2/epson/trabajos", ['{"clave": "de-la-central"}'])
    central.publicar("drvfiscal/caja1/epson/trabajos", ['{"clave": "para-caja1"}'])
    esperar(lambda: caja2.recibidos() and caja1.recibidos("drvfiscal/caja1/epson/trabajos")
            and central.recibidos(), "llegan los permitidos")
    assert caja2.recibidos() == ['{"clave": "de-la-central"}']
    assert caja1.recibidos("drvfiscal/caja1/epson/trabajos") == ['{"clave": "para-caja1"}']
    assert central.recibidos() == ['{"estado": "hecho"}']
    for c in (caja1, caja2, central):
        c.cerrar()
