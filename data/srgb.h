// The sRGB colour space (IEC 61966-2-1) as the build's profiles state it.
#pragma once
#include <math.h>

namespace srgb {

// The electro-optical transfer function: encoded value in [0, 1] to linear.
inline double to_linear(double v) {
    return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
}

// The red, green and blue primaries under D65, adapted to the D50
// connection space with the Bradford transform and rounded to four places:
// the XYZ of each primary at full intensity.
constexpr double kPrimaries[3][3] = {
    {0.4361, 0.2225, 0.0139}, {0.3852, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};

}  // namespace srgb
