// Scale solutions and the mapping of points and rectangles from image pixels to scaled
// pixels. A ratio holds source units S in its high word and destination units D in its low
// word; coordinate c maps to c * D / S.
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "lumetra.h"

namespace {

constexpr int32_t MAX_ROUNDING = 100;
constexpr int32_t MAX_PATTERN_SEGMENTS = 15;

struct Ratio
{
    int64_t source;
    int64_t destination;
};

Ratio Split(uint32_t ratio)
{
    return {int64_t(ratio >> 16), int64_t(ratio & 0xFFFFu)};
}

int32_t Clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Segment counts of one period: r1 segments of step + 1, r2 of step.
struct Segments
{
    int32_t method;
    int64_t step;
    int64_t r1;
    int64_t r2;
};

// One row of the rule table: the two forms of q, and r1 and r2 from q.
struct Rule
{
    int32_t method;
    int64_t firstStep;
    int64_t secondStep;
    int64_t (*r1)(int64_t q, int64_t s, int64_t d);
    int64_t (*r2)(int64_t q, int64_t s, int64_t d);
};

Rule RuleFor(int64_t s, int64_t d)
{
    const int64_t scaleClass = 8 * d / s;
    if (scaleClass < 4) {
        auto r1 = [](int64_t q, int64_t s, int64_t d) { return s - q * d; };
        auto r2 = [](int64_t q, int64_t s, int64_t d) { return (q + 1) * d - s; };
        return {scaleClass < 1 ? SCALE_SAMPLE : SCALE_MERGE, (s - d) / d, s / d, r1, r2};
    }
    if (scaleClass < 8) {
        auto r1 = [](int64_t q, int64_t s, int64_t d) { return q * d - (q - 1) * s; };
        auto r2 = [](int64_t q, int64_t s, int64_t d) { return q * s - (q + 1) * d; };
        return {SCALE_DROP, d / (s - d), s / (s - d), r1, r2};
    }
    if (scaleClass < 16) {
        auto r1 = [](int64_t q, int64_t s, int64_t d) { return d - q * (d - s); };
        auto r2 = [](int64_t q, int64_t s, int64_t d) { return q * (d - s) - s; };
        return {SCALE_DUPLICATE, d / (d - s), s / (d - s), r1, r2};
    }
    auto r1 = [](int64_t q, int64_t s, int64_t d) { return d - q * s; };
    auto r2 = [](int64_t q, int64_t s, int64_t d) { return (q + 1) * s - d; };
    return {SCALE_REPEAT, d - s - 1, d / s, r1, r2};
}

// The segments of a scale in lowest terms, or false when neither form gives counts.
bool FindSegments(int64_t s, int64_t d, Segments& found)
{
    if (s == d) {
        found = {SCALE_COPY, 1, 1, 0};
        return true;
    }
    Rule rule = RuleFor(s, d);
    for (int64_t q : {rule.firstStep, rule.secondStep}) {
        int64_t r1 = rule.r1(q, s, d);
        int64_t r2 = rule.r2(q, s, d);
        if (r1 >= 0 && r2 >= 0) {
            found = {rule.method, q, r1, r2};
            return true;
        }
    }
    return false;
}

bool StepInRange(int64_t s, int64_t d, int64_t q)
{
    const int64_t scaleClass = 8 * d / s;
    if (scaleClass < 1)
        return q >= 8 && q <= 126;
    if (scaleClass < 4)
        return q >= 1 && q <= 7;
    return q >= 1 && q <= 126;
}

// The pattern of a leading 1 and r1 ones and r2 zeros, spread so that the longer kind comes
// in runs between single segments of the other; the last bits appended are used first.
uint16_t BuildPattern(int64_t ones, int64_t zeros)
{
    uint32_t value = 1;
    while (ones > 0 || zeros > 0) {
        int64_t takeOnes = ones;
        int64_t takeZeros = zeros;
        if (ones > 0 && zeros > 0) {
            if (ones == zeros) {
                takeOnes = takeZeros = 1;
            } else if (ones > zeros) {
                takeOnes = (ones + zeros - 1) / zeros;
                takeZeros = 1;
            } else {
                takeOnes = 1;
                takeZeros = (zeros + ones - 1) / ones;
            }
        }
        value <<= takeZeros;
        value = (value << takeOnes) | ((1u << takeOnes) - 1);
        ones -= takeOnes;
        zeros -= takeZeros;
    }
    return uint16_t(value);
}

bool TryPair(int64_t s, int64_t d, ScaleSolution& solution)
{
    const int64_t divisor = std::gcd(s, d);
    s /= divisor;
    d /= divisor;
    Segments found;
    // A reduced unit above 16 bits would not fit its word of the ratio.
    if (s > 0xFFFF || d > 0xFFFF || !FindSegments(s, d, found))
        return false;
    if (found.r1 + found.r2 > MAX_PATTERN_SEGMENTS || !StepInRange(s, d, found.step))
        return false;
    solution.method = uint16_t(found.method);
    solution.ratio = uint32_t(s << 16 | d);
    solution.step = int32_t(found.step);
    solution.pattern = BuildPattern(found.r1, found.r2);
    return true;
}

// One axis of a rectangle: the far edge grows until its last scaled pixel draws on the
// last source pixel, that is to the smallest m with (m - 1) * S / D + 1 >= given, worked out
// at once: (m - 1) * S >= (given - 1) * D.
int64_t WidenEdge(int64_t mapped, int64_t given, Ratio ratio)
{
    if (mapped <= 0 || given <= 1)
        return mapped;
    const int64_t reach = ((given - 1) * ratio.destination + ratio.source - 1) / ratio.source + 1;
    return std::max(mapped, reach);
}

}

void LIBMapPoint(LumetraPoint* points, int32_t count, uint32_t xRatio, uint32_t yRatio)
{
    const Ratio x = Split(xRatio);
    const Ratio y = Split(yRatio);
    // A ratio with a zero word is no scale: its axis stays as it is.
    const bool scaleX = x.source != 0 && x.destination != 0;
    const bool scaleY = y.source != 0 && y.destination != 0;
    for (int32_t i = 0; points && i < count; ++i) {
        if (scaleX)
            points[i].x = Clamp32(points[i].x * x.destination / x.source);
        if (scaleY)
            points[i].y = Clamp32(points[i].y * y.destination / y.source);
    }
}

void LIBMapRect(LumetraRect* rect, uint32_t xRatio, uint32_t yRatio)
{
    const Ratio x = Split(xRatio);
    const Ratio y = Split(yRatio);
    if (!rect || x.source == 0 || x.destination == 0 || y.source == 0 || y.destination == 0)
        return;
    const LumetraRect given = *rect;
    LumetraPoint corners[2] = {{given.left, given.top}, {given.right, given.bottom}};
    LIBMapPoint(corners, 2, xRatio, yRatio);
    rect->left = corners[0].x;
    rect->top = corners[0].y;
    rect->right = Clamp32(WidenEdge(corners[1].x, given.right, x));
    rect->bottom = Clamp32(WidenEdge(corners[1].y, given.bottom, y));
}

int32_t LIBMapSolve(uint32_t ratio, ScaleSolution* solution)
{
    const Ratio requested = Split(ratio);
    if (!solution || requested.source == 0 || requested.destination == 0)
        return LIB_ERR_NO_SOLUTION;
    for (int64_t k = 1; k <= MAX_ROUNDING; ++k) {
        const int64_t upS = (requested.source + k - 1) / k * k;
        const int64_t upD = (requested.destination + k - 1) / k * k;
        if (TryPair(upS, upD, *solution))
            return 1;
        const int64_t downS = requested.source / k * k;
        const int64_t downD = requested.destination / k * k;
        if (downS > 0 && downD > 0 && TryPair(downS, downD, *solution))
            return 1;
    }
    return LIB_ERR_NO_SOLUTION;
}
