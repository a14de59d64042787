"""A printer's parameter file changed while the service runs: the next job
prints with the new parameters, no restart needed."""

import re

import pytest

from conftest import ITEM, Servicio, Simulador, esperar, tique

# A ticket-invoice for a registered customer: the opening names them.
FACTURA = [{"orden": 216, "textos": ["Ferreteria Lopez SRL", "", "I", "CUIT", "30-71234567-1",
                                      "", "Av. Rivadavia 1234", "", "", "", "", "T"]}]


@pytest.fixture(params=["epson", "hasar"])
def una_impresora(request, tmp_path):
    """The service with one printer, set up for tickets (TQ)."""
    sim = Simulador(request.param, tmp_path)
    servicio = Servicio(tmp_path, {request.param: sim})
    yield request.param, sim, servicio
    servicio.cerrar()
    sim.cerrar()


def test_el_trabajo_siguiente_usa_el_archivo_cambiado(una_impresora, tmp_path):
    nombre, sim, servicio = una_impresora
    assert servicio.imprimir(nombre, tique("Antes"), "antes")["estado"] == "hecho"

    # Set up for ticket-invoices. Same size, new contents: only the
    # modification time tells.
    parametros = tmp_path / f"{nombre}.ini"
    texto = parametros.read_text()
    parametros.write_text(texto.replace("LP_TipoComprobante=TQ", "LP_TipoComprobante=TF"))

    despues = servicio.imprimir(nombre, FACTURA + tique("Despues")[1:], "despues")
    assert despues["estado"] == "hecho", despues["resultados"]
    # Each document's heading names its kind: a ticket, then an invoice.
    rollo = sim.texto_rollo()
    clases = re.findall(r"^(.*?) +Nro\.\d+$", rollo, re.M)
    assert len(clases) == 2 and clases[0] == "TIQUE" and "FACTURA" in clases[1], rollo


def test_un_cambio_a_mitad_de_trabajo_espera_al_siguiente(una_impresora, tmp_path):
    nombre, sim, servicio = una_impresora
    # A ticket of two items, the printer working on the first while the
    # highest price allowed drops below the second's.
    ordenes = tique("Primero")
    ordenes.insert(2, {"orden": 218, "textos": ["Segundo", "", "", "", "1", "10.00", "", "21", "",
                                                "", "T"]})
    ordenes[3]["textos"][1] = "20.00"
    sim.orden(f"fault-command {ITEM}; keepalives 0.2,3600")
    id = servicio.enviar(nombre, ordenes, "largo").json["id"]
    esperar(lambda: sim.tramas(ITEM) and sim.esperas(), "la impresora trabaja en el primero")
    parametros = tmp_path / f"{nombre}.ini"
    parametros.write_text(parametros.read_text().replace("LP_PreMaximo=100000", "LP_PreMaximo=5"))
    sim.orden("end-keepalives")

    # The ticket ends under the parameters it began with; the next job
    # takes the new ones.
    t = servicio.terminado(id)
    assert t["estado"] == "hecho", t["resultados"]
    despues = servicio.imprimir(nombre, tique("Caro"), "caro")
    assert despues["estado"] == "fallido", despues
    assert "Precio supera maximo" in despues["resultados"][1]["mensaje"], despues["resultados"]
