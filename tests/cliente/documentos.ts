// Compiled, never run, under tsc --strict (tipos.py): every kind of
// document written as a point of sale would, through the client's types,
// and the answers read as a point of sale would read them. The answers the
// contract tests met are checked beside it (respuestas.ts, written by
// tipos.py).
import {
  ErrorFiscald,
  Fiscald,
  FiscaldInalcanzable,
  nuevaClave,
  type Documento,
  type Trabajo,
} from "../../fiscald/pagina/cliente.js";

const inscripto = {
  nombre: "Ferretería Sur SRL",
  iva: "responsable_inscripto",
  documento: { tipo: "CUIT", numero: "30-71234567-1" },
} as const;

export const documentos: Documento[] = [
  {
    tipo: "tique",
    items: [{ descripcion: "Yerba mate 1kg", cantidad: 2, precio: "150.50", iva: 21 }],
    ajustes: [{ descripcion: "Descuento", importe: "-10.00" }],
    pagos: [{ medio: "Efectivo", importe: "400.00" }],
    pie: ["Gracias por su compra"],
  },
  {
    tipo: "factura",
    cliente: inscripto,
    items: [
      { descripcion: "Bombilla", cantidad: 1, precio: 99.99, iva: 10.5 },
      { descripcion: "Termo", cantidad: "1.5", precio: "1200", iva: "21", impuesto_interno: "0" },
    ],
    percepciones: [{ descripcion: "Perc. IIBB", importe: "12.00" }],
    precios: "netos",
  },
  {
    tipo: "nota_credito",
    cliente: inscripto,
    referencias: "A 0001-00000001",
    items: [{ descripcion: "Devolución", cantidad: 1, precio: "99.99", iva: 10.5 }],
  },
  {
    tipo: "nota_debito",
    cliente: inscripto,
    referencias: ["A 0001-00000001"],
    items: [{ descripcion: "Intereses", cantidad: 1, precio: "50", iva: 21 }],
  },
  {
    tipo: "remito",
    cliente: inscripto,
    items: [{ descripcion: "Caja", cantidad: 3 }],
  },
  {
    tipo: "recibo",
    cliente: inscripto,
    referencias: "A 0001-00000001",
    items: [{ descripcion: "Pago a cuenta", cantidad: 1, precio: "1000", iva: 21 }],
  },
  { tipo: "presupuesto", cliente: inscripto, lineas: ["Válido por 10 días"] },
  { tipo: "no_fiscal", lineas: ["Turno 12"], hoja_suelta: false },
  { tipo: "cierre_x" },
  { tipo: "cierre_z" },
  { tipo: "cupon_tarjeta", importe: "301.00", cuotas: 3, tarjeta: "VISA", vencimiento: "2712" },
  { tipo: "cupon_obra_social", datos: ["Afiliado 1234"] },
];

// What a point of sale reads from an ended job.
export function leer(t: Trabajo): string {
  const d = t.documento;
  if (t.estado === "fallido") return `${t.paso ?? ""}: ${t.mensaje ?? ""}`;
  if (t.estado === "incierto") return `incierto en la orden ${t.incierto?.orden ?? "?"}`;
  if (!d) return t.resultados.map((r) => r.orden).join(",");
  const numero: number | null | undefined = d.numero;
  const total: string | undefined = d.totales?.total;
  return `${d.tipo} ${d.letra ?? ""} ${numero ?? ""} ${total ?? ""}`;
}

export async function vender(documento: Documento): Promise<string> {
  const fiscald = new Fiscald({ url: "http://127.0.0.1:8620", token: "secreto" });
  const clave = nuevaClave();
  try {
    // The total the customer is asked for, and the change, before printing.
    const cotizado = await fiscald.cotizar("caja1", documento);
    const total: string = cotizado.totales.total;
    const vuelto: string | null | undefined = cotizado.vuelto;
    const impreso = leer(await fiscald.imprimir("caja1", documento, { clave }));
    return `${impreso} (cotizado ${total}, vuelto ${vuelto ?? "0.00"})`;
  } catch (e) {
    if (e instanceof ErrorFiscald) return `${e.estado} ${e.codigo ?? ""} ${e.campo ?? ""}`;
    if (e instanceof FiscaldInalcanzable && e.motivo === "red_local") return e.message;
    throw e;
  }
}
