#!/usr/bin/python3
"""Documents through fiscalcentral and a mosquitto broker to hundreds of
simulated tills: light MQTT clients that answer each job as a till's
fiscald does (a result on resultados/{clave}), so that no printer is
needed. Measures the documents per second sustained and the time head
office adds over the broker's own round trip.

    bench/central_bench.py [--build build] [--tiendas 1000] [--tasa 100]
                           [--segundos 30] [--persistencia]

The tills run in a process of their own, every session on one event loop,
so that they cost what they would cost a broker and nothing more. Two runs
at the same rate (open loop: each document at its time, whatever the
others do) against the same tills:
  broker solo       a client publishes each job to a till and times its
                    result: the broker's round trip under that load;
  por fiscalcentral POST .../documentos?esperar=30, answered 200 with the
                    till's result: the whole path a back office sees.
"agrega" is the difference of the two at each percentile. --persistencia
runs the broker with the chain's saving on every change (central/mosquitto).
"""

import argparse
import http.client
import json
import pathlib
import resource
import selectors
import socket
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
    return {p: round(xs[min(len(xs) - 1, int(len(xs) * p / 100))] * 1000, 1)
            for p in (50, 90, 99)}


def cajas(puerto, n):
    """`n` tills on one event loop, each a persistent session that answers
    every job with a printed result. Prints "listas" once all subscribed."""
    sel = selectors.DefaultSelector()
    pendientes = set()

    def mensaje(c, datos, m):
        _, tienda, impresora, _ = m.topic.split("/")
        j = json.loads(m.payload)
        c.publish(f"{PREFIJO}/{tienda}/{impresora}/resultados/{j['clave']}",
                  json.dumps({"id": j["clave"], "estado": "hecho", "clave": j["clave"],
                              "documento": {"numero": 1}}), qos=1)

    for i in range(n):
        tienda = f"caja{i}"
        c = mqtt.Client(client_id=f"{PREFIJO}/{tienda}", clean_session=False)

        def conectado(c, datos, banderas, rc, tienda=tienda):
            c.subscribe(f"{PREFIJO}/{tienda}/+/trabajos", 1)
            c.publish(f"{PREFIJO}/{tienda}/estado", json.dumps(
                {"estado": "en_linea", "tienda": tienda}), qos=1, retain=True)

        c.on_connect = conectado
        c.on_subscribe = lambda c, *a: pendientes.discard(c)
        c.on_message = mensaje
        c.connect("127.0.0.1", puerto, keepalive=60)
        pendientes.add(c)
        sel.register(c.socket(), selectors.EVENT_READ, c)
    avisado = False
    ultimo = time.monotonic()
    while True:
        for clave, _ in sel.select(timeout=1):
            c = clave.data
            c.loop_read()
            if c.want_write():
                c.loop_write()
        if not pendientes and not avisado:
            print("listas", flush=True)
            avisado = True
        if time.monotonic() - ultimo > 5:
            for clave in list(sel.get_map().values()):
                clave.data.loop_misc()
            ultimo = time.monotonic()


def abierto(tasa, segundos, enviar):
    """Calls enviar(i) at its time for every i, on a pool of threads;
    returns what each call returned."""
    total = int(tasa * segundos)
    inicio = time.perf_counter()
    futuros = []
    with ThreadPoolExecutor(max_workers=128) as pool:
        for i in range(total):
            espera = inicio + i / tasa - time.perf_counter()
            if espera > 0:
                time.sleep(espera)
            futuros.append(pool.submit(enviar, i))
        resultados = [f.result() for f in futuros]
    return resultados, time.perf_counter() - inicio


def broker_solo(puerto, tiendas, tasa, segundos):
    """The broker alone: jobs to the tills at the rate, each timed to its result."""
    salida = {}
    llegadas = {}
    cond = threading.Condition()

    def resultado(c, datos, m):
        clave = m.topic.rsplit("/", 1)[1]
        with cond:
            llegadas[clave] = time.perf_counter()
            cond.notify_all()

    c = mqtt.Client(client_id="bench-sonda", clean_session=True)
    c.on_message = resultado
    suscrito = threading.Event()
    c.on_subscribe = lambda *a: suscrito.set()
    c.connect("127.0.0.1", puerto)
    c.loop_start()
    c.subscribe(f"{PREFIJO}/+/+/resultados/#", 1)
    suscrito.wait(30)

    def enviar(i):
        clave = f"sonda-{i}"
        salida[clave] = time.perf_counter()
        c.publish(f"{PREFIJO}/caja{i % tiendas}/epson/trabajos",
                  json.dumps({"clave": clave, "documento": {"tipo": "tique"}}), qos=1)
        with cond:
            cond.wait_for(lambda: clave in llegadas, timeout=60)
            return clave in llegadas, llegadas.get(clave, 0) - salida[clave]

    resultados, duracion = abierto(tasa, segundos, enviar)
    c.loop_stop()
    c.disconnect()
    return resultados, duracion


def por_central(puerto_http, tiendas, tasa, segundos):
    local = threading.local()

    def enviar(i):
        if not hasattr(local, "c"):
            local.c = http.client.HTTPConnection("127.0.0.1", puerto_http, timeout=60)
        t = time.perf_counter()
        local.c.request("POST", f"/v1/tiendas/caja{i % tiendas}/impresoras/epson/"
                        "documentos?esperar=30",
                        body=json.dumps({"tipo": "tique", "items": []}),
                        headers={"Idempotency-Key": f"bench-{i}",
                                 "Content-Type": "application/json"})
        r = local.c.getresponse()
        r.read()
        return r.status == 200, time.perf_counter() - t

    return abierto(tasa, segundos, enviar)


def informe(nombre, resultados, duracion, tasa):
    bien = [t for ok, t in resultados if ok]
    print(f"{nombre}: {len(bien)} de {len(resultados)} con resultado, "
          f"{len(bien) / duracion:.0f} por segundo (pedidos {tasa:.0f}); "
          f"ms {percentiles(bien)}", flush=True)
    return bien


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--build", default="build")
    a.add_argument("--tiendas", type=int, default=1000)
    a.add_argument("--tasa", type=float, default=100)
    a.add_argument("--segundos", type=float, default=30)
    a.add_argument("--persistencia", action="store_true")
    a.add_argument("--cajas", type=int, help=argparse.SUPPRESS)  # the tills' process
    a.add_argument("--puerto", type=int, help=argparse.SUPPRESS)
    args = a.parse_args()
    # Every till is a connection, at the broker and in the tills' process.
    _, duro = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (duro, duro))
    if args.cajas:
        return cajas(args.puerto, args.cajas)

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
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", puerto), timeout=1).close()
                break
            except OSError:
                time.sleep(0.1)
        t0 = time.monotonic()
        tills = subprocess.Popen([sys.executable, __file__, "--cajas", str(args.tiendas),
                                  "--puerto", str(puerto)], stdout=subprocess.PIPE, text=True)
        if tills.stdout.readline().strip() != "listas":
            sys.exit("las cajas no se conectaron")
        print(f"{args.tiendas} cajas conectadas en {time.monotonic() - t0:.1f} s", flush=True)
        central = None
        try:
            solo = informe("broker solo", *broker_solo(puerto, args.tiendas, args.tasa,
                                                        args.segundos), args.tasa)
            (d / "central.ini").write_text(f"[Servicio]\nEscuchar=127.0.0.1:0\n"
                                           f"Diario={d}/central.db\n\n[Broker]\n"
                                           f"Broker=mqtt://127.0.0.1:{puerto}\n")
            central = subprocess.Popen([str(programa), "--config", str(d / "central.ini")],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
            url = central.stdout.readline().strip()
            puerto_http = int(url.rsplit(":", 1)[1])
            # Head office knows every till (their retained states) before the run.
            for _ in range(600):
                c = http.client.HTTPConnection("127.0.0.1", puerto_http, timeout=30)
                c.request("GET", "/v1/tiendas")
                if len(json.loads(c.getresponse().read())["tiendas"]) >= args.tiendas:
                    break
                time.sleep(0.1)
            resultados, duracion = por_central(puerto_http, args.tiendas, args.tasa,
                                               args.segundos)
            total = informe("por fiscalcentral", resultados, duracion, args.tasa)
        finally:
            if central:
                central.terminate()
                central.wait()
            tills.kill()
            broker.terminate()
            broker.wait()
    a, b = percentiles(total), percentiles(solo)
    print(f"agrega fiscalcentral (ms): { {p: round(a[p] - b[p], 1) for p in a} }")
    return 0 if len(total) == len(resultados) else 1


if __name__ == "__main__":
    sys.exit(main())
