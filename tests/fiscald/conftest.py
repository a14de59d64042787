"""fiscald end to end: the service with its printers simulated by fiscalsim
on pseudo-terminals, spoken to over HTTP with the standard library.

The build passes the programs: FISCALD and FISCALD_FISCALSIM. Every wait
is for progress (a job's state, a frame in the printer's journal, a
process gone); the limit only keeps a broken run from hanging.
"""

import http.client
import json
import os
import re
import signal
import subprocess
import time
import urllib.parse

import pytest

FISCALD = os.environ.get("FISCALD", "fiscald")
FISCALSIM = os.environ.get("FISCALD_FISCALSIM", "fiscalsim")
LIMITE = 180  # seconds, for anything a loaded machine might take

# Command codes on the line, the same in both protocols.
CERRAR = "45"
ITEM = "42"


# What a sanitizer writes when it finds a fault (ASan, LSan, UBSan, TSan).
INFORME_SANITIZER = re.compile(r"(ERROR|WARNING): \w+Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")


def sin_informes(archivo, quien):
    """Fails when a program wrote a sanitizer's report on its standard
    error: a fault in the product even when no answer changed."""
    texto = archivo.read_text(errors="replace") if archivo.exists() else ""
    informe = INFORME_SANITIZER.search(texto)
    if informe:
        raise AssertionError(f"{quien} informo una falla ({archivo}):\n"
                             f"{texto[max(0, informe.start() - 200):informe.start() + 3000]}")


def esperar(condicion, que, limite=LIMITE):
    fin = time.monotonic() + limite
    while True:
        valor = condicion()
        if valor:
            return valor
        if time.monotonic() > fin:
            raise AssertionError(f"no llego a pasar: {que}")
        time.sleep(0.02)


def tique(descripcion, precio="10.00", pago=None):
    """The orders of a ticket with one item."""
    return [
        {"orden": 216, "textos": [""] * 11 + ["T"]},
        {"orden": 218, "textos": [descripcion, "", "", "", "1", precio, "", "21", "", "", "T"]},
        {"orden": 222, "textos": ["Efectivo", pago or precio]},
        {"orden": 224, "textos": ["Gracias"]},
    ]


class Simulador:
    """A running fiscalsim: its line, roll and journal; orders go to its
    standard input ("nak 2", "fault-command 45; keepalives 0.2,3")."""

    def __init__(self, protocolo, carpeta, *opciones):
        self.protocolo = protocolo
        self.rollo = carpeta / f"rollo-{protocolo}.txt"
        self.diario = carpeta / f"diario-{protocolo}.jsonl"
        self.errores = carpeta / f"fiscalsim-{protocolo}.err"
        with open(self.errores, "a") as errores:
            self.proceso = subprocess.Popen(
                [FISCALSIM, "--protocol", protocolo, "--roll", str(self.rollo),
                 "--journal", str(self.diario), "--work-scale", "0", *opciones],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errores, text=True)
        self.ruta = self.proceso.stdout.readline().strip()
        if not self.ruta:
            self.cerrar()
            pytest.fail(f"fiscalsim --protocol {protocolo} no arranco")

    def orden(self, texto):
        """Gives an order and returns once it is in effect: the next frame
        meets it."""
        self.proceso.stdin.write(texto + "\n")
        self.proceso.stdin.flush()
        respuesta = self.proceso.stdout.readline().strip()
        assert respuesta == "ok", f"fiscalsim no tomo {texto!r}: {respuesta!r}"

    def eventos(self):
        if not self.diario.exists():
            return []
        lineas = self.diario.read_text().splitlines()
        # The last line may be half written.
        return [json.loads(l) for l in lineas if l.strip().endswith("}")]

    def tramas(self, codigo=None):
        """Frames the printer received, of one command code if given."""
        return [e for e in self.eventos() if e["dir"] == "rx" and e["tipo"] == "trama"
                and (codigo is None or e.get("cmd") == codigo)]

    def respuestas(self, codigo):
        return [e for e in self.eventos() if e["dir"] == "tx" and e["tipo"] == "respuesta"
                and e.get("cmd") == codigo]

    def esperas(self):
        return [e for e in self.eventos() if e["dir"] == "tx" and e["tipo"] == "espera"]

    def texto_rollo(self):
        return self.rollo.read_bytes().decode("cp1252") if self.rollo.exists() else ""

    def detener(self):
        os.kill(self.proceso.pid, signal.SIGSTOP)

    def continuar(self):
        os.kill(self.proceso.pid, signal.SIGCONT)

    def cerrar(self):
        """Ends the simulator; fails if it had ended by itself, or ended
        otherwise than asked, or a sanitizer spoke."""
        if self.proceso.poll() is not None:
            sin_informes(self.errores, "fiscalsim")
            raise AssertionError(f"fiscalsim --protocol {self.protocolo} termino solo, con "
                                 f"estado {self.proceso.returncode}: {self.errores.read_text()}")
        self.continuar()
        self.proceso.terminate()
        estado = self.proceso.wait(timeout=30)
        sin_informes(self.errores, "fiscalsim")
        assert estado in (0, -signal.SIGTERM), \
            f"fiscalsim --protocol {self.protocolo} termino con estado {estado}"


class Respuesta:
    def __init__(self, estado, cabeceras, cuerpo):
        self.estado = estado
        self.cabeceras = cabeceras
        self.texto = cuerpo.decode("utf-8", "replace")
        try:
            self.json = json.loads(self.texto) if self.texto else None
        except ValueError:
            self.json = None

    def __repr__(self):
        return f"<{self.estado} {self.texto[:300]}>"


def hijos(pid):
    """The processes the given one started (its workers)."""
    encontrados = []
    try:
        for tarea in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tarea}/children") as f:
                encontrados += [int(p) for p in f.read().split()]
    except FileNotFoundError:
        pass
    return encontrados


def vivo(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1][0] != "Z"
    except (FileNotFoundError, IndexError):
        return False


def trabajador_de(servicio, biblioteca):
    """The worker of the service that loaded that library."""
    for pid in servicio.trabajadores():
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            if biblioteca.encode() in f.read():
                return pid
    return None


def matar_trabajador_en_un_trabajo(servicio, sim, impresora, otra):
    """Freezes the printer, sends it a ticket and kills its worker once the
    job has begun; returns the job's id, the dead worker and the worker of
    the other printer."""
    sim.detener()
    id = servicio.enviar(impresora, tique("Cortado"), "cortado").json["id"]
    esperar(lambda: servicio.trabajo(id)["estado"] == "imprimiendo", "empieza el trabajo")
    muerto = trabajador_de(servicio, f"drv{impresora}")
    otro = trabajador_de(servicio, f"drv{otra}")
    servicio.matar_trabajador(muerto)
    return id, muerto, otro


class Servicio:
    """fiscald with one printer per simulator, [Impresora epson] and
    [Impresora hasar], its configuration and journal in `carpeta`;
    `mas_parametros`, more lines of each printer's parameter file.
    `programa` runs the service (a Windows build under Wine: the loader
    and the .exe), `ruta` names a file of this machine to it, and
    `puertos` gives a printer's COM port number (2 when not given)."""

    def __init__(self, carpeta, simuladores, token="", origenes="", tipo="TQ", extra="",
                 entorno=None, listas=True, mas_parametros="", programa=None, ruta=str,
                 puertos=None):
        self.carpeta = carpeta
        self.programa = list(programa or [FISCALD])
        self.ruta = ruta
        self.token = token
        self.entorno = entorno
        self.listas = listas
        self.simuladores = simuladores
        self.config = carpeta / "fiscald.ini"
        lineas = ["[Servicio]", "Escuchar=127.0.0.1:0", f"Token={token}",
                  f"Origenes={origenes}", "Diario=trabajos.db", extra]
        for i, (nombre, sim) in enumerate(simuladores.items()):
            parametros = carpeta / f"{nombre}.ini"
            puerto = (puertos or {}).get(nombre, 2)
            parametros.write_text(
                f"[Impresora Fiscal]\nGrabacion=12/12/26 10:00:00\nLP_ImpresoraPuerto={puerto}\n"
                f"LP_TipoComprobante={tipo}\nLP_TipoIva=I\nLP_EmiteFAC=1\nLP_PreMaximo=100000\n"
                f"{mas_parametros}[Puertos]\nCOM{puerto}={sim.ruta}\n")
            lineas += [f"[Impresora {nombre}]", f"Driver={sim.protocolo}",
                       f"Parametros={parametros.name}"]
        self.config.write_text("\n".join(lineas) + "\n")
        self.proceso = None
        # Workers seen, and processes whose end the test caused; a test
        # whose driver falls over on purpose sets caidas_esperadas.
        self.vistos = set()
        self.esperados = set()
        self.caidas_esperadas = False
        self.arrancar()

    def arrancar(self):
        self.salida_errores = open(self.carpeta / "fiscald.err", "a")
        self.proceso = subprocess.Popen([*self.programa, "--config", self.ruta(self.config)],
                                        stdout=subprocess.PIPE, stderr=self.salida_errores,
                                        text=True, env={**os.environ, **(self.entorno or {})})
        url = self.proceso.stdout.readline().strip()
        if not url:
            self.proceso.wait(timeout=30)
            pytest.fail(f"fiscald no arranco: {(self.carpeta / 'fiscald.err').read_text()}")
        partes = urllib.parse.urlsplit(url)
        self.host, self.puerto = partes.hostname, partes.port
        # Ready once every printer has answered its first question.
        if self.listas:
            esperar(lambda: all(i["estado"] == "lista" for i in self.impresoras()),
                    "las impresoras quedan listas")
        self.vistos.update(self.trabajadores())

    def matar(self):
        """kill -9 of the service; returns once it and its workers are gone."""
        self.esperados.add(self.proceso.pid)
        self._terminar(self.proceso.kill)

    def detener(self):
        """SIGTERM, as the system stops it; the test waits for the end."""
        self.esperados.add(self.proceso.pid)
        self.esperados.update(self.trabajadores())
        self.proceso.terminate()

    def matar_trabajador(self, pid, senal=signal.SIGKILL):
        """Kills a worker, one whose end the service must overcome."""
        self.esperados.add(pid)
        os.kill(pid, senal)

    def cerrar(self):
        """Ends the service. Fails when a sanitizer spoke, when the service
        had ended by itself or does not end cleanly when asked, or when a
        worker ended that the test did not end."""
        try:
            if self.proceso is None:
                return
            # Killed, stopped or closed already by the test.
            esperado = self.proceso.pid in self.esperados
            vivo_al_cerrar = self.proceso.poll() is None
            perdidos = [p for p in self.vistos if p not in self.esperados and not vivo(p)]
            if vivo_al_cerrar:
                self._terminar(self.proceso.terminate)
            sin_informes(self.carpeta / "fiscald.err", "fiscald")
            if esperado:
                return
            assert vivo_al_cerrar, (f"fiscald termino solo, con estado {self.proceso.returncode}: "
                                    f"{self.errores()[-3000:]}")
            # A Windows build runs under Wine, whose own end and processes
            # say nothing of the service's.
            if self.programa != [FISCALD]:
                return
            assert self.proceso.returncode == 0, \
                f"fiscald termino con estado {self.proceso.returncode}: {self.errores()[-3000:]}"
            assert self.caidas_esperadas or not perdidos, \
                f"termino el trabajador {perdidos} sin que la prueba lo matara: {self.errores()[-3000:]}"
        finally:
            self.salida_errores.close()

    def _terminar(self, como):
        trabajadores = self.trabajadores()
        # They end with the service.
        self.esperados.update(trabajadores + [self.proceso.pid])
        como()
        self.proceso.wait(timeout=60)
        esperar(lambda: not any(vivo(p) for p in trabajadores), "los trabajadores terminan")
        self.salida_errores.close()

    def errores(self):
        """What the service wrote on its standard error so far."""
        return (self.carpeta / "fiscald.err").read_text()

    def trabajadores(self):
        pids = hijos(self.proceso.pid)
        self.vistos.update(pids)
        return pids

    def pedir(self, metodo, ruta, cuerpo=None, cabeceras=None, token=True):
        c = http.client.HTTPConnection(self.host, self.puerto, timeout=LIMITE)
        h = dict(cabeceras or {})
        if token and self.token:
            h.setdefault("Authorization", f"Bearer {self.token}")
        if cuerpo is not None:
            if not isinstance(cuerpo, (bytes, str)):
                cuerpo = json.dumps(cuerpo)
            h.setdefault("Content-Type", "application/json")
        c.request(metodo, ruta, body=cuerpo, headers=h)
        r = c.getresponse()
        respuesta = Respuesta(r.status, {k.lower(): v for k, v in r.getheaders()}, r.read())
        c.close()
        return respuesta

    def impresoras(self):
        r = self.pedir("GET", "/v1/impresoras")
        assert r.estado == 200, r
        return r.json["impresoras"]

    def impresora(self, nombre):
        return next(i for i in self.impresoras() if i["nombre"] == nombre)

    def enviar(self, impresora, ordenes, clave, esperar_s=None, al_fallar=None):
        cuerpo = {"ordenes": ordenes}
        if al_fallar:
            cuerpo["al_fallar"] = al_fallar
        ruta = f"/v1/impresoras/{impresora}/trabajos"
        if esperar_s:
            ruta += f"?esperar={esperar_s}"
        return self.pedir("POST", ruta, cuerpo, {"Idempotency-Key": clave})

    def imprimir(self, impresora, ordenes, clave, al_fallar=None):
        """Sends a job and returns it once it has ended, however long a
        loaded machine takes."""
        r = self.enviar(impresora, ordenes, clave, esperar_s=60, al_fallar=al_fallar)
        assert r.estado in (200, 202), r
        return r.json if r.estado == 200 else self.terminado(r.json["id"])

    def trabajo(self, id):
        r = self.pedir("GET", f"/v1/trabajos/{id}")
        assert r.estado == 200, r
        return r.json

    def terminado(self, id):
        """The job once it has ended, waiting for it."""
        def fin():
            t = self.trabajo(id)
            return t if t["estado"] in ("hecho", "fallido", "incierto", "cancelado") else None
        return esperar(fin, f"termina el trabajo {id}")


@pytest.fixture
def simuladores(tmp_path):
    sims = {p: Simulador(p, tmp_path) for p in ("epson", "hasar")}
    yield sims
    for s in sims.values():
        s.cerrar()


@pytest.fixture
def servicio(tmp_path, simuladores):
    s = Servicio(tmp_path, simuladores)
    yield s
    s.cerrar()


# A run in which nothing ran and something was skipped (a module that
# skips itself at import, for want of a package) ends with status 77 and
# says why: CTest shows it skipped, not passed.
SALTEAR = 77
_corridas = {"pasaron": 0, "salteadas": []}


def _anotar(informe):
    if informe.skipped:
        motivo = informe.longrepr[2] if isinstance(informe.longrepr, tuple) else informe.longrepr
        _corridas["salteadas"].append(f"{informe.nodeid}: {motivo}")
    elif informe.passed and getattr(informe, "when", "call") == "call":
        _corridas["pasaron"] += 1


def pytest_collectreport(report):
    if report.skipped:
        _anotar(report)


def pytest_runtest_logreport(report):
    _anotar(report)


def pytest_sessionfinish(session, exitstatus):
    # 5: nothing collected, as when the only module skipped at import.
    if exitstatus in (0, 5) and not _corridas["pasaron"] and _corridas["salteadas"]:
        for motivo in _corridas["salteadas"]:
            print(f"se saltea: {motivo}")
        session.exitstatus = SALTEAR
