// The shop's page; for now it only says the service answers.
"use strict";
fetch("/salud").then((r) => {
  if (!r.ok) document.getElementById("estado").textContent = "El servicio no responde.";
});
