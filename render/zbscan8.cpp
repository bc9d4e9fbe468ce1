// Span fillers for 8-bit targets.
#include "zbscan.h"

namespace zb {

ZB_DEFINE_FILLERS(8, scan::Depth8)
ZB_DEFINE_FILLER(gcol, 8, scan::Gcol<scan::Depth8>, scan::Depth8)

}
