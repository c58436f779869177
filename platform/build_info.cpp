#include "build_info.h"

#include "qv_revision.h"

namespace qv {

const char* BuildVersion() { return QV_VERSION; }
const char* BuildRevision() { return QV_REVISION; }

}  // namespace qv
