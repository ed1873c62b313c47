// The configuration record of the run.
#include "frontend/config.h"

ConfigRecord config;
