#!/usr/bin/env python3
"""fiscald's client for pages (/v1/cliente.js) and the docs' fetch helper in
headless Chromium, from pages of other origins.

1. Events: a page of an allowed origin follows GET /v1/eventos with
   EventSource (through the client): every printer first, then a sale's job
   to its end. The service ends each stream after two seconds (?esperar=2),
   the browser reconnects with Last-Event-ID, and no event comes twice; an
   origin not allowed gets none.
2. Local Network Access: an https page on a public address (a local https
   server with a certificate of its own, made here with openssl; Chromium's
   --ip-address-space-overrides makes its address public) calls fiscald on
   loopback. With the permission denied through the DevTools protocol the
   client and the docs' helper say so, and nothing is queued; granted, a
   sale prints through each; granted with the service down, both say it does
   not answer.

    prueba_cliente.py --fiscald F --fiscalsim S --trabajo DIR

Exit status 77 (skipped) when Chromium, its driver, Selenium, pytest or
openssl are missing (arranque.py).
"""

import base64
import hashlib
import json
import shutil
import subprocess
import uuid

from arranque import (abrir_navegador, arrancar, cerrar, registro_al_fallar, saltear,
                      servir_pagina, verificar)
from prueba_fetch import README, ejemplo_fetch, puerto_libre

LIMITE_S = 180  # only to fail: every script answers when its wait ends
TOKEN = "token-" + uuid.uuid4().hex

VENTA = {"tipo": "tique",
         "items": [{"descripcion": "Mate cocido", "cantidad": 1, "precio": "80.00", "iva": 21}]}


def certificado_propio(carpeta):
    """A self-signed certificate for 127.0.0.1, and the base64 SHA-256 of its
    public key, which Chromium is told to trust."""
    if not shutil.which("openssl"):
        saltear("falta openssl")
    cert, clave = carpeta / "cert.pem", carpeta / "clave.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(clave), "-out", str(cert)], check=True, capture_output=True)
    publica = subprocess.run(["openssl", "x509", "-in", str(cert), "-pubkey", "-noout"],
                             check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=publica,
                         check=True, capture_output=True).stdout
    return (str(cert), str(clave)), base64.b64encode(hashlib.sha256(der).digest()).decode()


def con_cliente(navegador, origen, fiscald, cuerpo, modulo=None):
    """Runs `cuerpo` (an async function body with `m`, the client module,
    and `f`, a Fiscald for the service) in a page of `origen`; its value.
    The module is fiscald's /v1/cliente.js unless `modulo` names another."""
    navegador.get(origen + "/")
    return navegador.execute_async_script(
        "const [url, token, cuerpo, modulo, listo] = arguments;"
        "import(modulo || url + '/v1/cliente.js').then(async (m) => {"
        "  const f = new m.Fiscald({url, token});"
        "  return await (new Function('m', 'f', 'return (async () => {' + cuerpo + '})()'))(m, f);"
        "}).then(listo, (e) => listo({error: String(e && e.message), motivo: e && e.motivo}));",
        fiscald, TOKEN, cuerpo, modulo)


EVENTOS = """
  const vistos = [];
  let aperturas = 0;
  const fuente = f.eventos({
    trabajo: (d, id) => vistos.push({tipo: 'trabajo', id, d}),
    impresora: (d, id) => vistos.push({tipo: 'impresora', id, d}),
    reinicio: (d, id) => vistos.push({tipo: 'reinicio', id, d}),
  });
  fuente.addEventListener('open', () => aperturas++);
  // The stream was asked for with ?esperar=2 (below): it ends and comes back.
  const hasta = (cond) => new Promise((listo) => {
    const t = setInterval(() => { if (cond()) { clearInterval(t); listo(); } }, 50);
  });
  await hasta(() => vistos.filter((v) => v.tipo === 'impresora').length >= 2);
  const trabajo = await f.imprimir('epson', VENTA);
  await hasta(() => vistos.some((v) => v.tipo === 'trabajo' && v.d.id === trabajo.id &&
                                     v.d.estado === 'hecho'));
  // Two more reconnections with nothing new: nothing comes twice.
  const ya = aperturas;
  await hasta(() => aperturas >= ya + 2);
  fuente.close();
  return {vistos, aperturas, trabajo: trabajo.id};
"""


def escenario_eventos(navegador, servicio, permitido, ajeno):
    base = f"http://{servicio.host}:{servicio.puerto}"
    # Streams of two seconds, so that the browser reconnects while the test
    # runs: the client's address (it carries ?token=) with &esperar=2.
    prologo = ("const ES = window.EventSource;"
               "window.EventSource = function (u, o) { return new ES(u + '&esperar=2', o); };")
    r = con_cliente(navegador, permitido, base, prologo + EVENTOS.replace("VENTA", JS_VENTA))
    verificar("error" not in r, f"eventos desde {permitido}: {r}")
    vistos = r["vistos"]
    verificar(r["aperturas"] >= 3, f"el flujo no se reabrio: {r['aperturas']}")
    verificar(not [v for v in vistos if v["tipo"] == "reinicio"], f"reinicio al reanudar: {vistos}")
    # Each printer's state at connecting, both with the id where the stream
    # stood; after them every id is new: a stream that did not resume would
    # send the printers again with an id already seen.
    impresoras = [v["d"]["nombre"] for v in vistos[:2] if v["tipo"] == "impresora"]
    verificar(sorted(impresoras) == ["epson", "hasar"], f"las impresoras al conectar: {vistos[:2]}")
    numeros = [int(v["id"].rsplit("-", 1)[1]) for v in vistos]
    verificar(numeros[0] == numeros[1] and all(a < b for a, b in zip(numeros[1:], numeros[2:])),
              f"eventos repetidos o desordenados al reconectar: {vistos}")
    estados = [v["d"]["estado"] for v in vistos
               if v["tipo"] == "trabajo" and v["d"]["id"] == r["trabajo"]]
    verificar(estados[-1] == "hecho" and len(estados) == len(set(estados)),
              f"los estados del trabajo: {estados}")

    # An origin not allowed: the browser gives the page nothing.
    r = con_cliente(navegador, ajeno, base, """
      const fuente = f.eventos({impresora: () => { window.llego = true; }});
      await new Promise((listo) => fuente.addEventListener('error', listo, {once: true}));
      const estado = fuente.readyState;
      fuente.close();
      return {estado, llego: !!window.llego};
    """, ajeno + "/cliente.js")
    verificar(r.get("estado") == 2 and not r.get("llego"), f"eventos desde {ajeno}: {r}")


def permiso(navegador, origen, estado):
    """The Local Network Access permissions of `origen` (this machine and
    the shop's network), as a person or a policy would set them."""
    for nombre in ("loopback-network", "local-network"):
        navegador.execute_cdp_cmd("Browser.setPermission", {
            "permission": {"name": nombre}, "setting": estado, "origin": origen})


def helper(navegador, origen, fiscald):
    """The docs' fetch helper, as written, run in a page of `origen`."""
    navegador.get(origen + "/")
    navegador.execute_script(
        "const s = document.createElement('script'); s.textContent = arguments[0];"
        "document.head.appendChild(s);", ejemplo_fetch())
    return navegador.execute_async_script(
        "const [venta, fiscald, listo] = arguments;"
        "imprimirDocumento(venta, fiscald).then((trabajo) => listo({trabajo}),"
        "  (e) => listo({error: String(e && e.message)}));",
        {"documento": VENTA}, {**fiscald, "token": TOKEN})


JS_VENTA = json.dumps(VENTA)
IMPRIMIR = f"return await f.imprimir('epson', {JS_VENTA});"
IMPRIMIR_UNA_VEZ = f"return await f.imprimir('epson', {JS_VENTA}, {{intentos: 1}});"


def escenario_red_local(navegador, servicio, simuladores, publico):
    base = f"http://{servicio.host}:{servicio.puerto}"
    sim = simuladores["epson"]
    listado = lambda: servicio.pedir("GET", "/v1/trabajos?limite=200").json["trabajos"]

    # The page's own copy of the client: with the permission denied, not
    # even a module of fiscald's would load.
    modulo = publico + "/cliente.js"

    # Denied: the request never leaves the browser, and both say why.
    permiso(navegador, publico, "denied")
    antes, tramas, ventas = listado(), len(sim.tramas()), sim.texto_rollo().count("Mate cocido")
    r = con_cliente(navegador, publico, base, IMPRIMIR, modulo)
    verificar(r.get("motivo") == "red_local" and "red local" in r["error"] and
              "LoopbackNetworkAllowedForUrls" in r["error"], f"cliente, permiso denegado: {r}")
    r = helper(navegador, publico, {"url": base, "impresora": "epson"})
    verificar("error" in r and "red local" in r["error"] and "no responde" not in r["error"],
              f"ayuda de la documentacion, permiso denegado: {r}")
    verificar(listado() == antes and len(sim.tramas()) == tramas,
              "con el permiso denegado algo llego al servicio")

    # Granted: the sale prints through each.
    permiso(navegador, publico, "granted")
    r = con_cliente(navegador, publico, base, IMPRIMIR, modulo)
    verificar(r.get("estado") == "hecho", f"cliente, permiso concedido: {r}")
    r = helper(navegador, publico, {"url": base, "impresora": "epson"})
    verificar(r.get("trabajo", {}).get("estado") == "hecho", f"ayuda, permiso concedido: {r}")
    verificar(sim.texto_rollo().count("Mate cocido") == ventas + 2, "el rollo no tiene las dos ventas")

    # Granted, and nothing listening there: the service is down.
    apagado = f"http://127.0.0.1:{puerto_libre()}"
    r = con_cliente(navegador, publico, apagado, IMPRIMIR_UNA_VEZ, modulo)
    verificar(r.get("motivo") == "apagado" and "no responde" in r["error"],
              f"cliente, servicio apagado: {r}")
    r = helper(navegador, publico, {"url": apagado, "impresora": "epson"})
    verificar("no responde" in r.get("error", ""), f"ayuda, servicio apagado: {r}")


def main():
    a = arrancar()
    banco, carpeta = a.banco, a.carpeta
    certificado, huella = certificado_propio(carpeta)
    paginas = [servir_pagina(), servir_pagina(), servir_pagina(certificado)]
    (_, permitido), (_, ajeno), (_, publico) = paginas
    puerto_publico = publico.rsplit(":", 1)[1]
    simuladores, servicio, navegador = {}, None, None
    try:
        for protocolo in ("epson", "hasar"):
            simuladores[protocolo] = banco.Simulador(protocolo, carpeta)
        servicio = banco.Servicio(carpeta, simuladores, token=TOKEN,
                                  origenes=f"{permitido},{publico}")
        navegador = abrir_navegador(a.chromium, a.driver, str(carpeta / "chromium"), opciones=(
            f"--ip-address-space-overrides=127.0.0.1:{puerto_publico}=public",
            f"--ignore-certificate-errors-spki-list={huella}"))
        navegador.set_script_timeout(LIMITE_S)
        with registro_al_fallar(carpeta):
            escenario_eventos(navegador, servicio, permitido, ajeno)
            escenario_red_local(navegador, servicio, simuladores, publico)
    finally:
        cerrar(navegador, servicio, simuladores)
        for s, _ in paginas:
            s.shutdown()
    print(f"cliente: bien ({README.name} incluido)")


if __name__ == "__main__":
    main()
