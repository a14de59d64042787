// The types of fiscald's client (/v1/cliente.js). The shapes of documents
// and answers are those of the API's description, as openapi-typescript
// writes them (/v1/api.d.ts, beside this file).
import type { components, paths } from "./api";

type Esquemas = components["schemas"];
export type Documento = Esquemas["Documento"];
export type Trabajo = Esquemas["Trabajo"];
export type Aceptado = Esquemas["Aceptado"];
export type Impresora = Esquemas["Impresora"];
export type ImpresoraDetalle = Esquemas["ImpresoraDetalle"];
export type Totales = Esquemas["Totales"];
export type EstadoTrabajo = Esquemas["EstadoTrabajo"];
/** The totals a printer will print for a document, before it prints it. */
export type Cotizacion = Esquemas["Cotizacion"];
export type PedidoOrdenes = Esquemas["PedidoOrdenes"];

export interface Respuesta<T> {
  estado: number;
  datos: T;
  reintentarEn: number | null;
}

/** An answer of the service that is not a success. */
export class ErrorFiscald extends Error {
  readonly estado: number;
  /** What a program switches on; null when the service sent none. */
  readonly codigo: string | null;
  /** The path of the field at fault ("items[1].precio"), or null. */
  readonly campo: string | null;
  readonly cuerpo: unknown;
  /** Seconds that Retry-After asked to wait, or null. */
  readonly reintentarEn: number | null;
}

/**
 * No answer at all: "red_local" the browser's Local Network Access kept the
 * request from leaving, "origen" the service does not allow this page's
 * origin, "apagado" nothing answers there, "plazo" no answer in time.
 */
export class FiscaldInalcanzable extends Error {
  readonly motivo: "red_local" | "origen" | "apagado" | "plazo";
  readonly url: string;
}

export function nuevaClave(): string;
export function esFinal(estado: string): boolean;
export function porQueNoResponde(url: string): Promise<FiscaldInalcanzable>;

export interface EventoTrabajo {
  id: string;
  impresora: string;
  estado: EstadoTrabajo;
}

export interface OyentesEventos {
  trabajo?: (evento: EventoTrabajo, id: string) => void;
  impresora?: (impresora: Impresora, id: string) => void;
  reinicio?: (motivo: { motivo: string }, id: string) => void;
  error?: (evento: Event) => void;
}

export class Fiscald {
  /** `tienda`: a till's name when `url` is head office (fiscalcentral). */
  constructor(opciones?: { url?: string; token?: string; plazoMs?: number; tienda?: string });
  readonly url: string;
  readonly tienda: string;
  token: string;
  plazoMs: number;

  pedir<T = unknown>(
    metodo: "GET" | "POST" | "DELETE",
    ruta: string,
    opciones?: { cuerpo?: unknown; cabeceras?: Record<string, string> },
  ): Promise<Respuesta<T>>;
  impresoras(): Promise<{ impresoras: Impresora[]; central?: Esquemas["Central"] }>;
  impresora(nombre: string): Promise<ImpresoraDetalle>;
  cierres(
    nombre: string,
  ): Promise<
    paths["/v1/impresoras/{nombre}/cierres"]["get"]["responses"][200]["content"]["application/json"]["cierres"]
  >;
  trabajos(filtro?: { impresora?: string; limite?: number }): Promise<Trabajo[]>;
  trabajo(id: string, opciones?: { esperar?: number }): Promise<Trabajo | Aceptado>;
  /** The totals that printer will print for the document, printing nothing. */
  cotizar(impresora: string, documento: Documento): Promise<Cotizacion>;
  enviar(
    impresora: string,
    coleccion: "documentos" | "trabajos",
    cuerpo: Documento | PedidoOrdenes,
    clave: string,
    esperar?: number,
  ): Promise<Respuesta<Trabajo | Aceptado>>;
  /** The job once it has ended (hecho, fallido, incierto, cancelado or vencido). */
  imprimir(
    impresora: string,
    documento: Documento,
    opciones?: { clave?: string; intentos?: number; coleccion?: "documentos" },
  ): Promise<Trabajo>;
  imprimir(
    impresora: string,
    pedido: PedidoOrdenes,
    opciones: { clave?: string; intentos?: number; coleccion: "trabajos" },
  ): Promise<Trabajo>;
  cancelar(id: string): Promise<Trabajo>;
  resolver(id: string, impreso: boolean, opciones?: { numero?: number }): Promise<Trabajo>;
  eventos(oyentes?: OyentesEventos): EventSource;
}
