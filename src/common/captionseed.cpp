// Seeding the captions table from the programs' caption lists.
#include "common/captionseed.h"

#include "common/storable.h"
#include "xbase/table.h"
#include "xbase/value.h"

namespace rt {

// Flattens the programs' nested lists into table rows: captionLists() gathers pointers to the
// static lists, and seedCaptions() goes through list, screen and control in that order. A list
// missing from captionLists() is never seeded.
std::vector<const std::vector<ScreenCaptions>*> captionLists() {
    return {&captionsHM620(), &captionsNotes(), &captionsHM611(), &captionsHM618(), &captionsHM641()};
}

void seedCaptions(xb::Table& t, double altlangno) {
    const int formcd = t.requireField("FORMCD"), dadname = t.requireField("DADNAME"),
              labelname = t.requireField("LABELNAME"), ecaption = t.requireField("ECAPTION"),
              ocaption = t.requireField("OCAPTION"), canvary = t.requireField("CANVARY"),
              lang = t.requireField("ALTLANGNO");
    for (const auto* list : captionLists())
        for (const ScreenCaptions& sc : *list)
            for (const SeedCaption& c : sc.captions) {
                // The title's row has no parent; a control directly on the screen has the screen.
                const bool title = std::string(c.control) == sc.screen;
                const std::string dad = c.dadname ? c.dadname : title ? "" : sc.screen;
                t.append({{formcd, xb::Value::str(sc.screen)},
                          {dadname, xb::Value::str(dad)},
                          {labelname, xb::Value::str(c.control)},
                          {ecaption, xb::Value::str(c.english)},
                          // The other language where the table's code page holds it; empty
                          // (the design's caption) where it does not.
                          {ocaption, xb::Value::str(!c.other                            ? c.english
                                                    : storable(t.codePage(), c.other) ? c.other
                                                                                        : "")},
                          {canvary, xb::Value::boolean(c.other == nullptr)},
                          {lang, xb::Value::number(altlangno)}});
            }
}

}  // namespace rt
