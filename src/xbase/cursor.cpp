// In-memory cursors: the table record API over records and memos held in memory.
#include "table.h"

namespace xb {

std::shared_ptr<MemCursor> MemCursor::create(std::string name, const std::vector<FieldSpec>& fields, int codePage) {
    std::shared_ptr<MemCursor> c(new MemCursor());
    c->name_ = std::move(name);
    c->codePage_ = &CodePage::forNumber(codePage);
    c->recordLength_ = layoutFields(fields, c->fields_, true, 128);
    // No field is hidden in a cursor, so the raw list is the same as the visible one.
    c->rawFields_ = c->fields_;
    return c;
}

std::string MemCursor::readRecord(uint32_t recno) {
    // Record n lies at index n - 1; testing for 0 first keeps that subtraction from wrapping.
    if (recno < 1 || recno > records_.size())
        throw Error(err::IndexProblem, "Record is out of range: " + std::to_string(recno) + " (" + name_ + " has " +
                                           std::to_string(records_.size()) + ")");
    return records_[recno - 1];
}

void MemCursor::writeRecordImage(uint32_t recno, const std::string& image) {
    if (recno < 1 || recno > records_.size())
        throw Error(err::IndexProblem, "Record is out of range: " + std::to_string(recno));
    records_[recno - 1] = image;
}

uint32_t MemCursor::reserveAppend() {
    // The largest number handed out is 0xFFFFFFFE, so the count plus one fits 32 bits. Nothing is
    // stored yet: with 3 records the result is 4, and asking again gives 4 again.
    if (records_.size() >= 0xFFFFFFFEu) throw Error(err::WriteFailure, "Cursor " + name_ + " is full; nothing written");
    return static_cast<uint32_t>(records_.size() + 1);
}

// The number argument is ignored; the record's number is the count after the push. The record is
// stored before whileHidden runs, so the callback can already read it by that number.
void MemCursor::appendRecordImage(uint32_t, const std::string& image, const std::function<void(uint32_t)>& whileHidden) {
    records_.push_back(image);
    try {
        whileHidden(static_cast<uint32_t>(records_.size()));
    } catch (...) {
        // Takes back the last record, so a failed callback leaves the count as it was, provided it
        // added no records itself.
        records_.pop_back();
        throw;
    }
}

std::string MemCursor::readMemo(uint32_t pointer, bool& binary) {
    if (pointer < 1 || pointer > memos_.size())
        throw Error(err::MemoInvalid, "Memo of cursor " + name_ + " is invalid: " + std::to_string(pointer));
    binary = memos_[pointer - 1].second;
    return memos_[pointer - 1].first;
}

uint32_t MemCursor::writeMemo(uint32_t oldPointer, std::string_view bytes, bool binary) {
    // A cursor's memo belongs to one record: it is replaced where it is.
    if (oldPointer >= 1 && oldPointer <= memos_.size()) {
        memos_[oldPointer - 1] = {std::string(bytes), binary};
        return oldPointer;
    }
    // Pointer 0 or one past the end gets a new memo: with 2 memos held, the result is 3, which the
    // caller must keep in the record.
    memos_.emplace_back(std::string(bytes), binary);
    return static_cast<uint32_t>(memos_.size());
}

}  // namespace xb
