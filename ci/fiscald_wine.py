"""The installed fiscald.exe under Wine beside the Linux fiscald, each with
two printers (Epson and Hasar) played by fiscalsim. Every scenario runs on
both sides with the same steps; the Windows build must end each the same
way as the Linux one. Run by ci/probar_fiscald_wine.sh, which sets:

  WINE, WINEPREFIX   the 32-bit loader and the prefix fiscald.exe is in
  FISCALD_EXE        the installed fiscald.exe, as Windows names it
  INSTALADOR         the installer that installed it, for an update
  FISCALD            the Linux fiscald; FISCALD_FISCALSIM, the simulator
  FISCALCENTRAL      head office's program, for the chain (Linux)
  TRABAJO            a folder for the runs

Prints one line per check, "  ok    ..." or "  FALLA ...", and exits 1 when
any check failed. The helpers are the Linux tests' own
(tests/fiscald/conftest.py).
"""

import json
import ntpath
import os
import pathlib
import socket
import subprocess
import sys
import urllib.request

RAIZ = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(RAIZ / "tests" / "fiscald"))

from conftest import (ITEM, LIMITE, Servicio, Simulador, esperar,  # noqa: E402
                      matar_trabajador_en_un_trabajo, tique, trabajador_de, vivo)

WINE = os.environ["WINE"]
PREFIJO = os.environ["WINEPREFIX"]
FISCALD_EXE = os.environ["FISCALD_EXE"]
INSTALADOR = os.environ["INSTALADOR"]
TRABAJO = pathlib.Path(os.environ["TRABAJO"])
# Never COM1: Wine maps it to the machine's console.
PUERTOS = {"epson": 3, "hasar": 4}
ANULADO = "el comprobante quedó abierto y se anuló: no se vendió"
NO_CERRADO = "la impresora no cerró el comprobante: no se vendió"

# The README's first document.
VENTA = {"tipo": "tique",
         "items": [{"descripcion": "Yerba mate 1kg", "cantidad": 2, "precio": "150.50",
                    "iva": 21}],
         "pie": ["Gracias por su compra"]}

fallas = 0


def bien(texto):
    print(f"  ok    {texto}", flush=True)


def falla(texto):
    global fallas
    fallas += 1
    print(f"  FALLA {texto}", flush=True)


def ruta_windows(ruta):
    """A file of this machine as Wine names it (drive Z: is /)."""
    return "Z:" + str(ruta).replace("/", "\\")


def procesos_wine(texto):
    """Processes of this prefix whose command line holds `texto`. A worker
    is not a child of the service's process on this side (Wine starts
    it), so it is found by its command line."""
    encontrados = []
    for d in pathlib.Path("/proc").iterdir():
        if not d.name.isdigit():
            continue
        try:
            linea = (d / "cmdline").read_bytes().replace(b"\0", b" ").decode("latin-1")
            entorno = (d / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if texto.lower() in linea.lower() and f"WINEPREFIX={PREFIJO}".encode() in entorno \
                and vivo(int(d.name)):
            encontrados.append(int(d.name))
    return encontrados


def wine(*argumentos):
    """Runs a program of the prefix; returns its exit status and output.
    The output goes through a file: Wine's background services would hold
    a pipe open for good."""
    salida = TRABAJO / "wine.log"
    with open(salida, "w") as f:
        r = subprocess.run([WINE, *argumentos], stdout=f, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, timeout=LIMITE)
    return r.returncode, salida.read_text(errors="replace").replace("\r", "").strip()


class ServicioWine(Servicio):
    """The installed fiscald.exe run by hand in a console, its printers on
    COM ports of the prefix mapped to the simulators."""

    def __init__(self, carpeta, simuladores, **opciones):
        for nombre, sim in simuladores.items():
            com = pathlib.Path(PREFIJO) / "dosdevices" / f"com{PUERTOS[nombre]}"
            com.unlink(missing_ok=True)
            com.symlink_to(sim.ruta)
        super().__init__(carpeta, simuladores, programa=[WINE, FISCALD_EXE], ruta=ruta_windows,
                         puertos=PUERTOS, **opciones)

    def trabajadores(self):
        return procesos_wine("fiscald.exe --trabajador")

    def cerrar(self):
        # A console program under Wine gets no Ctrl+C from here: the end of
        # a run is a kill, which ends its workers too (a job object).
        if self.proceso and self.proceso.poll() is None:
            self.matar()
        self.salida_errores.close()


def wine_corre_servicios():
    """Whether this Wine runs services at all: its own RPC service runs in
    every prefix once wineserver is up."""
    codigo, salida = wine("sc", "query", "RpcSs")
    return codigo == 0 and "RUNNING" in salida


# The journal and the printers' folders named with accents, in a file in
# UTF-8 with the mark Notepad writes.
DIARIO_CON_ACENTOS = "Depósito ñandú.db"


def carpeta_con_acentos(impresora):
    return f"Caja Ñandú {impresora}"


class ServicioSc(ServicioWine):
    """The service the installer registered, with the configuration it
    names (%ProgramData%\\drvfiscal\\fiscald.ini), started and stopped by the
    service manager."""

    def arrancar(self):
        self.host, self.puerto = "127.0.0.1", puerto_libre()
        texto = self.config.read_text(encoding="utf-8-sig").replace(
            "Escuchar=127.0.0.1:0", f"Escuchar={self.host}:{self.puerto}").replace(
            "Diario=trabajos.db", f"Diario={DIARIO_CON_ACENTOS}")
        for nombre in self.simuladores:
            texto = texto.replace(f"[Impresora {nombre}]\n",
                                  f"[Impresora {nombre}]\nCarpeta={carpeta_con_acentos(nombre)}\n")
        self.config.write_text(texto, encoding="utf-8-sig")
        self.salida_errores = open(os.devnull, "w")
        codigo, salida = wine("sc", "start", "fiscald")
        assert codigo == 0, f"sc start termino con {codigo}: {salida}"
        self.esperar_listo("el servicio contesta y sus impresoras quedan listas")

    def esperar_listo(self, que):
        esperar(lambda: responde(self) and all(i["estado"] == "lista" for i in self.impresoras()),
                que)

    def cerrar(self):
        codigo, salida = wine("sc", "stop", "fiscald")
        assert codigo == 0, f"sc stop fiscald: {salida}"
        esperar(lambda: not responde(self), "el servicio deja de contestar")
        esperar(lambda: not self.trabajadores(), "los trabajadores terminan")
        self.salida_errores.close()


def responde(servicio):
    try:
        with urllib.request.urlopen(f"http://{servicio.host}:{servicio.puerto}/salud", timeout=10):
            return True
    except OSError:
        return False


def lados():
    return [("Linux", Servicio), ("Wine", ServicioWine)]


def con_servicio(nombre, escenario, **opciones):
    """Runs escenario(servicio, simuladores) on each side with its own two
    simulators; returns what each side gave, or None where it broke."""
    resultados = {}
    for lado, clase in lados():
        carpeta = TRABAJO / nombre / lado.lower()
        carpeta.mkdir(parents=True)
        sims = {p: Simulador(p, carpeta) for p in ("epson", "hasar")}
        servicio = None
        try:
            servicio = clase(carpeta, sims, **opciones)
            resultados[lado] = escenario(servicio, sims)
        except KeyboardInterrupt:
            raise
        except BaseException as e:  # pytest.fail too, when a program does not start
            falla(f"{nombre}, {lado}: {type(e).__name__}: {e}")
            resultados[lado] = None
        finally:
            if servicio:
                servicio.cerrar()
            for s in sims.values():
                s.cerrar()
    return resultados


def comparar(que, resultados):
    """The same on both sides; returns the Wine side's."""
    linux, wine = resultados["Linux"], resultados["Wine"]
    if linux is None or wine is None:
        return None
    if linux != wine:
        falla(f"{que}: Wine da {json.dumps(wine, ensure_ascii=False)}; "
              f"Linux, {json.dumps(linux, ensure_ascii=False)}")
        return None
    return wine


# --- The scenarios. Each returns what must be the same on both sides.

def ticket_y_repeticion(servicio, sims):
    """The README's document on each printer, then the same key again."""
    salud = urllib.request.urlopen(f"http://{servicio.host}:{servicio.puerto}/salud", timeout=60)
    assert salud.status == 200, f"/salud contesto {salud.status}"
    dado = {}
    for nombre, sim in sims.items():
        ruta = f"/v1/impresoras/{nombre}/documentos?esperar=60"
        # A key is one sale for the whole service: one key per printer.
        clave = {"Idempotency-Key": f"venta-{nombre}-0001"}
        r = servicio.pedir("POST", ruta, VENTA, clave)
        t = r.json if r.estado == 200 else servicio.terminado(r.json["id"])
        otra = servicio.pedir("POST", ruta, VENTA, clave)
        dado[nombre] = {
            "estado": t["estado"], "documento": t.get("documento"),
            "repeticion": "el mismo trabajo" if otra.json == t else repr(otra),
            "tiques en el rollo": sim.texto_rollo().count("Yerba mate"),
        }
    # The Epson driver's paper warning, written by its console operator,
    # reaches the printer's state through the worker.
    sims["epson"].orden("paper low")
    servicio.imprimir("epson", [{"orden": 200}], "estado-papel")
    dado["epson"]["aviso"] = servicio.impresora("epson").get("aviso")
    assert dado["epson"]["aviso"], "epson: sin el aviso de poco papel"
    return dado


def corte_a_mitad_de_tique(servicio, sims):
    """kill -9 of the service while each printer works on an item of a
    long ticket, with a sale queued behind each; then a restart."""
    ids = {}
    for nombre, sim in sims.items():
        sim.orden(f"fault-command {ITEM}; keepalives 0.2,3600")
        cuerpo = tique(f"Cortado {nombre}")
        ids[nombre] = servicio.enviar(nombre, cuerpo, f"cortado-{nombre}").json["id"]
        esperar(lambda: sim.tramas(ITEM) and sim.esperas(), f"{nombre} trabaja en un articulo")
        ids[f"{nombre} en cola"] = servicio.enviar(nombre, tique(f"Cola {nombre}"),
                                                   f"cola-{nombre}").json["id"]
    trabajadores = servicio.trabajadores()
    servicio.matar()
    # The printers end the item with nobody listening; the workers, left
    # without their service, end then.
    for sim in sims.values():
        sim.orden("end-keepalives")
    esperar(lambda: not any(vivo(p) for p in trabajadores), "los trabajadores terminan")
    servicio.arrancar()
    dado = {}
    for que, id in ids.items():
        t = servicio.terminado(id)
        dado[que] = {"estado": t["estado"], "mensaje": t.get("mensaje"),
                     "resuelto": (t.get("resuelto") or {}).get("impreso")}
    for nombre, sim in sims.items():
        rollo = sim.texto_rollo()
        dado[f"{nombre}: rollo"] = [rollo.count(f"Cortado {nombre}"), rollo.count(f"Cola {nombre}")]
    return dado


def trabajador_muerto(servicio, sims):
    """The Epson worker killed in the middle of a job: Hasar goes on, and
    the cut job is settled once the printer answers."""
    id, _, otro = matar_trabajador_en_un_trabajo(servicio, sims["epson"], "epson", "hasar")
    cortado = servicio.terminado(id)
    hasar = servicio.imprimir("hasar", tique("Sigue"), "sigue")
    sims["epson"].continuar()
    esperar(lambda: servicio.impresora("epson")["estado"] == "lista", "epson queda lista")
    final = servicio.trabajo(id)
    return {
        "cortado": cortado["estado"],
        "hasar sigue": hasar["estado"],
        "el mismo trabajador de hasar": trabajador_de(servicio, "drvhasar") == otro,
        "final": final["estado"],
        "anulado o no cerrado": final.get("mensaje") in (ANULADO, NO_CERRADO),
        "despues": servicio.imprimir("epson", tique("Luego"), "luego")["estado"],
    }


def puerto_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    TRABAJO.mkdir(parents=True, exist_ok=True)
    dado = comparar("el documento del README", con_servicio("tique", ticket_y_repeticion))
    if dado:
        for nombre, d in dado.items():
            ok = (d["estado"] == "hecho" and d["documento"]["totales"]["total"] == "301.00"
                  and d["repeticion"] == "el mismo trabajo" and d["tiques en el rollo"] == 1)
            (bien if ok else falla)(
                f"{nombre}: /salud, un tique numero {d['documento']['numero']} de "
                f"{d['documento']['totales']['total']} por el trabajador y la DLL, como en Linux; "
                f"la misma clave otra vez es {d['repeticion']}, un tique en el rollo"
                + (f"; su aviso, \"{d['aviso']}\"" if "aviso" in d else ""))

    dado = comparar("kill -9 a mitad de tique", con_servicio("corte", corte_a_mitad_de_tique))
    if dado:
        esperado = {"estado": "fallido", "mensaje": ANULADO, "resuelto": False}
        ok = all(dado[n] == esperado and dado[f"{n} en cola"]["estado"] == "hecho"
                 and dado[f"{n}: rollo"] == [1, 1] for n in PUERTOS)
        (bien if ok else falla)(
            "kill -9 del servicio a mitad de tique en las dos impresoras y otro arranque: "
            f"cada tique cortado queda {dado['epson']['estado']} y anulado, como en Linux; "
            "las ventas en cola se imprimen, una vez cada una")

    dado = comparar("trabajador muerto", con_servicio("trabajador", trabajador_muerto))
    if dado:
        ok = (dado["hasar sigue"] == "hecho" and dado["el mismo trabajador de hasar"]
              and dado["final"] == "fallido" and dado["anulado o no cerrado"]
              and dado["despues"] == "hecho")
        (bien if ok else falla)(
            f"el trabajador de Epson muerto a mitad de trabajo: el trabajo queda "
            f"{dado['cortado']} y luego {dado['final']}, Hasar sigue imprimiendo, como en Linux")

    cadena()
    por_el_administrador_de_servicios()
    return 1 if fallas else 0


def cadena():
    """A Windows till in a chain: fiscald.exe joins a mosquitto on this
    machine, and a document head office's fiscalcentral sends through it
    prints once and comes back with its number. Then the same till asked
    for mqtts:// and a CA, TLS this build lacks: it starts, says what is
    missing and prints locally."""
    carpeta = TRABAJO / "cadena"
    carpeta.mkdir()
    sims = {"epson": Simulador("epson", carpeta)}
    broker = caja = central = None
    try:
        # The chain tests' own broker and head office.
        from test_central import Broker, conectado, ini_central
        from test_fiscalcentral import FiscalCentral
        broker = Broker(carpeta)
        caja = ServicioWine(carpeta, sims, extra=ini_central(broker, "caja1"))
        (carpeta / "central").mkdir()
        central = FiscalCentral(carpeta / "central", broker)
        esperar(lambda: conectado(caja), "fiscald.exe se conecta al broker")
        r = central.documento("caja1", "epson", VENTA, "cadena-1", "?esperar=60")
        t = r.json if r.estado == 200 else central.final(r.json["id"])
        rollo = sims["epson"].texto_rollo().count("Yerba mate")
        numero = (t.get("documento") or {}).get("numero")
        (bien if t["estado"] == "hecho" and numero and rollo == 1 else falla)(
            f"fiscald.exe unido a un mosquitto de Linux: el documento que manda fiscalcentral "
            f"queda {t['estado']}, numero {numero}, {rollo} tique en el rollo")
        caja.cerrar()
        caja = None

        codigo, ayuda = wine(FISCALD_EXE, "--help")
        (bien if codigo == 0 and "cliente MQTT" in ayuda and "sin TLS" in ayuda else falla)(
            "fiscald.exe --help dice que tiene cliente MQTT, sin TLS")
        # A CA that is not there either: only a client with TLS reads it.
        caja = ServicioWine(carpeta, sims, extra=ini_central(broker, "caja1").replace(
            "mqtt://", "mqtts://") + "CA=ca-de-la-cadena.pem\n")
        estado = caja.pedir("GET", "/v1/impresoras").json["central"]
        local = caja.imprimir("epson", tique("Sin TLS"), "sin-tls")
        log = caja.errores()
        ok = (not estado["conectado"] and "no tiene TLS" in (estado["problema"] or "")
              and "no tiene TLS" in log and local["estado"] == "hecho")
        (bien if ok else falla)(
            f"con mqtts:// y CA fiscald.exe arranca, dice \"{estado['problema']}\" en su estado y en "
            f"su registro, e imprime localmente ({local['estado']})")
    except KeyboardInterrupt:
        raise
    except BaseException as e:  # pytest.fail and pytest.skip too
        falla(f"la cadena: {type(e).__name__}: {e}")
    finally:
        for cosa in (caja, central):
            if cosa:
                cosa.cerrar()
        if broker and broker.proceso and broker.proceso.poll() is None:
            broker.parar()
        for s in sims.values():
            s.cerrar()


def por_el_administrador_de_servicios():
    """sc start, a ticket, an update in mid-ticket, sc stop. Only where
    this Wine runs no service at all is a failure a note (the stage has
    checked the registration in the registry)."""
    carpeta = TRABAJO / "sc"
    carpeta.mkdir()
    datos = pathlib.Path(PREFIJO) / "drive_c" / "ProgramData" / "drvfiscal"
    sims = {p: Simulador(p, carpeta) for p in ("epson", "hasar")}
    servicio = None
    try:
        servicio = ServicioSc(datos, sims)
        dado = ticket_y_repeticion(servicio, sims)
        ok = all(d["estado"] == "hecho" and d["documento"]["totales"]["total"] == "301.00"
                 for d in dado.values())
        nombres = {a.name for a in datos.iterdir()}
        faltan = {DIARIO_CON_ACENTOS, DIARIO_CON_ACENTOS + ".lock",
                  *(carpeta_con_acentos(n) for n in sims)} - nombres
        assert not faltan, f"faltan {sorted(faltan)} en ProgramData: {sorted(nombres)}"
        bien("el servicio con una configuracion UTF-8 (con marca) que nombra con acentos su "
             f"diario ({DIARIO_CON_ACENTOS}, y su bloqueo) y las carpetas de las impresoras, "
             "en una instalacion en una carpeta con acento: un tique en cada impresora")
        # An update in the middle of a ticket: the service ends the ticket,
        # the installer waits for STOPPED, replaces the files and starts it
        # again.
        sim = sims["epson"]
        sim.orden(f"fault-command {ITEM}; keepalives 0.2,3600")
        largo = servicio.enviar("epson", tique("Durante la actualizacion"), "durante").json["id"]
        esperar(lambda: sim.tramas(ITEM) and sim.esperas(), "epson trabaja en un articulo")
        antes = procesos_wine("fiscald.exe --servicio")
        with open(TRABAJO / "actualizar.log", "w") as log:
            instalador = subprocess.Popen([WINE, INSTALADOR, "/S", "/D=" + ntpath.dirname(FISCALD_EXE)],
                                          stdout=log, stderr=subprocess.STDOUT,
                                          stdin=subprocess.DEVNULL)
        esperar(lambda: "STOP_PENDING" in wine("sc", "query", "fiscald")[1],
                "el instalador pide parar el servicio, que espera el tique")
        sim.orden("end-keepalives")
        codigo = instalador.wait(timeout=LIMITE)
        assert codigo == 0, f"el instalador termino con {codigo}"
        servicio.esperar_listo("el servicio vuelve a contestar tras la actualizacion")
        despues = procesos_wine("fiscald.exe --servicio")
        assert antes and despues and not set(antes) & set(despues), \
            f"la actualizacion no reinicio el servicio: {antes} y luego {despues}"
        durante = servicio.terminado(largo)
        otro = servicio.imprimir("epson", tique("Actualizado"), "actualizado")
        servicio.cerrar()
        servicio = None
        (bien if ok and durante["estado"] == "hecho" and otro["estado"] == "hecho" else falla)(
            "el servicio fiscald arranca con sc start y la configuracion de ProgramData, "
            "imprime un tique en cada impresora; una actualizacion a mitad de tique lo termina "
            f"({durante['estado']}), espera STOPPED, lo arranca otra vez y sigue imprimiendo; "
            "para con sc stop")
    except AssertionError as e:
        if wine_corre_servicios():
            falla(f"el servicio por el administrador de servicios: {e}")
        else:
            print(f"  --    este Wine no corre servicios ({e}); se comprobo el registro",
                  flush=True)
    except KeyboardInterrupt:
        raise
    except BaseException as e:
        falla(f"el servicio por el administrador de servicios: {type(e).__name__}: {e}")
    finally:
        if servicio:
            wine("sc", "stop", "fiscald")
        for s in sims.values():
            s.cerrar()


if __name__ == "__main__":
    sys.exit(main())
