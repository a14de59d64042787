"""Load: 20 clients, each sending 10 tickets one after the other, on two
printers at once. Every job ends hecho, every ticket is once on its roll,
and each client's tickets come out in the order it sent them."""

import re
import threading

from conftest import tique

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
