// The other-language captions of program HM641's screens.
#include "common/captionseed.h"

namespace rt {

// Supplies the texts of three screens about specimen origins as a constant list that is built once
// and then shared. seedCaptions() reaches it through captionLists() and turns each control entry
// into one table row.
const std::vector<ScreenCaptions>& captionsHM641() {
    // The screens hold 7, 11 and 5 entries, so this list adds 23 rows. The fourth member, dadname,
    // is left out throughout and defaults to nullptr, which makes the seeding use the screen name
    // as the parent, or a blank one for the title entry.
    static const std::vector<ScreenCaptions> list = {
        {"HM641S01",
         {{"HM641S01", "HM641S01 - Origins for Specimens", "HM641S01 - Orígenes de los ejemplares"},
          {"lblFormHeading", "Origins for Specimens", "Orígenes de los ejemplares"},
          {"lblHint", "Double click on a line to Edit an Origin", "Doble clic en una línea para editar un origen"},
          {"ADDnew", "ADD a new Origin", "AÑADIR un origen nuevo"},
          {"cmdEDIT", "Edit", "Editar"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM641S02",
         {{"HM641S02", "HM641S02  -  Working with Specimen Origins",
           "HM641S02  -  Trabajar con orígenes de ejemplares"},
          {"lblOriginDe", "Origin Description (Max. 20 characters)", "Descripción del origen (máx. 20 caracteres)"},
          {"chkSeed", "Supplied in a packet (Seed ONLY)", "Suministrado en un sobre (SOLO semillas)"},
          {"Shape1", "For your information. In THIS database", "Para su información. En ESTA base de datos"},
          {"lblNOP", "Number of Specimens using this Origin", "Número de ejemplares con este origen"},
          {"cmdcalc", "Calculate", "Calcular"},
          {"NOPshow", "Show", "Mostrar"},
          {"cmdADD", "Add", "Añadir"},
          {"cmdCHANGE", "Change", "Cambiar"},
          {"cmdDELETE", "Delete", "Borrar"},
          {"cmdClose", "Close", "Cerrar"}}},
        {"HM641S03",
         {{"HM641S03", "HM641S03  -  Specimens usage for an Origin", "HM641S03  -  Ejemplares que usan un origen"},
          {"lblOrigin", "Origin", "Origen"},
          {"lblNOP", "Number of Specimens using this Origin", "Número de ejemplares con este origen"},
          {"lblList", "List of specimens using this Origin", "Lista de los ejemplares con este origen"},
          {"cmdClose", "Close", "Cerrar"}}},
    };
    // Initialisation of the static happens on the first call only; later calls return the same
    // object.
    return list;
}

}  // namespace rt
