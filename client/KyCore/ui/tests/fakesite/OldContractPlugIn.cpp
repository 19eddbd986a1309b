#include "OldContractPlugIn.h"
