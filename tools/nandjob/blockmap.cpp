// The job's block map (see blockmap.h).
#include "nandjob/blockmap.h"

#include <algorithm>
#include <cstdio>

namespace nandjob {

namespace {

// 128 columns of 6 pixels make a grid 768 pixels wide whatever the chip size; larger chips only
// add rows.
constexpr unsigned kColumns = 128;  // blocks in a row of the grid
constexpr unsigned kCell = 6;       // a block's cell, in pixels
constexpr unsigned kMargin = 16;
constexpr unsigned kTitleHeight = 22;
// Fixed because nothing measures the text, so a longer style name may need a wider legend.
constexpr unsigned kLegendWidth = 360;

// The strings go into the SVG unescaped, so they must stay free of &, < and quotes. cls is both
// the CSS class in the style sheet and the class on the rects.
struct KindStyle {
    const char* cls;
    const char* fill;
    const char* name;
};

// Indexed by BlockKind.
const KindStyle kStyles[kBlockKinds] = {
    {"m", "#ff00ff", "marked bad before the job, written during it"},
    {"f", "#d62728", "named in a socket-fail report"},
    {"b", "#1f1f1f", "factory bad (marked), left alone"},
    {"s", "#f0a020", "treated as bad by the scan (no mark before)"},
    {"w", "#3b7dd8", "written"},
    {"e", "#e6e6e6", "erased"},
};

// The list must already be in ascending order, as binary_search requires; see Sorted.
bool Contains(const std::vector<uint32_t>& sorted, uint32_t b) {
    return std::binary_search(sorted.begin(), sorted.end(), b);
}

std::vector<uint32_t> Sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// One pass over the input, so the & of an entity just written is not escaped again. Bytes of 0x80
// and up pass through unchanged, which keeps UTF-8 text whole; the unsigned cast matters here,
// since a negative char would compare below 0x20.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Control characters have no place in XML 1.0 text.
            if ((unsigned char)c < 0x20 && c != '\t') out += ' ';
            else out += c;
        }
    }
    return out;
}

// Callers with fewer than four numbers pad with zeros, which snprintf ignores. Output past 159
// characters is cut off, so text of unknown length is added to out directly instead.
void Append(std::string& out, const char* fmt, unsigned a, unsigned b, unsigned c, unsigned d) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    out += buf;
}

std::string RunTitle(uint32_t first, uint32_t last, BlockKind k) {
    char buf[128];
    if (first == last)
        std::snprintf(buf, sizeof buf, "block %u: %s", (unsigned)first, BlockKindName(k));
    else
        std::snprintf(buf, sizeof buf, "blocks %u..%u: %s", (unsigned)first, (unsigned)last, BlockKindName(k));
    return buf;
}

// Rounds up so that a partly filled last row counts: 1000 blocks give 1127 / 128 = 8 rows, and 0
// blocks give 0.
unsigned Rows(uint32_t blocks) { return (unsigned)((blocks + kColumns - 1) / kColumns); }

}  // namespace

// Indexes the table without a range check, so k must be a real kind. The string is static and
// needs no freeing.
const char* BlockKindName(BlockKind k) { return kStyles[(unsigned)k].name; }

// Gives one kind per block, indexed by block number, or an empty vector when the socket has no
// chip. Numbers in the lists beyond the chip's block count are never looked up, and duplicates do
// no harm.
std::vector<BlockKind> BlockKindsOf(const BlockMapSocket& s) {
    std::vector<BlockKind> kinds;
    if (s.chip == nullptr) return kinds;
    const uint32_t n = s.chip->Description().blocks;
    const std::vector<uint32_t> marked = Sorted(s.marked_before);
    const std::vector<uint32_t> scan = Sorted(s.scan_bad);
    const std::vector<uint32_t> failed = Sorted(s.failed_blocks);
    kinds.resize(n, BlockKind::kErased);
    for (uint32_t b = 0; b < n; ++b) {
        // The order of the tests decides when several apply. A marked block with programs counted
        // is kMarkedWritten even if it also failed; a marked block that failed with no programs is
        // kFailReport, not kFactoryBad. What matches nothing keeps the kErased set by resize.
        const bool wasMarked = Contains(marked, b);
        if (wasMarked && s.chip->Counters(b).programs > 0)
            kinds[b] = BlockKind::kMarkedWritten;
        else if (Contains(failed, b))
            kinds[b] = BlockKind::kFailReport;
        else if (wasMarked)
            kinds[b] = BlockKind::kFactoryBad;
        else if (Contains(scan, b))
            kinds[b] = BlockKind::kScanBad;
        else if (!s.chip->BlockErased(b))
            kinds[b] = BlockKind::kWritten;
    }
    return kinds;
}

// The counts add up to kinds.size(); an empty vector gives all zeros.
std::array<uint32_t, kBlockKinds> BlockKindCounts(const std::vector<BlockKind>& kinds) {
    std::array<uint32_t, kBlockKinds> c{};
    for (BlockKind k : kinds) ++c[(unsigned)k];
    return c;
}

std::string BlockMapSvg(const std::vector<BlockMapSocket>& sockets) {
    std::vector<std::vector<BlockKind>> all;
    // Starts at 1 so the grid has a height even with no sockets or no chips. The largest chip sets
    // the row count for every panel, which keeps the panels evenly spaced.
    unsigned rows = 1;
    for (const auto& s : sockets) {
        all.push_back(BlockKindsOf(s));
        rows = std::max(rows, Rows((uint32_t)all.back().size()));
    }
    const unsigned gridW = kColumns * kCell;
    const unsigned gridH = rows * kCell;
    // The panel is at least as tall as eight legend lines of 20 pixels. A 1024-block chip has 8
    // rows, 48 pixels, so the 160 wins and the panel is 22 + 160 + 16 = 198 high.
    const unsigned panelH = kTitleHeight + std::max(gridH, 8u * 20u) + kMargin;
    const unsigned width = kMargin + gridW + kMargin + kLegendWidth;
    // Counting at least one panel leaves room for the message drawn when there are no sockets.
    const unsigned height = kMargin + (unsigned)std::max<size_t>(sockets.size(), 1) * panelH;

    std::string out;
    out.reserve(64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Append(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%u\" height=\"%u\" viewBox=\"0 0 %u %u\" "
           "font-family=\"sans-serif\" font-size=\"12\">\n",
           width, height, width, height);
    out += "<title>nandjob block map</title>\n<style>";
    for (const auto& st : kStyles) {
        out += ".";
        out += st.cls;
        out += "{fill:";
        out += st.fill;
        out += "}";
    }
    out += ".ring{fill:none;stroke:#ffd700;stroke-width:2}</style>\n";
    Append(out, "<rect width=\"%u\" height=\"%u\" fill=\"#ffffff\"/>\n", width, height, 0, 0);
    if (sockets.empty()) out += "<text x=\"16\" y=\"24\">no socket holds a chip in this job</text>\n";

    for (size_t i = 0; i < sockets.size(); ++i) {
        const BlockMapSocket& s = sockets[i];
        const std::vector<BlockKind>& kinds = all[i];
        const unsigned top = kMargin + (unsigned)i * panelH;
        Append(out, "<g transform=\"translate(%u,%u)\">\n", kMargin, top, 0, 0);
        // The \xC2\xB7 bytes are a middle dot in UTF-8, matching the encoding declared at the top.
        // The space after them also ends the hex escape.
        out += "<text x=\"0\" y=\"14\" font-weight=\"bold\">Socket " + std::to_string(s.socket) + " \xC2\xB7 " +
               Escaped(s.chip_id.empty() ? std::string("no chip id") : s.chip_id) + " \xC2\xB7 " +
               Escaped(s.result) + "</text>\n";
        Append(out, "<g transform=\"translate(0,%u)\">\n", kTitleHeight, 0, 0, 0);
        // One element per run of equal cells in a row.
        std::string rings;
        const uint32_t n = (uint32_t)kinds.size();
        for (uint32_t rowStart = 0; rowStart < n; rowStart += kColumns) {
            const uint32_t rowEnd = std::min<uint32_t>(rowStart + kColumns, n);
            // Runs stop at the row end so that each is a plain rectangle: 300 equal blocks from
            // block 0 become rects of 128, 128 and 44 cells.
            for (uint32_t b = rowStart; b < rowEnd;) {
                uint32_t e = b;
                while (e + 1 < rowEnd && kinds[e + 1] == kinds[b]) ++e;
                // For blocks 130..132, rowStart is 128, so x = 12, y = 6 and w = 18.
                const unsigned x = (b - rowStart) * kCell;
                const unsigned y = (rowStart / kColumns) * kCell;
                const unsigned w = (e - b + 1) * kCell;
                out += "<rect class=\"";
                out += kStyles[(unsigned)kinds[b]].cls;
                Append(out, "\" x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\">", x, y, w, kCell);
                out += "<title>" + RunTitle(b, e, kinds[b]) + "</title></rect>\n";
                if (kinds[b] == BlockKind::kMarkedWritten) {
                    // Rings are gathered apart because SVG paints in document order: the 2-pixel
                    // stroke reaches over the neighbouring cells, and cells drawn later would
                    // cover it.
                    Append(rings, "<rect class=\"ring\" x=\"%u\" y=\"%u\" width=\"%u\" height=\"%u\">", x, y, w,
                           kCell);
                    rings += "<title>" + RunTitle(b, e, kinds[b]) + "</title></rect>\n";
                }
                b = e + 1;
            }
        }
        out += rings;
        out += "</g>\n";

        // Legend and counts beside the grid.
        const std::array<uint32_t, kBlockKinds> counts = BlockKindCounts(kinds);
        // Relative to the panel's group, which is already shifted by kMargin. The grid's inner
        // group is closed by now, so ly has to add kTitleHeight itself.
        const unsigned lx = gridW + kMargin;
        for (unsigned k = 0; k < kBlockKinds; ++k) {
            const unsigned ly = kTitleHeight + k * 20;
            char buf[256];
            std::snprintf(buf, sizeof buf,
                          "<rect class=\"%s\" x=\"%u\" y=\"%u\" width=\"12\" height=\"12\"/>"
                          "<text x=\"%u\" y=\"%u\">%u %s</text>\n",
                          kStyles[k].cls, lx, ly, lx + 18, ly + 11, (unsigned)counts[k], kStyles[k].name);
            out += buf;
        }
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace nandjob
