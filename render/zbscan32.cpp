// Span fillers for 32-bit targets.
#include "zbscan.h"

namespace zb {

ZB_DEFINE_FILLERS(32, scan::Depth32)

}
