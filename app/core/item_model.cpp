#include "app/core/item_model.h"
