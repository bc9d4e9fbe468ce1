// Span fillers for 15-bit targets.
#include "zbscan.h"

namespace zb {

ZB_DEFINE_FILLERS(15, scan::Depth15)

}
