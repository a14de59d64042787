// The shop's page of fiscald: printers, their latest jobs and closings,
// uncertain jobs to settle, X and Z closings and a test ticket, all through
// the same /v1 API and token as any host. Every text that comes from the
// service (printer names, driver messages, closings) goes in with
// textContent, never as HTML. It speaks to the service through the same
// client that pages of a point of sale use (/v1/cliente.js).
import {ErrorFiscald, Fiscald, nuevaClave} from '/v1/cliente.js';

{
  const CLAVE_TOKEN = 'fiscald.token';
  const INTERVALO_MS = 2000;         // polling while the tab is in view
  const INTERVALO_OCULTA_MS = 15000; // and while it is not
  const LIMITE_TRABAJOS = 8;
  const LIMITE_CIERRES = 5;
  const REINTENTOS_ENVIO = 3;
  const PLAZO_PEDIDO_MS = 20000;     // a service that does not answer counts as out of reach

  const ORDEN_CIERRE = {X: 206, Z: 207};
  const ORDEN_ANULAR = 223; // cancels the fiscal document open on the printer

  // One item of 1.00 with 21 % VAT, paid in cash, sent as a document: the
  // service makes it a ticket in ticket mode and a ticket-invoice B or C
  // in any other, and cancels it should it fail half way.
  const TICKET_PRUEBA = {
    tipo: 'tique',
    items: [{descripcion: 'Prueba', cantidad: 1, precio: '1.00', iva: '21'}],
    pagos: [{medio: 'Efectivo', importe: '1.00'}],
  };

  // A document's kind in words; a tique with a letter is a ticket-invoice.
  const NOMBRES_TIPO = {
    tique: 'Tique',
    factura: 'Factura',
    nota_credito: 'Nota de crédito',
    nota_debito: 'Nota de débito',
    remito: 'Remito',
    recibo: 'Recibo',
    presupuesto: 'Presupuesto',
    no_fiscal: 'Documento no fiscal',
    cierre_x: 'Cierre X',
    cierre_z: 'Cierre Z',
    cupon_tarjeta: 'Cupón de tarjeta',
    cupon_obra_social: 'Cupón de obra social',
  };

  // The states and their words come from the service (estados.js): a
  // misspelt ESTADOS.trabajo.<name> throws.
  const TRABAJO = ESTADOS.trabajo;
  const rotulo = (rotulos, estado) => (Object.hasOwn(rotulos, estado) ? rotulos[estado] : estado);

  const $ = (id) => document.getElementById(id);

  let token = sessionStorage.getItem(CLAVE_TOKEN) || '';
  let temporizador = null;
  let vuelta = 0; // bumped on every start or stop: a late answer of an old round is dropped
  const vistas = new Map(); // printer name -> its section and lists

  // ---- The API --------------------------------------------------------------

  const cliente = new Fiscald({plazoMs: PLAZO_PEDIDO_MS});

  // A request with the token in its header (never in the URL): the answer's
  // body. Throws ErrorFiscald for an HTTP error, with the service's own
  // message when it sent one, and FiscaldInalcanzable (saying why) when the
  // service could not be reached.
  async function api(metodo, ruta, cuerpo, cabeceras) {
    cliente.token = token;
    return (await cliente.pedir(metodo, ruta, {cuerpo, cabeceras})).datos;
  }

  const enRuta = encodeURIComponent;

  // ---- Small DOM helpers ----------------------------------------------------

  function elemento(etiqueta, clase, texto) {
    const e = document.createElement(etiqueta);
    if (clase) e.className = clase;
    if (texto !== undefined && texto !== null) e.textContent = String(texto);
    return e;
  }

  function boton(texto, accion, clase) {
    const b = elemento('button', clase, texto);
    b.type = 'button';
    b.dataset.accion = accion;
    return b;
  }

  function dos(n) {
    return String(n).padStart(2, '0');
  }

  // The time of a printer's last answer: seconds or milliseconds since
  // the epoch, or an ISO text. Today's shows the time only.
  function momento(v) {
    if (v === null || v === undefined || v === '' || v === 0) return '—';
    const d = typeof v === 'number' ? new Date(v > 1e12 ? v : v * 1000) : new Date(v);
    if (Number.isNaN(d.getTime())) return String(v);
    const hora = `${dos(d.getHours())}:${dos(d.getMinutes())}:${dos(d.getSeconds())}`;
    if (d.toDateString() === new Date().toDateString()) return hora;
    return `${dos(d.getDate())}/${dos(d.getMonth() + 1)}/${String(d.getFullYear()).slice(-2)} ${hora}`;
  }

  // Driver messages use "|" as a line break.
  const lineas = (texto) => String(texto).split('|').map((s) => s.trim()).filter(Boolean).join('\n');

  function noticia(texto, esError) {
    const n = $('noticia');
    n.textContent = texto;
    n.classList.toggle('error', !!esError);
    n.hidden = !texto;
  }

  // ---- Log in and out -------------------------------------------------------

  function mostrarIngreso(mensaje) {
    detener();
    $('panel').hidden = true;
    $('salir').hidden = true;
    $('impresoras').replaceChildren();
    vistas.clear();
    noticia('');
    const m = $('ingreso-mensaje');
    m.textContent = mensaje || '';
    m.hidden = !mensaje;
    $('ingreso').hidden = false;
    $('token').focus();
  }

  function mostrarPanel(datos) {
    $('ingreso').hidden = true;
    $('ingreso-mensaje').hidden = true;
    $('panel').hidden = false;
    $('salir').hidden = !token;
    vuelta++;
    pintarImpresoras(datos);
    actualizar(vuelta);
  }

  function olvidarToken() {
    token = '';
    sessionStorage.removeItem(CLAVE_TOKEN);
  }

  function tokenRechazado() {
    olvidarToken();
    mostrarIngreso('El token no es correcto. Escríbalo de nuevo.');
  }

  async function ingresar(evento) {
    evento.preventDefault();
    const campo = $('token');
    const escrito = campo.value.trim();
    if (!escrito) return;
    $('entrar').disabled = true;
    token = escrito;
    try {
      const datos = await api('GET', '/v1/impresoras');
      sessionStorage.setItem(CLAVE_TOKEN, token);
      campo.value = '';
      mostrarPanel(datos);
    } catch (e) {
      olvidarToken();
      campo.select();
      const m = $('ingreso-mensaje');
      m.textContent = e instanceof ErrorFiscald && e.estado === 401
                          ? 'El token no es correcto. Revíselo y vuelva a intentar.'
                          : 'No se pudo conectar con el servicio de impresión.';
      m.hidden = false;
    } finally {
      $('entrar').disabled = false;
    }
  }

  // ---- Polling --------------------------------------------------------------

  function detener() {
    vuelta++;
    clearTimeout(temporizador);
    temporizador = null;
  }

  function programar(v) {
    if (v !== vuelta) return;
    clearTimeout(temporizador);
    temporizador = setTimeout(() => actualizar(v),
                              document.hidden ? INTERVALO_OCULTA_MS : INTERVALO_MS);
  }

  // Now rather than at the next tick (after an action of the page).
  function actualizarYa() {
    if ($('panel').hidden) return;
    vuelta++;
    clearTimeout(temporizador);
    actualizar(vuelta);
  }

  async function actualizar(v) {
    try {
      const datos = await api('GET', '/v1/impresoras');
      if (v !== vuelta) return;
      pintarImpresoras(datos);
      const lista = (datos && datos.impresoras) || [];
      await Promise.all(lista.map((imp) => actualizarImpresora(imp.nombre, v)));
      if (v !== vuelta) return;
      $('conexion').hidden = true;
      $('impresoras').classList.remove('viejo');
    } catch (e) {
      if (v !== vuelta) return;
      if (e instanceof ErrorFiscald && e.estado === 401) {
        tokenRechazado();
        return;
      }
      // What is on the screen may no longer be true.
      $('impresoras').classList.add('viejo');
      const c = $('conexion');
      c.textContent = e instanceof ErrorFiscald
                          ? e.message
                          : 'Sin conexión con el servicio de impresión. Se vuelve a intentar sola.';
      c.hidden = false;
    }
    programar(v);
  }

  async function actualizarImpresora(nombre, v) {
    const base = '/v1/impresoras/' + enRuta(nombre);
    const [trabajos, cierres] = await Promise.all([
      api('GET', `/v1/trabajos?impresora=${enRuta(nombre)}&limite=${LIMITE_TRABAJOS}`),
      api('GET', base + '/cierres'),
    ]);
    const vista = vistas.get(nombre);
    if (v !== vuelta || !vista) return;
    pintarTrabajos(vista, (trabajos && trabajos.trabajos) || []);
    pintarCierres(vista, (cierres && cierres.cierres) || []);
  }

  // ---- Printers -------------------------------------------------------------

  // The family of a printer's driver, "epson" or "hasar" (a library given
  // by its path says it in its file name); '' when it says neither.
  function familia(driver) {
    const d = String(driver || '').toLowerCase();
    return d.includes('epson') ? 'epson' : d.includes('hasar') ? 'hasar' : '';
  }

  function pintarImpresoras(datos) {
    const lista = (datos && datos.impresoras) || [];
    const contenedor = $('impresoras');
    const vistos = new Set();
    lista.forEach((imp, i) => {
      const nombre = String(imp.nombre);
      vistos.add(nombre);
      let vista = vistas.get(nombre);
      if (!vista) {
        vista = nuevaVista(nombre);
        vistas.set(nombre, vista);
      }
      if (contenedor.children[i] !== vista.seccion) {
        contenedor.insertBefore(vista.seccion, contenedor.children[i] || null);
      }
      // A driver given by the path of its library shows by its file name.
      vista.driver.textContent = imp.driver ? String(imp.driver).split('/').pop() : '';
      vista.familia = familia(imp.driver);
      const estado = String(imp.estado || '');
      vista.estado.textContent = rotulo(ESTADOS.rotulos.impresora, estado);
      vista.estado.dataset.estado = estado;
      vista.seccion.dataset.estado = estado;
      vista.enCola.textContent = imp.en_cola === undefined ? '—' : String(imp.en_cola);
      vista.ultimo.textContent =
          imp.ultimo_comprobante === undefined || imp.ultimo_comprobante === null
              ? '—'
              : String(imp.ultimo_comprobante);
      vista.respuesta.textContent = momento(imp.ultima_respuesta);
      vista.problema.textContent = imp.problema ? lineas(imp.problema) : '';
      vista.problema.hidden = !imp.problema;
      vista.cierrePendiente.hidden = imp.cierre_z_pendiente !== true;
      // A document open that no job of this service explains: the shop
      // may cancel it (a cut job's document the service cancels itself).
      const abierto = imp.documento_abierto === true && estado === 'lista';
      vista.abierto.hidden = !abierto;
      vista.anular.hidden = !abierto;
    });
    for (const [nombre, vista] of vistas) {
      if (!vistos.has(nombre)) {
        vista.seccion.remove();
        vistas.delete(nombre);
      }
    }
    if (!lista.length && !contenedor.querySelector('.sin-impresoras')) {
      contenedor.append(elemento('p', 'vacio sin-impresoras',
                                 'El servicio no tiene impresoras configuradas.'));
    } else if (lista.length) {
      const aviso = contenedor.querySelector('.sin-impresoras');
      if (aviso) aviso.remove();
    }
  }

  function nuevaVista(nombre) {
    const seccion = $('plantilla-impresora').content.firstElementChild.cloneNode(true);
    seccion.dataset.nombre = nombre;
    const titulo = seccion.querySelector('.nombre');
    titulo.textContent = nombre;
    titulo.id = 'impresora-' + nuevaClave();
    seccion.setAttribute('aria-labelledby', titulo.id);
    for (const b of seccion.querySelectorAll('.acciones button')) {
      b.setAttribute('aria-label', `${b.textContent} en ${nombre}`);
    }
    return {
      seccion,
      driver: seccion.querySelector('.driver'),
      estado: seccion.querySelector('.estado'),
      enCola: seccion.querySelector('.en-cola'),
      ultimo: seccion.querySelector('.ultimo'),
      respuesta: seccion.querySelector('.respuesta'),
      problema: seccion.querySelector('.problema'),
      cierrePendiente: seccion.querySelector('.cierre-pendiente'),
      abierto: seccion.querySelector('.abierto'),
      anular: seccion.querySelector('button[data-accion="anular"]'),
      trabajos: seccion.querySelector('.trabajos'),
      trabajosVacio: seccion.querySelector('.trabajos-vacio'),
      cierres: seccion.querySelector('.cierres'),
      cierresVacio: seccion.querySelector('.cierres-vacio'),
      filas: new Map(), // job id -> {li, firma}
      firmaCierres: '',
      familia: '',
    };
  }

  // ---- Jobs -----------------------------------------------------------------

  const NOMBRES_ORDEN = {
    206: 'cierre X',
    207: 'cierre Z',
    216: 'apertura del comprobante',
    217: 'texto',
    218: 'artículo',
    219: 'subtotal',
    220: 'percepción',
    221: 'descuento o recargo',
    222: 'pago',
    223: 'cancelación',
    224: 'cierre del comprobante',
    225: 'apertura del documento no fiscal',
    226: 'línea no fiscal',
    227: 'cierre del documento no fiscal',
    228: 'cupón de tarjeta',
    229: 'cupón de obra social',
  };

  // The orders a job was asked to run; the service sends them as
  // ordenes_pedidas (ordenes is their count).
  function pedidas(t) {
    if (Array.isArray(t.ordenes_pedidas)) return t.ordenes_pedidas;
    if (Array.isArray(t.ordenes)) return t.ordenes;
    return [];
  }

  // A document's job by its kind, letter and number: "Factura A N.º 12",
  // "Nota de crédito A", "Tique N.º 3".
  function queDocumento(d) {
    const tipo = String(d.tipo || '');
    let que = Object.hasOwn(NOMBRES_TIPO, tipo) ? NOMBRES_TIPO[tipo] : tipo || 'Documento';
    if (tipo === 'tique' && d.letra) que = 'Tique factura';
    if (d.letra) que += ' ' + String(d.letra);
    if (d.numero !== null && d.numero !== undefined && Number(d.numero) > 0) {
      que += ' N.º ' + String(d.numero);
    }
    const articulos = (Array.isArray(d.items) ? d.items : [])
                          .map((i) => (i && i.descripcion != null ? String(i.descripcion).trim() : ''))
                          .filter(Boolean);
    return {que, articulos: articulos.join(', ')};
  }

  // The kind of document an opening (216) asks for, by its text 12: R, P,
  // C, D, Z; any other letter a ticket, or an invoice when it names the
  // customer's IVA category (text 3).
  const CLASES_APERTURA = {R: 'remito', P: 'recibo', C: 'nota_credito', D: 'nota_debito',
                           Z: 'presupuesto'};

  // The number the printer gave the document a job closed (224, 227, 228),
  // or null.
  function numeroCerrado(t) {
    const cierre = (Array.isArray(t.resultados) ? t.resultados : [])
                       .filter((r) => [224, 227, 228].includes(Number(r.orden)) && !r.error &&
                                      Number(r.ultimo_comprobante) > 0)
                       .pop();
    return cierre ? cierre.ultimo_comprobante : null;
  }

  // What a job is, from its document or its orders (or, when the service
  // does not send them, from the orders that ran): "Tique N.º 3",
  // "Cierre Z", "Nota de crédito N.º 8".
  function queEs(t) {
    if (t.documento && typeof t.documento === 'object') return queDocumento(t.documento);
    const ordenes = pedidas(t);
    const codigos = (ordenes.length ? ordenes : t.resultados || []).map((o) => Number(o.orden));
    const apertura = ordenes.find((o) => Number(o.orden) === 216);
    let que;
    if (codigos.includes(207)) que = 'Cierre Z';
    else if (codigos.includes(206)) que = 'Cierre X';
    else if (codigos.includes(216)) {
      const textos = apertura && Array.isArray(apertura.textos) ? apertura.textos : [];
      const clase = String(textos[11] || '').trim().charAt(0).toUpperCase();
      const conCliente = String(textos[2] || '').trim() !== '';
      que = NOMBRES_TIPO[CLASES_APERTURA[clase] || (conCliente ? 'factura' : 'tique')];
    } else if (codigos.includes(225)) que = NOMBRES_TIPO.no_fiscal;
    else if (codigos.includes(228)) que = NOMBRES_TIPO.cupon_tarjeta;
    else if (codigos.includes(229)) que = NOMBRES_TIPO.cupon_obra_social;
    else if (codigos.length) que = 'Órdenes ' + codigos.join(', ');
    else que = 'Trabajo';
    const numero = numeroCerrado(t);
    if (numero !== null && !que.startsWith('Órdenes')) que += ' N.º ' + String(numero);
    const articulos = ordenes.filter((o) => Number(o.orden) === 218 && Array.isArray(o.textos))
                          .map((o) => (o.textos[0] == null ? '' : String(o.textos[0]).trim()))
                          .filter(Boolean);
    return {que, articulos: articulos.join(', ')};
  }

  function resumenResultados(t) {
    // A document names its number; its totals are the printer's answer.
    const d = t.documento;
    if (d && typeof d === 'object') {
      return d.totales && d.totales.total !== undefined ? 'Total ' + String(d.totales.total) : '';
    }
    const res = Array.isArray(t.resultados) ? t.resultados : [];
    const partes = [];
    const totales = res.filter((r) => Number(r.orden) === 224 && !r.error && r.totales).pop();
    if (totales && totales.totales.total !== undefined) {
      partes.push('Total ' + String(totales.totales.total));
    }
    return partes.join(' · ');
  }

  // Where the job stopped and what the printer said when it was asked
  // again, in words.
  function queSePaso(t) {
    const inc = t.incierto;
    if (inc === null || inc === undefined) return [];
    if (typeof inc !== 'object') return [String(inc)];
    const frases = [];
    if (inc.orden !== null && inc.orden !== undefined) {
      const nombre = NOMBRES_ORDEN[Number(inc.orden)];
      const total = typeof t.ordenes === 'number' ? t.ordenes : pedidas(t).length;
      let donde = 'Quedó en la orden ' + String(inc.orden) + (nombre ? ` (${nombre})` : '');
      if (inc.posicion && total) donde += `, paso ${inc.posicion} de ${total}`;
      frases.push(donde + '.');
    }
    if (!('consultado' in inc)) {
      frases.push('Todavía no se pudo preguntar a la impresora qué tiene.');
      return frases;
    }
    const dijo = [];
    if (inc.documento_abierto === true) dijo.push('tenía un comprobante abierto');
    if (inc.documento_abierto === false) dijo.push('no tenía ningún comprobante abierto');
    if (inc.ultimo_comprobante !== null && inc.ultimo_comprobante !== undefined) {
      dijo.push('su último número era ' + String(inc.ultimo_comprobante));
    }
    if (dijo.length) frases.push(`Al volver (${momento(inc.consultado)}), la impresora ${dijo.join('; ')}.`);
    if (inc.mensaje) frases.push('La impresora dijo: ' + lineas(inc.mensaje));
    return frases;
  }

  function filaTrabajo(t) {
    const li = elemento('li', 'trabajo');
    const estado = String(t.estado || '');
    li.dataset.id = String(t.id);
    li.dataset.estado = estado;

    const linea = elemento('div', 'linea');
    const {que, articulos} = queEs(t);
    linea.append(elemento('span', 'que', que));
    if (articulos) linea.append(elemento('span', 'articulos', articulos));
    const resumen = resumenResultados(t);
    if (resumen) linea.append(elemento('span', 'resumen', resumen));
    if (t.creado) linea.append(elemento('span', 'cuando', momento(t.creado)));
    const marca = elemento('span', 'estado', rotulo(ESTADOS.rotulos.trabajo, estado));
    marca.dataset.estado = estado;
    linea.append(marca);
    li.append(linea);

    if (estado === TRABAJO.fallido) {
      const fallo = (t.resultados || []).find((r) => r.error);
      // The job's own words, when the service has them, say more to a shop
      // than the driver's.
      const texto = t.mensaje || (fallo && fallo.mensaje) || t.error || '';
      if (texto) {
        const p = elemento('p', 'mensaje', lineas(texto));
        // A document names the step that failed ("item 2", "subtotal").
        if (t.paso) p.prepend(elemento('span', 'orden', `En ${t.paso}: `));
        else if (fallo && fallo.orden !== undefined) p.prepend(elemento('span', 'orden', `Orden ${fallo.orden}: `));
        li.append(p);
      }
    } else if (estado === TRABAJO.incierto) {
      const caja = elemento('div', 'incierto');
      caja.append(elemento('p', null,
                           'El servicio se detuvo mientras la impresora hacía este trabajo, y no ' +
                           'se sabe si lo terminó. Mire el papel de la impresora: si el ' +
                           'comprobante o el informe salió completo, pulse «Sí, se imprimió»; si ' +
                           'no salió o quedó cortado, pulse «No se imprimió».'));
      for (const frase of queSePaso(t)) caja.append(elemento('p', 'dijo', frase));
      const botones = elemento('div', 'botones');
      botones.append(boton('Sí, se imprimió', 'impreso'), boton('No se imprimió', 'no-impreso'));
      caja.append(botones);
      li.append(caja);
    } else if (estado === TRABAJO.en_cola) {
      const botones = elemento('div', 'botones');
      botones.append(boton('Quitar de la cola', 'quitar', 'secundario'));
      li.append(botones);
    }
    return li;
  }

  function pintarTrabajos(vista, trabajos) {
    const vistos = new Set();
    trabajos.forEach((t, i) => {
      const id = String(t.id);
      vistos.add(id);
      const firma = JSON.stringify(t);
      let fila = vista.filas.get(id);
      if (!fila || fila.firma !== firma) {
        const li = filaTrabajo(t);
        if (fila) {
          // Keep the keyboard where it was when a row is redrawn.
          const enfocado = fila.li.contains(document.activeElement)
                               ? document.activeElement.dataset.accion
                               : null;
          fila.li.replaceWith(li);
          const igual = enfocado && li.querySelector(`[data-accion="${enfocado}"]`);
          if (igual) igual.focus();
        }
        fila = {li, firma, trabajo: t};
        vista.filas.set(id, fila);
      }
      if (vista.trabajos.children[i] !== fila.li) {
        vista.trabajos.insertBefore(fila.li, vista.trabajos.children[i] || null);
      }
    });
    for (const [id, fila] of vista.filas) {
      if (!vistos.has(id)) {
        fila.li.remove();
        vista.filas.delete(id);
      }
    }
    vista.trabajosVacio.hidden = trabajos.length > 0;
  }

  // ---- Closings -------------------------------------------------------------

  // The closing's fields by name, as the service reads them from the
  // printer's; amounts are decimal strings, counts whole numbers.
  const CAMPOS_CIERRE = {
    numero: 'Número de cierre', cancelados: 'Comprobantes cancelados',
    no_fiscales_homologados: 'No fiscales homologados', no_fiscales: 'No fiscales',
    emitidos: 'Comprobantes emitidos', emitidos_bc: 'Comprobantes B/C emitidos',
    emitidos_a: 'Comprobantes A emitidos', ultimo_bc: 'Último comprobante B/C',
    ultimo_a: 'Último comprobante A', venta: 'Venta', iva: 'IVA',
    impuesto_interno: 'Impuestos internos', percepciones: 'Percepciones',
    iva_no_inscripto: 'IVA no inscripto', ultima_nota_credito_bc: 'Última nota de crédito B/C',
    ultima_nota_credito_a: 'Última nota de crédito A', venta_notas_credito: 'Notas de crédito',
    iva_notas_credito: 'IVA de notas de crédito',
    impuesto_interno_notas_credito: 'Impuestos internos de notas de crédito',
    percepciones_notas_credito: 'Percepciones de notas de crédito',
    iva_no_inscripto_notas_credito: 'IVA no inscripto de notas de crédito',
    ultimo_remito: 'Último remito',
  };

  const PESOS = new Intl.NumberFormat('es-AR', { style: 'currency', currency: 'ARS' });

  // "9177.00" as "$ 9.177,00"; a count as it is.
  function valorCierre(valor) {
    if (typeof valor === 'string' && /^-?\d+\.\d{2}$/.test(valor)) return PESOS.format(Number(valor));
    return String(valor);
  }

  // One row per field, in the printer's order (CAMPOS_CIERRE's: a JSON
  // object keeps no order), with its caption; fields it does not know last.
  function filasDetalle(detalle) {
    const tabla = elemento('table', 'detalle');
    const cuerpo = document.createElement('tbody');
    const orden = Object.keys(CAMPOS_CIERRE);
    const posicion = (n) => (orden.includes(n) ? orden.indexOf(n) : orden.length);
    const campos = Object.entries(detalle || {}).sort(([a], [b]) => posicion(a) - posicion(b));
    for (const [nombre, valor] of campos) {
      const tr = document.createElement('tr');
      tr.append(elemento('th', null, CAMPOS_CIERRE[nombre] || nombre),
                elemento('td', null, valorCierre(valor)));
      cuerpo.append(tr);
    }
    tabla.append(cuerpo);
    return tabla;
  }

  function pintarCierres(vista, cierres) {
    const recientes = cierres.slice(0, LIMITE_CIERRES);
    const firma = vista.familia + JSON.stringify(recientes);
    if (firma === vista.firmaCierres) return;
    vista.firmaCierres = firma;
    // A closing the person opened stays open when a new one arrives.
    const abiertos = new Set(Array.from(vista.cierres.querySelectorAll('details[open] summary'),
                                        (e) => e.textContent));
    const filas = recientes.map((c) => {
      const li = elemento('li', 'cierre');
      const detalles = document.createElement('details');
      const titulo = c.titulo == null ? '' : String(c.titulo);
      detalles.append(elemento('summary', 'titulo', titulo));
      detalles.append(filasDetalle(c.detalle));
      detalles.open = abiertos.has(titulo);
      li.append(detalles);
      return li;
    });
    vista.cierres.replaceChildren(...filas);
    vista.cierresVacio.hidden = recientes.length > 0;
  }

  // ---- Actions --------------------------------------------------------------

  // A modal question; resolves true when the person confirms.
  function confirmar(titulo, texto, siTexto) {
    const d = $('confirmar');
    $('confirmar-titulo').textContent = titulo;
    $('confirmar-texto').textContent = texto;
    $('confirmar-si').textContent = siTexto;
    d.returnValue = '';
    return new Promise((resolver) => {
      d.addEventListener('close', () => resolver(d.returnValue === 'si'), {once: true});
      d.showModal();
      $('confirmar-no').focus();
    });
  }

  // A new job: the same Idempotency-Key on every attempt, so that a POST
  // whose answer was lost and is sent again never prints twice.
  // `coleccion`: trabajos (orders) or documentos.
  async function enviarTrabajo(nombre, coleccion, cuerpo, descripcion) {
    const clave = nuevaClave();
    for (let intento = 1;; intento++) {
      try {
        await api('POST', `/v1/impresoras/${enRuta(nombre)}/${coleccion}`, cuerpo,
                  {'Idempotency-Key': clave});
        noticia(`${descripcion}: enviado a ${nombre}.`);
        return;
      } catch (e) {
        if (e instanceof ErrorFiscald) {
          switch (e.codigo) {
            case 'sin_autorizacion':
              tokenRechazado();
              break;
            case 'clave_con_otro_cuerpo':
            case 'clave_de_otra_impresora':
              noticia(`${descripcion}: esa venta ya es otro trabajo. ${e.message}`, true);
              break;
            default:
              noticia(`${descripcion} en ${nombre}: ${e.message}`, true);
          }
          return;
        }
        if (intento >= REINTENTOS_ENVIO) {
          noticia(`${descripcion}: no se pudo confirmar el envío a ${nombre}. Mire la lista de ` +
                  'trabajos antes de repetirlo.', true);
          return;
        }
        await new Promise((r) => setTimeout(r, 1000 * intento));
      }
    }
  }

  async function accionImpresora(nombre, accion, b) {
    let pregunta;
    if (accion === 'prueba') {
      pregunta = [`Ticket de prueba en ${nombre}`,
                  `Se imprimirá en ${nombre} un ticket de un artículo de 1,00 pagado en ` +
                      'efectivo. En una impresora fiscal real es una venta verdadera y queda ' +
                      'en su memoria fiscal.',
                  'Imprimir el ticket'];
    } else if (accion === 'Z') {
      pregunta = [`Cierre Z de ${nombre}`,
                  `El cierre Z termina el día fiscal de ${nombre}. No se puede deshacer.`,
                  'Hacer el cierre Z'];
    } else if (accion === 'anular') {
      pregunta = [`Anular el comprobante abierto en ${nombre}`,
                  `Se cancela el comprobante que quedó abierto en ${nombre}: lo que tenía no ` +
                      'se vende.',
                  'Anular el comprobante'];
    } else if (accion === 'X') {
      pregunta = [`Cierre X de ${nombre}`,
                  `El cierre X imprime en ${nombre} el informe del día sin terminarlo.`,
                  'Hacer el cierre X'];
    } else {
      return;
    }
    $('confirmar-si').classList.toggle('peligro', accion === 'Z');
    if (!(await confirmar(...pregunta))) return;
    const orden = accion === 'anular' ? ORDEN_ANULAR : ORDEN_CIERRE[accion];
    const cuerpo = accion === 'prueba'
                       ? TICKET_PRUEBA
                       : {ordenes: [{orden, textos: []}], al_fallar: 'detener'};
    const descripcion = accion === 'prueba'  ? 'Ticket de prueba'
                        : accion === 'anular' ? 'Anulación del comprobante abierto'
                                              : 'Cierre ' + accion;
    b.disabled = true;
    try {
      await enviarTrabajo(nombre, accion === 'prueba' ? 'documentos' : 'trabajos', cuerpo,
                          descripcion);
    } finally {
      b.disabled = false;
    }
    actualizarYa();
  }

  // The question before settling an uncertain job: what the job is, on
  // which printer and when, and what each answer does; no undo.
  function preguntaResolver(t, impreso) {
    const {que, articulos} = queEs(t);
    const donde = `${que}${articulos ? ' (' + articulos + ')' : ''} en ${t.impresora}, ` +
                  `enviado a las ${momento(t.creado)}`;
    return impreso
               ? [`¿Se imprimió ${que}?`,
                  `Se anotará que ${donde} se imprimió completo: queda hecho y no se vuelve a ` +
                      'enviar. Anótelo solo si lo ve en el papel. No se puede deshacer.',
                  'Sí, anotar que se imprimió']
               : [`¿No se imprimió ${que}?`,
                  `Se anotará que ${donde} no se imprimió: queda fallido y, si era una venta, ` +
                      'hay que hacerla de nuevo. Anótelo solo si no salió o quedó cortado. No ' +
                      'se puede deshacer.',
                  'Anotar que no se imprimió'];
  }

  async function accionTrabajo(id, accion, b, t) {
    if (accion === 'impreso' || accion === 'no-impreso') {
      $('confirmar-si').classList.toggle('peligro', false);
      if (!t || !(await confirmar(...preguntaResolver(t, accion === 'impreso')))) return;
    }
    b.disabled = true;
    try {
      if (accion === 'quitar') {
        await api('DELETE', '/v1/trabajos/' + enRuta(id));
        noticia('Trabajo quitado de la cola.');
      } else {
        const impreso = accion === 'impreso';
        await api('POST', `/v1/trabajos/${enRuta(id)}/resolver`, {impreso});
        noticia(impreso ? 'Anotado: el trabajo se imprimió.' : 'Anotado: el trabajo no se imprimió.');
      }
    } catch (e) {
      if (e instanceof ErrorFiscald && e.estado === 401) {
        tokenRechazado();
        return;
      }
      noticia(e instanceof ErrorFiscald ? e.message : 'No se pudo conectar con el servicio de impresión.',
              true);
      b.disabled = false;
    }
    actualizarYa();
  }

  function alPulsar(evento) {
    const b = evento.target.closest('button[data-accion]');
    if (!b || b.disabled) return;
    const seccion = b.closest('.impresora');
    const fila = b.closest('.trabajo');
    if (fila) {
      const vista = seccion && vistas.get(seccion.dataset.nombre);
      const visto = vista && vista.filas.get(fila.dataset.id);
      accionTrabajo(fila.dataset.id, b.dataset.accion, b, visto && visto.trabajo);
    } else if (seccion) {
      accionImpresora(seccion.dataset.nombre, b.dataset.accion, b);
    }
  }

  // ---- Start ----------------------------------------------------------------

  async function iniciar() {
    $('ingreso').addEventListener('submit', ingresar);
    $('impresoras').addEventListener('click', alPulsar);
    $('salir').addEventListener('click', () => {
      olvidarToken();
      mostrarIngreso('');
    });
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) actualizarYa();
    });
    // With a token kept from before in this tab, or a service without a
    // token, straight to the printers; otherwise the token is asked.
    try {
      mostrarPanel(await api('GET', '/v1/impresoras'));
    } catch (e) {
      if (e instanceof ErrorFiscald && e.estado === 401) {
        const tenia = !!token;
        olvidarToken();
        mostrarIngreso(tenia ? 'El token guardado ya no sirve. Escríbalo de nuevo.' : '');
      } else {
        mostrarIngreso('No se pudo conectar con el servicio de impresión.');
      }
    }
  }

  iniciar();
}
