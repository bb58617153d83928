// The job's block map: a well-formed SVG whose cells say, for every block,
// what the chip's dump and result.json say the block is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nandjob/blockmap.h"
#include "nandjob/cli.h"
#include "nandjob/dump.h"
#include "nandjob/job.h"
#include "nandjob/runner.h"
#include "sim/clock.h"
#include "tools/ToolTestFiles.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nandjob::BlockKind;

using tooltest::Captured;
using tooltest::Read;
using tooltest::Write;

std::string Dir(const std::string& name) { return tooltest::Dir("nandjob_map_", name); }

// A small XML checker: elements nest and close in order, attribute values are
// quoted, only the five predefined entities and character references occur.
// Calls `element` for each start tag (name, attributes) and `text` for each
// run of character data (decoded) with the names of the open elements.
struct XmlReader {
    // Both callbacks are optional, and Parse tests each for a target before calling it. An element
    // is reported before it joins the list of open elements, so a self-closing tag is reported as
    // well.
    std::function<void(const std::string&, const std::map<std::string, std::string>&)> element;
    std::function<void(const std::vector<std::string>&, const std::string&)> text;
    // Keeps the first failure: Fail writes here just while it is empty. Parse does not clear it,
    // so each document needs a fresh reader.
    std::string error;

    // The cast matters because isalnum is undefined for negative values, which bytes above 0x7F
    // would be where char is signed.
    static bool NameChar(char c) { return std::isalnum((unsigned char)c) || c == '-' || c == '_' || c == ':' || c == '.'; }

    // Serves character data and attribute values alike. On false, `out` holds just the part
    // decoded before the fault, so callers must not use it.
    bool Decode(const std::string& raw, std::string* out) {
        out->clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            // Parse ends a text run before the next '<', so in practice this test is what catches
            // a raw '<' inside an attribute value.
            if (raw[i] == '<') return Fail("'<' in text");
            if (raw[i] != '&') {
                *out += raw[i];
                continue;
            }
            const size_t semi = raw.find(';', i);
            if (semi == std::string::npos) return Fail("unterminated entity");
            const std::string ent = raw.substr(i + 1, semi - i - 1);
            static const std::map<std::string, char> known = {
                {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
            // A numeric character reference is accepted but not evaluated: it becomes '?', so a
            // test cannot compare the character it names. A lone "#" is too short for that branch
            // and fails as unknown.
            if (known.count(ent))
                *out += known.at(ent);
            else if (ent.size() > 1 && ent[0] == '#')
                *out += '?';
            else
                return Fail("unknown entity &" + ent + ";");
            // Continues from the semicolon, which the loop's own increment then steps over.
            // Without this the letters of the entity would be copied out as text.
            i = semi;
        }
        return true;
    }

    bool Fail(const std::string& e) {
        if (error.empty()) error = e;
        return false;
    }

    // Each pass consumes one item at s[i]: a text run, the declaration, a comment, an end tag or a
    // start tag. The start tag is the fallback and has to come last. A doctype or CDATA section
    // also lands there, has no readable name and is refused.
    bool Parse(const std::string& s) {
        std::vector<std::string> open;
        size_t i = 0;
        bool root_seen = false;
        while (i < s.size()) {
            if (s[i] != '<') {
                const size_t lt = s.find('<', i);
                const std::string raw = s.substr(i, lt == std::string::npos ? std::string::npos : lt - i);
                std::string t;
                if (!Decode(raw, &t)) return false;
                // White space before and after the root is allowed. The test looks at the decoded
                // text, so a character reference out there counts as text and fails.
                if (open.empty() && t.find_first_not_of(" \t\r\n") != std::string::npos) return Fail("text outside the root");
                if (!open.empty() && text) text(open, t);
                if (lt == std::string::npos) break;
                i = lt;
                continue;
            }
            if (s.compare(i, 5, "<?xml") == 0) {
                // The declaration has to start at offset 0; even one newline ahead of it makes the
                // document fail.
                if (i != 0) return Fail("declaration not first");
                const size_t e = s.find("?>", i);
                if (e == std::string::npos) return Fail("unterminated declaration");
                i = e + 2;
                continue;
            }
            if (s.compare(i, 4, "<!--") == 0) {
                const size_t e = s.find("-->", i);
                if (e == std::string::npos) return Fail("unterminated comment");
                i = e + 3;
                continue;
            }
            if (s.compare(i, 2, "</") == 0) {
                size_t j = i + 2;
                while (j < s.size() && NameChar(s[j])) ++j;
                const std::string name = s.substr(i + 2, j - i - 2);
                if (j >= s.size() || s[j] != '>') return Fail("bad end tag");
                // An end tag must close the innermost open element. Closing a group while a rect
                // inside it is still open fails here, because the rect is on top of the stack.
                if (open.empty() || open.back() != name) return Fail("end tag </" + name + "> does not match");
                open.pop_back();
                i = j + 1;
                continue;
            }
            size_t j = i + 1;
            while (j < s.size() && NameChar(s[j])) ++j;
            const std::string name = s.substr(i + 1, j - i - 1);
            if (name.empty()) return Fail("bad start tag");
            // An empty stack after a first element means the root has closed, so another start tag
            // would be a second root.
            if (open.empty() && root_seen) return Fail("second root element");
            std::map<std::string, std::string> attrs;
            for (;;) {
                while (j < s.size() && std::isspace((unsigned char)s[j])) ++j;
                if (j >= s.size()) return Fail("unterminated tag");
                // The loop can only be left with j on '>' or on the '/' of a self-closing tag. The
                // test of s[j] after the loop relies on that.
                if (s[j] == '>' || s.compare(j, 2, "/>") == 0) break;
                size_t k = j;
                while (k < s.size() && NameChar(s[k])) ++k;
                const std::string an = s.substr(j, k - j);
                if (an.empty() || k >= s.size() || s[k] != '=') return Fail("bad attribute in <" + name + ">");
                // k is below s.size() here, so k + 1 is at most s.size(), where a std::string
                // yields '\0'. Input that ends right after the '=' therefore fails the quote test
                // instead of reading past the end.
                const char q = s[k + 1];
                if (q != '"' && q != '\'') return Fail("unquoted attribute");
                // The value ends at the same kind of quote that opened it, so an apostrophe may
                // stand inside a double-quoted value.
                const size_t e = s.find(q, k + 2);
                if (e == std::string::npos) return Fail("unterminated attribute");
                std::string v;
                if (!Decode(s.substr(k + 2, e - k - 2), &v)) return false;
                if (attrs.count(an)) return Fail("attribute twice");
                attrs[an] = v;
                j = e + 1;
            }
            root_seen = true;
            if (element) element(name, attrs);
            if (s[j] == '/') {
                i = j + 2;
            } else {
                open.push_back(name);
                i = j + 1;
            }
        }
        // Reaching the end of the input is not enough: an element still on the stack means the
        // text was cut off or an end tag was left out.
        if (!open.empty()) return Fail("<" + open.back() + "> not closed");
        if (!root_seen) return Fail("no root element");
        return true;
    }
};

// What the map says: socket number -> block -> kind name (from the cells'
// hover texts), and the panel's heading.
struct MapRead {
    // A socket without a panel has no entry. Ask with count(), since operator[] would add an empty
    // entry and hide the difference.
    std::map<unsigned, std::map<uint32_t, std::string>> kinds;
    std::map<unsigned, std::string> heading;
    std::set<std::string> elements;
    std::string error;
};

// The reader keeps one piece of state between texts, the socket of the last heading seen. Cells
// are booked to that socket, so this works only while a panel's heading comes before its cells.
MapRead ReadMap(const std::string& svg) {
    MapRead m;
    // 0 means that no heading has been read yet; sockets are numbered from 1.
    unsigned socket = 0;
    XmlReader x;
    x.element = [&](const std::string& name, const std::map<std::string, std::string>&) { m.elements.insert(name); };
    x.text = [&](const std::vector<std::string>& open, const std::string& t) {
        if (open.back() == "text" && t.rfind("Socket ", 0) == 0) {
            socket = (unsigned)std::stoul(t.substr(7));
            m.heading[socket] = t;
            return;
        }
        // Only a title directly inside a rect counts as a cell. Titles elsewhere, or ahead of the
        // first heading, are ignored.
        if (open.back() != "title" || open.size() < 2 || open[open.size() - 2] != "rect" || socket == 0) return;
        unsigned a = 0, b = 0;
        char kind[128] = {};
        // "blocks 4..9: x" gives a = 4 and b = 9. "block 7: x" fails the first pattern at the
        // missing s, matches the second, and b is set to a so that the loop below runs once. The
        // width 127 leaves room for the terminator, and the scan up to the newline keeps a kind
        // name with spaces whole.
        if (std::sscanf(t.c_str(), "blocks %u..%u: %127[^\n]", &a, &b, kind) == 3 ||
            (std::sscanf(t.c_str(), "block %u: %127[^\n]", &a, kind) == 2 && (b = a, true))) {
            for (uint32_t k = a; k <= b; ++k) {
                auto& slot = m.kinds[socket][k];
                // A ring over a cell repeats the cell's own text.
                if (!slot.empty() && slot != kind) m.error = "block " + std::to_string(k) + " drawn twice";
                slot = kind;
            }
        }
    };
    // A parse error replaces one noted by the callbacks, because the cells read from a malformed
    // map are incomplete anyway.
    if (!x.Parse(svg)) m.error = x.error;
    return m;
}

// The kind a block has by the socket's json and dump alone.
// failed: the chip blocks the socket's fail reports name.
std::string KindByDump(uint32_t b, const json& s, const nandjob::Dump& d, const std::set<uint32_t>& failed) {
    auto has = [&](const json& list, uint32_t v) {
        // A value that is not a list counts as an empty one.
        if (!list.is_array()) return false;
        for (const auto& e : list)
            if (e.get<uint32_t>() == v) return true;
        return false;
    };
    // `s` is const, and operator[] on a const json object cannot add a key, so factory_bad and
    // scan_bad must both be present.
    const bool marked = has(s["factory_bad"], b);
    // Null for a block the dump does not hold. Unless one of the lists names it, such a block ends
    // up as erased.
    const uint8_t* data = d.BlockData(b);
    // A marked block left alone holds its marks only (0x00 at the first
    // spare byte of pages 0 and 1).
    bool beyondMarks = false;
    if (data) {
        const nandjob::Geometry g;
        // The two bytes passed over are at offsets 2048 and 2112 + 2048 = 4160 of the block.
        // Anything else that is not 0xFF shows that the block was written.
        for (uint64_t i = 0; i < d.block_bytes && !beyondMarks; ++i) {
            const bool markByte = i == g.main_bytes || i == g.PageBytes() + g.main_bytes;
            if (data[i] != 0xFF && !markByte) beyondMarks = true;
        }
    }
    // The order of these tests is the rule. A written marked block outranks a fail report, a
    // report outranks the factory mark, and a block bad only to the scan is named so even when the
    // dump holds data for it.
    if (marked && beyondMarks) return nandjob::BlockKindName(BlockKind::kMarkedWritten);
    if (failed.count(b)) return nandjob::BlockKindName(BlockKind::kFailReport);
    if (marked) return nandjob::BlockKindName(BlockKind::kFactoryBad);
    if (has(s["scan_bad"], b)) return nandjob::BlockKindName(BlockKind::kScanBad);
    if (data) return nandjob::BlockKindName(BlockKind::kWritten);
    return nandjob::BlockKindName(BlockKind::kErased);
}

// Runs the job, reads its map and checks every block of every panel against
// the dump and json of its socket; returns the map.
MapRead RunAndCheck(const std::string& dir, const json& job, int* status = nullptr) {
    Write(dir + "/job.json", job.dump());
    Captured out, err;
    const int st = nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr);
    if (status) *status = st;
    const std::string svg = Read(dir + "/out/blockmap.svg");
    MapRead m = ReadMap(svg);
    EXPECT_EQ(m.error, "");
    EXPECT_EQ(m.elements.count("script"), 0u);
    EXPECT_EQ(svg.find("href"), std::string::npos);
    const json r = json::parse(Read(dir + "/out/result.json"));
    for (const auto& sock : r["sockets"]) {
        const unsigned n = sock["socket"].get<unsigned>();
        // Such a socket must have no panel at all. This has to be asked before m.kinds[n] is used
        // below, which would create the entry.
        if (!sock["present"].get<bool>() || !sock["in_job"].get<bool>()) {
            EXPECT_EQ(m.kinds.count(n), 0u) << "socket " << n;
            continue;
        }
        const std::string stem = dir + "/out/socket" + std::to_string(n);
        const json s = json::parse(Read(stem + ".json"));
        const nandjob::Dump d = nandjob::ReadDump(stem + ".bin");
        // The physical block each report's operation worked on.
        std::set<uint32_t> failed;
        for (const auto& b : s["fail_chip_blocks"])
            if (!b.is_null()) failed.insert(b.get<uint32_t>());
        // The map must draw all 8192 blocks of the chip, including erased ones that the dump
        // leaves out.
        EXPECT_EQ(m.kinds[n].size(), 8192u) << "socket " << n;
        for (uint32_t b = 0; b < 8192; ++b) {
            const std::string want = KindByDump(b, s, d, failed);
            // One wrong block per socket is reported; a shifted map would otherwise print
            // thousands of failures.
            if (m.kinds[n][b] != want) {
                ADD_FAILURE() << "socket " << n << " block " << b << ": map " << m.kinds[n][b] << ", dump " << want;
                break;
            }
        }
        EXPECT_NE(m.heading[n].find(sock["chip_id"].get<std::string>()), std::string::npos);
        EXPECT_NE(m.heading[n].find(sock["passed"].get<bool>() ? "PASS" : "FAIL"), std::string::npos) << m.heading[n];
    }
    return m;
}

// With block 2 bad, socket 2 takes logical 0 and 1 in place and logical 2 to 5 in blocks 3 to 6.
// The failure in block 6 therefore hits logical 5, and block 5 holds logical 4 undisturbed.
TEST(BlockMap, EveryBlockIsWhatTheDumpAndResultSay) {
    // Socket 1: factory bad 3 and 12, a bit flip on block 9's mark byte (bad
    // to the scan only); socket 2: factory bad 2 and a program failure in
    // block 6, where the skip scheme put logical 5; socket 3 has no chip.
    const std::string dir = Dir("d");
    const json job = {
        {"image", {{"generate", {{"blocks", 16}, {"seed", 7}}}}},
        {"settings", {{"Bad block handling type", 1}}},
        {"operations", {"erase", "program", "verify"}},
        {"sockets",
         {{"1", {{"bad_blocks", {3, 12}},
                 {"faults", {{{"kind", "bitflip"}, {"block", 9}, {"page", 0}, {"byte", 2048}, {"bit", 0}}}}}},
          {"2", {{"bad_blocks", {2}}, {"faults", {{{"kind", "program_fail"}, {"block", 6}, {"page", 2}}}}}},
          {"3", {{"present", false}}}}}};
    int status = 0;
    MapRead m = RunAndCheck(dir, job, &status);
    EXPECT_EQ(status, nandjob::kExitSocketFailed);
    const std::string factory = nandjob::BlockKindName(BlockKind::kFactoryBad);
    EXPECT_EQ(m.kinds[1][3], factory);
    EXPECT_EQ(m.kinds[1][12], factory);
    EXPECT_EQ(m.kinds[1][9], nandjob::BlockKindName(BlockKind::kScanBad));
    EXPECT_EQ(m.kinds[2][6], nandjob::BlockKindName(BlockKind::kFailReport));
    EXPECT_EQ(m.kinds[2][5], nandjob::BlockKindName(BlockKind::kWritten));
    const json s2 = json::parse(Read(dir + "/out/socket2.json"));
    // The two lists count differently: `fail` names the logical block 5, fail_chip_blocks the
    // physical block 6. The map has to colour the physical one.
    ASSERT_EQ(s2["fail"].size(), 1u);
    EXPECT_EQ(s2["fail"][0]["block"], 5);  // the image's logical block
    EXPECT_EQ(s2["fail_chip_blocks"], json({6}));
    // Socket 4 is not named in the job and so takes part with a chip free of bad blocks. The 16
    // image blocks fill blocks 0 to 15, which leaves block 100 erased.
    EXPECT_EQ(m.kinds[4][0], nandjob::BlockKindName(BlockKind::kWritten));
    EXPECT_EQ(m.kinds[4][100], nandjob::BlockKindName(BlockKind::kErased));
    EXPECT_EQ(m.kinds.count(3), 0u);
}

// Of the two marked blocks only 2 lies within the four image blocks, so block 40 keeps its marks
// alone and must stay plain factory bad. RunAndCheck derives the same kinds from the dump.
TEST(BlockMap, MarkedBlockWrittenByTheJobCannotBeMissed) {
    // Scheme 0 places logical blocks 1:1 and programs over socket 4's marked
    // block 2 (the power-down re-scan then fails the socket).
    const std::string dir = Dir("d");
    const json job = {{"image", {{"generate", {{"blocks", 4}, {"seed", 3}}}}},
                      {"settings", {{"Bad block handling type", 0}}},
                      {"operations", {"erase", "program"}},
                      {"sockets", {{"4", {{"bad_blocks", {2, 40}}}}}}};
    MapRead m = RunAndCheck(dir, job);
    EXPECT_EQ(m.kinds[4][2], nandjob::BlockKindName(BlockKind::kMarkedWritten));
    EXPECT_EQ(m.kinds[4][40], nandjob::BlockKindName(BlockKind::kFactoryBad));
    const std::string svg = Read(dir + "/out/blockmap.svg");
    EXPECT_NE(svg.find("class=\"ring\""), std::string::npos);
}

TEST(BlockMap, NoMapLeavesItOutAndRemovesAnOldOne) {
    const std::string dir = Dir("d");
    Write(dir + "/job.json",
          json({{"image", {{"generate", {{"blocks", 1}}}}}, {"settings", {{"Bad block handling type", 1}}}}).dump());
    fs::create_directories(dir + "/out");
    Write(dir + "/out/blockmap.svg", "stale");
    // A map left by an earlier run must go even though this run draws none, or it would be taken
    // for the map of the new result. The argument strings are temporaries that live until the
    // whole statement ends, which covers the call.
    EXPECT_EQ(nandjob::Main(6, std::vector<char*>{(char*)"nandjob", (char*)"run", (char*)(dir + "/job.json").c_str(),
                                                  (char*)"--out", (char*)(dir + "/out").c_str(), (char*)"--no-map"}
                                   .data()),
              0);
    EXPECT_FALSE(fs::exists(dir + "/out/blockmap.svg"));
    Captured out, err;
    // The same job without the switch writes the map again.
    EXPECT_EQ(nandjob::RunJobFile(dir + "/job.json", dir + "/out", true, out.f, err.f, nullptr), 0);
    EXPECT_TRUE(fs::exists(dir + "/out/blockmap.svg"));
}

TEST(BlockMap, RunsOfEqualCellsAreOneElement) {
    // A full chip of one kind is one element per row: 64 rows per panel.
    sim::Clock clk;
    sim::NandChip chip(sim::K9K8G08U0A(), clk);
    nandjob::BlockMapSocket s;
    s.socket = 1;
    s.chip = &chip;
    s.result = "PASS";
    const std::string svg = nandjob::BlockMapSvg({s});
    size_t cells = 0;
    // Counts by the literal start of the tag, so a change of the class name or of the attribute
    // order breaks the count. With 8192 blocks in 64 rows, one element stands for 128 cells.
    for (size_t at = svg.find("<rect class=\"e\""); at != std::string::npos; at = svg.find("<rect class=\"e\"", at + 1))
        ++cells;
    EXPECT_EQ(cells, 64u + 1u);  // the rows and the legend's sample
    EXPECT_EQ(ReadMap(svg).error, "");
}

// An unescaped '<' would open a tag and a bare '&' would start an entity, and either makes the
// reader fail. The heading is compared after decoding, so the id must come back exactly as given.
TEST(BlockMap, TextsFromTheJobAreEscaped) {
    sim::Clock clk;
    sim::NandChip chip(sim::K9K8G08U0A(), clk);
    nandjob::BlockMapSocket s;
    s.socket = 2;
    s.chip = &chip;
    s.chip_id = "<&\">";
    s.result = "FAIL";
    const MapRead m = ReadMap(nandjob::BlockMapSvg({s}));
    EXPECT_EQ(m.error, "");
    EXPECT_NE(m.heading.at(2).find("<&\">"), std::string::npos);
}

}  // namespace
