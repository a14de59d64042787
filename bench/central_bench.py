#!/usr/bin/env python3
"""Documents through fiscalcentral and a mosquitto broker to hundreds of
simulated tills: light MQTT clients that answer each job as a till's
fiscald does (a result on resultados/{clave}), so that no printer is
needed. Measures the documents per second sustained and the time head
office adds over the broker's own round trip.

    bench/central_bench.py [--build build] [--tiendas 1000] [--tasa 100]
                           [--segundos 30] [--persistencia]

First the broker's round trip alone: a client publishes a job to a till
and waits for its result. Then the same through fiscalcentral: POST
.../documentos?esperar=30 at --tasa a second (open loop, a pool of
client threads), each answered 200 with the till's result. "agrega" is
the difference of the two at each percentile. --persistencia runs the
broker with the chain's saving on every change (central/mosquitto).
"""

import argparse
import http.client
import json
import pathlib
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import paho.mqtt.client as mqtt

PREFIJO = "drvfiscal"


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def percentiles(xs):
    xs = sorted(xs)
    return {p: xs[min(len(xs) - 1, int(len(xs) * p / 100))] * 1000 for p in (50, 90, 99)}


class Cajas:
    """`n` tills, each a persistent MQTT session that answers its jobs."""

    def __init__(self, puerto, n):
        self.clientes = []
        listas = threading.Semaphore(0)
        for i in range(n):
            tienda = f"caja{i}"
            c = mqtt.Client(client_id=f"{PREFIJO}/{tienda}", clean_session=False)

            def conectado(c, datos, banderas, rc, tienda=tienda):
                c.subscribe(f"{PREFIJO}/{tienda}/+/trabajos", 1)
                c.publish(f"{PREFIJO}/{tienda}/estado", json.dumps(
                    {"estado": "en_linea", "tienda": tienda}), qos=1, retain=True)
                listas.release()

            def mensaje(c, datos, m):
                partes = m.topic.split("/")
                j = json.loads(m.payload)
                c.publish(f"{PREFIJO}/{partes[1]}/{partes[2]}/resultados/{j['clave']}",
                          json.dumps({"id": j["clave"], "estado": "hecho", "clave": j["clave"],
                                      "documento": {"numero": 1}}), qos=1)

            c.on_connect = conectado
            c.on_message = mensaje
            c.connect("127.0.0.1", puerto, keepalive=60)
            c.loop_start()
            self.clientes.append(c)
        for _ in range(n):
            listas.acquire(timeout=120)

    def cerrar(self):
        for c in self.clientes:
            c.loop_stop()
            c.disconnect()


def ida_y_vuelta_broker(puerto, tiendas, cantidad):
    """The broker alone: a job to a till and its result, one at a time."""
    llegada = threading.Event()
    c = mqtt.Client(client_id="bench-sonda", clean_session=True)
    c.on_message = lambda *a: llegada.set()
    c.connect("127.0.0.1", puerto)
    c.loop_start()
    c.subscribe(f"{PREFIJO}/+/+/resultados/#", 1)
    time.sleep(0.5)
    tiempos = []
    for i in range(cantidad):
        llegada.clear()
        t0 = time.perf_counter()
        c.publish(f"{PREFIJO}/caja{i % tiendas}/epson/trabajos",
                  json.dumps({"clave": f"sonda-{i}", "documento": {"tipo": "tique"}}), qos=1)
        llegada.wait(30)
        tiempos.append(time.perf_counter() - t0)
    c.loop_stop()
    c.disconnect()
    return tiempos


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--build", default="build")
    a.add_argument("--tiendas", type=int, default=1000)
    a.add_argument("--tasa", type=float, default=100)
    a.add_argument("--segundos", type=float, default=30)
    a.add_argument("--persistencia", action="store_true")
    args = a.parse_args()
    programa = pathlib.Path(args.build) / "central" / "fiscalcentral"
    with tempfile.TemporaryDirectory() as d:
        d = pathlib.Path(d)
        puerto = puerto_libre()
        conf = (f"listener {puerto} 127.0.0.1\nallow_anonymous true\nmax_queued_messages 1000000\n"
                f"max_inflight_messages 1000\nuser root\n")
        if args.persistencia:
            conf += (f"persistence true\npersistence_location {d}/\nautosave_on_changes true\n"
                     "autosave_interval 1\n")
        (d / "mosquitto.conf").write_text(conf)
        broker = subprocess.Popen(["/usr/sbin/mosquitto", "-c", str(d / "mosquitto.conf")],
                                  stderr=subprocess.DEVNULL)
        time.sleep(1)
        t0 = time.monotonic()
        cajas = Cajas(puerto, args.tiendas)
        print(f"{args.tiendas} cajas conectadas en {time.monotonic() - t0:.1f} s")
        rtt = ida_y_vuelta_broker(puerto, args.tiendas, 200)
        (d / "central.ini").write_text(f"[Servicio]\nEscuchar=127.0.0.1:0\n\n[Broker]\n"
                                       f"Broker=mqtt://127.0.0.1:{puerto}\n")
        central = subprocess.Popen([str(programa), "--config", str(d / "central.ini")],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        url = central.stdout.readline().strip()
        puerto_http = int(url.rsplit(":", 1)[1])
        time.sleep(2)

        local = threading.local()

        def enviar(i):
            if not hasattr(local, "c"):
                local.c = http.client.HTTPConnection("127.0.0.1", puerto_http, timeout=60)
            t = time.perf_counter()
            local.c.request("POST", f"/v1/tiendas/caja{i % args.tiendas}/impresoras/epson/"
                            "documentos?esperar=30",
                            body=json.dumps({"tipo": "tique", "items": []}),
                            headers={"Idempotency-Key": f"bench-{i}",
                                     "Content-Type": "application/json"})
            r = local.c.getresponse()
            r.read()
            return r.status, time.perf_counter() - t

        total = int(args.tasa * args.segundos)
        inicio = time.perf_counter()
        futuros = []
        with ThreadPoolExecutor(max_workers=128) as pool:
            for i in range(total):
                # Open loop: each document at its time, whatever the others do.
                espera = inicio + i / args.tasa - time.perf_counter()
                if espera > 0:
                    time.sleep(espera)
                futuros.append(pool.submit(enviar, i))
            resultados = [f.result() for f in futuros]
        duracion = time.perf_counter() - inicio
        central.terminate()
        central.wait()
        cajas.cerrar()
        broker.terminate()
        broker.wait()
    bien = [t for s, t in resultados if s == 200]
    print(f"broker solo (ms): {percentiles(rtt)}")
    print(f"por fiscalcentral (ms): {percentiles(bien)}")
    agrega = {p: percentiles(bien)[p] - percentiles(rtt)[p] for p in (50, 90, 99)}
    print(f"agrega (ms): {agrega}")
    print(f"{len(bien)} de {total} documentos con resultado en {duracion:.1f} s: "
          f"{len(bien) / duracion:.0f} por segundo (pedidos {args.tasa:.0f})")
    return 0 if len(bien) == total else 1


if __name__ == "__main__":
    sys.exit(main())
