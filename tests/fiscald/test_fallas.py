"""Faults: kill -9 of the service at points chosen by what it has done,
then a restart; a worker killed in the middle of a job. Nothing is lost,
nothing is printed twice, a doubt the printer's numbers settle is settled,
and what nobody can know is left incierto with what the printer said."""

import os
import signal
import sqlite3
import types

import pytest

from conftest import (CERRAR, ITEM, Servicio, esperar, matar_trabajador_en_un_trabajo, tique,
                      trabajador_de, vivo)

PROTOCOLOS = ["epson", "hasar"]
ABRIR = "40"  # the fiscal opening on the line, both protocols
ANULADO = "el comprobante quedó abierto y se anuló: no se vendió"
NO_CERRADO = "la impresora no cerró el comprobante: no se vendió"


def articulos(n):
    return [{"orden": 218, "textos": [f"Articulo {i}", "", "", "", "1", "1.00", "", "21", "", "",
                                      "T"]} for i in range(1, n + 1)]


def sostener(sim, codigo):
    """The printer takes the next frame of this command and then works on
    it, keeping the line alive until told to answer (sim.orden
    "end-keepalives"), however long a loaded machine takes meanwhile."""
    sim.orden(f"fault-command {codigo}; keepalives 0.2,3600")


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_kill_9_con_una_orden_empezada_y_un_trabajo_en_cola(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    # The ticket opened and filled by one job; its close, the next job.
    abierto = servicio.imprimir(impresora, tique("Antes")[:3], "abrir")
    assert abierto["estado"] == "hecho", abierto
    # The printer holds the close; the service dies with it unanswered. The
    # worker is frozen meanwhile, not the printer: a driver gives up on a
    # silent printer, a frozen worker gives up on nothing.
    sostener(sim, CERRAR)
    cierre = servicio.enviar(impresora, tique("Antes")[3:], "cerrar").json["id"]
    esperar(lambda: sim.tramas(CERRAR) and sim.esperas(), "la impresora trabaja en el cierre")
    servicio.matar_trabajador(trabajador_de(servicio, f"libdrv{impresora}"), signal.SIGSTOP)
    en_cola = servicio.enviar(impresora, tique("Despues"), "despues")
    assert en_cola.estado == 202 and en_cola.json["estado"] == "en_cola", en_cola
    en_cola = en_cola.json["id"]
    assert servicio.trabajo(cierre)["estado"] == "imprimiendo"
    servicio.matar()
    # The printer ends the close with nobody listening.
    sim.orden("end-keepalives")
    esperar(lambda: sim.respuestas(CERRAR), "la impresora termina el cierre")

    servicio.arrancar()
    # The job had reached its closing order, no document is open and the
    # printer's number moved by one: the ticket was closed, a sale.
    t = servicio.terminado(cierre)
    assert t["estado"] == "hecho", t
    inc = t["incierto"]
    assert (inc["orden"], inc["posicion"]) == (224, 1) and "servicio" in inc["motivo"]
    assert inc["consultado"] and inc["documento_abierto"] is False
    assert t["resuelto"]["por"] == "servicio" and t["resuelto"]["impreso"] is True
    assert t["resuelto"]["ultimo_comprobante"] == inc["ultimo_comprobante"]
    # The queued job runs after the restart, once.
    despues = servicio.terminado(en_cola)
    assert despues["estado"] == "hecho", despues
    assert despues["resultados"][-1]["ultimo_comprobante"] == inc["ultimo_comprobante"] + 1
    assert servicio.trabajo(abierto["id"]) == abierto
    assert len(sim.tramas(CERRAR)) == 2 and len(sim.tramas(ITEM)) == 2
    rollo = sim.texto_rollo()
    assert rollo.count("Antes") == 1 and rollo.count("Despues") == 1
    # Settled by the printer, it is no longer a person's to settle.
    assert servicio.pedir("POST", f"/v1/trabajos/{cierre}/resolver", {"impreso": True}).estado == 409


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_kill_9_a_mitad_de_comprobante_con_ventas_en_cola(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    sostener(sim, ITEM)
    cortado = servicio.enviar(impresora, [tique("Cortado")[0]] + articulos(6) + tique("x")[2:],
                              "cortado").json["id"]
    esperar(lambda: sim.tramas(ITEM) and sim.esperas(), "la impresora trabaja en un articulo")
    servicio.matar_trabajador(trabajador_de(servicio, f"libdrv{impresora}"), signal.SIGSTOP)
    cola = [servicio.enviar(impresora, tique(f"Cola{n}"), f"cola{n}").json["id"] for n in (1, 2)]
    servicio.matar()
    sim.orden("end-keepalives")
    esperar(lambda: sim.respuestas(ITEM), "la impresora termina el articulo")

    servicio.arrancar()
    # The ticket the job opened was never closed, never a sale: cancelled.
    t = servicio.terminado(cortado)
    assert t["estado"] == "fallido" and t["mensaje"] == ANULADO, t
    assert t["incierto"]["documento_abierto"] is True and t["resuelto"]["impreso"] is False
    assert t["resultados"][-1]["orden"] == 223 and not t["resultados"][-1]["error"]
    # The sales queued behind it print, once each.
    for id in cola:
        hecho = servicio.terminado(id)
        assert hecho["estado"] == "hecho", hecho
    rollo = sim.texto_rollo()
    assert rollo.count("Cola1") == 1 and rollo.count("Cola2") == 1
    assert len(sim.tramas(ABRIR)) == 3
    assert servicio.impresora(impresora)["documento_abierto"] is False


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_kill_9_tras_una_orden_terminada(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    ordenes = tique("Unico")
    hecho = servicio.imprimir(impresora, ordenes, "unico")
    assert hecho["estado"] == "hecho"
    items = len(sim.tramas(ITEM))
    servicio.matar()
    servicio.arrancar()
    # The journal kept it; the replay after the restart is the same job.
    assert servicio.trabajo(hecho["id"]) == hecho
    otra = servicio.enviar(impresora, ordenes, "unico", esperar_s=60)
    assert otra.json == hecho, otra
    assert len(sim.tramas(ITEM)) == items and sim.texto_rollo().count("Unico") == 1
    assert servicio.imprimir(impresora, tique("Otro"), "otro")["estado"] == "hecho"


def test_trabajador_muerto_a_mitad_de_trabajo(servicio, simuladores):
    epson = simuladores["epson"]
    id, muerto, otro = matar_trabajador_en_un_trabajo(servicio, epson, "epson", "hasar")
    t = servicio.terminado(id)
    assert t["estado"] == "incierto" and "senal 9" in t["incierto"]["motivo"], t
    assert t["incierto"]["orden"] == 216
    # Until the printer says what it holds, it takes no job.
    epson_ahora = servicio.impresora("epson")
    assert epson_ahora["estado"] == "sin_conexion", epson_ahora

    # The other printer does not notice.
    h = servicio.imprimir("hasar", tique("Sigue"), "sigue")
    assert h["estado"] == "hecho", h
    assert trabajador_de(servicio, "libdrvhasar") == otro

    # A new worker asks the printer what it holds, once it answers: the
    # ticket was opened or not, never closed; either way nothing was sold.
    epson.continuar()
    esperar(lambda: servicio.impresora("epson")["estado"] == "lista", "epson queda lista")
    t = servicio.trabajo(id)
    assert t["estado"] == "fallido" and t["mensaje"] in (ANULADO, NO_CERRADO), t
    inc = t["incierto"]
    assert inc["consultado"] and isinstance(inc["ultimo_comprobante"], int)
    nuevo = trabajador_de(servicio, "libdrvepson")
    assert nuevo and nuevo != muerto
    assert servicio.imprimir("epson", tique("Luego"), "luego")["estado"] == "hecho"


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_comunicacion_perdida_en_una_orden_que_imprime(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    # The item never gets a good answer: the driver gives up on the line,
    # and nobody knows what the printer did with it.
    sim.orden(f"fault-command {ITEM}; nak 50")
    t = servicio.imprimir(impresora, tique("Dudoso"), "dudoso")
    # The job ends incierto; the printer, which answers other commands, is
    # then asked what it holds, and the ticket the job left open is
    # cancelled: a waiting client may meet either step.
    assert t["estado"] in ("incierto", "fallido"), t
    hecho = esperar(lambda: (x := servicio.trabajo(t["id"]))["estado"] != "incierto" and x,
                    "la impresora responde")
    assert [x["orden"] for x in hecho["resultados"]][:2] == [216, 218]
    assert hecho["resultados"][1]["mensaje"].startswith("Error en la comunicacion")
    inc = hecho["incierto"]
    assert inc["orden"] == 218 and "comunicacion" in inc["motivo"], inc
    assert hecho["estado"] == "fallido" and hecho["mensaje"] == ANULADO, hecho
    assert inc["documento_abierto"] is True
    assert len(sim.tramas(CERRAR)) == 0


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_comprobante_abierto_por_otro_trabajo(servicio, simuladores, impresora):
    assert servicio.impresora(impresora)["documento_abierto"] is False
    # A host that spreads one ticket over several jobs leaves it open.
    abierto = servicio.imprimir(impresora, tique("Abierto")[:2], "abrir")
    assert abierto["estado"] == "hecho", abierto
    assert servicio.impresora(impresora)["documento_abierto"] is True
    # Another sale meets it: the printer refuses the opening, and the job
    # says why in words a shop understands, with what to do.
    otra = servicio.imprimir(impresora, tique("Otra"), "otra", al_fallar="cancelar")
    assert otra["estado"] == "fallido", otra
    assert "comprobante abierto" in otra["mensaje"] and "223" in otra["mensaje"], otra
    assert [r["orden"] for r in otra["resultados"]] == [216]
    assert servicio.imprimir(impresora, [{"orden": 223}], "anular")["estado"] == "hecho"
    assert servicio.impresora(impresora)["documento_abierto"] is False


def test_un_diario_ilegible_detiene_solo_su_impresora(servicio, tmp_path):
    # A queued row of the journal that does not read, written beside the
    # service as a damaged disk would leave it.
    with sqlite3.connect(tmp_path / "trabajos.db", timeout=60) as db:
        db.execute("INSERT INTO trabajos (id, impresora, clave, cuerpo, estado, creado) "
                   "VALUES ('roto', 'epson', 'roto', '{\"ordenes\": [', 'en_cola', "
                   "'2024-01-01T00:00:00.000Z')")
    epson = esperar(lambda: (i := servicio.impresora("epson"))["estado"] == "sin_conexion" and i,
                    "epson deja de tomar trabajos")
    assert "diario" in epson["problema"], epson
    # The other printer goes on; the service lives.
    assert servicio.imprimir("hasar", tique("Sigue"), "sigue")["estado"] == "hecho"
    assert servicio.proceso.poll() is None


def test_un_trabajador_que_muere_al_consultar(tmp_path, simuladores):
    cae = types.SimpleNamespace(protocolo=os.environ["FISCALD_DRIVER_QUE_CAE"],
                                ruta=simuladores["epson"].ruta)
    servicio = Servicio(tmp_path, {"cae": cae, "hasar": simuladores["hasar"]}, listas=False)
    servicio.caidas_esperadas = True
    try:
        aviso = "el proceso de la impresora termino al consultarla"
        # Each death is logged, and the next worker starts after a pause.
        esperar(lambda: servicio.errores().count(aviso) >= 2, "dos avisos de la caida")
        cae = servicio.impresora("cae")
        assert cae["estado"] == "sin_conexion" and aviso in cae["problema"], cae
        esperar(lambda: servicio.impresora("hasar")["estado"] == "lista", "hasar queda lista")
        assert servicio.imprimir("hasar", tique("Sigue"), "sigue")["estado"] == "hecho"
    finally:
        servicio.cerrar()


def test_parar_con_un_trabajo_en_cada_impresora(servicio, simuladores, tmp_path):
    # A long ticket at each printer, held at an item, and a sale queued
    # behind each.
    ids = {}
    for nombre, sim in simuladores.items():
        sostener(sim, ITEM)
        ids[nombre] = servicio.enviar(nombre, tique(f"Largo {nombre}"), f"largo-{nombre}").json["id"]
        esperar(lambda: sim.tramas(ITEM) and sim.esperas(), f"{nombre} trabaja en un articulo")
        ids[nombre + "-cola"] = servicio.enviar(nombre, tique("Cola"), f"cola-{nombre}").json["id"]
    trabajadores = {n: trabajador_de(servicio, f"libdrv{n}") for n in simuladores}
    servicio.detener()
    # Hasar is let go first: with the stop told to every printer at once,
    # it ends its job and its worker with it, taking no queued sale.
    simuladores["hasar"].orden("end-keepalives")
    esperar(lambda: not vivo(trabajadores["hasar"]) or len(simuladores["hasar"].tramas(ABRIR)) > 1,
            "hasar termina")
    assert len(simuladores["hasar"].tramas(ABRIR)) == 1
    simuladores["epson"].orden("end-keepalives")
    assert servicio.proceso.wait(timeout=180) == 0
    with sqlite3.connect(tmp_path / "trabajos.db") as db:
        estados = dict(db.execute("SELECT id, estado FROM trabajos"))
    assert [estados[ids[n]] for n in simuladores] == ["hecho", "hecho"], estados
    assert [estados[ids[n + "-cola"]] for n in simuladores] == ["en_cola", "en_cola"], estados
    assert len(simuladores["epson"].tramas(ABRIR)) == 1


def test_un_trabajador_que_no_contesta(tmp_path, simuladores):
    servicio = Servicio(tmp_path, simuladores, entorno={"FISCALD_PLAZO_ORDEN": "8"})
    try:
        sim = simuladores["epson"]
        sostener(sim, ITEM)
        id = servicio.enviar("epson", tique("Colgado"), "colgado").json["id"]
        esperar(lambda: sim.tramas(ITEM) and sim.esperas(), "la impresora trabaja en el articulo")
        # A driver call that never returns, as a frozen worker is.
        colgado = trabajador_de(servicio, "libdrvepson")
        servicio.matar_trabajador(colgado, signal.SIGSTOP)
        sim.orden("end-keepalives")
        esperar(lambda: sim.respuestas(ITEM), "la impresora termina el articulo")
        t = esperar(lambda: (x := servicio.trabajo(id))["estado"] != "imprimiendo" and x,
                    "el servicio deja de esperar al trabajador")
        assert "no contesto" in t["incierto"]["motivo"], t
        assert not vivo(colgado)
        # A new worker asks the printer; the open ticket is cancelled.
        t = esperar(lambda: (x := servicio.trabajo(id))["estado"] != "incierto" and x,
                    "la impresora responde")
        assert t["estado"] == "fallido" and t["mensaje"] == ANULADO, t
    finally:
        servicio.cerrar()


@pytest.mark.parametrize("falla,mensaje", [("trabajador", "sin que la prueba lo matara"),
                                           ("sanitizer", "informo una falla")])
def test_la_prueba_falla_con_el_servicio(tmp_path, simuladores, falla, mensaje):
    """What every test's end looks at: a worker that died without the test
    killing it (the service started another, and every answer was right),
    or a sanitizer's report on the service's standard error."""
    s = Servicio(tmp_path, simuladores)
    if falla == "trabajador":
        pid = trabajador_de(s, "libdrvepson")
        os.kill(pid, signal.SIGKILL)
        esperar(lambda: not vivo(pid), "el trabajador muere")
    else:
        with open(tmp_path / "fiscald.err", "a") as errores:
            errores.write("==1==ERROR: AddressSanitizer: heap-use-after-free\n")
    with pytest.raises(AssertionError, match=mensaje):
        s.cerrar()
