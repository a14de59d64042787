"""Faults: kill -9 of the service at points chosen by what it has done,
then a restart; a worker killed in the middle of a job. Nothing is lost,
nothing is printed twice, and what nobody can know is left incierto with
what the printer said."""

import os
import signal

import pytest

from conftest import CERRAR, ITEM, esperar, tique

PROTOCOLOS = ["epson", "hasar"]


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_kill_9_con_una_orden_empezada_y_un_trabajo_en_cola(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    # The ticket opened and filled by one job; its close, the next job.
    abierto = servicio.imprimir(impresora, tique("Antes")[:3], "abrir")
    assert abierto["estado"] == "hecho", abierto
    # The printer takes the close and then works on it, keeping the line
    # alive until told to answer, however long a loaded machine takes to
    # get to the kill; the service dies with the close unanswered. The
    # worker is frozen meanwhile, not the printer: a driver gives up on a
    # silent printer, a frozen worker gives up on nothing.
    sim.orden(f"fault-command {CERRAR}; keepalives 0.2,3600")
    cierre = servicio.enviar(impresora, tique("Antes")[3:], "cerrar").json["id"]
    esperar(lambda: sim.tramas(CERRAR) and sim.esperas(), "la impresora trabaja en el cierre")
    os.kill(trabajador_de(servicio, f"libdrv{impresora}"), signal.SIGSTOP)
    en_cola = servicio.enviar(impresora, tique("Despues"), "despues")
    assert en_cola.estado == 202 and en_cola.json["estado"] == "en_cola", en_cola
    en_cola = en_cola.json["id"]
    assert servicio.trabajo(cierre)["estado"] == "imprimiendo"
    servicio.matar()
    # The printer ends the close with nobody listening.
    sim.orden("end-keepalives")
    esperar(lambda: sim.respuestas(CERRAR), "la impresora termina el cierre")

    servicio.arrancar()
    t = servicio.terminado(cierre)
    assert t["estado"] == "incierto", t
    inc = t["incierto"]
    assert (inc["orden"], inc["posicion"]) == (224, 1) and "servicio" in inc["motivo"]
    assert inc["consultado"] and inc["documento_abierto"] is False
    # The queued job runs after the restart, once.
    despues = servicio.terminado(en_cola)
    assert despues["estado"] == "hecho", despues
    assert despues["resultados"][-1]["ultimo_comprobante"] == inc["ultimo_comprobante"] + 1
    assert servicio.trabajo(abierto["id"]) == abierto
    assert len(sim.tramas(CERRAR)) == 2 and len(sim.tramas(ITEM)) == 2
    rollo = sim.texto_rollo()
    assert rollo.count("Antes") == 1 and rollo.count("Despues") == 1

    # A person saw the ticket on the roll.
    r = servicio.pedir("POST", f"/v1/trabajos/{cierre}/resolver", {"impreso": True})
    assert r.estado == 200 and r.json["estado"] == "hecho", r
    assert r.json["resuelto"]["impreso"] is True and r.json["incierto"] == inc
    assert servicio.pedir("POST", f"/v1/trabajos/{cierre}/resolver", {"impreso": True}).estado == 409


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


def trabajador_de(servicio, biblioteca):
    for pid in servicio.trabajadores():
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            if biblioteca.encode() in f.read():
                return pid
    return None


def test_trabajador_muerto_a_mitad_de_trabajo(servicio, simuladores):
    epson = simuladores["epson"]
    epson.detener()
    id = servicio.enviar("epson", tique("Cortado"), "cortado").json["id"]
    esperar(lambda: servicio.trabajo(id)["estado"] == "imprimiendo", "empieza el trabajo")
    muerto = trabajador_de(servicio, "libdrvepson")
    otro = trabajador_de(servicio, "libdrvhasar")
    os.kill(muerto, signal.SIGKILL)
    t = servicio.terminado(id)
    assert t["estado"] == "incierto" and "senal 9" in t["incierto"]["motivo"], t
    assert t["incierto"]["orden"] == 216

    # The other printer does not notice.
    h = servicio.imprimir("hasar", tique("Sigue"), "sigue")
    assert h["estado"] == "hecho", h
    assert trabajador_de(servicio, "libdrvhasar") == otro

    # A new worker asks the printer what it holds, once it answers.
    epson.continuar()
    inc = esperar(lambda: servicio.trabajo(id)["incierto"].get("consultado")
                  and servicio.trabajo(id)["incierto"], "la impresora responde")
    assert isinstance(inc["documento_abierto"], bool)
    assert isinstance(inc["ultimo_comprobante"], int)
    nuevo = trabajador_de(servicio, "libdrvepson")
    assert nuevo and nuevo != muerto
    esperar(lambda: servicio.impresora("epson")["estado"] == "lista", "epson queda lista")

    r = servicio.pedir("POST", f"/v1/trabajos/{id}/resolver", {"impreso": False})
    assert r.estado == 200 and r.json["estado"] == "fallido", r
    if inc["documento_abierto"]:
        cancelado = servicio.imprimir("epson", [{"orden": 223}], "cancelar")
        assert cancelado["estado"] == "hecho", cancelado
    assert servicio.imprimir("epson", tique("Luego"), "luego")["estado"] == "hecho"


@pytest.mark.parametrize("impresora", PROTOCOLOS)
def test_comunicacion_perdida_en_una_orden_que_imprime(servicio, simuladores, impresora):
    sim = simuladores[impresora]
    # The item never gets a good answer: the driver gives up on the line,
    # and nobody knows what the printer did with it.
    sim.orden(f"fault-command {ITEM}; nak 50")
    t = servicio.imprimir(impresora, tique("Dudoso"), "dudoso")
    assert t["estado"] == "incierto", t
    assert [x["orden"] for x in t["resultados"]] == [216, 218]
    assert t["resultados"][1]["mensaje"].startswith("Error en la comunicacion")
    assert t["incierto"]["orden"] == 218 and "comunicacion" in t["incierto"]["motivo"]
    # The printer answers other commands: it is asked what it holds.
    inc = esperar(lambda: servicio.trabajo(t["id"])["incierto"].get("consultado")
                  and servicio.trabajo(t["id"])["incierto"], "la impresora responde")
    assert inc["documento_abierto"] is True
    assert len(sim.tramas(CERRAR)) == 0
