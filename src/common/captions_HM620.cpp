// The other-language captions of program HM620's screens.
#include "common/captionseed.h"

namespace rt {

// Supplies five screens of control names with their English and Spanish texts, from the family
// list through to moving a genus to another family. The list is built on the first call and
// reached through captionLists(), whose result seedCaptions() flattens into table rows. Row order
// follows the order written here, screen by screen and control by control.
const std::vector<ScreenCaptions>& captionsHM620() {
    // A null translation differs from one that equals the English. lblMessage on HM620S05 has
    // nullptr, so its row repeats the English text in OCAPTION and has CANVARY true; cmdHelp has
    // "?" twice and keeps CANVARY false. Control names are stored exactly as spelled, so CHANGE on
    // HM620S02 and Change on HM620S05 must keep their own case.
    static const std::vector<ScreenCaptions> list = {
        {"HM620S01",
         {{"HM620S01", "HM620S01 - Plant Family Names", "HM620S01 - Nombres de familias de plantas"},
          {"lblFormHeading", "Plant Family Names", "Nombres de familias de plantas"},
          {"lblHint", "Double click on a line to work with Genera   -   Click once to select for Editing",
           "Doble clic en una línea para trabajar con los géneros   -   Un clic para seleccionarla y editar"},
          {"ADDnew", "ADD a new Family", "AÑADIR una familia nueva"},
          {"EDITfamily", "Edit", "Editar"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM620S02",
         {{"HM620S02", "HM620S02  -  Working with Plant Families", "HM620S02  -  Trabajar con familias de plantas"},
          {"lblFamilyName", "Plant Family Name", "Nombre de la familia"},
          {"ADD", "Add", "Añadir"},
          {"CHANGE", "Save Changes", "Guardar cambios"},
          {"DELETE", "Delete", "Borrar"},
          {"lblNotes", "Notes about this Family", "Notas sobre esta familia"},
          {"EdFamilyNote", "Edit Family Notes", "Editar las notas de la familia"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM620S03",
         {{"HM620S03", "HM620S03 - Genera in a Family", "HM620S03 - Géneros de una familia"},
          {"lblGenera", "Genera in this Family", "Géneros de esta familia"},
          {"EdFamilyNote", "Family Notes", "Notas de la familia"},
          {"EdGenusNote", "Genus Notes", "Notas del género"},
          {"ADDgenus", "Add Genus to list", "Añadir un género a la lista"},
          {"FixRec", "Make a Correction", "Hacer una corrección"},
          {"cmdHelp", "?", "?"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM620S04",
         {{"HM620S04", "HM620S04 - Select a Genus", "HM620S04 - Elegir un género"},
          {"lblKey", "Key initial characters of a Genus ", "Teclee las primeras letras de un género"},
          {"lblContinue", "To continue - Click above line when matched",
           "Para seguir - Clic en la línea de arriba cuando coincida"},
          {"GoNear", "Go Near", "Ir cerca"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM620S05",
         {{"HM620S05", "HM620S05", "HM620S05"},
          {"lblGenus", "Genus", "Género"},
          {"lblMessage", "Adding a Genus to a Family", nullptr},
          {"lblCurrent", "Current Family", "Familia actual"},
          {"lblKeyNew", "Key initial characters of new Family below",
           "Teclee abajo las primeras letras de la familia nueva"},
          {"lblNewFamily", "New Family", "Familia nueva"},
          {"lblClick", "Click to use", "Clic para usarla"},
          {"Change", "Associate Genus with this Family", "Asociar el género con esta familia"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
    };
    // Callers get the shared list itself, not a copy; it is const because the same object serves
    // every later call.
    return list;
}

}  // namespace rt
