// The 48 QMP partition settings of a test layout (partitions given in
// blocks; the ones not given are unused: Start and End 0xFFFFFFFF, Length 0).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/mpf/QmpPartitionModel.h"

namespace bbmtest {

struct QmpPart {
    u32 start, end, len;
};

inline std::string QmpName(const char* fmt, unsigned n) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

inline Settings QmpSettings(const std::vector<QmpPart>& parts) {
    Settings s;
    for (unsigned j = 0; j < QmpPartitionModel::kMaxPartitions; ++j) {
        const QmpPart p = j < parts.size() ? parts[j] : QmpPart{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        s.push_back({QmpName(QmpText::kSettingStart, j + 1), p.start});
        s.push_back({QmpName(QmpText::kSettingEnd, j + 1), p.end});
        s.push_back({QmpName(QmpText::kSettingLength, j + 1), p.len});
    }
    return s;
}

inline std::string Fmt2(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace bbmtest
