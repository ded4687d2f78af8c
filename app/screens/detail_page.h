#pragma once

// The player and watch pages still include this at its old place; it goes when they move into
// their own folders.
#include "screens/details/detail_page.h"
