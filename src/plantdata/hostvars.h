// The host variables: public values that the host declares and sets before a program runs
// (folders, user, language, tutorial, edition, switches). Fields of data tables are copied into
// public variables by name (the configuration row, the plant in hand); such a copy never overwrites
// a host variable, so a data folder cannot change where programs are loaded from, who the user is,
// or the application's switches.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plantdata {

// The names, as the host declares them.
const std::vector<std::string>& hostVariableNames();
// NAME (ignoring case) is a host variable.
bool isHostVariable(std::string_view name);

}  // namespace plantdata
