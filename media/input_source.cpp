#include "media/input_source.h"
