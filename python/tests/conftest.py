"""Both drivers against simulated printers of their protocols (fiscalsim)
on pseudo-terminals, each with its own printer number, port and parameter
section in a profile folder of the test session.

The build passes the exact files: DRVFISCAL_BIBLIOTECA_EPSON,
DRVFISCAL_BIBLIOTECA_HASAR, DRVFISCAL_FISCALSIM; without them the libraries
are looked up as Driver("epson") does and fiscalsim on the PATH.
"""

import json
import os
import shutil
import subprocess

import pytest

import drvfiscal

# Printer number and COM port of each protocol.
IMPRESORAS = {"epson": ("1", 3), "hasar": ("2", 4)}


def biblioteca(protocolo):
    return os.environ.get(f"DRVFISCAL_BIBLIOTECA_{protocolo.upper()}", protocolo)


class Simulador:
    """A running fiscalsim: its line, its paper roll and its journal."""

    def __init__(self, programa, protocolo, carpeta):
        self.rollo = carpeta / f"rollo-{protocolo}.txt"
        self.diario = carpeta / f"diario-{protocolo}.jsonl"
        self.proceso = subprocess.Popen(
            [programa, "--protocol", protocolo, "--roll", str(self.rollo),
             "--journal", str(self.diario)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        # It prints the path of its line once it serves it.
        self.ruta = self.proceso.stdout.readline().strip()
        if not self.ruta:
            self.cerrar()
            pytest.fail(f"fiscalsim --protocol {protocolo} no arranco")

    def texto_rollo(self):
        return self.rollo.read_bytes().decode("cp1252") if self.rollo.exists() else ""

    def recibidas(self):
        """The frames the printer got so far. A frame is noted before it is
        answered, so a call that returned finds its frames here; the host's
        last ACK may be noted later and is left out."""
        if not self.diario.exists():
            return []
        eventos = [json.loads(l) for l in self.diario.read_text().splitlines() if l.strip()]
        return [e for e in eventos if e.get("dir") == "rx" and e.get("tipo") == "trama"]

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait(timeout=30)


@pytest.fixture(scope="session")
def simuladores(tmp_path_factory):
    programa = os.environ.get("DRVFISCAL_FISCALSIM") or shutil.which("fiscalsim")
    if not programa:
        pytest.skip("no se encuentra fiscalsim (DRVFISCAL_FISCALSIM)")
    carpeta = tmp_path_factory.mktemp("impresoras")
    # The drivers read the default profile file at each call: it must be the
    # session's before the first order.
    os.environ["XDG_CONFIG_HOME"] = str(carpeta)
    sims = {p: Simulador(programa, p, carpeta) for p in IMPRESORAS}
    ini = ["[Puertos]"]
    ini += [f"COM{puerto}={sims[p].ruta}" for p, (_, puerto) in IMPRESORAS.items()]
    for p, (numero, puerto) in IMPRESORAS.items():
        ini += [f"[Impresora Fiscal{numero}]", "Grabacion=12/12/26 10:00:00",
                f"LP_ImpresoraPuerto={puerto}", "LP_TipoComprobante=TQ",
                "LP_PermitirAcentos=S"]
    (carpeta / "drvfiscal").mkdir()
    (carpeta / "drvfiscal" / "fiscal.ini").write_text("\n".join(ini) + "\n")
    yield sims
    for s in sims.values():
        s.cerrar()


@pytest.fixture(params=sorted(IMPRESORAS))
def impresora(request, simuladores):
    """A driver with its printer: (Driver, Simulador)."""
    protocolo = request.param
    driver = drvfiscal.Driver(biblioteca(protocolo), impresora=IMPRESORAS[protocolo][0])
    driver.cajas = False
    return driver, simuladores[protocolo]
