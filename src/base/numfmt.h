// The writer's number text.
#pragma once

// PDF number text: integers below 1e15 in magnitude as integers, everything
// else with four decimals.
void fmt_f(char dst[64], double x);
