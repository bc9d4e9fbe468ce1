// Span fillers for 16-bit targets.
#include "zbscan.h"

namespace zb {

ZB_DEFINE_FILLERS(16, scan::Depth16)

}
