// Defines one global integer, set to zero, and nothing else.
int game_placeholder = 0;
