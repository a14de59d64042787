// The client of fiscald for pages (and Node 18 on): one ES module, no
// dependencies, served by the service at /v1/cliente.js with its types at
// /v1/cliente.d.ts. It sends documents with an idempotency key that stays
// the same on every retry, waits for their end, quotes their totals, follows
// the service's events, and when a request gets no answer it says why: the
// browser's Local Network Access denied, an origin the service does not
// allow, or a service that is not running.

const FINALES = ['hecho', 'fallido', 'incierto', 'cancelado', 'vencido'];
const PLAZO_MS = 40000;     // one request: a wait of 30 s and some
const ESPERA_S = 30;        // ?esperar of each request that waits
const INTENTOS = 5;
const PAUSA_MS = 2000;      // between tries when the service gives no Retry-After

// An answer of the service that is not a success: its HTTP status, the
// `codigo` a program switches on, the field's path, the Spanish `error`,
// and the seconds Retry-After asks to wait.
export class ErrorFiscald extends Error {
  constructor(estado, cuerpo, reintentarEn) {
    const c = cuerpo && typeof cuerpo === 'object' ? cuerpo : {};
    super(typeof c.error === 'string' ? c.error : `fiscald respondió ${estado}`);
    this.name = 'ErrorFiscald';
    this.estado = estado;
    this.codigo = typeof c.codigo === 'string' ? c.codigo : null;
    this.campo = typeof c.campo === 'string' ? c.campo : null;
    this.cuerpo = cuerpo;
    this.reintentarEn = reintentarEn;
  }
}

// No answer at all. `motivo`: "red_local" (the browser's Local Network
// Access kept the request from leaving), "origen" (the service answers but
// not to this page's origin), "apagado" (nothing answers there) or "plazo"
// (no answer in time). The message says what the technician does.
export class FiscaldInalcanzable extends Error {
  constructor(motivo, url, mensaje) {
    super(mensaje);
    this.name = 'FiscaldInalcanzable';
    this.motivo = motivo;
    this.url = url;
  }
}

// A random version-4 UUID, also where crypto.randomUUID is missing (a page
// opened by a LAN address over http is not a secure context).
export function nuevaClave() {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function' && globalThis.isSecureContext !== false) {
    return c.randomUUID();
  }
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export const esFinal = (estado) => FINALES.includes(estado);

const pausa = (ms) => new Promise((listo) => setTimeout(listo, ms));

function esLoopback(host) {
  const h = host.replace(/^\[|\]$/g, '').toLowerCase();
  return h === 'localhost' || h.endsWith('.localhost') || h === '::1' || /^127\./.test(h);
}

function esPrivada(host) {
  const h = host.replace(/^\[|\]$/g, '').toLowerCase();
  return esLoopback(h) || h.endsWith('.local') || /^10\./.test(h) || /^192\.168\./.test(h) ||
         /^172\.(1[6-9]|2\d|3[01])\./.test(h) || /^169\.254\./.test(h) || /^f[cd]/.test(h) ||
         /^fe80:/.test(h);
}

// The state of the browser's permission for a public page to reach that
// host: Chromium 146 on asks apart for this machine ("loopback-network") and
// for the shop's network ("local-network"); 142 to 145 had one,
// "local-network-access". Null where the browser has none (Node, Firefox).
async function permisoRedLocal(host) {
  const permisos = globalThis.navigator && navigator.permissions;
  if (!permisos) return null;
  const nombres = [esLoopback(host) ? 'loopback-network' : 'local-network', 'local-network-access'];
  for (const name of nombres) {
    try {
      return {nombre: name, estado: (await permisos.query({name})).state};
    } catch {
      // A name this browser does not know: the next one.
    }
  }
  return null;
}

// Whether anything answers at that address: a no-cors request gets an
// opaque answer from any server that answers, whatever its CORS.
async function responde(url) {
  try {
    await fetch(`${url}/salud`, {mode: 'no-cors', cache: 'no-store',
                                 signal: AbortSignal.timeout(5000)});
    return true;
  } catch {
    return false;
  }
}

// Why a request to fiscald at `url` got no answer (a TypeError of fetch):
// a browser hides it, so it is asked in turn.
export async function porQueNoResponde(url) {
  const destino = new URL(url, globalThis.location ? location.href : undefined);
  const origen = globalThis.location ? location.origin : '';
  const permiso = await permisoRedLocal(destino.hostname);
  const publica = globalThis.location && !esPrivada(location.hostname);
  // Denied, or never granted on a public page: the request did not leave
  // the browser, whether the service runs or not.
  if (permiso && (permiso.estado === 'denied' ||
                  (permiso.estado === 'prompt' && publica && esPrivada(destino.hostname)))) {
    const politica = esLoopback(destino.hostname) ? 'LoopbackNetworkAllowedForUrls'
                                                  : 'LocalNetworkAllowedForUrls';
    const como = permiso.estado === 'denied' ? 'está denegado' : 'no se concedió';
    return new FiscaldInalcanzable(
        'red_local', url,
        `el navegador no deja que ${origen} llegue a fiscald en ${url}: el permiso de acceso ` +
        `a la red local ("${permiso.nombre}") ${como}, así que el pedido no salió (fiscald ` +
        `puede estar andando). El técnico lo permite para este sitio en el navegador ` +
        `(Configuración del sitio → Acceso a la red local → Permitir) o, para todas las ` +
        `cajas, con la política ${politica} (o LocalNetworkAccessAllowedForUrls) y ${origen}.`);
  }
  if (await responde(url)) {
    return new FiscaldInalcanzable(
        'origen', url,
        `fiscald no acepta pedidos de ${origen}: agregue ese origen a Origenes en [Servicio]`);
  }
  return new FiscaldInalcanzable(
      'apagado', url,
      `fiscald no responde en ${url}: ¿está andando? El técnico revisa que el servicio ` +
      `corra en esa máquina y escuche en esa dirección (Escuchar en [Servicio]).`);
}

function segundosRetryAfter(r) {
  const v = r.headers.get('Retry-After');
  const n = v === null ? NaN : Number(v);
  return Number.isFinite(n) && n >= 0 ? n : null;
}

export class Fiscald {
  // url: where the service is ("" for the page it serves itself); token:
  // its Token; plazoMs: the bound of each request. tienda: a till's name
  // when url is head office (fiscalcentral), which reaches that till's
  // printers under /v1/tiendas/{tienda}; jobs have the same paths at both.
  constructor({url = '', token = '', plazoMs = PLAZO_MS, tienda = ''} = {}) {
    this.url = url.replace(/\/+$/, '');
    this.token = token;
    this.plazoMs = plazoMs;
    this.tienda = tienda;
  }

  rutaImpresora(nombre) {
    const base = this.tienda ? '/v1/tiendas/' + encodeURIComponent(this.tienda) : '/v1';
    return `${base}/impresoras/${encodeURIComponent(nombre)}`;
  }

  // One request: {estado, datos, reintentarEn}. Throws ErrorFiscald for an
  // HTTP error, FiscaldInalcanzable when nothing came back.
  async pedir(metodo, ruta, {cuerpo, cabeceras} = {}) {
    const h = {Accept: 'application/json', ...(cabeceras || {})};
    if (this.token) h.Authorization = 'Bearer ' + this.token;
    const pedido = {method: metodo, headers: h, cache: 'no-store', credentials: 'omit',
                    signal: AbortSignal.timeout(this.plazoMs)};
    if (cuerpo !== undefined) {
      h['Content-Type'] = 'application/json';
      pedido.body = JSON.stringify(cuerpo);
    }
    let r;
    try {
      r = await fetch(this.url + ruta, pedido);
    } catch (e) {
      if (e && e.name === 'TimeoutError') {
        throw new FiscaldInalcanzable('plazo', this.url,
                                      `fiscald no contestó en ${this.plazoMs / 1000} s`);
      }
      if (e instanceof TypeError) throw await porQueNoResponde(this.url || '.');
      throw e;
    }
    let datos = null;
    try {
      datos = await r.json();
    } catch {
      datos = null;
    }
    const reintentarEn = segundosRetryAfter(r);
    if (!r.ok) throw new ErrorFiscald(r.status, datos, reintentarEn);
    return {estado: r.status, datos, reintentarEn};
  }

  async impresoras() {
    return (await this.pedir('GET', '/v1/impresoras')).datos;
  }

  async impresora(nombre) {
    return (await this.pedir('GET', this.rutaImpresora(nombre))).datos;
  }

  async cierres(nombre) {
    return (await this.pedir('GET', this.rutaImpresora(nombre) + '/cierres'))
        .datos.cierres;
  }

  async trabajos({impresora, limite} = {}) {
    const q = new URLSearchParams();
    if (impresora) q.set('impresora', impresora);
    if (limite) q.set('limite', String(limite));
    const s = q.toString();
    return (await this.pedir('GET', '/v1/trabajos' + (s ? '?' + s : ''))).datos.trabajos;
  }

  async trabajo(id, {esperar = 0} = {}) {
    const q = esperar ? `?esperar=${esperar}` : '';
    return (await this.pedir('GET', `/v1/trabajos/${encodeURIComponent(id)}${q}`)).datos;
  }

  // The totals the printer will print for this document, without printing.
  async cotizar(impresora, documento) {
    return (await this.pedir('POST', this.rutaImpresora(impresora) + '/documentos/totales',
                             {cuerpo: documento})).datos;
  }

  // Sends a document or raw orders once: {estado: 200 (ended) or 202, datos}.
  async enviar(impresora, coleccion, cuerpo, clave, esperar = 0) {
    const q = esperar ? `?esperar=${esperar}` : '';
    return this.pedir('POST', `${this.rutaImpresora(impresora)}/${coleccion}${q}`,
                      {cuerpo, cabeceras: {'Idempotency-Key': clave}});
  }

  // Prints a document (or, with coleccion "trabajos", raw orders) and
  // answers the job once it has ended: hecho, fallido, incierto or
  // cancelado. `clave` belongs to the sale: keep it with the sale and give
  // it again on a retry, so that nothing prints twice. A request that got
  // no answer, or a service that asked to wait, is tried again with the
  // same key, at most `intentos` times; a refusal (4xx) and a browser that
  // keeps the request from leaving are thrown at once.
  async imprimir(impresora, documento, {clave = nuevaClave(), intentos = INTENTOS,
                                         coleccion = 'documentos'} = {}) {
    intentos = Math.max(1, intentos);
    let motivo = null;
    let id = null;
    for (let intento = 1; intento <= intentos; intento++) {
      try {
        const r = id ? {estado: 200, datos: await this.trabajo(id, {esperar: ESPERA_S})}
                     : await this.enviar(impresora, coleccion, documento, clave, ESPERA_S);
        id = r.datos.id;
        if (esFinal(r.datos.estado) && Array.isArray(r.datos.resultados)) return r.datos;
        motivo = new Error(`el trabajo ${id} sigue ${r.datos.estado}`);
        if (r.reintentarEn) await pausa(r.reintentarEn * 1000);
        continue;
      } catch (e) {
        if (e instanceof ErrorFiscald && e.estado < 500) throw e;
        if (e instanceof FiscaldInalcanzable && e.motivo !== 'apagado' && e.motivo !== 'plazo') {
          throw e;
        }
        motivo = e;
        if (intento < intentos) {
          await pausa(e.reintentarEn ? e.reintentarEn * 1000 : PAUSA_MS);
        }
      }
    }
    motivo.message = motivo.message.replace(/\.$/, '') +
                     `; se dejó de intentar tras ${intentos} intentos (la venta guarda su ` +
                     `clave para reintentar: ${clave})`;
    throw motivo;
  }

  // Cancels a queued job.
  async cancelar(id) {
    return (await this.pedir('DELETE', '/v1/trabajos/' + encodeURIComponent(id))).datos;
  }

  // Settles an uncertain job by what the paper shows; numero: the
  // document's number read on the roll, when it printed.
  async resolver(id, impreso, {numero} = {}) {
    const cuerpo = numero === undefined ? {impreso} : {impreso, numero};
    return (await this.pedir('POST', `/v1/trabajos/${encodeURIComponent(id)}/resolver`,
                             {cuerpo})).datos;
  }

  // Follows GET /v1/eventos: `trabajo` gets {id, impresora, estado} at each
  // change of a job, `impresora` a printer's state as /v1/impresoras lists
  // it, `reinicio` that events were lost (read again what you follow). The
  // browser reconnects by itself, resuming after the last event seen.
  // Returns the EventSource; close() ends it.
  eventos({trabajo, impresora, reinicio, error} = {}) {
    const base = this.url || globalThis.location.origin;
    const u = new URL(base + '/v1/eventos');
    // EventSource sends no headers of its own: the token goes in the address.
    if (this.token) u.searchParams.set('token', this.token);
    const fuente = new EventSource(u.toString());
    const escuchar = (tipo, f) => {
      if (f) fuente.addEventListener(tipo, (e) => f(JSON.parse(e.data), e.lastEventId));
    };
    escuchar('trabajo', trabajo);
    escuchar('impresora', impresora);
    escuchar('reinicio', reinicio);
    if (error) fuente.addEventListener('error', error);
    return fuente;
  }
}
