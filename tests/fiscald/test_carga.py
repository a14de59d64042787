"""Load: 20 clients, each sending 10 tickets one after the other, on two
printers at once. Every job ends hecho, every ticket is once on its roll,
and each client's tickets come out in the order it sent them. And 200
clients holding long polls while a sale is answered. And the journal over
time: old jobs leave it, its counts stay right."""

import re
import sqlite3
import threading
import time

from conftest import CERRAR, Servicio, esperar, tique

CLIENTES = 20
TRABAJOS = 10


def test_20_clientes_por_10_trabajos_en_dos_impresoras(servicio, simuladores):
    enviados = {}  # client -> [(printer, job id, description)]
    errores = []

    def cliente(n):
        impresora = "epson" if n % 2 == 0 else "hasar"
        try:
            for k in range(TRABAJOS):
                descripcion = f"C{n:02d}T{k:02d}"
                r = servicio.enviar(impresora, tique(descripcion), f"cliente{n}-{k}")
                assert r.estado == 202, r
                enviados.setdefault(n, []).append((impresora, r.json["id"], descripcion))
        except Exception as e:  # reported below, from the test's own thread
            errores.append(e)

    hilos = [threading.Thread(target=cliente, args=(n,)) for n in range(CLIENTES)]
    for h in hilos:
        h.start()
    for h in hilos:
        h.join()
    assert not errores, errores

    for n, trabajos in enviados.items():
        assert len(trabajos) == TRABAJOS
        numeros = []
        for impresora, id, descripcion in trabajos:
            t = servicio.terminado(id)
            assert t["estado"] == "hecho", t
            numeros.append(t["resultados"][-1]["ultimo_comprobante"])
        # The printer numbered the client's tickets in the order it sent them.
        assert numeros == sorted(numeros) and len(set(numeros)) == TRABAJOS, (n, numeros)

    for impresora, sim in simuladores.items():
        rollo = sim.texto_rollo()
        vistos = re.findall(r"C\d\dT\d\d", rollo)
        esperados = [d for trabajos in enviados.values() for i, _, d in trabajos if i == impresora]
        assert sorted(vistos) == sorted(esperados), impresora
        for n in range(CLIENTES):
            propios = [v for v in vistos if v.startswith(f"C{n:02d}")]
            assert propios == sorted(propios)


ESPERAS = 200


def esperas_en_curso(servicio):
    m = servicio.pedir("GET", "/metrics")
    return int(re.search(r"^fiscald_esperas (\d+)$", m.texto, re.M).group(1))


def test_una_venta_y_salud_mientras_200_clientes_esperan(servicio, simuladores):
    hasar, epson = simuladores["hasar"], simuladores["epson"]
    # A stopped printer holds a job; 200 clients long-poll the one behind it.
    hasar.detener()
    retenido = servicio.enviar("hasar", tique("Retenido"), "retenido").json["id"]
    esperar(lambda: servicio.trabajo(retenido)["estado"] == "imprimiendo", "empieza el retenido")
    detras = servicio.enviar("hasar", tique("Detras"), "detras").json["id"]
    respuestas = []

    def esperar_largo():
        respuestas.append(servicio.pedir("GET", f"/v1/trabajos/{detras}?esperar=60"))

    hilos = [threading.Thread(target=esperar_largo) for _ in range(ESPERAS)]
    for h in hilos:
        h.start()
    # Every client has been heard: held in its wait, or answered at once.
    esperar(lambda: len(respuestas) + esperas_en_curso(servicio) == ESPERAS,
            "el servicio atiende a los 200 clientes")

    inicio = time.monotonic()
    salud = servicio.pedir("GET", "/salud")
    salud_s = time.monotonic() - inicio
    venta = servicio.enviar("epson", tique("Venta"), "venta", esperar_s=60)
    respondida = time.time()
    assert salud.estado == 200, salud
    assert venta.estado == 200 and venta.json["estado"] == "hecho", venta
    impresa = epson.respuestas(CERRAR)[-1]["t"]
    print(f"\n/salud en {salud_s * 1000:.0f} ms; la venta respondida "
          f"{(respondida - impresa) * 1000:.0f} ms despues de su cierre en la impresora, "
          f"con {esperas_en_curso(servicio)} esperas largas en curso")

    # The held waits end with the job, not by running out: the sale was
    # answered while they were held. Those past the service's limit were
    # answered at once, with when to ask again.
    hasar.continuar()
    for h in hilos:
        h.join()
    retenidas = [r for r in respuestas if r.estado == 200]
    assert retenidas and all(r.json["estado"] == "hecho" for r in retenidas), respuestas[:3]
    for r in respuestas:
        assert r.estado == 200 or (r.estado == 202 and "retry-after" in r.cabeceras), r


def cuentas_de_metrics(servicio):
    """fiscald_trabajos of /metrics: {(printer, state): count}."""
    texto = servicio.pedir("GET", "/metrics").texto
    return {(i, e): int(n) for i, e, n in re.findall(
        r'^fiscald_trabajos\{impresora="([^"]+)",estado="([^"]+)"\} (\d+)$', texto, re.M)}


def cuentas_del_diario(db):
    return {(i, e): n for i, e, n in db.execute(
        "SELECT impresora, estado, COUNT(*) FROM trabajos GROUP BY impresora, estado")}


def test_el_diario_guarda_los_dias_que_se_le_dice(tmp_path, simuladores):
    """ConservarDias: a job that ended longer ago leaves the journal with its
    orders; a job incierto stays however old, and so does a recent one. The
    counts of /metrics follow every change, a journal written before they
    were kept included."""
    s = Servicio(tmp_path, simuladores)
    ids = {c: s.imprimir("epson", tique(c), c)["id"] for c in ("viejo", "dudoso", "reciente")}
    s.cerrar()
    db = sqlite3.connect(tmp_path / "trabajos.db", isolation_level=None)
    hace = "2020-01-01T00:00:00.000Z"
    db.execute("UPDATE trabajos SET creado = ?1, terminado = ?1 WHERE id IN (?2, ?3)",
               (hace, ids["viejo"], ids["dudoso"]))
    db.execute("UPDATE trabajos SET estado = 'incierto' WHERE id = ?", (ids["dudoso"],))
    # As a journal of an earlier version: no running counts.
    for t in ("conteos_alta", "conteos_cambio", "conteos_baja"):
        db.execute(f"DROP TRIGGER {t}")
    db.execute("DROP TABLE conteos")
    s.config.write_text(s.config.read_text().replace("[Servicio]\n",
                                                     "[Servicio]\nConservarDias=30\n"))
    s.arrancar()
    try:
        esperar(lambda: s.pedir("GET", f"/v1/trabajos/{ids['viejo']}").estado == 404,
                "el trabajo viejo sale del diario")
        for c in ("dudoso", "reciente"):
            assert s.pedir("GET", f"/v1/trabajos/{ids[c]}").estado == 200, c
        assert db.execute("SELECT COUNT(*) FROM ordenes WHERE trabajo = ?",
                          (ids["viejo"],)).fetchone()[0] == 0
        assert "salen del diario" in s.errores()
        assert cuentas_de_metrics(s) == cuentas_del_diario(db)
        # The figures follow new jobs and their ends.
        assert s.imprimir("epson", tique("Nuevo"), "nuevo")["estado"] == "hecho"
        assert cuentas_de_metrics(s) == cuentas_del_diario(db)
        assert cuentas_de_metrics(s)[("epson", "hecho")] == 2
        assert s.impresora("epson")["en_cola"] == 0
    finally:
        db.close()
        s.cerrar()
