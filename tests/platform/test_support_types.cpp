/*
 * Applies RS_REGISTER to three testing_support types in one translation unit.
 */
#include "recorder.h"

RS_REGISTER(testing_support::Recorder);
RS_REGISTER(testing_support::Holder);
RS_REGISTER(testing_support::TestColorAsset);
