/*
 * Holds, for each printer family, the rules the translation reads: how each numeric field is
 * written (a kind and two sizes), how long each text may be, and flags such as whether an
 * adjustment carries its base. Each length comes as a Limite pairing the value with the parameter
 * key it was read from, or an empty key when fixed. The Epson and Hasar tables are built once as
 * constants, and Reglas picks one by family. Their lambdas read the given Impresora on each call,
 * so one table serves every printer of its family.
 */
#include "documento/familias.h"

namespace documento {

namespace {

Limite LinNoF(const Impresora& i) { return {i.lon_lin_no_f, "LP_LonLinNoF"}; }
Limite PagFac(const Impresora& i) { return {i.lon_pag_fac, "LP_LonPagFac"}; }
// Hasar's customer fields: 50 characters on forms, else 30 (name) or 40.
Limite NombreHasar(const Impresora& i) { return {i.Formularios() ? 50 : 30, ""}; }
Limite DomicilioHasar(const Impresora& i) { return {i.Formularios() ? 50 : 40, ""}; }

const ReglasFamilia kEpson = {
    .nombre = "epson",
    .tipo_comprobante_defecto = "TF",
    .modelos = fiscal::kModelosEpson,
    .cantidad =
        [](const Impresora& i, bool) {
          // LP_CanDecimales from 1 to 9 switches to a written point with the count capped at 5 (3
          // stays 3, 7 gives 5); 0 or any value out of range falls back to the implicit form with
          // 8 and 3.
          int d = i.can_decimales;
          if (d >= 1 && d <= 9) return CampoNumerico{CampoNumerico::kConPunto, 8, d <= 4 ? d : 5};
          return CampoNumerico{CampoNumerico::kImplicita, 8, 3};
        },
    .precio =
        [](const Impresora& i) {
          // Same pattern for prices, capped at 6 instead (8 gives 6); otherwise the implicit form
          // with 9 and 2.
          int d = i.pre_decimales;
          if (d >= 1 && d <= 9) return CampoNumerico{CampoNumerico::kConPunto, 8, d <= 5 ? d : 6};
          return CampoNumerico{CampoNumerico::kImplicita, 9, 2};
        },
    .ajuste = {CampoNumerico::kImplicita, 9, 2},
    .pago = {CampoNumerico::kImplicita, 9, 2},
    .percepcion = {CampoNumerico::kImplicita, 10, 2},
    .cupon = {CampoNumerico::kImplicita, 11, 2},
    .decimales_impuesto_interno = 6,
    .largo_nombre = LinNoF,
    .domicilio_unido = false,
    .largo_domicilio = LinNoF,
    .largo_ajuste = PagFac,
    .ajuste_lleva_base = false,
    .percepcion_lleva_tasa = false,
    .percepciones_en_tique = false,
    .largo_linea_recibo =
        [](const Impresora&) {
          return Limite{0, ""};
        },
    .largo_linea_presupuesto = LinNoF,
    .largo_pie_no_fiscal = LinNoF,
    .largo_datos_obra_social =
        [](const Impresora&) {
          return Limite{20, ""};
        },
    .letra_sin_iva = "X",
};

const ReglasFamilia kHasar = {
    .nombre = "hasar",
    .tipo_comprobante_defecto = "TQ",
    .modelos = fiscal::kModelosHasar,
    .cantidad =
        [](const Impresora& i, bool remito) {
          int d = i.can_decimales;
          // Delivery notes ignore LP_CanDecimales; otherwise 1 to 6 is raised to 6, 7 to 9 kept,
          // and 0 or out of range gives 10 (3 becomes 6, 8 stays 8).
          if (remito) return CampoNumerico{CampoNumerico::kRecortada, 7, 3};
          return CampoNumerico{CampoNumerico::kRecortada, 15,
                               d >= 1 && d <= 6   ? 6
                               : d >= 7 && d <= 9 ? d
                                                  : 10};
        },
    .precio =
        [](const Impresora& i) {
          int d = i.pre_decimales;
          // On forms the second value is 12 and the count maps 1 or 2 to 2, keeps 3 to 9, else 4;
          // elsewhere it is 10, keeps 3 to 7, caps 8 or 9 at 7, else 2 (0 gives 2).
          if (i.Formularios())
            return CampoNumerico{CampoNumerico::kRecortada, 12,
                                 d >= 1 && d <= 2   ? 2
                                 : d >= 3 && d <= 9 ? d
                                                    : 4};
          return CampoNumerico{CampoNumerico::kRecortada, 10,
                               d >= 3 && d <= 7   ? d
                               : d == 8 || d == 9 ? 7
                                                  : 2};
        },
    .ajuste = {CampoNumerico::kRecortada, 10, 2},
    .pago = {CampoNumerico::kRecortada, 12, 2},
    .percepcion = {CampoNumerico::kRecortada, 10, 2},
    // Read from its first 20 characters and shown in 14.
    .cupon = {CampoNumerico::kRecortada, 14, 2},
    .decimales_impuesto_interno = 8,
    .largo_nombre = NombreHasar,
    .domicilio_unido = true,
    .largo_domicilio = DomicilioHasar,
    .largo_ajuste =
        [](const Impresora& i) {
          return Limite{i.lon_lin_fac, "LP_LonLinFac"};
        },
    .ajuste_lleva_base = true,
    .percepcion_lleva_tasa = true,
    .percepciones_en_tique = true,
    .largo_linea_recibo =
        [](const Impresora& i) {
          return Limite{i.lon_lin_pag, "LP_LonLinPag"};
        },
    .largo_linea_presupuesto =
        [](const Impresora& i) {
          return Limite{i.lon_lin_cot, "LP_LonLinCot"};
        },
    .largo_pie_no_fiscal =
        [](const Impresora&) {
          return Limite{40, ""};
        },
    .largo_datos_obra_social = LinNoF,
    .letra_sin_iva = "",
};

}  // namespace

// Any family other than Hasar gets Epson's rules; the reference points to a static table that
// lives for the whole program.
const ReglasFamilia& Reglas(Familia familia) { return familia == Familia::Hasar ? kHasar : kEpson; }

}  // namespace documento
