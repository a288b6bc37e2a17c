#include "NumberText.h"

#include <charconv>
#include <cfloat>
#include <cmath>

namespace ICR {

namespace {

// Rounds to float as the hardware does, without the undefined conversion
// of a value beyond the float range: from half an ulp above the largest
// float on, the result is infinite.
float roundToFloat(double v) {
    const double overflow = FLT_MAX + 0x1p103;
    double a = std::fabs(v);
    if (std::isnan(v) || a < FLT_MAX) return static_cast<float>(v);
    return static_cast<float>(std::copysign(a < overflow ? FLT_MAX : HUGE_VAL, v));
}

} // namespace

std::string exactDecimal(double v, bool single) {
    char buf[64];
    std::to_chars_result res;
    if (single) {
        float f = roundToFloat(v);
        if (!std::isfinite(f)) return "";
        res = std::to_chars(buf, buf + sizeof buf, f);
    } else {
        if (!std::isfinite(v)) return "";
        res = std::to_chars(buf, buf + sizeof buf, v);
    }
    return std::string(buf, res.ptr);
}

} // namespace ICR
