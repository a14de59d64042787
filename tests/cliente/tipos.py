#!/usr/bin/env python3
"""The API's description and the client, through TypeScript as a web
developer would use them:

1. openapi-typescript (tests/cliente/node_modules, installed by
   tools/instalar.sh with npm ci) makes the types of docs/openapi.json;
   they must be fiscald/pagina/api.d.ts, which the service serves beside
   its client (--escribir writes it);
2. every JSON answer the contract tests met (--respuestas, written by
   tests/fiscald/test_contrato.py and test_documentos.py) becomes a typed
   constant of its operation and status;
3. tsc --strict compiles those with documentos.ts, a small program that
   builds every kind of document and reads the answers through the client's
   declarations (fiscald/pagina/cliente.d.ts).

    tipos.py --trabajo DIR --respuestas DIR    (exit 77: npm packages missing)
    tipos.py --escribir                        (rewrites fiscald/pagina/api.d.ts)
"""

import argparse
import json
import pathlib
import shutil
import subprocess
import sys

AQUI = pathlib.Path(__file__).resolve().parent
RAIZ = AQUI.parents[1]
API = RAIZ / "docs" / "openapi.json"
TIPOS = RAIZ / "fiscald" / "pagina" / "api.d.ts"
BIN = AQUI / "node_modules" / ".bin"


def generar(destino):
    # A field with a default is optional in a request: without the option
    # openapi-typescript makes it required, and a document without "precios"
    # would not compile.
    subprocess.run([str(BIN / "openapi-typescript"), str(API), "--default-non-nullable=false",
                    "-o", str(destino)], check=True,
                   stdout=subprocess.DEVNULL)


def respuestas_ts(carpeta, api_dts):
    """One constant per recorded answer, typed by its operation and status."""
    lineas = [f'import type {{ paths }} from "{api_dts.with_suffix("").with_suffix("")}";', ""]
    archivos = sorted(pathlib.Path(carpeta).rglob("*.json"))
    for n, archivo in enumerate(archivos):
        r = json.loads(archivo.read_text())
        tipo = (f'paths[{json.dumps(r["ruta"])}][{json.dumps(r["metodo"])}]["responses"]'
                f'[{r["estado"]}]["content"]["application/json"]')
        lineas.append(f"// {archivo.name}: {r['metodo'].upper()} {r['ruta']} {r['estado']}")
        lineas.append(f"export const r{n}: {tipo} = {json.dumps(r['cuerpo'], ensure_ascii=False)};")
    return "\n".join(lineas) + "\n", len(archivos)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--trabajo")
    p.add_argument("--respuestas")
    p.add_argument("--escribir", action="store_true")
    a = p.parse_args()
    if not (BIN / "tsc").exists() or not (BIN / "openapi-typescript").exists():
        print(f"tipos: se saltea: falta {AQUI / 'node_modules'} (tools/instalar.sh corre npm ci)")
        return 77
    if a.escribir:
        generar(TIPOS)
        print(f"tipos: escrito {TIPOS}")
        return 0

    trabajo = pathlib.Path(a.trabajo).resolve()
    shutil.rmtree(trabajo, ignore_errors=True)
    trabajo.mkdir(parents=True)
    nuevos = trabajo / "api.d.ts"
    generar(nuevos)
    if nuevos.read_text() != TIPOS.read_text():
        subprocess.run(["diff", "-u", str(TIPOS), str(nuevos)])
        print(f"tipos: {TIPOS.relative_to(RAIZ)} no son los tipos de docs/openapi.json: "
              f"escribalos con tests/cliente/tipos.py --escribir")
        return 1

    texto, cuantas = respuestas_ts(a.respuestas, TIPOS)
    if cuantas == 0:
        print(f"tipos: no hay respuestas en {a.respuestas} (las anotan fiscald.contrato y "
              "fiscald.documentos)")
        return 1
    (trabajo / "respuestas.ts").write_text(texto)
    (trabajo / "tsconfig.json").write_text(json.dumps({
        "compilerOptions": {"strict": True, "noEmit": True, "target": "es2022",
                            "module": "esnext", "moduleResolution": "bundler",
                            "lib": ["es2022", "dom"], "types": [], "skipLibCheck": False},
        "files": [str(AQUI / "documentos.ts"), str(trabajo / "respuestas.ts")],
    }, indent=2))
    r = subprocess.run([str(BIN / "tsc"), "-p", str(trabajo / "tsconfig.json")])
    if r.returncode != 0:
        print(f"tipos: tsc --strict rechaza los tipos ({trabajo / 'respuestas.ts'})")
        return 1
    print(f"tipos: bien ({cuantas} respuestas y documentos.ts bajo tsc --strict)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
