#!/usr/bin/env python3
"""Checks the links between the project's Markdown files: every relative
link must name a file that exists and, after '#', a heading of that file
(anchors as GitHub makes them). Links inside code are not links.
    enlaces.py RAIZ [ARCHIVO.md ...]   (default: README.md, docs/*.md and
                                        the READMEs of the product folders)
Exits 1 naming each broken link as FILE:LINE: TARGET."""
import pathlib
import re
import sys

ENLACE = re.compile(r"(?<!!)\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
IMAGEN = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")


def sin_codigo(lineas):
    """(number, line) of the lines outside fenced and indented code, with
    inline code removed."""
    cercado = False
    previa_en_blanco = True
    for n, linea in enumerate(lineas, 1):
        if linea.lstrip().startswith("```"):
            cercado = not cercado
            continue
        if cercado:
            continue
        if linea.startswith("    ") and previa_en_blanco:
            continue  # an indented block goes on while lines stay indented
        previa_en_blanco = linea.strip() == "" or (linea.startswith("    ") and previa_en_blanco)
        yield n, re.sub(r"`[^`]*`", "", linea)


def anclas(ruta):
    """The anchors GitHub gives the headings of a Markdown file."""
    vistas = {}
    resultado = set()
    for _, linea in sin_codigo(ruta.read_text(encoding="utf-8").split("\n")):
        m = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", linea)
        if not m:
            continue
        texto = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", m.group(1)).lower()
        base = re.sub(r"[^\w\- ]", "", texto).replace(" ", "-")
        n = vistas.get(base, 0)
        vistas[base] = n + 1
        resultado.add(base if n == 0 else f"{base}-{n}")
    return resultado


def rotos(archivo):
    texto = archivo.read_text(encoding="utf-8")
    for n, linea in sin_codigo(texto.split("\n")):
        for destino in ENLACE.findall(linea) + IMAGEN.findall(linea):
            if re.match(r"[a-z]+:", destino):
                continue  # http:, https:, mailto:
            ruta, _, ancla = destino.partition("#")
            objetivo = (archivo.parent / ruta).resolve() if ruta else archivo
            if not objetivo.exists():
                yield n, destino, "no existe el archivo"
            elif ancla and objetivo.suffix == ".md" and ancla not in anclas(objetivo):
                yield n, destino, "no existe el titulo"


def main():
    raiz = pathlib.Path(sys.argv[1]).resolve()
    if len(sys.argv) > 2:
        archivos = [pathlib.Path(a).resolve() for a in sys.argv[2:]]
    else:
        archivos = ([raiz / "README.md"] + sorted((raiz / "docs").glob("*.md")) +
                    sorted(raiz.glob("*/README.md")))
    fallas = 0
    for archivo in archivos:
        for n, destino, por_que in rotos(archivo):
            print(f"{archivo.relative_to(raiz)}:{n}: {destino}: {por_que}")
            fallas += 1
    if fallas:
        print(f"enlaces: {fallas} enlaces rotos")
        return 1
    print(f"enlaces: {len(archivos)} archivos, ningun enlace roto")
    return 0


if __name__ == "__main__":
    sys.exit(main())
