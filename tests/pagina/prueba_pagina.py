#!/usr/bin/env python3
"""The shop's page of fiscald in a real browser.

Headless Chromium, driven with Selenium, against fiscald and two simulated
printers (caja1 Epson, caja2 Hasar): a wrong token, logging in, both
printers ready, a test ticket on each, an X closing from the keyboard and
its entry in the closings list, a Z closing cut by kill -9 of the service
and settled as printed, and printer texts shown as text. Every wait is for
an element, a text or a journal entry, bounded only to fail in time.

    prueba_pagina.py --fiscald F --fiscalsim S --trabajo DIR [--capturas DIR]

The service and its simulated printers are those of fiscald's own tests
(tests/fiscald/conftest.py, loaded by arranque.py); fiscald finds the
driver libraries beside it, as in the build tree.

With --capturas the same run saves pictures of the page for the README.
Exit status 77 (skipped) when Chromium, its driver, Selenium or pytest
(which the shared fixture imports) are missing.
"""

import json
import os
import sys
import time
import uuid

# First: it skips the test when Selenium is missing.
from arranque import Fallo, abrir_navegador, arrancar, cerrar, verificar
from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

LIMITE_S = 90  # only to fail, never to pace: every wait ends on an event

TOKEN = "token-de-prueba-" + uuid.uuid4().hex
XSS = "<img src=x onerror=alert(1)>"


def esperar(condicion, que, limite=LIMITE_S):
    """Polls condicion() until it gives a true value, which it returns."""
    fin = time.monotonic() + limite
    ultimo = None
    while True:
        try:
            r = condicion()
            if r:
                return r
        except StaleElementReferenceException as e:  # redrawn meanwhile
            ultimo = e
        if time.monotonic() > fin:
            raise Fallo(f"no pasó en {limite} s: {que}" + (f" ({ultimo})" if ultimo else ""))
        time.sleep(0.05)


class Pagina:
    """The page in the browser, found by its elements."""

    def __init__(self, navegador, capturas):
        self.d = navegador
        self.capturas = capturas
        self.registro = []

    def foto(self, nombre):
        if self.capturas:
            os.makedirs(self.capturas, exist_ok=True)
            ruta = os.path.join(self.capturas, nombre + ".png")
            self.d.save_screenshot(ruta)
            print(ruta)

    def uno(self, css, dentro=None):
        return (dentro or self.d).find_element(By.CSS_SELECTOR, css)

    def todos(self, css, dentro=None):
        return (dentro or self.d).find_elements(By.CSS_SELECTOR, css)

    def visible(self, id_):
        return self.d.find_element(By.ID, id_).is_displayed()

    def impresora(self, nombre):
        for s in self.todos("section.impresora"):
            if s.get_attribute("data-nombre") == nombre:
                return s
        return None

    def estado_impresora(self, nombre):
        s = self.impresora(nombre)
        return s.get_attribute("data-estado") if s else None

    def trabajos(self, nombre):
        s = self.impresora(nombre)
        if not s:
            return []
        return [(li.get_attribute("data-id"), li.get_attribute("data-estado"), li.text)
                for li in self.todos("li.trabajo", s)]

    def fila(self, nombre, id_):
        s = self.impresora(nombre)
        for li in self.todos("li.trabajo", s) if s else []:
            if li.get_attribute("data-id") == id_:
                return li
        return None

    def cierres(self, nombre):
        s = self.impresora(nombre)
        return [li.find_element(By.CSS_SELECTOR, "summary").text for li in self.todos("li.cierre", s)]

    def dialogo_abierto(self):
        return self.d.execute_script("return document.getElementById('confirmar').open")

    def storage(self):
        return self.d.execute_script(
            "return [JSON.stringify(sessionStorage), JSON.stringify(localStorage), document.cookie]")

    def guardar_registro(self):
        self.registro += self.d.get_log("browser")


def nuevo_trabajo(pagina, nombre, antes):
    """The id of the job that appeared in the printer's list since antes."""
    def nuevo():
        ids = [t[0] for t in pagina.trabajos(nombre)]
        nuevos = [i for i in ids if i not in antes]
        return nuevos[0] if nuevos else None
    return esperar(nuevo, f"un trabajo nuevo en {nombre}")


def esperar_estado(pagina, nombre, id_, estado):
    def llego():
        for i, e, _ in pagina.trabajos(nombre):
            if i == id_:
                if e == "fallido" and estado != "fallido":
                    raise Fallo(f"el trabajo {id_} de {nombre} falló: {pagina.fila(nombre, id_).text}")
                return e == estado
        return False
    esperar(llego, f"trabajo {id_} de {nombre} en estado {estado}")
    return pagina.fila(nombre, id_)


def confirmar_en_dialogo(pagina, debe_nombrar):
    esperar(pagina.dialogo_abierto, "el diálogo de confirmación")
    texto = pagina.uno("#confirmar").text
    verificar(debe_nombrar in texto, f"la confirmación no nombra {debe_nombrar!r}: {texto!r}")
    return texto


def escenario(pagina, servicio, simuladores):
    d = pagina.d

    # The page itself: a strict policy, nothing from elsewhere.
    r = servicio.pedir("GET", "/", token=False)
    verificar(r.estado == 200, f"GET / dio {r}")
    politica = r.cabeceras.get("content-security-policy", "")
    verificar("default-src 'self'" in politica, f"Content-Security-Policy: {politica!r}")
    verificar("<script>" not in r.texto and "://" not in r.texto,
              "la página trae guion en línea o algo de otro sitio")

    d.get(f"http://{servicio.host}:{servicio.puerto}/")
    esperar(lambda: pagina.visible("token"), "el campo del token")
    pagina.foto("ingreso")

    # A wrong token: a clear message and nothing else.
    pagina.uno("#token").send_keys("no-es-el-token" + Keys.ENTER)
    esperar(lambda: pagina.visible("ingreso-mensaje"), "el mensaje del token equivocado")
    mensaje = pagina.uno("#ingreso-mensaje").text
    verificar("token no es correcto" in mensaje, f"mensaje del token equivocado: {mensaje!r}")
    verificar(not pagina.visible("panel") and not pagina.todos("section.impresora"),
              "con un token equivocado se ve algo más que el mensaje")
    verificar(pagina.storage() == ["{}", "{}", ""], f"quedó algo guardado: {pagina.storage()}")
    pagina.foto("token_equivocado")

    # The right one: both printers ready.
    campo = pagina.uno("#token")
    campo.clear()
    campo.send_keys(TOKEN + Keys.ENTER)
    esperar(lambda: pagina.estado_impresora("caja1") == "lista" and
            pagina.estado_impresora("caja2") == "lista", "caja1 y caja2 listas")
    verificar(not pagina.visible("ingreso"), "el ingreso sigue a la vista")
    verificar(TOKEN not in d.current_url, "el token está en la dirección")
    sesion, local, galletas = pagina.storage()
    verificar(json.loads(sesion) == {"fiscald.token": TOKEN} and local == "{}" and galletas == "",
              f"el token se guarda fuera de la pestaña: {pagina.storage()}")

    # Kept for the tab: a reload goes straight to the printers.
    d.refresh()
    esperar(lambda: pagina.estado_impresora("caja1") == "lista", "caja1 tras recargar")
    verificar(not pagina.visible("ingreso"), "tras recargar se pide otra vez el token")

    # A test ticket on each printer, behind a confirmation that names it.
    for nombre, sim in (("caja1", simuladores["epson"]), ("caja2", simuladores["hasar"])):
        antes = {t[0] for t in pagina.trabajos(nombre)}
        pagina.uno('button[data-accion="prueba"]', pagina.impresora(nombre)).click()
        confirmar_en_dialogo(pagina, nombre)
        if nombre == "caja1":
            pagina.foto("confirmar_ticket")
        pagina.uno("#confirmar-si").click()
        id_ = nuevo_trabajo(pagina, nombre, antes)
        fila = esperar_estado(pagina, nombre, id_, "hecho")
        # Sent as a document, named by its kind and number.
        verificar("Tique N.º 1" in fila.text, f"el ticket de prueba se llama {fila.text!r}")
        esperar(lambda: pagina.uno(".ultimo", pagina.impresora(nombre)).text.isdigit(),
                f"el último comprobante de {nombre}")
        verificar(pagina.uno(".respuesta", pagina.impresora(nombre)).text != "—",
                  f"{nombre} sin hora de última respuesta")
        with open(sim.rollo, encoding="cp1252") as f:
            verificar("1.00" in f.read(), f"el rollo de {nombre} no tiene el ticket de 1.00")

    # A failed job shows the driver's message: a tax line (220) has no
    # place on a ticket printer.
    r = servicio.enviar("caja1", [{"orden": 220, "textos": ["", "21", "1.00"]}], str(uuid.uuid4()))
    verificar(r.estado == 202, f"POST de la orden 220: {r}")
    esperar_estado(pagina, "caja1", r.json["id"], "fallido")
    mensaje = pagina.uno(".mensaje", pagina.fila("caja1", r.json["id"])).text
    verificar("No se utiliza en TQ" in mensaje, f"mensaje del trabajo fallido: {mensaje!r}")

    # The X closing of caja2 from the keyboard: Enter on the button, Tab to
    # the confirming button, Enter; then it shows in the closings list.
    caja2 = pagina.impresora("caja2")
    antes = {t[0] for t in pagina.trabajos("caja2")}
    cierres_antes = pagina.cierres("caja2")
    pagina.uno('button[data-accion="X"]', caja2).send_keys(Keys.ENTER)
    confirmar_en_dialogo(pagina, "caja2")
    d.switch_to.active_element.send_keys(Keys.TAB)
    verificar(d.switch_to.active_element.get_attribute("id") == "confirmar-si",
              "Tab no lleva al botón que confirma")
    d.switch_to.active_element.send_keys(Keys.ENTER)
    id_ = nuevo_trabajo(pagina, "caja2", antes)
    esperar_estado(pagina, "caja2", id_, "hecho")
    esperar(lambda: len(pagina.cierres("caja2")) > len(cierres_antes) and
            pagina.cierres("caja2")[0].startswith("X/"), "el cierre X en la lista de cierres de caja2")
    # Opened from the keyboard, its detail has the printer's captions.
    titulo = pagina.uno("li.cierre summary", caja2)
    titulo.send_keys(Keys.ENTER)
    esperar(lambda: pagina.uno("li.cierre .detalle", caja2).is_displayed(), "el detalle del cierre X")
    primera = pagina.uno("li.cierre .detalle tr", caja2).text
    numero = int(titulo.text[2:7])
    verificar(primera.startswith("Numero de cierre") and primera.split()[-1].lstrip("0") == str(numero),
              f"primera fila del detalle del cierre {titulo.text!r}: {primera!r}")
    d.execute_script("arguments[0].scrollIntoView()", titulo)
    pagina.foto("cierre")
    titulo.send_keys(Keys.ENTER)  # closed again

    # The Z closing's question says what it does, and Escape leaves it undone.
    antes = {t[0] for t in pagina.trabajos("caja1")}
    pagina.uno('button[data-accion="Z"]', pagina.impresora("caja1")).click()
    texto = confirmar_en_dialogo(pagina, "caja1")
    verificar("El cierre Z termina el día fiscal de caja1" in texto, f"confirmación del Z: {texto!r}")
    pagina.foto("confirmar_cierre_z")
    d.switch_to.active_element.send_keys(Keys.ESCAPE)
    esperar(lambda: not pagina.dialogo_abierto(), "el diálogo se cierra con Escape")
    verificar({t[0] for t in pagina.trabajos("caja1")} == antes, "Escape mandó el cierre Z")

    # A Z closing cut by the death of the service: the printer holds its
    # answer (keep-alives) until the service is gone; the page loses the
    # service, finds it again, and the job is uncertain until a person
    # settles it.
    sim = simuladores["epson"]
    ya = len(sim.tramas("39"))
    sim.orden("fault-command 39; keepalives 0.5,3600")
    pagina.uno('button[data-accion="Z"]', pagina.impresora("caja1")).click()
    confirmar_en_dialogo(pagina, "caja1")
    pagina.uno("#confirmar-si").click()
    esperar(lambda: len(sim.tramas("39")) > ya, "el cierre Z llega a la impresora")
    servicio.matar()
    sim.orden("end-keepalives")
    esperar(lambda: pagina.visible("conexion"), "el aviso de servicio perdido")
    pagina.foto("sin_servicio")
    servicio.arrancar()

    def incierto():
        for i, e, _ in pagina.trabajos("caja1"):
            if e == "incierto":
                return i
        return None

    id_ = esperar(incierto, "el cierre Z interrumpido, incierto, en caja1")
    esperar(lambda: not pagina.visible("conexion"), "el aviso de servicio perdido se va")
    # Once the printer has answered again, what it holds is told too.
    esperar(lambda: "Al volver" in pagina.fila("caja1", id_).text,
            "lo que la impresora dijo al volver, en el trabajo incierto")
    fila = pagina.fila("caja1", id_)
    for parte in ("El servicio se detuvo mientras la impresora hacía este trabajo",
                  "Quedó en la orden 207 (cierre Z)", "no tenía ningún comprobante abierto"):
        verificar(parte in fila.text, f"falta {parte!r} en el trabajo incierto: {fila.text!r}")
    verificar(fila.text.startswith("Cierre Z"), f"el cierre Z se llama {fila.text!r}")
    d.execute_script("arguments[0].scrollIntoView()", fila)
    pagina.foto("incierto")
    # The printer did run it: printed, once the question that names the Z
    # closing and its printer is answered. Escape first leaves it as it
    # was: the answer after it would be a 409 had Escape settled it.
    pagina.uno('button[data-accion="impreso"]', fila).click()
    texto = confirmar_en_dialogo(pagina, "¿Se imprimió Cierre Z?")
    verificar("Cierre Z en caja1" in texto and "No se puede deshacer" in texto,
              f"la pregunta antes de resolver: {texto!r}")
    pagina.foto("confirmar_resolver")
    d.switch_to.active_element.send_keys(Keys.ESCAPE)
    esperar(lambda: not pagina.dialogo_abierto(), "el diálogo se cierra con Escape")
    pagina.uno('button[data-accion="impreso"]', pagina.fila("caja1", id_)).click()
    confirmar_en_dialogo(pagina, "Cierre Z")
    pagina.uno("#confirmar-si").click()
    esperar_estado(pagina, "caja1", id_, "hecho")
    esperar(lambda: pagina.estado_impresora("caja1") == "lista", "caja1 lista otra vez")
    verificar(pagina.visible("noticia") and "se imprimió" in pagina.uno("#noticia").text,
              "sin aviso de lo anotado")

    # Texts from the service go in as text: an item described as markup.
    r = servicio.enviar("caja2", banco.tique(XSS, "1.00"), str(uuid.uuid4()))
    verificar(r.estado == 202, f"POST del ticket con marcas: {r}")
    esperar_estado(pagina, "caja2", r.json["id"], "hecho")
    fila = pagina.fila("caja2", r.json["id"])
    verificar(XSS in fila.text, f"la descripción no se ve tal cual: {fila.text!r}")
    # Raw orders are named by what they did, with the printer's number.
    numero = servicio.trabajo(r.json["id"])["resultados"][-1]["ultimo_comprobante"]
    verificar(fila.text.startswith(f"Tique N.º {numero}"), f"el tique crudo se llama {fila.text!r}")
    verificar(not pagina.todos("#impresoras img"), "la descripción se volvió un elemento img")
    try:
        alerta = d.switch_to.alert.text
        raise Fallo(f"se abrió una alerta: {alerta!r}")
    except NoAlertPresentException:
        pass
    d.execute_script("window.scrollTo(0, 0)")
    pagina.foto("impresoras")

    # On a phone: nothing wider than the screen.
    d.set_window_size(390, 1400)
    esperar(lambda: d.execute_script("return window.innerWidth") <= 400, "ventana de teléfono")
    ancho = d.execute_script("return [document.documentElement.scrollWidth, window.innerWidth]")
    verificar(ancho[0] <= ancho[1], f"la página es más ancha que un teléfono: {ancho}")
    pagina.foto("telefono")

    # Nothing refused by the policy, and the token in no log.
    pagina.guardar_registro()
    rechazos = [e["message"] for e in pagina.registro
                if "Content Security Policy" in e["message"] or "Refused to" in e["message"]]
    verificar(not rechazos, f"la política rechazó: {rechazos}")
    for que, texto in (("el registro del navegador", json.dumps(pagina.registro)),
                       ("el registro de fiscald", registro_servicio(servicio))):
        verificar(TOKEN not in texto, f"el token aparece en {que}")


def registro_servicio(servicio):
    ruta = servicio.carpeta / "fiscald.err"
    return ruta.read_text(errors="replace") if ruta.exists() else ""


def main():
    global banco
    a = arrancar("capturas")
    args, banco, carpeta = a.args, a.banco, a.carpeta

    simuladores, servicio, navegador = {}, None, None
    try:
        for protocolo in ("epson", "hasar"):
            simuladores[protocolo] = banco.Simulador(protocolo, carpeta)
        servicio = banco.Servicio(carpeta, {"caja1": simuladores["epson"],
                                            "caja2": simuladores["hasar"]}, token=TOKEN)
        # Started again on the same port, where the page is.
        servicio.config.write_text(servicio.config.read_text().replace(
            "Escuchar=127.0.0.1:0", f"Escuchar=127.0.0.1:{servicio.puerto}"))
        navegador = abrir_navegador(a.chromium, a.driver, str(carpeta / "chromium"))
        pagina = Pagina(navegador, args.capturas and os.path.abspath(args.capturas))
        try:
            escenario(pagina, servicio, simuladores)
        except Exception:
            navegador.save_screenshot(str(carpeta / "fallo.png"))
            (carpeta / "fallo.html").write_text(navegador.page_source)
            print(f"pagina: foto y HTML del fallo en {carpeta}/fallo.*", file=sys.stderr)
            print("--- fiscald ---\n" + registro_servicio(servicio), file=sys.stderr)
            raise
    finally:
        cerrar(navegador, servicio, simuladores)
    print("pagina: bien")


if __name__ == "__main__":
    main()
