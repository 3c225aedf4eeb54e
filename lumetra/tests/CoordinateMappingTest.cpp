// Scale solutions and coordinate mapping: the solver's table of edge cases, a sweep against a
// plain transcription of the search, segment counts that add up, and point and rectangle
// mapping.
#include <numeric>
#include <optional>

#include <gtest/gtest.h>

#include "lumetra.h"

namespace {

// One solver case: the ratio passed in, then the expected method, the reduced ratio the solver
// settles on, and the expected step and pattern.
struct SolveCase
{
    int s;
    int d;
    int method;
    int solvedS;
    int solvedD;
    int step;
    int pattern;
};

TEST(MapSolve, EdgeCases)
{
    // Worked through the transcription below: 1728:640 reduces to 27:10, and 8 × 10 / 27 = 2
    // selects merging. Step 1 gives a negative segment count, so step 2 is used, with 7 segments
    // of 3 and 3 of 2, adding up to 27 source and 10 destination pixels. 300:299 needs step 299,
    // above 126, so it is rounded up to 300:300 and becomes 1:1.
    const SolveCase cases[] = {
        {1, 1, 0, 1, 1, 1, 0b11},           {2, 1, 3, 2, 1, 1, 0b11},      {3, 1, 2, 3, 1, 2, 0b11},
        {9, 1, 1, 9, 1, 8, 0b11},           {3, 2, 3, 3, 2, 2, 0b11},      {2, 3, 4, 2, 3, 3, 0b10},
        {1, 2, 5, 1, 2, 2, 0b10},           {1, 3, 5, 1, 3, 3, 0b10},      {5, 7, 4, 5, 7, 3, 0b101},
        {7, 5, 3, 7, 5, 3, 0b101},          {1728, 640, 2, 27, 10, 2, 0x5DB}, {1728, 800, 2, 24, 11, 2, 0x821},
        {100, 211, 5, 10, 21, 2, 0x401},    {1, 127, 5, 1, 64, 64, 0b10},  {300, 299, 0, 1, 1, 1, 0b11},
    };
    for (const auto& c : cases) {
        ScaleSolution solution{};
        ASSERT_EQ(LIBMapSolve(LUMETRA_RATIO(c.s, c.d), &solution), 1) << c.s << ":" << c.d;
        EXPECT_EQ(solution.method, c.method) << c.s << ":" << c.d;
        EXPECT_EQ(solution.ratio, LUMETRA_RATIO(c.solvedS, c.solvedD)) << c.s << ":" << c.d;
        EXPECT_EQ(solution.step, c.step) << c.s << ":" << c.d;
        EXPECT_EQ(solution.pattern, c.pattern) << c.s << ":" << c.d;
    }
}

TEST(MapSolve, ZeroWordGivesMinus7AndLeavesTheRecord)
{
    for (uint32_t ratio : {0u, LUMETRA_RATIO(0, 5), LUMETRA_RATIO(5, 0)}) {
        // The fields in order are method, ratio, step and pattern. All four are set to 7 so any
        // write shows.
        ScaleSolution solution{7, 7, 7, 7};
        EXPECT_EQ(LIBMapSolve(ratio, &solution), LIB_ERR_NO_SOLUTION);
        EXPECT_EQ(solution.method, 7);
        EXPECT_EQ(solution.ratio, 7u);
        EXPECT_EQ(solution.step, 7);
        EXPECT_EQ(solution.pattern, 7);
    }
}

// The search written out as its description reads, for the sweep to compare with.
std::optional<ScaleSolution> TranscribedSolve(int64_t S, int64_t D)
{
    auto tryPair = [](int64_t s, int64_t d) -> std::optional<ScaleSolution> {
        int64_t g = std::gcd(s, d);
        s /= g;
        d /= g;
        // Each reduced edge must fit its 16-bit half of the ratio word.
        if (s > 0xFFFF || d > 0xFFFF)
            return std::nullopt;
        // L is the destination in eighths per source pixel: 3:1 gives 2 (merge), 2:3 gives 12
        // (duplicate), 1:2 gives 16 (repeat), and 1:1 gives 8 (copy).
        int64_t L = 8 * d / s;
        int method;
        int64_t q = 0, r1 = -1, r2 = -1;
        // Each method tries two candidate steps, and the first that makes both segment counts
        // non-negative is kept.
        int64_t forms[2];
        if (L < 4) {
            method = L < 1 ? 1 : 2;
            forms[0] = (s - d) / d;
            forms[1] = s / d;
        } else if (L < 8) {
            method = 3;
            forms[0] = d / (s - d);
            forms[1] = s / (s - d);
        } else if (L < 16 && s == d) {
            method = 0;
            forms[0] = forms[1] = 1;
        } else if (L < 16) {
            method = 4;
            forms[0] = d / (d - s);
            forms[1] = s / (d - s);
        } else {
            method = 5;
            forms[0] = d - s - 1;
            forms[1] = d / s;
        }
        for (int64_t form : forms) {
            q = form;
            switch (method) {
            case 0: r1 = 1, r2 = 0; break;
            case 1:
            // r1 segments of q + 1 and r2 of q. For sampling and merging, r1 + r2 = d and q × d +
            // r1 = s, which are the sums that ExpectSegmentsAddUp checks.
            case 2: r1 = s - q * d, r2 = (q + 1) * d - s; break;
            case 3: r1 = q * d - (q - 1) * s, r2 = q * s - (q + 1) * d; break;
            case 4: r1 = d - q * (d - s), r2 = q * (d - s) - s; break;
            default: r1 = d - q * s, r2 = (q + 1) * s - d;
            }
            if (r1 >= 0 && r2 >= 0)
                break;
        }
        // At most 15 segments a period, so the pattern and its leading 1 fit in 16 bits.
        if (r1 < 0 || r2 < 0 || r1 + r2 >= 16)
            return std::nullopt;
        // Allowed steps: 8 to 126 for sampling, 1 to 7 for merging, and 1 to 126 for the others.
        if ((L < 1 && (q < 8 || q > 126)) || (L >= 1 && L <= 3 && (q < 1 || q > 7)) || (L >= 4 && (q < 1 || q > 126)))
            return std::nullopt;
        // Starting from the leading 1, runs of zeros and then ones are shifted in, spread as
        // evenly as the counts allow. For r1 = 7 and r2 = 3 the runs are 0111, 011 and 011, giving
        // 10111011011, which is 0x5DB.
        uint32_t pattern = 1;
        for (int64_t a = r1, b = r2; a > 0 || b > 0;) {
            int64_t ones = a, zeros = b;
            if (a > 0 && b > 0) {
                ones = a == b ? 1 : a > b ? (a + b - 1) / b : 1;
                zeros = a == b ? 1 : a > b ? 1 : (b + a - 1) / a;
            }
            for (int64_t i = 0; i < zeros; ++i)
                pattern <<= 1;
            for (int64_t i = 0; i < ones; ++i)
                pattern = pattern << 1 | 1;
            a -= ones;
            b -= zeros;
        }
        return ScaleSolution{uint16_t(method), uint32_t(s << 16 | d), int32_t(q), uint16_t(pattern)};
    };
    for (int64_t k = 1; k <= 100; ++k) {
        if (auto up = tryPair((S + k - 1) / k * k, (D + k - 1) / k * k))
            return up;
        // Rounding down is skipped when it would turn either edge into 0.
        if (S / k * k > 0 && D / k * k > 0)
            if (auto down = tryPair(S / k * k, D / k * k))
                return down;
    }
    return std::nullopt;
}

// r1 segments of step + 1 and r2 of step in one period make up the ratio: source and
// destination units of a period are S' and D'.
void ExpectSegmentsAddUp(const ScaleSolution& solution)
{
    // Unpacks the ratio word: source in the high half, destination in the low half.
    int64_t s = solution.ratio >> 16, d = solution.ratio & 0xFFFF;
    int64_t sourceUnits = 0, destinationUnits = 0;
    for (int bit = 0; (solution.pattern >> (bit + 1)) != 0; ++bit) {
        int64_t n = solution.step + ((solution.pattern >> bit) & 1);
        switch (solution.method) {
        case SCALE_SAMPLE:
        case SCALE_MERGE: sourceUnits += n, destinationUnits += 1; break;
        case SCALE_DROP: sourceUnits += n, destinationUnits += n - 1; break;
        case SCALE_DUPLICATE: sourceUnits += n - 1, destinationUnits += n; break;
        case SCALE_REPEAT: sourceUnits += 1, destinationUnits += n; break;
        default: sourceUnits += 1, destinationUnits += 1;
        }
    }
    EXPECT_EQ(sourceUnits, s) << solution.method;
    EXPECT_EQ(destinationUnits, d) << solution.method;
}

TEST(MapSolve, SweepMatchesTheTranscribedSearch)
{
    // Besides every pair from 1 to 40, the list adds the fax ratios, ratios that reduce, and the
    // ends of the 16-bit range.
    std::vector<std::pair<int, int>> ratios = {{204, 98}, {98, 204}, {200, 100}, {100, 200}, {65535, 1}, {1, 65535},
                                               {65535, 65534}, {1728, 1024}};
    for (int s = 1; s <= 40; ++s)
        for (int d = 1; d <= 40; ++d)
            ratios.emplace_back(s, d);
    for (auto [s, d] : ratios) {
        std::optional<ScaleSolution> expected = TranscribedSolve(s, d);
        ScaleSolution solution{};
        int32_t result = LIBMapSolve(LUMETRA_RATIO(s, d), &solution);
        ASSERT_EQ(result, expected ? 1 : LIB_ERR_NO_SOLUTION) << s << ":" << d;
        if (!expected)
            continue;
        EXPECT_EQ(solution.method, expected->method) << s << ":" << d;
        EXPECT_EQ(solution.ratio, expected->ratio) << s << ":" << d;
        EXPECT_EQ(solution.step, expected->step) << s << ":" << d;
        EXPECT_EQ(solution.pattern, expected->pattern) << s << ":" << d;
        ExpectSegmentsAddUp(solution);
    }
}

TEST(MapPoint, ScalesEachAxisByItsRatio)
{
    LumetraPoint points[] = {{0, 0}, {10, 10}, {1727, 2199}, {100000, 70000}};
    // Coordinates become coordinate × d / s, truncated. With 27:10, x 10 becomes 3 and 1727
    // becomes 639. With 2:1, y 2199 becomes 1099.
    LIBMapPoint(points, 4, LUMETRA_RATIO(27, 10), LUMETRA_RATIO(2, 1));
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[1].x, 3);
    EXPECT_EQ(points[1].y, 5);
    EXPECT_EQ(points[2].x, 639);
    EXPECT_EQ(points[2].y, 1099);
    // The product is not cut to 32 bits.
    LumetraPoint far[] = {{100000, 100000}};
    // 100000 × 60000 is 6 × 10^9, past the 32-bit range.
    LIBMapPoint(far, 1, LUMETRA_RATIO(65535, 65535), LUMETRA_RATIO(1, 60000));
    EXPECT_EQ(far[0].x, 100000);
    EXPECT_EQ(far[0].y, 2147483647);  // clamped
    // A zero word, source or destination, leaves the axis as it was (the header's promise; a
    // zero destination word once mapped every point to 0, found by the exports fuzz harness);
    // a count of 0 or less changes nothing.
    LumetraPoint kept[] = {{7, 9}};
    // The zero source word leaves x at 7, while y at 1:2 doubles from 9 to 18.
    LIBMapPoint(kept, 1, LUMETRA_RATIO(0, 3), LUMETRA_RATIO(1, 2));
    EXPECT_EQ(kept[0].x, 7);
    EXPECT_EQ(kept[0].y, 18);
    LIBMapPoint(kept, 1, LUMETRA_RATIO(3, 0), LUMETRA_RATIO(1, 0));
    EXPECT_EQ(kept[0].x, 7);
    EXPECT_EQ(kept[0].y, 18);
    LIBMapPoint(kept, 0, LUMETRA_RATIO(1, 2), LUMETRA_RATIO(1, 2));
    LIBMapPoint(kept, -3, LUMETRA_RATIO(1, 2), LUMETRA_RATIO(1, 2));
    EXPECT_EQ(kept[0].x, 7);
}

struct RectCase
{
    LumetraRect given;
    uint32_t xRatio;
    uint32_t yRatio;
    LumetraRect expected;
};

// Edges are widened past the truncated value. At 3:1, right 10 truncates to 3, whose last pixel
// maps back only to 7, so the edge grows to 4. At 27:10, 1728 truncates to 640, which reaches only
// 1726, so it becomes 641.
TEST(MapRect, WidensSoNoSourcePixelIsLost)
{
    const RectCase cases[] = {
        {{0, 0, 10, 10}, LUMETRA_RATIO(3, 1), LUMETRA_RATIO(3, 1), {0, 0, 4, 4}},
        {{3, 6, 9, 12}, LUMETRA_RATIO(1, 2), LUMETRA_RATIO(2, 1), {6, 3, 18, 7}},
        {{0, 0, 1728, 2200}, LUMETRA_RATIO(27, 10), LUMETRA_RATIO(1, 1), {0, 0, 641, 2200}},
        {{0, 0, 0, 0}, LUMETRA_RATIO(3, 1), LUMETRA_RATIO(3, 1), {0, 0, 0, 0}},
        {{1, 1, 5, 5}, LUMETRA_RATIO(0, 1), LUMETRA_RATIO(1, 1), {1, 1, 5, 5}},  // a zero word: untouched
    };
    for (const auto& c : cases) {
        LumetraRect rect = c.given;
        LIBMapRect(&rect, c.xRatio, c.yRatio);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right) << c.given.right;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.given.bottom;
    }
}


// The widened edge is the smallest one whose last scaled pixel reaches the last source pixel,
// found at once: the same as growing it a pixel at a time on small values, and no slower for
// edges clamped to the 32-bit range under large enlargements (growing once took seconds to
// minutes there, and for the last case practically forever).
TEST(MapRect, WidenedEdgesMatchGrowingOnePixelAtATimeAndNeverCountUp)
{
    // Starting from the truncated mapping, the edge grows until its last pixel, mapped - 1, maps
    // back to a pixel at or past given - 1. Edges of 0 or less are left as they are.
    auto grown = [](int64_t mapped, int64_t given, int64_t s, int64_t d) {
        while (mapped > 0 && (mapped - 1) * s / d + 1 < given)
            ++mapped;
        return mapped;
    };
    for (int32_t s : {1, 2, 3, 7, 27, 100})
        for (int32_t d : {1, 2, 5, 10, 64, 211})
            for (int32_t right = -3; right < 200; ++right) {
                LumetraRect rect{0, 0, right, right};
                // x uses s:d and y uses d:s, so each pair is checked both as a reduction and as an
                // enlargement, for edges from -3 up.
                LIBMapRect(&rect, LUMETRA_RATIO(s, d), LUMETRA_RATIO(d, s));
                ASSERT_EQ(rect.right, grown(int64_t(right) * d / s, right, s, d)) << s << ":" << d << " " << right;
                ASSERT_EQ(rect.bottom, grown(int64_t(right) * s / d, right, d, s)) << d << ":" << s << " " << right;
            }
    const struct
    {
        int32_t edge;
        uint32_t ratio;
    } enlargements[] = {{100000, LUMETRA_RATIO(1, 40000)}, {400000, LUMETRA_RATIO(1, 65535)},
                        {INT32_MAX, LUMETRA_RATIO(1, 65535)}};
    // Each case maps past the 32-bit range, for example 100000 × 40000 = 4 × 10^9, so both edges
    // clamp to INT32_MAX.
    for (const auto& e : enlargements) {
        LumetraRect rect{0, 0, e.edge, e.edge};
        LIBMapRect(&rect, e.ratio, e.ratio);
        EXPECT_EQ(rect.right, INT32_MAX);
        EXPECT_EQ(rect.bottom, INT32_MAX);
    }
}

}
