// Which carried objects a text the output writes names (carry_reach.cpp).
#pragma once

#include "writer/collect/carry.h"

// After the changes are planned: marks in p->unreached the carried objects
// that no written text names, the pages' resources (res, per page; p null
// for none) read as they are written; those are then not written. 0, or -1
// when memory runs out.
int carry_reach(CarryPlan *p, const ResText *res, int32_t npages);
