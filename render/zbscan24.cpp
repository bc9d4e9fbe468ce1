// Span fillers for 24-bit targets.
#include "zbscan.h"

namespace zb {

ZB_DEFINE_FILLERS(24, scan::Depth24)

}
