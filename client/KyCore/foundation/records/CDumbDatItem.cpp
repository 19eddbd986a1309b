#include "foundation/records/CDumbDatItem.h"

// Everything of CDumbDatItem is inline: it is the inert record of stand-alone fields.
