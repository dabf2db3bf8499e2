// Placeholder until the compound index file reader lands.
#include "cdx.h"

namespace xb {

std::unique_ptr<CdxFile> CdxFile::open(const std::filesystem::path& file, Table&, bool) {
    throw Error(err::StructuralIndexMissing, "Structural CDX file not supported yet: " + file.string());
}

std::unique_ptr<CdxFile> CdxFile::create(const std::filesystem::path& file, Table&, const std::vector<TagSpec>&) {
    throw Error(err::StructuralIndexMissing, "Structural CDX file not supported yet: " + file.string());
}

}  // namespace xb
