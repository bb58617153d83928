// The 48 QMP partition settings of a test layout (partitions given in
// blocks; the ones not given are unused: Start and End 0xFFFFFFFF, Length 0).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bbm/SchemeFixture.h"
#include "bbm/mpf/MpfText.h"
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

// The QMP v2.1 form: "QMP Max Partitions" = parts.size(), "QMP Data Offset"
// = offsetBlocks whole blocks of the default chip, partitions numbered from 0.
inline Settings QmpV21Settings(const std::vector<QmpPart>& parts, u32 offsetBlocks = 0) {
    const u32 blockWords = 2112 * 64;
    Settings s = {{Qmp21Text::kSettingMaxPartitions, (u32)parts.size()},
                  {Qmp21Text::kSettingDataOffset, offsetBlocks * blockWords}};
    for (unsigned j = 0; j < parts.size(); ++j) {
        s.push_back({QmpName(QmpText::kSettingStart, j), parts[j].start});
        s.push_back({QmpName(QmpText::kSettingEnd, j), parts[j].end});
        s.push_back({QmpName(QmpText::kSettingLength, j), parts[j].len});
    }
    return s;
}

inline std::string Fmt2(const char* fmt, int a, int b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace bbmtest
