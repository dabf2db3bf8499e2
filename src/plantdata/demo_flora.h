// The flora of the demo database: plant families, their genera, species and cultivars, written in a
// compact form (one line per genus) and spread over the demo_flora_*.cpp files.
//
// A genus line: family, genus, common name, plant type code (plantgrp), species, optional notes.
//   genus     "x Name" marks a hybrid genus (hybridg "x").
//   species   entries separated by ';', each "epithet|common name|plants":
//     epithet   empty for plants named at genus level (hybrids of mixed parentage); "x name" marks a
//               hybrid species (hybridsp "x"); "name@TYPE" gives the species its own plant type.
//     plants    tokens separated by ','; the species itself is always a plant as well (unless the
//               epithet is empty). A token is one plant:
//                 Name              a cultivar ('Name')
//                 var. n / subsp. n / f. n      a subspecies (types V, S, F)
//                 Name Group        a cultivar group (type G)
//                 TRADE=Code        a trade designation with its cultivar code (type T)
//                 sub/Name          a subspecies or group followed by a cultivar
//               and may end with '*' (an award of garden merit) and "<ABR>" (the division of the
//               genus with that abbreviation, see kDivisions).
#pragma once
#include <cstddef>
#include <span>

namespace plantdata::flora {

struct Family {
    const char* name;
    const char* common;
    const char* notes;
};

struct Genus {
    const char* family;
    const char* genus;
    const char* common;
    const char* type;
    const char* species;
    const char* notes = "";
};

// Divisions of a genus: "GENUS|ABR=Description;ABR=Description;..."
struct Divisions {
    const char* genus;
    const char* list;
};

std::span<const Family> families();
std::span<const Divisions> divisions();
// Every genus line, in the order of the files (a, b, c, ...).
std::span<const Genus> generaA();
std::span<const Genus> generaB();
std::span<const Genus> generaC();
std::span<const Genus> generaD();
std::span<const Genus> generaE();
std::span<const Genus> generaF();
std::span<const Genus> generaG();
std::span<const Genus> generaH();
std::span<const Genus> generaI();
std::span<const Genus> generaJ();
std::span<const Genus> generaK();

}  // namespace plantdata::flora
