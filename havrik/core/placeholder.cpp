// Defines one global integer with external linkage, initialised to zero.
int havrik_placeholder = 0;
