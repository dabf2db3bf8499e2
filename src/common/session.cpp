// The Session: public variables, error handler, dialog service and host hooks.
#include "common/session.h"

#include <stdexcept>

#include <QDialog>

namespace rt {

// The base version blocks in the nested event loop of exec and returns the dialog's result code.
// SCREEN is taken by reference and stays the caller's to destroy.
int DialogService::showScreen(QDialog& screen) { return screen.exec(); }

// ---------------------------------------------------------------------------------------------
// VarArray

void VarArray::resize(int r, int c) {
    // Clamping keeps r * c from going negative before the cast to size_t: resize(-2, 0) leaves 0
    // rows, 1 column and no cells.
    if (r < 0) r = 0;
    if (c < 1) c = 1;
    std::vector<Value> next(static_cast<size_t>(r * c), Value::boolean(false));
    // Cells are copied by row and column, not by flat position, because a new column count moves
    // them: going from 2x2 to 2x3, cell (2,1) moves from index 2 to index 3. Cells that were not
    // there before keep the false they were filled with.
    for (int i = 1; i <= std::min(r, rows); ++i)
        for (int j = 1; j <= std::min(c, cols); ++j)
            next[static_cast<size_t>((i - 1) * c + (j - 1))] = at(i, j);
    // The new sizes may be stored only after the copy, since at() computes its index from cols and
    // must still see the old one.
    rows = r;
    cols = c;
    cells = std::move(next);
}

// ---------------------------------------------------------------------------------------------
// PublicVars

namespace {
// Each access to vars_ by name goes through this, so "objMainForm" and "OBJMAINFORM" reach the
// same entry and error texts show the upper-case form.
std::string key(std::string_view name) { return xb::upperAscii(name); }

[[noreturn]] void notFound(std::string_view name) {
    throw xb::Error(xb::err::VariableNotFound, "Variable '" + key(name) + "' is not found");
}
}  // namespace

void PublicVars::declare(std::string_view name, Value initial) {
    auto k = key(name);
    // An existing variable keeps its type as well as its value: declaring the name of an array
    // leaves the array in place.
    if (vars_.count(k)) return;
    Var v;
    v.scalar = std::move(initial);
    vars_.emplace(std::move(k), std::move(v));
}

void PublicVars::set(std::string_view name, Value v) {
    // operator[] creates the entry when it is missing. A name that held an array or object turns
    // into a scalar here, so a reference taken earlier from array() must not be used afterwards
    // unless something else shares that array.
    Var& var = vars_[key(name)];
    var.type = VarType::Scalar;
    var.array.reset();
    var.object.reset();
    var.scalar = std::move(v);
}

bool PublicVars::exists(std::string_view name) const { return vars_.count(key(name)) > 0; }

// Releasing a name that is not defined does nothing.
void PublicVars::release(std::string_view name) { vars_.erase(key(name)); }

// The reference points into the stored variable: a later set() on the same name shows through it,
// and release() ends its life.
const Value& PublicVars::get(std::string_view name) const {
    const Var* v = find(name);
    if (!v) notFound(name);
    if (v->type != VarType::Scalar)
        throw xb::Error(xb::err::TypeMismatch, "Variable '" + key(name) + "' is not a single value");
    return v->scalar;
}

// The kind must match exactly, nothing is converted: a variable holding the number 5 raises
// TypeMismatch here, while an undefined one has already raised VariableNotFound in get(). number()
// and logical() follow the same pattern.
std::string PublicVars::text(std::string_view name) const {
    const Value& v = get(name);
    if (v.kind != xb::Kind::Text)
        throw xb::Error(xb::err::TypeMismatch, "Variable '" + key(name) + "' is not a text");
    return v.text;
}

double PublicVars::number(std::string_view name) const {
    const Value& v = get(name);
    if (v.kind != xb::Kind::Number)
        throw xb::Error(xb::err::TypeMismatch, "Variable '" + key(name) + "' is not a number");
    return v.num;
}

bool PublicVars::logical(std::string_view name) const {
    const Value& v = get(name);
    if (v.kind != xb::Kind::Logical)
        throw xb::Error(xb::err::TypeMismatch, "Variable '" + key(name) + "' is not a logical");
    return v.logical;
}

// The fallback covers more than "not defined": an array, an object or a scalar of another kind
// gives it too, so this reader hides a wrong type where text() would throw. numberOr() and
// logicalOr() do the same.
std::string PublicVars::textOr(std::string_view name, std::string fallback) const {
    const Var* v = find(name);
    if (!v || v->type != VarType::Scalar || v->scalar.kind != xb::Kind::Text) return fallback;
    return v->scalar.text;
}

double PublicVars::numberOr(std::string_view name, double fallback) const {
    const Var* v = find(name);
    if (!v || v->type != VarType::Scalar || v->scalar.kind != xb::Kind::Number) return fallback;
    return v->scalar.num;
}

bool PublicVars::logicalOr(std::string_view name, bool fallback) const {
    const Var* v = find(name);
    if (!v || v->type != VarType::Scalar || v->scalar.kind != xb::Kind::Logical) return fallback;
    return v->scalar.logical;
}

// Unlike declare(), this replaces whatever NAME held: declaring an array a second time discards
// its cells and starts again with each one false.
VarArray& PublicVars::declareArray(std::string_view name, int rows, int cols) {
    Var& var = vars_[key(name)];
    var.type = VarType::Array;
    var.object.reset();
    var.array = std::make_shared<VarArray>(rows, cols);
    for (auto& c : var.array->cells) c = Value::boolean(false);
    return *var.array;
}

VarArray& PublicVars::array(std::string_view name) {
    Var* v = find(name);
    if (!v) notFound(name);
    if (v->type != VarType::Array || !v->array)
        throw xb::Error(xb::err::TypeMismatch, "Variable '" + key(name) + "' is not an array");
    return *v->array;
}

void PublicVars::setObject(std::string_view name, std::any obj) {
    Var& var = vars_[key(name)];
    var.type = VarType::Object;
    var.array.reset();
    var.object = std::move(obj);
}

// The pointer leads to the std::any inside the store, so the caller can change the object in
// place; it is valid until the variable is released.
std::any* PublicVars::object(std::string_view name) {
    Var* v = find(name);
    if (!v || v->type != VarType::Object) return nullptr;
    return &v->object;
}

// std::map does not move its entries, so the pointer survives the adding of other variables and is
// lost only when this one is erased.
Var* PublicVars::find(std::string_view name) {
    auto it = vars_.find(key(name));
    return it == vars_.end() ? nullptr : &it->second;
}

const Var* PublicVars::find(std::string_view name) const {
    auto it = vars_.find(key(name));
    return it == vars_.end() ? nullptr : &it->second;
}

// The names come out in upper case and in ascending order, as the map keeps its keys.
std::vector<std::string> PublicVars::names() const {
    std::vector<std::string> out;
    out.reserve(vars_.size());
    for (const auto& [k, v] : vars_) out.push_back(k);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Session

Session::Session() {
    // The standing run-time behaviour of the running application: deleted records hidden.
    data.settings.deletedHidden = true;
}

Session::~Session() = default;

// There is one slot, not a stack: the previous handler is overwritten and cannot be brought back
// from here.
void Session::installHandler(std::string name, ErrorHandler h) {
    handlerName_ = std::move(name);
    handler_ = std::move(h);
}

void Session::clearHandler() {
    handlerName_.clear();
    handler_ = nullptr;
}

ErrorOutcome Session::raise(const ErrorInfo& info) {
    // Only the number and the message travel in the exception; program, line, statement and
    // procedure reach an installed handler only.
    if (!handler_) throw xb::Error(info.number, info.message);
    // The handler may replace itself; keep the one running alive.
    ErrorHandler running = handler_;
    return running(*this, info);
}

DialogService& Session::dialogs() {
    // setDialogs() has to run before the first message or dialog.
    if (!dialogs_) throw std::logic_error("no dialog service is set on the session");
    return *dialogs_;
}

// The former service is destroyed here, which ends references obtained earlier from dialogs().
void Session::setDialogs(std::unique_ptr<DialogService> d) { dialogs_ = std::move(d); }

void Session::quitApplication() {
    // The hook goes first, so a main window that is closed in the course of quitting finds none to
    // run.
    shutdownHook = nullptr;
    if (quit) quit();
}

QWidget* Session::mainForm() const {
    const Var* v = vars.find("objmainform");
    if (!v || v->type != VarType::Object) return nullptr;
    // The cast matches only the exact type that setMainForm() stores; any other object under this
    // name gives null. QPointer clears itself when the widget is destroyed, so a closed and
    // deleted form also reads as null.
    if (auto p = std::any_cast<QPointer<QWidget>>(&v->object)) return p->data();
    return nullptr;
}

void Session::setMainForm(QWidget* form) { vars.setObject("objmainform", QPointer<QWidget>(form)); }

}  // namespace rt
