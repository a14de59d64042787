#!/usr/bin/env python3
"""The same ticket through fiscald and through `fiscalhost --sesion`, against
fiscalsim paced at a line speed: the ratio of wall times, and the CPU the
service spends per job (the service's own threads apart from its worker).

    bench/fiscald_bench.py [--build build] [--tickets 20] [--baud 9600 115200]
                           [--protocolo epson] [--rondas 3] [--fiscald OTHER_FISCALD]

Both sides run the tickets one after the other in one process that keeps
the library loaded: fiscalhost in a single --sesion, fiscald with its
worker, each job sent with ?esperar and the next one after it ended. The
rounds alternate the two sides and the best of each is compared, so that
other work on the machine weighs less; "fuera del driver" is the median
job's wall time outside the driver's calls, the least of the rounds (the
driver's time is read from /metrics between jobs, a reading the service's
CPU includes). The client speaks HTTP/1.1 over one kept-alive connection
with as little work of its own as a client can do (http.client parses
every answer's headers as mail), so that what is measured is the service.
"""

import argparse
import json
import os
import pathlib
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.parse

ORDENES = [
    (216, [""] * 11 + ["T"]),
    (218, ["Yerba mate 1kg", "", "", "", "2", "150.50", "", "21", "", "", "T"]),
    (218, ["Azucar", "", "", "", "1", "99.99", "", "21", "", "", "T"]),
    (222, ["Efectivo", "400.99"]),
    (224, ["Gracias por su compra"]),
]


def linea_sesion(orden, textos):
    return " ".join([str(orden)] + ["'" + t + "'" for t in textos])


class Simulador:
    def __init__(self, programa, protocolo, baud, carpeta):
        self.proceso = subprocess.Popen(
            [programa, "--protocol", protocolo, "--baud", str(baud), "--work-scale", "0"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.ruta = self.proceso.stdout.readline().strip()
        self.parametros = carpeta / f"param-{baud}.ini"
        self.parametros.write_text(
            "[Impresora Fiscal]\nGrabacion=12/12/26 10:00:00\nLP_ImpresoraPuerto=2\n"
            f"LP_ImpresoraConfig={baud},N,8,1\nLP_TipoComprobante=TQ\n"
            f"[Puertos]\nCOM2={self.ruta}\n")

    def cerrar(self):
        self.proceso.terminate()
        self.proceso.wait()


class Cliente:
    """One kept-alive HTTP/1.1 connection; the service's answers carry a
    Content-Length."""

    def __init__(self, url):
        self.host = url.netloc
        self.conexion = socket.create_connection((url.hostname, url.port))
        self.conexion.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.entrada = self.conexion.makefile("rb")

    def pedir(self, metodo, ruta, cuerpo=b"", cabeceras=None):
        cabeza = [f"{metodo} {ruta} HTTP/1.1", f"Host: {self.host}",
                  f"Content-Length: {len(cuerpo)}"]
        cabeza += [f"{k}: {v}" for k, v in (cabeceras or {}).items()]
        self.conexion.sendall(("\r\n".join(cabeza) + "\r\n\r\n").encode() + cuerpo)
        estado = int(self.entrada.readline().split()[1])
        largo = 0
        while (linea := self.entrada.readline()) not in (b"\r\n", b""):
            nombre, _, valor = linea.partition(b":")
            if nombre.strip().lower() == b"content-length":
                largo = int(valor)
        return estado, self.entrada.read(largo)

    def cerrar(self):
        self.entrada.close()
        self.conexion.close()


def cpu(pid):
    """User plus system CPU seconds of a process."""
    with open(f"/proc/{pid}/stat") as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / os.sysconf("SC_CLK_TCK")


def commit_sincrono(carpeta):
    """Median time of a synchronous commit in WAL mode in this folder: the
    service waits for one at every order's start and end."""
    db = sqlite3.connect(carpeta / "prueba.db", isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=FULL")
    db.execute("CREATE TABLE t (x)")
    tiempos = []
    for n in range(100):
        inicio = time.monotonic()
        db.execute("INSERT INTO t VALUES (?)", (n,))
        tiempos.append(time.monotonic() - inicio)
    db.close()
    return sorted(tiempos)[len(tiempos) // 2]


def por_sesion(host, biblioteca, sim, tickets, carpeta):
    sesion = carpeta / "sesion.txt"
    sesion.write_text("\n".join(linea_sesion(o, t) for _ in range(tickets) for o, t in ORDENES))
    inicio = time.monotonic()
    r = subprocess.run([host, "--lib", biblioteca, "--sin-cajas", "--parametros",
                        str(sim.parametros), "--sesion", str(sesion)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                       env={**os.environ, "DISPLAY": ""})
    if r.returncode != 0:
        sys.exit(f"fiscalhost fallo: {r.stderr}")
    return time.monotonic() - inicio


def por_servicio(fiscald, protocolo, sim, tickets, carpeta):
    config = carpeta / f"fiscald-{sim.ruta.replace('/', '_')}.ini"
    config.write_text(f"[Servicio]\nEscuchar=127.0.0.1:0\nDiario=diario-{time.monotonic_ns()}.db\n"
                      f"[Impresora caja]\nDriver={protocolo}\nParametros={sim.parametros}\n")
    servicio = subprocess.Popen([fiscald, "--config", str(config)], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
    try:
        return medir_servicio(servicio, tickets)
    finally:
        servicio.terminate()
        servicio.wait()


def medir_servicio(servicio, tickets):
    c = Cliente(urllib.parse.urlsplit(servicio.stdout.readline().strip()))

    def pedir(metodo, ruta, cuerpo=b"", cabeceras=None):
        estado, respuesta = c.pedir(metodo, ruta, cuerpo, cabeceras)
        return estado, json.loads(respuesta)

    while pedir("GET", "/v1/impresoras")[1]["impresoras"][0]["estado"] != "lista":
        time.sleep(0.05)
    # The worker is a child of the printer's thread.
    trabajador = next(int(p) for t in os.listdir(f"/proc/{servicio.pid}/task")
                      for p in open(f"/proc/{servicio.pid}/task/{t}/children").read().split())
    cuerpo = json.dumps({"ordenes": [{"orden": o, "textos": t} for o, t in ORDENES]}).encode()
    def en_el_driver():
        metricas = c.pedir("GET", "/metrics")[1].decode()
        return sum(float(l.split()[-1]) for l in metricas.splitlines()
                   if l.startswith("fiscald_orden_segundos_sum"))

    cpu_servicio, cpu_trabajador = cpu(servicio.pid), cpu(trabajador)
    tiempos, fuera = [], []
    driver = en_el_driver()
    for n in range(tickets):
        inicio = time.monotonic()
        estado, t = pedir("POST", "/v1/impresoras/caja/trabajos?esperar=60", cuerpo,
                          {"Idempotency-Key": f"bench-{n}", "Content-Type": "application/json"})
        tiempos.append(time.monotonic() - inicio)
        if estado != 200 or t["estado"] != "hecho":
            sys.exit(f"fiscald: el trabajo {n} no termino bien: {t}")
        # Read between jobs, outside their times: what this one spent in
        # the driver.
        antes, driver = driver, en_el_driver()
        fuera.append(tiempos[-1] - (driver - antes))
    pared = sum(tiempos)
    # The median job: a job that met other work on the machine weighs no
    # more than one.
    fuera = sorted(fuera)[len(fuera) // 2] * 1000
    cpu_servicio = cpu(servicio.pid) - cpu_servicio
    cpu_trabajador = cpu(trabajador) - cpu_trabajador
    c.cerrar()
    return pared, cpu_servicio, cpu_trabajador, fuera


def main():
    raiz = pathlib.Path(__file__).resolve().parent.parent
    a = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    a.add_argument("--build", default=str(raiz / "build"))
    a.add_argument("--tickets", type=int, default=20)
    a.add_argument("--baud", type=int, nargs="+", default=[9600, 115200])
    a.add_argument("--protocolo", default="epson", choices=["epson", "hasar"])
    a.add_argument("--rondas", type=int, default=3)
    a.add_argument("--fiscald", help="another build of the service, to compare with this one")
    o = a.parse_args()
    build = pathlib.Path(o.build)
    fiscald = pathlib.Path(o.fiscald) if o.fiscald else build / "fiscald/fiscald"
    host = build / "host/fiscalhost"
    simulador = build / "simulador/fiscalsim"
    biblioteca = build / f"libdrv{o.protocolo}.so.1"

    print(f"{o.tickets} tiques de 5 ordenes por ronda, {o.protocolo}, de a uno; "
          f"{o.rondas} rondas alternadas, la mejor de cada lado")
    print(f"{'baudios':>8} {'sesion s':>9} {'servicio s':>11} {'razon':>7} "
          f"{'CPU servicio':>13} {'CPU trabajador':>15} {'fuera del driver':>17}   (por trabajo)")
    with tempfile.TemporaryDirectory() as tmp:
        carpeta = pathlib.Path(tmp)
        for baud in o.baud:
            sim = Simulador(str(simulador), o.protocolo, baud, carpeta)
            sesiones, servicios = [], []
            try:
                for _ in range(o.rondas):
                    sesiones.append(por_sesion(str(host), str(biblioteca), sim, o.tickets,
                                               carpeta))
                    servicios.append(por_servicio(str(fiscald), o.protocolo, sim, o.tickets,
                                                  carpeta))
            finally:
                sim.cerrar()
            sesion = min(sesiones)
            pared, cpu_s, cpu_t, _ = min(servicios)
            fuera = min(s[3] for s in servicios)
            por_trabajo = 1000 / o.tickets
            print(f"{baud:>8} {sesion:>9.2f} {pared:>11.2f} {pared / sesion:>7.3f} "
                  f"{cpu_s * por_trabajo:>10.1f} ms {cpu_t * por_trabajo:>12.1f} ms "
                  f"{fuera:>14.1f} ms")
        print(f"un commit sincrono del diario en este disco: "
              f"{commit_sincrono(carpeta) * 1000:.2f} ms (mediana)")


if __name__ == "__main__":
    main()
