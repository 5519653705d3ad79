// Writing the carried objects: each one's text renumbered, with the changes
// planned for it, and stream data as in the input.
#pragma once
#include <stdint.h>

#include "writer/collect/carried_edit.h"
#include "writer/collect/carry.h"
#include "writer/file/out.h"

// The planned changes to carried object i's text t (a stream dictionary or
// an object's value) into el: 1, or 0 when the text is written as it is
// (renumbered only), -1 when memory runs out.
int carried_edits(const CarryPlan *p, int64_t i, const unsigned char *t, int64_t len, EditList *el);
// Carried object i's text, renumbered and with the planned changes.
void write_carried_text(Out *o, const CarryPlan *p, int64_t i, const unsigned char *t, int64_t len);
// Every carried object that a written text names, through the changes
// planned for the texts (carry_reach.cpp).
void carry_write(Out *o, const CarryPlan *p);
