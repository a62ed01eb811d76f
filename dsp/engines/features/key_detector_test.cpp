#include "dsp/engines/features/key_detector.h"
