// Compiles arbitrary text as a key expression and evaluates it over a few records of a small
// cursor, as a key and as a FOR clause. Numbered engine errors are expected; anything else (a
// crash, another exception, a result of the wrong kind or width) is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "xbase/expr.h"
#include "xbase/index.h"
#include "xbase/table.h"

using namespace xb;

namespace {

std::shared_ptr<MemCursor> makeCursor() {
    auto t = MemCursor::create("plants", {{"GENUS", 'C', 20, 0},
                                          {"PLANTNO", 'N', 10, 0},
                                          {"PRICE", 'N', 8, 2},
                                          {"PLANTED", 'D', 8, 0},
                                          {"ANNUAL", 'L', 1, 0},
                                          {"QTY", 'I', 4, 0},
                                          {"COST", 'Y', 8, 4},
                                          {"NOTES", 'M', 4, 0},
                                          {"NAME", 'C', 10, 0}});
    t->append({{0, Value::str("Rosa")}, {1, Value::number(42)}, {2, Value::number(-12.5)},
               {3, Value::ymd(2023, 5, 17)}, {4, Value::boolean(true)}, {5, Value::number(-7)},
               {6, Value::number(3.25)}, {8, Value::str("émile")}});
    t->append({});
    uint32_t r = t->append({{0, Value::str("  x  ")}, {1, Value::number(0)}, {3, Value::ymd(1, 1, 1)}});
    t->setDeleted(r, true);
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::shared_ptr<MemCursor> table = makeCursor();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Expr> e;
    try {
        e = Expr::compile(text, *table);
    } catch (const Error&) {
        return 0;
    }
    const Kind kind = e->kind();
    if (kind != Kind::Text && kind != Kind::Number && kind != Kind::Date && kind != Kind::Logical) std::abort();
    if (e->width() < 0) std::abort();
    for (uint32_t r = 1; r <= table->recordCount(); ++r) {
        RecordImage rec(*table, r, table->readRecord(r));
        try {
            Value v = e->eval(rec);
            if (v.kind != kind) std::abort();
            char keyType = kind == Kind::Text ? 'C' : kind == Kind::Number ? 'N' : kind == Kind::Date ? 'D' : 'L';
            int keyLength = kind == Kind::Text ? e->width() : keyType == 'L' ? 1 : 8;
            std::string key = keys::fromValue(v, keyType, keyLength);
            if (static_cast<int>(key.size()) != keyLength) std::abort();
            if (keyType == 'N' && keys::number(keys::numberFrom(key)) != key) std::abort();
        } catch (const Error&) {
        }
    }
    // The same text as the key and as the FOR clause of an in-memory order.
    TagSpec spec;
    spec.name = "FUZZ";
    spec.expr = text;
    spec.forExpr = kind == Kind::Logical ? text : "";
    try {
        MemoryOrder order(*table, spec);
        size_t walked = 0;
        for (auto k = order.first(); k; k = order.next(*k))
            if (++walked > table->recordCount()) std::abort();
        if (walked != order.keyCount()) std::abort();
        if (auto k = order.first()) {
            if (!order.seek(k->key) || !order.find(k->key, k->recno)) std::abort();
        }
    } catch (const Error&) {
    }
    return 0;
}
