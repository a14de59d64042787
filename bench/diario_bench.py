#!/usr/bin/env python3
"""fiscald with a journal at a shop's scale: a journal filled with a million
ended jobs (five orders each, a ticket's), then what a till asks of it
timed: /metrics, GET /v1/impresoras, the page's list of jobs and a new
sale's commit (POST without ?esperar: answered once the job is on disk).

    bench/diario_bench.py [--build build] [--trabajos 1000000] [--pedidos 200]

The journal is filled directly with SQLite, as the service writes it, after
the service has made it once; the printer has no port, so that the new
sales stay queued and only the journal is measured. Each figure is the
median and the 99th percentile of --pedidos requests, each on a connection
of its own as a point of sale opens them.
"""

import argparse
import http.client
import json
import pathlib
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

PEDIDO = {"al_fallar": "cancelar", "ordenes": [
    {"orden": 216, "textos": [""] * 11 + ["T"]},
    {"orden": 218, "textos": ["Yerba mate 1kg", "", "", "", "2", "150.50", "", "21", "", "", "T"]},
    {"orden": 218, "textos": ["Azucar", "", "", "", "1", "99.99", "", "21", "", "", "T"]},
    {"orden": 222, "textos": ["Efectivo", "400.99"]},
    {"orden": 224, "textos": ["Gracias por su compra"]}]}
RESULTADO = json.dumps({"orden": 224, "error": False, "mensaje": "", "ultimo_comprobante": 1})


def arrancar(fiscald, config):
    p = subprocess.Popen([fiscald, "--config", str(config)], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    url = urllib.parse.urlsplit(p.stdout.readline().strip())
    if not url.port:
        sys.exit("fiscald no arranco")
    return p, url


def llenar(db, trabajos):
    c = sqlite3.connect(db, isolation_level=None)
    c.execute("PRAGMA synchronous=OFF")
    c.execute("BEGIN")
    cuerpo = json.dumps(PEDIDO)
    hora = "2026-01-01T10:00:00.000Z"

    def filas():
        for i in range(trabajos):
            yield (f"t{i:08d}", "caja1", f"k{i}", cuerpo, "hecho", hora, hora)

    c.executemany("INSERT INTO trabajos (id, impresora, clave, cuerpo, estado, creado, terminado) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)", filas())

    def ordenes():
        for i in range(trabajos):
            for n, o in enumerate(PEDIDO["ordenes"], 1):
                yield (f"t{i:08d}", n, o["orden"], hora, hora, RESULTADO)

    c.executemany("INSERT INTO ordenes (trabajo, posicion, orden, empezada, terminada, resultado) "
                  "VALUES (?, ?, ?, ?, ?, ?)", ordenes())
    c.execute("COMMIT")
    c.close()


def medir(url, n, metodo, ruta, cuerpo=None, cabeceras=None):
    tiempos = []
    for i in range(n):
        h = dict(cabeceras(i) if cabeceras else {})
        datos = None
        if cuerpo is not None:
            datos = json.dumps(cuerpo).encode()
            h["Content-Type"] = "application/json"
        c = http.client.HTTPConnection(url.hostname, url.port, timeout=60)
        t = time.perf_counter()
        c.request(metodo, ruta, body=datos, headers=h)
        r = c.getresponse()
        r.read()
        tiempos.append(time.perf_counter() - t)
        c.close()
        if r.status >= 300 and r.status != 202:
            sys.exit(f"{metodo} {ruta}: {r.status}")
    tiempos.sort()
    return statistics.median(tiempos) * 1000, tiempos[int(len(tiempos) * 0.99) - 1] * 1000


def main():
    raiz = pathlib.Path(__file__).resolve().parents[1]
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--build", default=str(raiz / "build"))
    a.add_argument("--trabajos", type=int, default=1_000_000)
    a.add_argument("--pedidos", type=int, default=200)
    args = a.parse_args()
    fiscald = pathlib.Path(args.build) / "fiscald" / "fiscald"

    with tempfile.TemporaryDirectory() as d:
        carpeta = pathlib.Path(d)
        (carpeta / "caja1.ini").write_text(
            "[Impresora Fiscal]\nLP_ImpresoraPuerto=2\nLP_TipoComprobante=TQ\n"
            f"[Puertos]\nCOM2={carpeta}/no-hay-impresora\n")
        config = carpeta / "fiscald.ini"
        config.write_text("[Servicio]\nEscuchar=127.0.0.1:0\nDiario=trabajos.db\n"
                          "[Impresora caja1]\nDriver=epson\nParametros=caja1.ini\n")
        p, _ = arrancar(fiscald, config)
        p.terminate()
        p.wait()
        t = time.monotonic()
        llenar(carpeta / "trabajos.db", args.trabajos)
        print(f"diario con {args.trabajos} trabajos en {time.monotonic() - t:.0f} s, "
              f"{(carpeta / 'trabajos.db').stat().st_size >> 20} MiB")

        t = time.monotonic()
        p, url = arrancar(fiscald, config)
        print(f"fiscald arranca en {time.monotonic() - t:.1f} s")
        try:
            n = args.pedidos
            filas = [
                ("GET /metrics", medir(url, n, "GET", "/metrics")),
                ("GET /v1/impresoras", medir(url, n, "GET", "/v1/impresoras")),
                ("GET /v1/trabajos?limite=20 (la pagina)",
                 medir(url, n, "GET", "/v1/trabajos?limite=20")),
                ("POST una venta nueva (commit)",
                 medir(url, n, "POST", "/v1/impresoras/caja1/trabajos", PEDIDO,
                       lambda i: {"Idempotency-Key": f"nueva-{i}"})),
            ]
        finally:
            p.terminate()
            p.wait()
        print(f"{'pedido':42} {'mediana ms':>10} {'p99 ms':>8}")
        for que, (mediana, p99) in filas:
            print(f"{que:42} {mediana:10.2f} {p99:8.2f}")


if __name__ == "__main__":
    main()
