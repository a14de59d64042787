"""A cable pulled at every frame of a document: fiscalsim lets the frame's
command run, loses its answer, takes the line away for a few seconds and
gives it back on the same path. Whatever the frame, the job ends as the
paper shows: hecho when the document was closed, fallido when it was not
(its document, left open, cancelled), incierto only where the printer
keeps no evidence; nothing prints twice and the next sale prints.

CTest runs a slice (the cut at the opening and at the closing of each
document); FISCALD_CABLE_COMPLETO=1 runs every frame (tools/probar.sh)."""

import collections
import json
import os

import pytest

from conftest import Servicio, Simulador, esperar

CORTE = 2  # seconds the line is away
COMPLETO = os.environ.get("FISCALD_CABLE_COMPLETO") == "1"
CLIENTE_A = {"nombre": "Ferreteria Sur SRL", "iva": "responsable_inscripto",
             "documento": {"tipo": "CUIT", "numero": "30-71234567-1"},
             "domicilio": ["Av. Siempreviva 742"]}


def item(descripcion):
    return {"descripcion": descripcion, "cantidad": "1", "precio": "10.00", "iva": "21"}


# Each kind: its document with a marker.
DOCUMENTOS = {
    "tique": lambda m: {"tipo": "tique", "items": [item(m)]},
    "factura": lambda m: {"tipo": "factura", "cliente": CLIENTE_A, "items": [item(m)]},
    "recibo": lambda m: {"tipo": "recibo", "cliente": CLIENTE_A,
                         "referencias": ["0001-00000012"], "items": [item(m)]},
    "no_fiscal": lambda m: {"tipo": "no_fiscal", "lineas": [m]},
}
# The commands on the line that open and close a document, both protocols:
# tickets, invoices (TF), non-fiscal documents, Hasar's receipts.
APERTURAS = ("40", "60", "48", "80")
CIERRES = ("45", "65", "4A", "81")
# Where the printer keeps no evidence of a kind closed.
SIN_EVIDENCIA = {("epson", "no_fiscal")}
# What each cut ended in, for the record: (protocol, kind) -> {state: cuts}.
RECUENTO = collections.defaultdict(collections.Counter)


class Cable:
    """fiscald with one printer whose cable can be pulled."""

    def __init__(self, carpeta, protocolo):
        self.protocolo = protocolo
        self.sim = Simulador(protocolo, carpeta, "--link", str(carpeta / f"com-{protocolo}"))
        try:
            self.servicio = Servicio(carpeta, {protocolo: self.sim}, tipo="TF",
                                     mas_parametros="LP_EmitePAG=1\n")
        except BaseException:
            self.sim.cerrar()
            raise
        self.claves = 0

    def enviar(self, documento):
        self.claves += 1
        r = self.servicio.pedir("POST", f"/v1/impresoras/{self.protocolo}/documentos",
                                documento, {"Idempotency-Key": f"k{self.claves}"})
        assert r.estado == 202, r
        return r.json["id"]

    def cerrar(self):
        self.servicio.cerrar()
        self.sim.cerrar()


def asentado(servicio, id):
    """The job once it has ended and the service no longer waits for the
    printer to settle it."""
    def listo():
        t = servicio.trabajo(id)
        if t["estado"] in ("hecho", "fallido", "cancelado"):
            return t
        if t["estado"] == "incierto" and "consultado" in t.get("incierto", {}):
            return t
        return None
    return esperar(listo, f"se asienta el trabajo {id}")


@pytest.mark.parametrize("tipo", list(DOCUMENTOS))
@pytest.mark.parametrize("protocolo", ["epson", "hasar"])
def test_un_cable_desenchufado_en_cada_trama(tmp_path, protocolo, tipo):
    armar = DOCUMENTOS[tipo]
    caja = Cable(tmp_path, protocolo)
    try:
        sim, servicio = caja.sim, caja.servicio
        # The frames of the document, printed once whole, after a status
        # query as every document after a cut is.
        antes = len(sim.tramas())
        limpio = asentado(servicio, caja.enviar(armar("Entero")))
        assert limpio["estado"] == "hecho", limpio
        tramas = [t["cmd"] for t in sim.tramas()[antes:]]
        # Those of the document alone: from its first frame, which no
        # status query shares.
        while tramas and tramas[0] in ("2A", "67", "73"):
            tramas.pop(0)
        cierre = next(c for c in reversed(tramas) if c in CIERRES)
        cerrar_en = len(tramas) - 1 - tramas[::-1].index(cierre)
        abrir_en = next(i for i, c in enumerate(tramas) if c in APERTURAS)
        cortes = range(len(tramas)) if COMPLETO else sorted({abrir_en, cerrar_en})
        for k in cortes:
            marca = f"Corte {k}"
            cierres = len(sim.tramas(cierre))
            sim.orden(f"fault-command {tramas[0]}; fault-skip {k}; unplug {CORTE}")
            t = asentado(servicio, caja.enviar(armar(marca)))
            impreso = k >= cerrar_en
            RECUENTO[(protocolo, tipo)][t["estado"]] += 1
            if impreso and (protocolo, tipo) in SIN_EVIDENCIA:
                assert t["estado"] in ("hecho", "incierto"), (k, tramas[k], t)
            else:
                assert t["estado"] == ("hecho" if impreso else "fallido"), (k, tramas[k], t)
            # Nothing printed twice: the document's lines on the roll once,
            # and one closing at most, none when it failed (a non-fiscal
            # document left open is closed to undo it).
            veces = sim.texto_rollo().count(marca)
            assert veces <= 1 and (veces == 1 or not impreso), (k, tramas[k], t)
            if cierre != "4A":
                assert len(sim.tramas(cierre)) == cierres + (1 if impreso else 0), (k, t)
            # The next sale prints.
            siguiente = asentado(servicio, caja.enviar(armar(f"Despues {k}")))
            assert siguiente["estado"] == "hecho", (k, tramas[k], siguiente)
        print(json.dumps({f"{protocolo} {tipo}": RECUENTO[(protocolo, tipo)]}))
    finally:
        caja.cerrar()


@pytest.mark.parametrize("protocolo", ["epson", "hasar"])
def test_mientras_la_impresora_no_responde_el_trabajo_no_lo_resuelve_una_persona(
        tmp_path, protocolo):
    caja = Cable(tmp_path, protocolo)
    try:
        sim, servicio = caja.sim, caja.servicio
        # Cut at the closing (invoices' on Epson), the line away long
        # enough to ask meanwhile.
        sim.orden(f"fault-command {'65' if protocolo == 'epson' else '45'}; unplug 3600")
        id = caja.enviar(DOCUMENTOS["tique"]("Cortado"))
        esperar(lambda: servicio.trabajo(id)["estado"] == "incierto", "queda incierto")
        assert servicio.impresora(protocolo)["estado"] == "sin_conexion"
        r = servicio.pedir("POST", f"/v1/trabajos/{id}/resolver", {"impreso": False})
        assert r.estado == 409 and "impresora" in r.json["error"], r
        # The printer refuses the status query when the line is back: its
        # answer says nothing, so the doubt waits and the service asks again.
        sim.orden("unknown 2A")
        sim.orden("end-keepalives")  # the cable back in
        esperar(lambda: "vuelve a preguntar" in servicio.impresora(protocolo).get("problema", ""),
                "la consulta falla y se repite")
        assert servicio.trabajo(id)["estado"] == "incierto"
        sim.orden("known 2A")
        t = asentado(servicio, id)
        assert t["estado"] == "hecho" and t["resuelto"]["por"] == "servicio", t
    finally:
        caja.cerrar()


@pytest.mark.parametrize("protocolo", ["epson", "hasar"])
def test_un_cierre_z_pendiente_se_dice_como_tal(tmp_path, protocolo):
    sim = Simulador(protocolo, tmp_path, "--z-due")
    servicio = Servicio(tmp_path, {protocolo: sim})
    try:
        r = servicio.pedir("POST", f"/v1/impresoras/{protocolo}/documentos",
                           {"tipo": "tique", "items": [item("Yerba")]}, {"Idempotency-Key": "z"})
        t = asentado(servicio, r.json["id"])
        assert t["estado"] == "fallido" and t["mensaje"] == "Debe realizar el cierre Z", t
        i = servicio.impresora(protocolo)
        assert i["cierre_z_pendiente"] is True and i["documento_abierto"] is not True, i
    finally:
        servicio.cerrar()
        sim.cerrar()
