// Built against one layer of the core to show what that layer may include:
// the header QUILLON_LAYER_PROBE names is found from a layer at or above
// its own, and is not found from any layer below it.
#include QUILLON_LAYER_PROBE
