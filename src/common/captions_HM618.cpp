// The other-language captions of program HM618's screens.
#include "common/captionseed.h"

namespace rt {

// Holds three screens, each a run of control names with an English and a Spanish text, built on
// the first call and shared by reference afterwards. captionLists() gathers its address with those
// of the other programs, and seedCaptions() writes one row for each entry. An entry whose control
// name equals the screen name is taken as the title, so the two spellings must match exactly.
const std::vector<ScreenCaptions>& captionsHM618() {
    // No entry names a parent or leaves out the translation. In HM618S01, for example, cmdEdit
    // becomes a row with DADNAME HM618S01, OCAPTION Editar and CANVARY false.
    static const std::vector<ScreenCaptions> list = {
        {"HM618S01",
         {{"HM618S01", "HM618S01 - Plant Types", "HM618S01 - Tipos de plantas"},
          {"lblFormHeading", "Plant Types in this database", "Tipos de plantas en esta base de datos"},
          {"lblHint", "Double click on a line to edit", "Doble clic en una línea para editarla"},
          {"ADDnew", "ADD a new Plant Type", "AÑADIR un tipo de planta nuevo"},
          {"cmdEdit", "Edit", "Editar"},
          {"PrintList", "Print", "Imprimir"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM618S02",
         {{"HM618S02", "HM618S02  -  Working with Plant Types", "HM618S02  -  Trabajar con tipos de plantas"},
          {"lblGroupname", "Full Description for the Plant Type (Max. 20 characters)",
           "Descripción completa del tipo de planta (máx. 20 caracteres)"},
          {"lblGroup", "A recognisable 5 character CODE for the Plant Type",
           "Un CÓDIGO reconocible de 5 caracteres para el tipo de planta"},
          {"chkLasts1year", "Annual (Lasts one year)", "Anual (dura un año)"},
          {"Shape1", "For your information. In THIS database", "Para su información. En ESTA base de datos"},
          {"lblNOP", "Number of Plants of this Plant Type", "Número de plantas de este tipo"},
          {"NOPshow", "Show", "Mostrar"},
          {"ADD", "Add", "Añadir"},
          {"CHANGE", "Save Changes", "Guardar cambios"},
          {"DELETE", "Delete", "Borrar"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM618S03",
         {{"HM618S03", "HM618S03  -  Working with Plant Types", "HM618S03  -  Trabajar con tipos de plantas"},
          {"lblGroupname", "Plant Type", "Tipo de planta"},
          {"lblGroup", "Recognisable Code for this Plant Type", "Código reconocible de este tipo de planta"},
          {"lblNOP", "Number of Plants of this Plant Type", "Número de plantas de este tipo"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
    };
    // The list is static, so the pointer that captionLists() keeps to it stays valid after this
    // call.
    return list;
}

}  // namespace rt
