// Which carried objects a text the output writes names (carry_reach.cpp).
#pragma once

#include "writer/collect/carry.h"

// After the changes are planned: marks in p->unreached the carried objects
// that no written text names, which are then not written. 0, or -1 when
// memory runs out.
int carry_reach(CarryPlan *p);
