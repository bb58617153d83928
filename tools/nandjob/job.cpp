/*
 * Turns a JSON job file into a Job and refuses anything it does not understand. LoadJobFile reads
 * the text, catches keys given twice while parsing, and passes the JSON tree to ParseJob, which
 * walks it section by section through small typed readers. Each reader gets the dotted key of its
 * value, so that a JobError names the exact place, such as sockets.1.bad_blocks[2]. Block and page
 * numbers are checked against the Geometry here, before InjectFault hands them to a chip. Keys the
 * job leaves out keep the defaults of the Job structures.
 */
#include "nandjob/job.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace nandjob {

using nlohmann::json;

namespace {

// The words carry their article because the callers place them straight after "not" in their
// messages.
std::string TypeName(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a boolean";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "a list";
    return "an object";
}

// At the top level the key is empty and no dot is put in front: Sub("", "image") is "image", while
// Sub("sockets.1", "load") is "sockets.1.load".
std::string Sub(const std::string& key, const std::string& name) { return key.empty() ? name : key + "." + name; }
std::string Idx(const std::string& key, size_t i) { return key + "[" + std::to_string(i) + "]"; }

// Must run before OnlyKeys and before keys are looked up: the JSON library throws its own
// exceptions when key() is asked on a list, and those would not name the place in the job.
void NeedObject(const json& v, const std::string& key) {
    if (!v.is_object()) throw JobError(key, "must be an object, not " + TypeName(v));
}

// Every key of the object must be one of the known ones.
void OnlyKeys(const json& v, const std::string& key, std::initializer_list<const char*> known) {
    for (auto it = v.begin(); it != v.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) {
            // The known keys are listed in the message, so a misspelt key can be put right from
            // the error alone.
            std::string list;
            for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
            throw JobError(Sub(key, it.key()), "unknown key (known here: " + list + ")");
        }
    }
}

// Reads a whole number from 0 to max. Negative, fractional and oversized values each get their own
// message, and callers cast the result to a narrower type on the strength of max.
uint64_t Unsigned(const json& v, const std::string& key, uint64_t max) {
    if (v.is_number_float()) {
        // A whole number beyond 2^64 - 1 is read as a floating-point one.
        const double d = v.get<double>();
        // 18446744073709551616 is 2^64, one more than uint64_t holds. Without this test such a
        // number would be refused as not whole, which would mislead.
        if (d >= 18446744073709551616.0 && d == d)
            throw JobError(key, v.dump() + " is too large (at most " + std::to_string(max) + ")");
        // The same on the negative side: integers below -2^63 also arrive as floating point, and
        // the nearest double to -2^63 - 1 is -2^63 itself, hence <=.
        if (d <= -9223372036854775808.0) throw JobError(key, "must not be negative");
    }
    // What is still floating point here is refused, even 5.0: only numbers written as integers
    // pass.
    if (!v.is_number_integer() && !v.is_number_unsigned()) {
        throw JobError(key, "must be a whole number, not " + TypeName(v));
    }
    // Numbers from 2^63 on are held unsigned: only a signed one is negative.
    if (!v.is_number_unsigned() && v.get<long long>() < 0) throw JobError(key, "must not be negative");
    // The value is known not to be negative by now, so the conversion keeps it unchanged.
    uint64_t n = v.get<uint64_t>();
    if (n > max) throw JobError(key, std::to_string(n) + " is too large (at most " + std::to_string(max) + ")");
    return n;
}

bool Bool(const json& v, const std::string& key) {
    if (!v.is_boolean()) throw JobError(key, "must be true or false, not " + TypeName(v));
    return v.get<bool>();
}

std::string String(const json& v, const std::string& key) {
    if (!v.is_string()) throw JobError(key, "must be a string, not " + TypeName(v));
    return v.get<std::string>();
}

uint32_t Block(const json& v, const std::string& key, const Geometry& g) {
    uint64_t b = Unsigned(v, key, UINT32_MAX);
    // Numbers above UINT32_MAX were refused by Unsigned; this test gives the rest a message with
    // the chip's real range. The last block allowed is g.blocks - 1.
    if (b >= g.blocks)
        throw JobError(key, "block " + std::to_string(b) + " is outside the chip (0.." + std::to_string(g.blocks - 1) + ")");
    return (uint32_t)b;
}

std::vector<uint32_t> BlockList(const json& v, const std::string& key, const Geometry& g) {
    if (!v.is_array()) throw JobError(key, "must be a list of blocks, not " + TypeName(v));
    // The set sorts and drops duplicates, so [7, 3, 7] comes back as {3, 7}. Repeating a block in
    // the job is therefore no error.
    std::set<uint32_t> s;
    for (size_t i = 0; i < v.size(); ++i) s.insert(Block(v[i], Idx(key, i), g));
    return std::vector<uint32_t>(s.begin(), s.end());
}

// A number of the job file, which may also be written as a string
// ("0xF116" or "61718").
uint64_t NumberOrText(const json& v, const std::string& key, uint64_t max) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        errno = 0;
        // Base 0 lets the prefix choose: "0x1F" is 31, "31" is 31, and a leading zero means octal,
        // so "010" is 8.
        unsigned long long n = std::strtoull(s.c_str(), &end, 0);
        // strtoull accepts a leading minus and wraps the value round, so it is refused by hand.
        // *end must be the terminator, or trailing text as in "12ab" would pass as 12.
        if (s.empty() || *end != '\0' || s[0] == '-') throw JobError(key, "\"" + s + "\" is not a number");
        // On overflow strtoull returns its largest value and sets ERANGE, which is why errno is
        // cleared before the call.
        if (errno == ERANGE || n > max) throw JobError(key, s + " is too large (at most " + std::to_string(max) + ")");
        return n;
    }
    return Unsigned(v, key, max);
}

// Bits an unstable page can invert on one read (the chip model's limit).
constexpr uint64_t kMaxUnstableBits = 64;

// Used for the list in the error message. A new kind needs an entry here, a name in FaultKey, a
// branch in ParseFault and a case in InjectFault.
const FaultKind kAllFaultKinds[] = {FaultKind::ProgramFail,    FaultKind::EraseFail,       FaultKind::BitFlip,
                                    FaultKind::WrongId,        FaultKind::StuckBusy,       FaultKind::ProgramNoStick,
                                    FaultKind::EraseLeavesBits, FaultKind::WearOut,        FaultKind::UnstableRead,
                                    FaultKind::StuckBusyAt};

std::string FaultKindList() {
    std::string list;
    for (FaultKind k : kAllFaultKinds) list += std::string(list.empty() ? "" : ", ") + FaultKey(k);
    return list;
}

// The kind is read first because it decides which other keys are allowed and which are required.
// Each branch checks the allowed keys before it reads values, so a misspelt key is reported as
// unknown rather than as a missing one.
ChipFault ParseFault(const json& v, const std::string& key, const Geometry& g) {
    NeedObject(v, key);
    if (!v.contains("kind")) throw JobError(Sub(key, "kind"), "missing");
    const std::string kind = String(v["kind"], Sub(key, "kind"));
    ChipFault f;
    // Returns a reference into v, so a required value is read without a copy; it throws before the
    // reader around it is called.
    auto need = [&](const char* name) -> const json& {
        if (!v.contains(name)) throw JobError(Sub(key, name), "missing (needed by a " + kind + " fault)");
        return v[name];
    };
    if (kind == "program_fail") {
        OnlyKeys(v, key, {"kind", "block", "page"});
        f.kind = FaultKind::ProgramFail;
        f.block = Block(need("block"), Sub(key, "block"), g);
        // Without a page, f.page keeps its default from ChipFault, and InjectFault passes that on
        // as a signed number.
        if (v.contains("page")) f.page = (int)Unsigned(v["page"], Sub(key, "page"), g.pages_per_block - 1);
    } else if (kind == "erase_fail") {
        OnlyKeys(v, key, {"kind", "block"});
        f.kind = FaultKind::EraseFail;
        f.block = Block(need("block"), Sub(key, "block"), g);
    } else if (kind == "bitflip") {
        OnlyKeys(v, key, {"kind", "block", "page", "byte", "bit"});
        f.kind = FaultKind::BitFlip;
        f.block = Block(need("block"), Sub(key, "block"), g);
        f.page = (int)Unsigned(need("page"), Sub(key, "page"), g.pages_per_block - 1);
        // The byte counts through main and spare together, so the largest index is PageBytes() -
        // 1.
        f.byte = (uint32_t)Unsigned(need("byte"), Sub(key, "byte"), g.PageBytes() - 1);
        f.bit = (uint32_t)Unsigned(need("bit"), Sub(key, "bit"), 7);
    } else if (kind == "wrong_id") {
        OnlyKeys(v, key, {"kind", "byte", "value"});
        f.kind = FaultKind::WrongId;
        // Index 1 is used when the job names no byte of the ID.
        f.byte = v.contains("byte") ? (uint32_t)Unsigned(v["byte"], Sub(key, "byte"), 7) : 1;
        // value_given records whether the job chose the value, since f.value alone cannot tell a
        // given value from the default.
        f.value_given = v.contains("value");
        if (f.value_given) f.value = (uint32_t)NumberOrText(v["value"], Sub(key, "value"), 0xFF);
    } else if (kind == "stuck_busy") {
        OnlyKeys(v, key, {"kind", "from_power_on"});
        f.kind = FaultKind::StuckBusy;
        if (v.contains("from_power_on")) f.from_power_on = Bool(v["from_power_on"], Sub(key, "from_power_on"));
    } else if (kind == "program_no_stick") {
        OnlyKeys(v, key, {"kind", "block", "page", "kept_bytes"});
        f.kind = FaultKind::ProgramNoStick;
        f.block = Block(need("block"), Sub(key, "block"), g);
        if (v.contains("page")) f.page = (int)Unsigned(v["page"], Sub(key, "page"), g.pages_per_block - 1);
        // The limit is one less than the page size, so a job cannot ask for the whole page to be
        // kept.
        if (v.contains("kept_bytes"))
            f.kept_bytes = (uint32_t)Unsigned(v["kept_bytes"], Sub(key, "kept_bytes"), g.PageBytes() - 1);
    } else if (kind == "erase_leaves_bits") {
        OnlyKeys(v, key, {"kind", "block", "page"});
        f.kind = FaultKind::EraseLeavesBits;
        f.block = Block(need("block"), Sub(key, "block"), g);
        if (v.contains("page")) f.page = (int)Unsigned(v["page"], Sub(key, "page"), g.pages_per_block - 1);
    } else if (kind == "wear_out") {
        OnlyKeys(v, key, {"kind", "block", "erases"});
        f.kind = FaultKind::WearOut;
        f.block = Block(need("block"), Sub(key, "block"), g);
        f.erases = (uint32_t)Unsigned(need("erases"), Sub(key, "erases"), UINT32_MAX);
    } else if (kind == "unstable_read") {
        OnlyKeys(v, key, {"kind", "block", "page", "bits"});
        f.kind = FaultKind::UnstableRead;
        f.block = Block(need("block"), Sub(key, "block"), g);
        f.page = (int)Unsigned(need("page"), Sub(key, "page"), g.pages_per_block - 1);
        if (v.contains("bits")) {
            f.bits = (uint32_t)Unsigned(v["bits"], Sub(key, "bits"), kMaxUnstableBits);
            // Unsigned has no lower limit, so zero needs its own test.
            if (f.bits == 0) throw JobError(Sub(key, "bits"), "must be at least 1");
        }
    } else if (kind == "stuck_busy_at") {
        OnlyKeys(v, key, {"kind", "block", "page"});
        f.kind = FaultKind::StuckBusyAt;
        f.block = Block(need("block"), Sub(key, "block"), g);
        f.page = (int)Unsigned(need("page"), Sub(key, "page"), g.pages_per_block - 1);
    } else {
        throw JobError(Sub(key, "kind"), "\"" + kind + "\" is not a fault kind (" + FaultKindList() + ")");
    }
    return f;
}

// base is the directory that a relative dump path is resolved against. The dump is not opened
// here; only its name is kept.
SocketSetup ParseSocket(const json& v, const std::string& key, const std::string& base, const Geometry& g) {
    NeedObject(v, key);
    OnlyKeys(v, key, {"present", "enabled", "bad_blocks", "load", "faults"});
    SocketSetup s;
    if (v.contains("present")) s.present = Bool(v["present"], Sub(key, "present"));
    // enabled follows present unless the job sets it, so the order matters: present is read first
    // and an explicit enabled then overrides. {"present": false} alone gives a socket that is also
    // disabled.
    s.enabled = s.present;
    if (v.contains("enabled")) s.enabled = Bool(v["enabled"], Sub(key, "enabled"));
    if (v.contains("bad_blocks")) s.bad_blocks = BlockList(v["bad_blocks"], Sub(key, "bad_blocks"), g);
    if (v.contains("load")) {
        std::string p = String(v["load"], Sub(key, "load"));
        // An empty name is refused because an empty s.load stands for no dump.
        if (p.empty()) throw JobError(Sub(key, "load"), "must name a dump");
        s.load = ResolvePath(base, p);
    }
    if (v.contains("faults")) {
        const json& f = v["faults"];
        const std::string fk = Sub(key, "faults");
        if (!f.is_array()) throw JobError(fk, "must be a list of faults, not " + TypeName(f));
        for (size_t i = 0; i < f.size(); ++i) s.faults.push_back(ParseFault(f[i], Idx(fk, i), g));
    }
    // Checked last, when all the fields are known. Empty lists pass, since they ask nothing of the
    // absent chip.
    if (!s.present && (!s.bad_blocks.empty() || !s.load.empty() || !s.faults.empty()))
        throw JobError(key, "a socket without a chip can have no bad_blocks, load or faults");
    return s;
}

}  // namespace

// These are the spellings ParseJob compares the job's operations with, so a change here changes
// the job file format.
const char* OpKey(Op op) {
    switch (op) {
        case Op::Erase: return "erase";
        case Op::BlankCheck: return "blank_check";
        case Op::Program: return "program";
        case Op::Verify: return "verify";
        case Op::Read: return "read";
    }
    return "";
}

// The same operations under their display names; ParseJob does not accept these.
const char* OpName(Op op) {
    switch (op) {
        case Op::Erase: return "Erase";
        case Op::BlankCheck: return "BlankCheck";
        case Op::Program: return "Program";
        case Op::Verify: return "Verify";
        case Op::Read: return "Read";
    }
    return "";
}

// ParseFault compares with its own literals and not with this function. The two must agree, or the
// error message would offer names that are then refused.
const char* FaultKey(FaultKind k) {
    switch (k) {
        case FaultKind::ProgramFail: return "program_fail";
        case FaultKind::EraseFail: return "erase_fail";
        case FaultKind::BitFlip: return "bitflip";
        case FaultKind::WrongId: return "wrong_id";
        case FaultKind::StuckBusy: return "stuck_busy";
        case FaultKind::ProgramNoStick: return "program_no_stick";
        case FaultKind::EraseLeavesBits: return "erase_leaves_bits";
        case FaultKind::WearOut: return "wear_out";
        case FaultKind::UnstableRead: return "unstable_read";
        case FaultKind::StuckBusyAt: return "stuck_busy_at";
    }
    return "";
}

// Passes the fields on without checks of its own; ranges were settled by ParseFault, so a
// ChipFault built by hand must keep them too.
void InjectFault(sim::NandChip& chip, const ChipFault& f) {
    switch (f.kind) {
        case FaultKind::ProgramFail: chip.InjectProgramFail(f.block, f.page); break;
        case FaultKind::EraseFail: chip.InjectEraseFail(f.block); break;
        // page is cast to unsigned only for the kinds where ParseFault demands one, here and in
        // the unstable_read and stuck_busy_at cases. The other kinds pass it signed, as it may
        // still hold the default.
        case FaultKind::BitFlip: chip.InjectBitFlip(f.block, (uint32_t)f.page, f.byte, (uint8_t)f.bit); break;
        case FaultKind::WrongId: chip.InjectWrongId(f.byte, (uint8_t)f.value); break;
        case FaultKind::StuckBusy: chip.InjectStuckBusy(f.from_power_on); break;
        case FaultKind::ProgramNoStick: chip.InjectProgramNoStick(f.block, f.page, f.kept_bytes); break;
        case FaultKind::EraseLeavesBits: chip.InjectEraseLeavesBits(f.block, f.page); break;
        case FaultKind::WearOut: chip.InjectWearOut(f.block, f.erases); break;
        case FaultKind::UnstableRead: chip.InjectUnstableRead(f.block, (uint32_t)f.page, f.bits); break;
        case FaultKind::StuckBusyAt: chip.InjectStuckBusyAt(f.block, (uint32_t)f.page); break;
    }
}

Geometry DefaultGeometry() { return Geometry(); }

std::string ResolvePath(const std::string& base, const std::string& p) {
    // With an empty base the path stays relative to the working directory. Otherwise "img.bin"
    // with base "jobs" becomes "jobs/img.bin", and an absolute path is left alone.
    if (p.empty() || p[0] == '/' || base.empty()) return p;
    return base + "/" + p;
}

// Takes parsed JSON, so it can be used without a file, but a key given twice is no longer visible
// at this stage; LoadJobFile looks for that. Sections are checked in a fixed order, and the first
// error ends the work.
Job ParseJob(const json& j, const std::string& base_dir, const Geometry& g) {
    Job job;
    job.base_dir = base_dir;
    NeedObject(j, "");
    OnlyKeys(j, "", {"settings", "image", "window_blocks", "operations", "fpga", "board", "sockets", "host",
                     "dump_blocks"});

    if (j.contains("settings")) {
        const json& s = j["settings"];
        NeedObject(s, "settings");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string key = "settings." + it.key();
            if (it.key().empty()) throw JobError("settings", "a setting needs a name");
            // Text stays text even when it looks like a number, so "5" and 5 give different kinds
            // of setting. Numbers must fit 32 bits.
            if (it->is_string())
                job.settings[it.key()] = sim::Setting::Str(it->get<std::string>());
            else if (it->is_number_integer() || it->is_number_unsigned())
                job.settings[it.key()] = sim::Setting::Num((uint32_t)Unsigned(*it, key, UINT32_MAX));
            else
                throw JobError(key, "must be a whole number or a string, not " + TypeName(*it));
        }
    }

    // The image is the one section that must be given; the others may be left out.
    if (!j.contains("image")) throw JobError("image", "missing: the job needs an image");
    {
        const json& im = j["image"];
        if (im.is_string()) {
            const std::string p = im.get<std::string>();
            if (p.empty()) throw JobError("image", "must name an image file");
            job.image.path = ResolvePath(base_dir, p);
        } else if (im.is_object()) {
            OnlyKeys(im, "image", {"generate"});
            // This catches the empty object {}, which OnlyKeys lets through.
            if (!im.contains("generate")) throw JobError("image", "must be a file name or {\"generate\": {...}}");
            const json& gen = im["generate"];
            NeedObject(gen, "image.generate");
            OnlyKeys(gen, "image.generate", {"blocks", "seed"});
            if (!gen.contains("blocks")) throw JobError("image.generate.blocks", "missing");
            job.image.generate = true;
            // The upper limit is the chip's block count, so a generated image cannot be larger
            // than the chip; zero blocks are refused on the next line.
            job.image.gen_blocks = (uint32_t)Unsigned(gen["blocks"], "image.generate.blocks", g.blocks);
            if (job.image.gen_blocks == 0) throw JobError("image.generate.blocks", "must be at least 1");
            if (gen.contains("seed"))
                job.image.gen_seed = (uint32_t)Unsigned(gen["seed"], "image.generate.seed", UINT32_MAX);
        } else {
            throw JobError("image", "must be a file name or {\"generate\": {...}}, not " + TypeName(im));
        }
    }

    if (j.contains("window_blocks")) {
        job.window_blocks = (uint32_t)Unsigned(j["window_blocks"], "window_blocks", g.blocks);
        if (job.window_blocks == 0) throw JobError("window_blocks", "must be at least 1");
    }

    if (j.contains("operations")) {
        const json& ops = j["operations"];
        if (!ops.is_array()) throw JobError("operations", "must be a list, not " + TypeName(ops));
        // A given list replaces the default one entirely. An empty list leaves no operations, and
        // repeated names are kept in the order written.
        job.operations.clear();
        for (size_t i = 0; i < ops.size(); ++i) {
            const std::string key = Idx("operations", i);
            const std::string name = String(ops[i], key);
            bool found = false;
            for (Op op : {Op::Erase, Op::BlankCheck, Op::Program, Op::Verify, Op::Read}) {
                if (name == OpKey(op)) {
                    job.operations.push_back(op);
                    found = true;
                }
            }
            if (!found)
                throw JobError(key, "\"" + name + "\" is not an operation (erase, blank_check, program, verify, read)");
        }
    }

    if (j.contains("fpga")) {
        const json& f = j["fpga"];
        NeedObject(f, "fpga");
        OnlyKeys(f, "fpga", {"version", "revision"});
        // The maximum matches the width of the cast, so nothing is cut off. Text is allowed here
        // so that hexadecimal can be written, which JSON numbers do not offer.
        if (f.contains("version")) job.fpga_version = (uint16_t)NumberOrText(f["version"], "fpga.version", 0xFFFF);
        if (f.contains("revision")) job.fpga_revision = (uint8_t)NumberOrText(f["revision"], "fpga.revision", 0xFF);
    }

    if (j.contains("board")) {
        const std::string b = String(j["board"], "board");
        if (b == "cs3")
            job.board = sim::Board::Cs3;
        else if (b == "cs0")
            job.board = sim::Board::Cs0;
        else if (b == "none")
            job.board = sim::Board::None;
        else
            throw JobError("board", "\"" + b + "\" is not a board (cs3, cs0, none)");
    }

    if (j.contains("sockets")) {
        const json& s = j["sockets"];
        NeedObject(s, "sockets");
        for (auto it = s.begin(); it != s.end(); ++it) {
            const std::string& k = it.key();
            // The length test comes first, so k[0] is read only from a key of one character; "12"
            // and "" are refused.
            if (k.size() != 1 || k[0] < '1' || k[0] > '4')
                throw JobError("sockets." + k, "sockets are numbered \"1\" to \"4\"");
            // Socket "1" is index 0 and socket "4" is index 3. Sockets not named keep their
            // default setup.
            job.sockets[(size_t)(k[0] - '1')] = ParseSocket(*it, "sockets." + k, base_dir, g);
        }
    }

    if (j.contains("host")) {
        const json& h = j["host"];
        NeedObject(h, "host");
        OnlyKeys(h, "host",
                 {"abort_after_polls", "fail_report_answer", "option_8", "properties", "keep_failed_sockets",
                  "workspace_bytes"});
        if (h.contains("keep_failed_sockets"))
            job.keep_failed_sockets = Bool(h["keep_failed_sockets"], "host.keep_failed_sockets");
        // INT32_MAX fits a long even where long has 32 bits.
        if (h.contains("abort_after_polls"))
            job.abort_after_polls = (long)Unsigned(h["abort_after_polls"], "host.abort_after_polls", INT32_MAX);
        if (h.contains("fail_report_answer"))
            job.fail_report_answer = Bool(h["fail_report_answer"], "host.fail_report_answer");
        if (h.contains("option_8")) job.option_8 = Bool(h["option_8"], "host.option_8");
        if (h.contains("workspace_bytes"))
            job.workspace_bytes = (uint32_t)Unsigned(h["workspace_bytes"], "host.workspace_bytes", UINT32_MAX);
        if (h.contains("properties")) {
            const json& p = h["properties"];
            NeedObject(p, "host.properties");
            for (auto it = p.begin(); it != p.end(); ++it) {
                const std::string key = "host.properties." + it.key();
                // JSON keys are strings, so the key is wrapped as a JSON value to go through
                // NumberOrText. "0x10" and "16" thus both name property 16.
                uint32_t n = (uint32_t)NumberOrText(json(it.key()), key, UINT32_MAX);
                if (it->is_string())
                    job.properties[n] = it->get<std::string>();
                else if (it->is_number_integer() || it->is_number_unsigned())
                    job.properties[n] = std::to_string(Unsigned(*it, key, UINT64_MAX));
                else
                    throw JobError(key, "must be a string or a whole number, not " + TypeName(*it));
            }
        }
    }

    if (j.contains("dump_blocks")) job.dump_blocks = BlockList(j["dump_blocks"], "dump_blocks", g);
    return job;
}

Job LoadJobFile(const std::string& path, const Geometry& g) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw JobError("", path + " is a directory, not a job file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JobError("", "cannot open job file " + path);
    // The checks of the parsed tree are left to ParseJob; what is done here is what needs the text
    // itself or its path.
    json j;
    // The keys of every object open while parsing: a key given twice is
    // refused (JSON would keep only the last).
    std::vector<std::set<std::string>> open;
    std::vector<std::string> path_keys;
    std::string last_key;
    std::string duplicate;
    // Called by the parser at each step. open and path_keys grow and shrink together, one entry
    // for each object or list being read, so the top of open is always the innermost one.
    auto check = [&](int, json::parse_event_t ev, json& parsed) -> bool {
        switch (ev) {
            case json::parse_event_t::object_start:
                open.emplace_back();
                // The outermost object has no key and puts an empty string at index 0. An object
                // under "host" puts "host" there as the next entry.
                path_keys.push_back(last_key);
                last_key.clear();
                break;
            case json::parse_event_t::object_end:
                if (!open.empty()) open.pop_back();
                if (!path_keys.empty()) path_keys.pop_back();
                break;
            case json::parse_event_t::key:
                last_key = parsed.get<std::string>();
                // insert reports false when the key was already in this object; the same key in
                // two different objects is fine, as each has its own set. Only the first repeat is
                // kept for the message.
                if (!open.empty() && !open.back().insert(last_key).second && duplicate.empty()) {
                    // Starts at 1 to skip the empty entry of the outermost object: option_8 twice
                    // inside host gives "host.option_8".
                    for (size_t i = 1; i < path_keys.size(); ++i) duplicate += path_keys[i] + ".";
                    duplicate += last_key;
                }
                break;
            case json::parse_event_t::array_start:
                path_keys.push_back(last_key);
                open.emplace_back();  // arrays hold no keys; keeps the stack even
                break;
            case json::parse_event_t::array_end:
                if (!open.empty()) open.pop_back();
                if (!path_keys.empty()) path_keys.pop_back();
                break;
            default:
                break;
        }
        // Returning false would make the parser drop the value just read; this callback only
        // watches.
        return true;
    };
    try {
        j = json::parse(in, check);
    } catch (const json::parse_error& e) {
        throw JobError("", path + " is not valid JSON: " + e.what());
    }
    // Thrown after parsing, so broken JSON is reported ahead of a repeated key.
    if (!duplicate.empty()) throw JobError(duplicate, "given twice (a key may appear once in an object)");
    std::string base;
    size_t slash = path.find_last_of('/');
    // The directory of the job file becomes the base for image and dump paths: "jobs/a.json" gives
    // "jobs", "/a.json" gives "/", and "a.json" leaves it empty. Without the special case for
    // slash 0, the root directory would turn into an empty base.
    if (slash != std::string::npos) base = path.substr(0, slash == 0 ? 1 : slash);
    Job job = ParseJob(j, base, g);
    job.file = path;
    return job;
}

}  // namespace nandjob
