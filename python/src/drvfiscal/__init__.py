"""Argentine fiscal printers from Python, through the drvepson and drvhasar
driver libraries.

    import drvfiscal

    impresora = drvfiscal.Driver("epson")        # or "hasar", or a path
    impresora.mostrar_errores = False            # no message boxes
    r = impresora.imprimir(200)                  # status order
    if r.error:
        print(r.mensaje)

`Driver.imprimir` passes the order code and all 22 texts the library
expects (the ones not given as omitted), encodes each text in Windows-1252
before the call, and returns the outcome the library leaves in its exported
variables. The state of a library is process-wide: every `Driver` of the
same library shares it, as every host of that library in one process does.
"""

import ctypes
import datetime
import errno
import os
import sys
import threading
from dataclasses import dataclass
from decimal import Decimal
from typing import Dict, Optional, Union

__version__ = "1.0.0"

__all__ = ["Driver", "Resultado", "ErrorFiscal", "TEXTOS", "VARIABLES", "explicar_puerto"]

#: Order texts LP_IMPRIMIR takes after the order code.
TEXTOS = 22

#: The exported variables in the order of the library's header: name, kind
#: and width of the texts.
VARIABLES = (
    ("LP_Resultado", "texto", 255),
    ("LP_ResultadoMostrar", "byte", 1),
    ("LP_Error", "byte", 1),
    ("LP_ErrorMensaje", "texto_nul", 255),
    ("LP_ErrorMostrar", "byte", 1),
    ("LP_UltimoComprobante", "entero", 4),
    ("LP_UltimoTotal", "decimal", 6),
    ("LP_UltimoNeto", "decimal", 6),
    ("LP_UltimoIva", "decimal", 6),
    ("LP_UltimoImpInterno", "decimal", 6),
    ("LP_UltimoPercepcion", "decimal", 6),
    ("LP_SerieImpresora", "texto", 15),
    ("LP_Fiscalizada", "byte", 1),
    ("LP_CajonAbierto", "byte", 1),
    ("LP_ParametrosLeidos", "texto", 17),
    ("LP_NumeroImpresora", "texto", 1),
    ("LP_FechaImpresora", "fecha", 4),
    ("LP_HoraImpresora", "hora", 4),
    ("LP_LonObsFac", "byte", 1),
    ("LP_LonLinFac", "byte", 1),
    ("LP_LonPagFac", "byte", 1),
    ("LP_LonLinNoF", "byte", 1),
    ("LP_LonLinPag", "byte", 1),
    ("LP_LonLinCot", "byte", 1),
    ("LP_EmiteFAC", "byte", 1),
    ("LP_EmiteCRE", "byte", 1),
    ("LP_EmiteRTO", "byte", 1),
    ("LP_EmitePAG", "byte", 1),
    ("LP_EmiteCOT", "byte", 1),
    ("LP_CanDecimales", "byte", 1),
    ("LP_PreDecimales", "byte", 1),
    ("LP_CanMaxima", "entero", 4),
    ("LP_PreMaximo", "entero", 4),
)

_TIPOS = {
    "byte": lambda ancho: ctypes.c_uint8,
    "entero": lambda ancho: ctypes.c_int32,
    "fecha": lambda ancho: ctypes.c_int32,
    "hora": lambda ancho: ctypes.c_int32,
    "decimal": lambda ancho: ctypes.c_ubyte * ancho,
    "texto": lambda ancho: ctypes.c_char * ancho,
    "texto_nul": lambda ancho: ctypes.c_char * ancho,
}

_EN_WINDOWS = sys.platform == "win32"

# Day 0 of the date serial; 1 January 1801 is day 4.
_DIA_CERO = datetime.date(1800, 12, 28)


class ErrorFiscal(Exception):
    """An order that left LP_Error set; raised by `Resultado.verificar`.
    `explicacion` says what the message leaves unsaid (for a port that
    could not be opened: the device, the file that mapped it, what the
    code means), or is empty."""

    def __init__(self, orden: int, mensaje: str, explicacion: str = ""):
        super().__init__(f"orden {orden}: {mensaje}" + (f" ({explicacion})" if explicacion else ""))
        self.orden = orden
        self.mensaje = mensaje
        self.explicacion = explicacion


@dataclass(frozen=True)
class Resultado:
    """What an order left in the exported variables."""

    orden: int
    error: bool
    mensaje: str
    resultado: str
    ultimo_comprobante: int
    ultimo_total: Decimal
    ultimo_neto: Decimal
    ultimo_iva: Decimal
    ultimo_imp_interno: Decimal
    ultimo_percepcion: Decimal
    #: What the message leaves unsaid, as in ErrorFiscal; empty when nothing.
    explicacion: str = ""

    def verificar(self) -> "Resultado":
        """Raises ErrorFiscal when the order failed; returns the result."""
        if self.error:
            raise ErrorFiscal(self.orden, self.mensaje, self.explicacion)
        return self


_CODIGOS_PUERTO = {
    errno.ENOENT: "no existe ese dispositivo (ENOENT)",
    errno.EACCES: "sin permiso para abrirlo (EACCES): el usuario va en el grupo dialout",
    errno.EBUSY: "otro programa lo tiene abierto (EBUSY)",
    errno.ENOTTY: "no es un puerto serie (ENOTTY)",
    errno.ENXIO: "no hay dispositivo detras de ese nombre (ENXIO, ENODEV)",
    errno.ENODEV: "no hay dispositivo detras de ese nombre (ENXIO, ENODEV)",
    errno.EIO: "error de entrada y salida del dispositivo (EIO)",
}


def _leer_perfil(archivo: str, seccion: str, clave: str) -> str:
    """A key of a profile file as the drivers read it: names without regard
    to case, the first occurrence wins, the value trimmed; "" when missing."""
    try:
        with open(archivo, "rb") as f:
            lineas = f.read().decode("cp1252", "replace").splitlines()
    except OSError:
        return ""
    actual = None
    for linea in lineas:
        linea = linea.strip()
        if linea.startswith("["):
            actual = linea[1:linea.find("]")].strip().lower() if "]" in linea else None
        elif actual == seccion.lower() and "=" in linea:
            nombre, valor = linea.split("=", 1)
            if nombre.strip().lower() == clave.lower():
                return valor.strip()
    return ""


def _ruta_perfil_por_defecto() -> str:
    base = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(base, "drvfiscal", "fiscal.ini")


def explicar_puerto(mensaje: str, parametros: Optional[str] = None) -> str:
    """For "Error al crear el puerto COMn:|Codigo=c": which device COMn stood
    for (key COMn of section Puertos of the file named with "FIL:", else of
    the default profile file, else /dev/ttyS<n-1>), where that came from, and
    what the code means. "" for any other message."""
    prefijo = "Error al crear el puerto COM"
    if not mensaje.startswith(prefijo):
        return ""
    resto = mensaje[len(prefijo):]
    puerto = int("".join(c for c in resto.split(":", 1)[0] if c.isdigit()) or 0)
    codigo = int(resto.split("|Codigo=", 1)[1]) if "|Codigo=" in resto else 0
    clave = f"COM{puerto}"
    if _EN_WINDOWS:
        return f"{clave}: es el puerto de Windows del mismo nombre; Codigo={codigo} es el codigo de error de Windows"
    for archivo in (parametros, _ruta_perfil_por_defecto()):
        dispositivo = _leer_perfil(archivo, "Puertos", clave) if archivo else ""
        if dispositivo:
            origen = f"[Puertos] {clave} de {archivo}"
            break
    else:
        dispositivo = f"/dev/ttyS{puerto - 1}"
        origen = (f"ningun archivo de parametros tiene [Puertos] {clave}; "
                  "fiscalhost --configurar --dispositivo RUTA lo asigna")
    significado = _CODIGOS_PUERTO.get(codigo) or os.strerror(codigo)
    return f"{clave} es {dispositivo} ({origen}); Codigo={codigo}: {significado}"


def _de_cp1252(datos: bytes) -> str:
    # The five bytes Windows-1252 leaves unassigned read as the control
    # characters of the same number, as Windows itself reads them.
    try:
        return datos.decode("cp1252")
    except UnicodeDecodeError:
        return "".join(
            chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252")
            for b in datos
        )


def _a_cp1252(texto: str, numero: int) -> bytes:
    try:
        datos = texto.encode("cp1252")
    except UnicodeEncodeError as e:
        caracter = texto[e.start]
        raise ValueError(
            f"texto {numero}: el caracter {caracter!r} (U+{ord(caracter):04X}, posicion "
            f"{e.start + 1}) no existe en Windows-1252"
        ) from None
    if b"\0" in datos:
        raise ValueError(f"texto {numero}: un caracter NUL cortaria el texto")
    return datos


def decimal_empaquetado(datos: bytes) -> Decimal:
    """A 6-byte packed decimal (11 digits, 2 of them decimals, then the sign
    nibble, 0xD for negative) as a Decimal with two places."""
    valor = 0
    for i in range(11):
        nibble = datos[i // 2] >> 4 if i % 2 == 0 else datos[i // 2] & 0x0F
        valor = valor * 10 + (nibble if nibble <= 9 else 0)
    if datos[5] & 0x0F == 0x0D:
        valor = -valor
    return Decimal(valor).scaleb(-2)


def fecha_de_serial(serial: int) -> Optional[datetime.date]:
    """The date of a date serial; None for 0 (no date)."""
    return None if serial == 0 else _DIA_CERO + datetime.timedelta(days=serial)


def hora_de_serial(serial: int) -> Optional[datetime.time]:
    """The time of day of a time serial (hundredths since midnight plus 1);
    None for 0 (no time)."""
    if serial <= 0:
        return None
    c = serial - 1
    return datetime.time(c // 360000 % 24, c // 6000 % 60, c // 100 % 60, c % 100 * 10000)


def _decodificar(tipo: str, variable) -> object:
    if tipo == "texto":
        return _de_cp1252(bytes(variable)).rstrip(" ")
    if tipo == "texto_nul":
        return _de_cp1252(bytes(variable).split(b"\0", 1)[0])
    if tipo == "decimal":
        return decimal_empaquetado(bytes(variable))
    if tipo == "fecha":
        return fecha_de_serial(variable.value)
    if tipo == "hora":
        return hora_de_serial(variable.value)
    return variable.value


def _nombres_de_archivo(driver: str):
    if _EN_WINDOWS:
        return [f"drv{driver}.dll"]
    # The installed names first, then the ones of a build tree.
    return [f"libdrv{driver}.so.1", f"libdrv{driver}.so", f"drv{driver}.so.1", f"drv{driver}.so"]


def _cargar(ruta: str) -> ctypes.CDLL:
    # 32-bit Windows builds export __stdcall procedures.
    return ctypes.WinDLL(ruta) if _EN_WINDOWS else ctypes.CDLL(ruta)


def _buscar_biblioteca(biblioteca: str):
    """Loads the library named by a driver name or a path; returns it with
    the path or name it was loaded by. The folders of DRVFISCAL_LIB_DIR
    (separated like PATH) come first, then the system's search."""
    if biblioteca not in ("epson", "hasar"):
        if not (os.sep in biblioteca or "/" in biblioteca or os.path.exists(biblioteca)):
            raise ValueError(f'biblioteca desconocida: {biblioteca!r} (es "epson", "hasar" o una ruta)')
        return _cargar(os.path.abspath(biblioteca)), os.path.abspath(biblioteca)
    nombres = _nombres_de_archivo(biblioteca)
    carpetas = [c for c in os.environ.get("DRVFISCAL_LIB_DIR", "").split(os.pathsep) if c]
    for carpeta in carpetas:
        for nombre in nombres:
            ruta = os.path.abspath(os.path.join(carpeta, nombre))
            if os.path.exists(ruta):
                return _cargar(ruta), ruta
    errores = []
    for nombre in nombres:
        try:
            return _cargar(nombre), nombre
        except OSError as e:
            errores.append(str(e))
    raise OSError(
        f"no se encuentra la biblioteca de {biblioteca} (probadas {', '.join(nombres)} en "
        f"DRVFISCAL_LIB_DIR={os.environ.get('DRVFISCAL_LIB_DIR', '')!r} y en las carpetas del "
        f"sistema): {'; '.join(errores)}"
    )


# One order at a time per library, so that each result is read before
# another thread's order overwrites it.
_cerrojos: Dict[str, threading.Lock] = {}
_cerrojo_de_cerrojos = threading.Lock()


def _cerrojo(clave: str) -> threading.Lock:
    with _cerrojo_de_cerrojos:
        return _cerrojos.setdefault(clave, threading.Lock())


Texto = Union[str, bytes, None]


class Driver:
    """One driver library: "epson", "hasar" or the path of a library file.

    `parametros` names the parameter file for the next order ("FIL:");
    `impresora` sets the printer number (LP_NumeroImpresora).
    """

    def __init__(self, biblioteca: str, *, parametros: Optional[str] = None,
                 impresora: Optional[str] = None):
        self._lib, self.ruta = _buscar_biblioteca(biblioteca)
        clave = os.path.realpath(self.ruta) if os.path.exists(self.ruta) else self.ruta
        self._cerrojo = _cerrojo(clave)
        self._imprimir = self._lib.LP_IMPRIMIR
        self._imprimir.argtypes = [ctypes.c_int16] + [ctypes.c_char_p] * TEXTOS
        self._imprimir.restype = None
        self._parametros: Optional[str] = None
        self._variables = {
            nombre: (tipo, _TIPOS[tipo](ancho).in_dll(self._lib, nombre))
            for nombre, tipo, ancho in VARIABLES
        }
        if parametros is not None:
            self.usar_parametros(parametros)
        if impresora is not None:
            self.numero_impresora = impresora

    def __repr__(self) -> str:
        return f"Driver({self.ruta!r})"

    def imprimir(self, orden: int, *textos: Texto) -> Resultado:
        """Runs one order with up to 22 texts: str (sent in Windows-1252),
        bytes (sent as they are) or None (omitted). A text that cannot be
        sent raises ValueError before the library is called."""
        if not isinstance(orden, int) or isinstance(orden, bool):
            raise TypeError(f"la orden es un entero, no {type(orden).__name__}")
        if not -32768 <= orden <= 32767:
            raise ValueError(f"la orden {orden} no cabe en 16 bits")
        if len(textos) > TEXTOS:
            raise TypeError(f"imprimir admite hasta {TEXTOS} textos, no {len(textos)}")
        argumentos = []
        for numero, texto in enumerate(textos, 1):
            if texto is None:
                argumentos.append(None)
            elif isinstance(texto, str):
                argumentos.append(_a_cp1252(texto, numero))
            elif isinstance(texto, (bytes, bytearray)):
                if b"\0" in texto:
                    raise ValueError(f"texto {numero}: un byte NUL cortaria el texto")
                argumentos.append(bytes(texto))
            else:
                raise TypeError(f"texto {numero}: str, bytes o None, no {type(texto).__name__}")
        argumentos += [None] * (TEXTOS - len(argumentos))
        with self._cerrojo:
            self._imprimir(orden, *argumentos)
            error = self._valor("LP_Error") != 0
            mensaje = self._valor("LP_ErrorMensaje")
            return Resultado(
                orden=orden,
                error=error,
                mensaje=mensaje,
                explicacion=explicar_puerto(mensaje, self._parametros) if error else "",
                resultado=self._valor("LP_Resultado"),
                ultimo_comprobante=self._valor("LP_UltimoComprobante"),
                ultimo_total=self._valor("LP_UltimoTotal"),
                ultimo_neto=self._valor("LP_UltimoNeto"),
                ultimo_iva=self._valor("LP_UltimoIva"),
                ultimo_imp_interno=self._valor("LP_UltimoImpInterno"),
                ultimo_percepcion=self._valor("LP_UltimoPercepcion"),
            )

    def editar_parametros(self) -> None:
        """Opens the parameter editor (needs a display)."""
        with self._cerrojo:
            self._lib.LP_EDITARPARAMETROS()

    def editar_titulos(self) -> None:
        """Opens the title editor (needs a display and the printer)."""
        with self._cerrojo:
            self._lib.LP_EDITARTITULOS()

    def variables(self) -> Dict[str, object]:
        """All 33 exported variables, decoded: texts as str without their
        trailing blanks, amounts as Decimal, the printer's date and time as
        datetime.date and datetime.time (None when unset), the rest as int."""
        with self._cerrojo:
            return {nombre: self._valor(nombre) for nombre, _, _ in VARIABLES}

    def usar_parametros(self, ruta: Union[str, os.PathLike]) -> None:
        """Names the parameter file that the next order loads ("FIL:")."""
        nombre = b"FIL:" + os.fsencode(ruta)
        if len(nombre) > 4 + 200:
            raise ValueError("el nombre del archivo de parametros pasa de 200 bytes")
        self._poner_texto("LP_Resultado", nombre)
        self._parametros = os.fsdecode(ruta)

    @property
    def mostrar_errores(self) -> bool:
        """Each error in a message box (LP_ErrorMostrar)."""
        return self._valor("LP_ErrorMostrar") != 0

    @mostrar_errores.setter
    def mostrar_errores(self, valor: bool) -> None:
        self._variables["LP_ErrorMostrar"][1].value = 1 if valor else 0

    @property
    def mostrar_resultado(self) -> bool:
        """The printer's answer in the information window
        (LP_ResultadoMostrar)."""
        return self._valor("LP_ResultadoMostrar") != 0

    @mostrar_resultado.setter
    def mostrar_resultado(self, valor: bool) -> None:
        self._variables["LP_ResultadoMostrar"][1].value = 1 if valor else 0

    @property
    def cajas(self) -> bool:
        """Both of the above: False turns every message box and information
        window off."""
        return self.mostrar_errores or self.mostrar_resultado

    @cajas.setter
    def cajas(self, valor: bool) -> None:
        self.mostrar_errores = self.mostrar_resultado = valor

    @property
    def numero_impresora(self) -> str:
        """The printer number (LP_NumeroImpresora): selects the section of
        the parameter file."""
        return self._valor("LP_NumeroImpresora")

    @numero_impresora.setter
    def numero_impresora(self, valor: str) -> None:
        if len(valor) > 1:
            raise ValueError("el numero de impresora es un solo caracter")
        self._poner_texto("LP_NumeroImpresora", _a_cp1252(valor, 1))

    def _valor(self, nombre: str):
        tipo, variable = self._variables[nombre]
        return _decodificar(tipo, variable)

    def _poner_texto(self, nombre: str, datos: bytes) -> None:
        variable = self._variables[nombre][1]
        ctypes.memmove(variable, datos.ljust(len(variable), b" "), len(variable))
