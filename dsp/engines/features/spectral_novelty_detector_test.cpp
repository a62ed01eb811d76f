#include "dsp/engines/features/spectral_novelty_detector.h"
