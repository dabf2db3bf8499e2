// The other-language captions of the notes editor's screens.
#include "common/captionseed.h"

namespace rt {

// Supplies the texts of a single screen, HM100S09, as a list built on first use, which
// captionLists() passes on to the seeding.
const std::vector<ScreenCaptions>& captionsNotes() {
    // Texts that are the same in both languages, such as the font sizes 8 to 14, are still written
    // twice: a nullptr would mark their rows canvary. The one-letter cmdBold does change, from B
    // to N.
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
          {"GetWebAddr", "Web Address", "Dirección web"},
          {"hyperbutWP", "Go to Web Page", "Ir a la página web"},
          {"GetHTML", "GET", "TRAER"},
          {"ViewDOCS", "VIEW", "VER"},
          {"PASTEADDR", "Paste", "Pegar"},
          {"cmdGoogle", "Google", "Google"},
          {"lblSource", "Source", "Fuente"},
          {"GetLast", "Last", "Última"},
          {"GetSource", "Get", "Elegir"},
          {"ShowSource", "Show", "Mostrar"},
          {"chkLinks", "Links Enabled", "Enlaces activos"},
          {"cmdSurfBord", "Surf Board", "Tablero"},
          {"HELP30PD", "?", "?"},
          {"TUT", "Tutorial", "Tutorial"},
          {"cmdClose", "Close", "Cerrar"}}},
    };
    // The reference stays valid for the life of the program, as captionLists() requires.
    return list;
}

}  // namespace rt
