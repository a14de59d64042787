// The head office's page: every till from GET /v1/tiendas, those with a
// problem first, refreshed every few seconds. Texts from the tills go in
// with textContent, never as markup.
'use strict';
(() => {
  const CLAVE_TOKEN = 'fiscalcentral.token';
  const $ = (id) => document.getElementById(id);
  let token = sessionStorage.getItem(CLAVE_TOKEN) || '';

  function celda(fila, texto) {
    const td = document.createElement('td');
    if (texto !== undefined) td.textContent = texto;
    fila.appendChild(td);
    return td;
  }

  function lista(td, textos) {
    const ul = document.createElement('ul');
    for (const t of textos) {
      const li = document.createElement('li');
      li.textContent = t;
      ul.appendChild(li);
    }
    td.appendChild(ul);
  }

  function impresora(i) {
    const partes = [i.impresora + ': ' + (i.estado || '?')];
    if (i.papel && i.papel !== 'normal') partes.push('papel ' + i.papel);
    if (i.cierre_z_pendiente) partes.push('cierre Z pendiente');
    if (i.en_cola) partes.push(i.en_cola + ' en cola');
    if (i.ultimo_cierre_z) partes.push('último Z ' + i.ultimo_cierre_z);
    return partes.join(', ');
  }

  function mostrar(flota) {
    const b = flota.broker || {};
    $('broker').textContent = b.conectado ? 'Broker ' + b.url + ': conectado'
                                          : 'Broker ' + b.url + ': ' + (b.problema || 'sin conexión');
    $('broker').className = b.conectado ? 'bien' : 'mal';
    const cuerpo = $('tiendas').tBodies[0];
    cuerpo.replaceChildren();
    for (const t of flota.tiendas) {
      const fila = document.createElement('tr');
      fila.dataset.tienda = t.tienda;
      if (t.problemas.length) fila.className = 'problema';
      celda(fila, t.tienda);
      celda(fila, t.estado || 'desconocido');
      const p = celda(fila);
      if (t.problemas.length) lista(p, t.problemas); else p.textContent = 'Ninguno';
      lista(celda(fila), t.impresoras.map(impresora));
      lista(celda(fila), Object.entries(t.trabajos).map(([e, n]) => e + ': ' + n));
      cuerpo.appendChild(fila);
    }
    $('vacio').hidden = flota.tiendas.length > 0;
  }

  async function actualizar() {
    const h = {};
    if (token) h.Authorization = 'Bearer ' + token;
    try {
      const r = await fetch('/v1/tiendas', { headers: h, cache: 'no-store' });
      if (r.status === 401) {
        $('acceso').hidden = false;
        $('acceso-error').textContent = token ? 'El token no es el de la central.' : '';
        return;
      }
      $('acceso').hidden = true;
      mostrar(await r.json());
    } catch (e) {
      $('broker').textContent = 'Sin respuesta de la central: ' + e.message;
      $('broker').className = 'mal';
    }
  }

  $('acceso').addEventListener('submit', (ev) => {
    ev.preventDefault();
    token = $('token').value;
    sessionStorage.setItem(CLAVE_TOKEN, token);
    actualizar();
  });
  actualizar();
  setInterval(actualizar, 3000);
})();
