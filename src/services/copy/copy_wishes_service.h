#pragma once

#include <cstdint>
#include <memory>

#include "objects/model_fwd.h"

namespace morvalen {

struct CopyWishesResult {
    std::int64_t copied = 0;
    // Non-default source cells that were not written.
    std::int64_t skipped = 0;
    bool profileCopied = false;
};

// Copies the non-default wish values of one object's grid onto the good cells of another's, and
// a teacher's profile onto another teacher. Never throws for ordinary input.
class CopyWishesService {
public:
    CopyWishesService() = delete;

    static CopyWishesResult copy(const std::shared_ptr<MVObject>& source, const std::shared_ptr<MVObject>& target);

private:
    static std::shared_ptr<Wisher> _wisherOf(const std::shared_ptr<MVObject>& object);
};

}  // namespace morvalen
