"""The package's own build backend (PEP 517 and PEP 660): it builds the
wheel of this pure-Python package with the standard library alone, so that
`pip install ./python` works with any Python 3.9 or later that has pip,
without setuptools, wheel or a network.
"""

import base64
import hashlib
import io
import os
import re
import tarfile
import zipfile

_RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_FUENTE = os.path.join(_RAIZ, "src")
_PAQUETE = "drvfiscal"


def _proyecto():
    """Name, description and Python of [project] in pyproject.toml, and the
    version of the package's __version__."""
    with open(os.path.join(_RAIZ, "pyproject.toml"), encoding="utf-8") as f:
        texto = f.read()
    proyecto = texto.split("[project]", 1)[1].split("\n[", 1)[0]

    def clave(nombre):
        m = re.search(rf'^{re.escape(nombre)}\s*=\s*"([^"]*)"', proyecto, re.M)
        return m.group(1) if m else ""

    with open(os.path.join(_FUENTE, _PAQUETE, "__init__.py"), encoding="utf-8") as f:
        version = re.search(r'^__version__\s*=\s*"([^"]+)"', f.read(), re.M).group(1)
    return clave("name"), version, clave("description"), clave("requires-python")


def _metadatos():
    nombre, version, descripcion, python = _proyecto()
    texto = (f"Metadata-Version: 2.1\nName: {nombre}\nVersion: {version}\n"
             f"Summary: {descripcion}\nRequires-Python: {python}\n")
    return nombre, version, texto


def _dist_info(nombre, version):
    return f"{nombre}-{version}.dist-info"


def _escribir_dist_info(carpeta, nombre, version, metadatos):
    dist_info = os.path.join(carpeta, _dist_info(nombre, version))
    os.makedirs(dist_info, exist_ok=True)
    with open(os.path.join(dist_info, "METADATA"), "w", encoding="utf-8") as f:
        f.write(metadatos)
    return os.path.basename(dist_info)


def _resumen(datos):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(datos).digest()).rstrip(b"=").decode()


def _wheel(carpeta, archivos):
    """Writes the wheel of `archivos` (path in the wheel -> bytes) with its
    dist-info; returns its file name."""
    nombre, version, metadatos = _metadatos()
    dist_info = _dist_info(nombre, version)
    archivos = dict(archivos)
    archivos[f"{dist_info}/METADATA"] = metadatos.encode()
    archivos[f"{dist_info}/WHEEL"] = (b"Wheel-Version: 1.0\nGenerator: construir_drvfiscal\n"
                                      b"Root-Is-Purelib: true\nTag: py3-none-any\n")
    archivos[f"{dist_info}/top_level.txt"] = f"{_PAQUETE}\n".encode()
    registro = f"{dist_info}/RECORD"
    lineas = [f"{ruta},{_resumen(datos)},{len(datos)}" for ruta, datos in sorted(archivos.items())]
    archivos[registro] = ("\n".join(lineas + [f"{registro},,"]) + "\n").encode()
    archivo = f"{nombre}-{version}-py3-none-any.whl"
    with zipfile.ZipFile(os.path.join(carpeta, archivo), "w", zipfile.ZIP_DEFLATED) as z:
        for ruta, datos in archivos.items():
            # A fixed date: the same sources give the same wheel.
            info = zipfile.ZipInfo(ruta, date_time=(1980, 1, 1, 0, 0, 0))
            info.external_attr = 0o644 << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, datos)
    return archivo


def _modulos():
    """The package's .py files: path in the wheel -> bytes."""
    archivos = {}
    carpeta = os.path.join(_FUENTE, _PAQUETE)
    for base, carpetas, nombres in os.walk(carpeta):
        carpetas[:] = sorted(c for c in carpetas if c != "__pycache__")
        for n in sorted(nombres):
            if n.endswith(".py") or n == "py.typed":
                ruta = os.path.join(base, n)
                with open(ruta, "rb") as f:
                    archivos[os.path.relpath(ruta, _FUENTE).replace(os.sep, "/")] = f.read()
    return archivos


# PEP 517.
def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    nombre, version, metadatos = _metadatos()
    return _escribir_dist_info(metadata_directory, nombre, version, metadatos)


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    return _wheel(wheel_directory, _modulos())


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    # A .pth file puts the source folder on the path: edits take effect at once.
    return _wheel(wheel_directory, {f"_{_PAQUETE}_editable.pth": (_FUENTE + "\n").encode()})


def build_sdist(sdist_directory, config_settings=None):
    nombre, version, metadatos = _metadatos()
    base = f"{nombre}-{version}"
    archivo = f"{base}.tar.gz"
    with tarfile.open(os.path.join(sdist_directory, archivo), "w:gz", format=tarfile.PAX_FORMAT) as t:
        def agregar(ruta, datos):
            info = tarfile.TarInfo(f"{base}/{ruta}")
            info.size = len(datos)
            info.mode = 0o644
            t.addfile(info, io.BytesIO(datos))

        agregar("PKG-INFO", metadatos.encode())
        for relativa in ["pyproject.toml", "construir/construir_drvfiscal.py"]:
            with open(os.path.join(_RAIZ, relativa), "rb") as f:
                agregar(relativa, f.read())
        for ruta, datos in _modulos().items():
            agregar(f"src/{ruta}", datos)
    return archivo
