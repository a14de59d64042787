#!/usr/bin/env python3
"""The fetch example of docs/web.md, run as written in headless Chromium.

The js block of "From a web point of sale" is loaded into a page of
another origin (a blank page served here), which calls fiscald with
simulated printers: a good sale on each protocol, a page whose origin the
service does not allow, and a service that is not running. Each ends with
what the example promises: the ended job, or an error that says which of
the two failures it was. Every wait is for the script's answer, bounded
only to fail in time.

    prueba_fetch.py --fiscald F --fiscalsim S --trabajo DIR

Exit status 77 (skipped) when Chromium, its driver, Selenium or pytest are
missing (arranque.py).
"""

import pathlib
import re
import socket
import uuid

from arranque import (abrir_navegador, arrancar, cerrar, registro_al_fallar, servir_pagina,
                      verificar)

LIMITE_S = 180  # only to fail: the script answers when the example ends
TOKEN = "token-" + uuid.uuid4().hex
README = pathlib.Path(__file__).resolve().parents[2] / "docs" / "web.md"

VENTA = {"tipo": "tique",
         "items": [{"descripcion": "Yerba mate 1kg", "cantidad": 2, "precio": "150.50",
                    "iva": 21}],
         "pie": ["Gracias por su compra"]}


def ejemplo_fetch():
    """The js block of docs/web.md's web section that defines imprimirDocumento."""
    texto = README.read_text(encoding="utf-8")
    seccion = texto.split("## From a web point of sale", 1)[1].split("\n## ", 1)[0]
    bloques = [b for b in re.findall(r"```js\n(.*?)```", seccion, re.S)
               if "async function imprimirDocumento" in b]
    verificar(bloques, "la seccion web de docs/web.md no tiene el bloque js de imprimirDocumento")
    return bloques[0]


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def correr(navegador, origen, codigo, venta, fiscald):
    """Loads the example into a page of `origen` and runs its function:
    {"trabajo": ...} or {"error": message}."""
    navegador.get(origen + "/")
    navegador.execute_script(
        "const s = document.createElement('script'); s.textContent = arguments[0];"
        "document.head.appendChild(s);", codigo)
    return navegador.execute_async_script(
        "const [venta, fiscald, listo] = arguments;"
        "imprimirDocumento(venta, fiscald).then((trabajo) => listo({trabajo}),"
        "  (e) => listo({error: String(e && e.message)}));", venta, fiscald)


def escenario(navegador, servicio, simuladores, permitido, ajeno):
    codigo = ejemplo_fetch()
    base = f"http://{servicio.host}:{servicio.puerto}"

    # An origin fiscald does not list: the browser gives the page nothing
    # but a TypeError, and the example tells it from a service down.
    antes = len(simuladores["epson"].tramas())
    trabajos = servicio.pedir("GET", "/v1/trabajos?limite=200").json["trabajos"]
    r = correr(navegador, ajeno, codigo, {"documento": VENTA},
               {"url": base, "token": TOKEN, "impresora": "epson"})
    verificar("error" in r and ajeno in r["error"] and "Origenes" in r["error"],
              f"origen no permitido: {r}")
    verificar(len(simuladores["epson"].tramas()) == antes, "el origen no permitido imprimio")
    verificar(servicio.pedir("GET", "/v1/trabajos?limite=200").json["trabajos"] == trabajos,
              "el origen no permitido encolo un trabajo")

    # Nothing listening: it gives up after its tries, saying so.
    apagado = f"http://127.0.0.1:{puerto_libre()}"
    r = correr(navegador, permitido, codigo, {"documento": VENTA},
               {"url": apagado, "token": TOKEN, "impresora": "epson"})
    verificar("error" in r and "no responde" in r["error"] and apagado in r["error"],
              f"servicio apagado: {r}")

    for impresora, sim in simuladores.items():
        venta = {"documento": VENTA}
        r = correr(navegador, permitido, codigo, venta,
                   {"url": base, "token": TOKEN, "impresora": impresora})
        verificar("trabajo" in r, f"{impresora}: la venta no se imprimio: {r}")
        t = r["trabajo"]
        verificar(t["estado"] == "hecho", f"{impresora}: {t}")
        documento = t["documento"]
        verificar(documento["totales"]["total"] == "301.00" and documento["numero"] >= 1,
                  f"{impresora}: {documento}")
        verificar(sim.texto_rollo().count("Yerba mate 1kg") == 1,
                  f"el rollo de {impresora} no tiene la venta una vez")


def main():
    a = arrancar()
    banco, carpeta = a.banco, a.carpeta

    paginas = [servir_pagina() for _ in range(2)]
    (_, permitido), (_, ajeno) = paginas
    simuladores, servicio, navegador = {}, None, None
    try:
        for protocolo in ("epson", "hasar"):
            simuladores[protocolo] = banco.Simulador(protocolo, carpeta)
        servicio = banco.Servicio(carpeta, simuladores, token=TOKEN, origenes=permitido)
        navegador = abrir_navegador(a.chromium, a.driver, str(carpeta / "chromium"))
        navegador.set_script_timeout(LIMITE_S)
        with registro_al_fallar(carpeta):
            escenario(navegador, servicio, simuladores, permitido, ajeno)
    finally:
        cerrar(navegador, servicio, simuladores)
        for s, _ in paginas:
            s.shutdown()
    print("fetch: bien")


if __name__ == "__main__":
    main()
