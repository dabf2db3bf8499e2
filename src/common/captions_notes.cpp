// The other-language captions of the notes editor's screens.
#include "common/captionseed.h"

namespace rt {

const std::vector<ScreenCaptions>& captionsNotes() {
    static const std::vector<ScreenCaptions> list = {
        {"HM100S09",
         {{"HM100S09", "HM100S09", "HM100S09"},
          {"lblColour", "Colour", "Color"},
          {"cmdFINDfwd", ">Find ", ">Buscar"},
          {"cmdFINDbak", "Find<", "Buscar<"},
          {"cmdPasteFind", "Paste", "Pegar"},
          {"lblFontSize", "Font Size Options", "Tamaño de la letra"},
          {"cmdFont8", "8", "8"},
          {"cmdFont10", "10", "10"},
          {"cmdFont12", "12", "12"},
          {"cmdFont14", "14", "14"},
          {"cmdBold", "B", "N"},
          {"CHANGE", "Save Changes", "Guardar cambios"},
          {"PrintInfo", "Print", "Imprimir"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
    };
    return list;
}

}  // namespace rt
