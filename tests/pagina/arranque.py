"""What the browser tests of fiscald start and end with.

arrancar() reads --fiscald, --fiscalsim and --trabajo (and any other options
named), finds Chromium and its driver, loads fiscald's own test fixture
(tests/fiscald/conftest.py, which reads the programs from the environment)
and makes an empty working folder that holds the profile.
abrir_navegador() opens headless Chromium; cerrar() closes it, the service
and the simulators, whichever were opened. Without Chromium, its driver,
Selenium or pytest (which the fixture imports) the test is skipped: exit
status 77.
"""

import argparse
import contextlib
import http.server
import os
import pathlib
import shutil
import ssl
import sys
import threading
from types import SimpleNamespace

SALTEAR = 77


def saltear(motivo):
    print(f"pagina: se saltea: {motivo}")
    sys.exit(SALTEAR)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    saltear("falta python3-selenium (tools/instalar.sh lo instala)")


class Fallo(AssertionError):
    pass


def verificar(condicion, mensaje):
    if not condicion:
        raise Fallo(mensaje)


def chromium_y_driver():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver") or (
        "/usr/lib/chromium/chromedriver" if os.path.exists("/usr/lib/chromium/chromedriver") else None)
    if not chromium:
        saltear("no hay chromium (tools/instalar.sh lo instala)")
    if not driver:
        saltear("no hay chromedriver (paquete chromium-driver)")
    return chromium, driver


def arrancar(*opciones):
    """The options read, Chromium and its driver, the fixture (banco) and
    the working folder (carpeta)."""
    p = argparse.ArgumentParser()
    for a in ("fiscald", "fiscalsim", "trabajo"):
        p.add_argument("--" + a, required=True)
    for a in opciones:
        p.add_argument("--" + a)
    args = p.parse_args()
    chromium, driver = chromium_y_driver()

    # fiscald's own test fixture, which reads the programs from these.
    os.environ["FISCALD"] = os.path.abspath(args.fiscald)
    os.environ["FISCALD_FISCALSIM"] = os.path.abspath(args.fiscalsim)
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fiscald"))
    try:
        import conftest as banco
    except ImportError as e:
        saltear(f"falta {e.name} (tools/instalar.sh lo instala)")

    carpeta = pathlib.Path(args.trabajo).resolve()
    shutil.rmtree(carpeta, ignore_errors=True)
    carpeta.mkdir(parents=True)
    # No default profile file: each printer names its own.
    os.environ["XDG_CONFIG_HOME"] = str(carpeta / "perfil")
    os.environ["HOME"] = str(carpeta)
    return SimpleNamespace(args=args, chromium=chromium, driver=driver, banco=banco, carpeta=carpeta)


def abrir_navegador(chromium, driver, carpeta, ancho=1024, alto=900, opciones=()):
    """Headless Chromium; `opciones`, more command-line switches."""
    os.makedirs(carpeta, exist_ok=True)
    o = webdriver.ChromeOptions()
    o.binary_location = chromium
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", f"--window-size={ancho},{alto}",
              "--disable-extensions", "--no-first-run", f"--user-data-dir={carpeta}", *opciones):
        o.add_argument(a)
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver, log_path=os.path.join(carpeta, "chromedriver.log")),
                            options=o)


CLIENTE = pathlib.Path(__file__).resolve().parents[2] / "fiscald" / "pagina" / "cliente.js"


class PaginaEnBlanco(http.server.BaseHTTPRequestHandler):
    """A blank page, and beside it fiscald's client, as a point of sale on a
    public site ships its own copy."""

    def do_GET(self):
        tipo = "text/html; charset=utf-8"
        cuerpo = b"<!doctype html><meta charset=utf-8><title>caja</title>"
        if self.path == "/cliente.js":
            tipo, cuerpo = "text/javascript; charset=utf-8", CLIENTE.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", tipo)
        self.send_header("Content-Length", str(len(cuerpo)))
        self.end_headers()
        self.wfile.write(cuerpo)

    def log_message(self, *args):
        pass


def servir_pagina(certificado=None):
    """The blank page on a port of its own, an origin that is not fiscald's;
    over https with `certificado` (its certificate and key files)."""
    s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), PaginaEnBlanco)
    esquema = "http"
    if certificado:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(*certificado)
        s.socket = ctx.wrap_socket(s.socket, server_side=True)
        esquema = "https"
    threading.Thread(target=s.serve_forever, daemon=True).start()
    return s, f"{esquema}://127.0.0.1:{s.server_address[1]}"


@contextlib.contextmanager
def registro_al_fallar(carpeta):
    """On a failure, what fiscald wrote on its standard error, then the failure."""
    try:
        yield
    except Exception:
        print("--- fiscald ---\n" + (carpeta / "fiscald.err").read_text(errors="replace"),
              file=sys.stderr)
        raise


def cerrar(navegador, servicio, simuladores):
    if navegador:
        navegador.quit()
    if servicio:
        servicio.cerrar()
    for s in simuladores.values():
        s.cerrar()
