// Message catalog of the spreadsheet wrapper.
#pragma once

#include "Vxres.h"

namespace Xlsres {

} // namespace Xlsres
