// The read state of the page read last, and the length of its data.
#include "PageReadState.h"

#include <algorithm>

PageReadState& CurrentPageReadState()
{
    static PageReadState state;
    return state;
}

int64_t PageDataLength(const PageReadState& state)
{
    std::vector<DataSegment> segments;
    for (const std::vector<DataSegment>& plane : state.planeData) {
        segments.insert(segments.end(), plane.begin(), plane.end());
    }
    std::sort(segments.begin(), segments.end(),
              [](const DataSegment& a, const DataSegment& b) { return a.start < b.start; });
    int64_t length = 0;
    int64_t covered = 0; // end of the bytes counted so far
    for (const DataSegment& segment : segments) {
        const int64_t start = std::max<int64_t>(segment.start, covered);
        if (segment.end > start) {
            length += segment.end - start;
            covered = segment.end;
        }
    }
    return length;
}
