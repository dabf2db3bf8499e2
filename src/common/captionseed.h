// The captions of the demo's other language (the `language` row of the default folder: Spanish), one
// list per program, so that the language flag shows on a first run what it does.
//
// A program adds a file captions_<PROGRAM>.cpp with its list (every screen it has built, every
// control whose caption the switch visits: the title under the screen's own name, the labels,
// buttons, check and option buttons directly on the screen, the buttons of an option group under
// the group's name as dadname) and one line in captionLists(). A caption the screen sets at run time
// gets no translation (other = nullptr): its row is marked canvary, and the switch leaves it alone.
#pragma once
#include <vector>

namespace xb {
class Table;
}

namespace rt {

struct SeedCaption {
    const char* control;            // the control's name; the screen's own name for its title
    const char* english;            // the caption as designed
    const char* other;              // in the other language; nullptr: set at run time (canvary)
    const char* dadname = nullptr;  // where it sits when not directly on the screen (a group)
};

struct ScreenCaptions {
    const char* screen;
    std::vector<SeedCaption> captions;
};

const std::vector<ScreenCaptions>& captionsHM620();
const std::vector<ScreenCaptions>& captionsNotes();  // the notes editor
const std::vector<ScreenCaptions>& captionsHM611();  // with HM100S68 and HM000S01
const std::vector<ScreenCaptions>& captionsHM618();
const std::vector<ScreenCaptions>& captionsHM641();

// Every list the seed writes.
std::vector<const std::vector<ScreenCaptions>*> captionLists();

// Appends every row of every list to the open table captions, for language ALTLANGNO. A caption of
// the other language that the table's code page cannot hold is left empty (the design's caption).
void seedCaptions(xb::Table& captions, double altlangno);

}  // namespace rt
