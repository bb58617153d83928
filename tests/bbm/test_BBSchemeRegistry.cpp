// The scheme registry: selection by "Bad block handling type", its errors,
// the debug listing and the lookup the composite schemes use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BBSchemeUnit.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBText.h"
#include "bbm/SchemeFixture.h"

namespace {

using bbmtest::SchemeFixture;

// ASSERT_TRUE returns from this helper only, which keeps an empty optional from being read; the
// calling test goes on after the failure.
void ExpectError(const std::optional<sim::HostError>& e, u32 code, const std::string& msg) {
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, code);
    EXPECT_EQ(e->file, BBText::kFile);
    EXPECT_EQ(e->message, msg);
}

// It uses the registry's own format string, so the tests check names, IDs and order. The literal
// line in GlobalListingInRegistryOrder is what pins the layout itself.
std::string ListingLine(const char* name, u32 id, const char* file) {
    char b[256];
    std::snprintf(b, sizeof b, BBText::kRegistryLine, name, (unsigned)id, file);
    return b;
}

// Test units: each answers as a scheme unit does, or fails one question.
bool QueryGood(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BBSchemeAnswer(q, a, "Test scheme", 200, "..\\BBMgr_Test", &BBSchemeNew<BBMgr_Skip>);
}
// It shares ID 200 with QueryGood but builds another class, so a lookup by ID can show which of
// the two was taken.
bool QueryGoodTwin(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BBSchemeAnswer(q, a, "Test twin", 200, "..\\BBMgr_Twin", &BBSchemeNew<BBMgr_Qualcomm>);
}
// It refuses the name question outright, whereas QueryNullName passes a null name; the registry
// must treat both as a failed query.
bool QueryNoName(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    if (q == BadBlockMgr::BB_QUERY_NAME) return false;
    return BBSchemeAnswer(q, a, "x", 201, "..\\BBMgr_NoName", &BBSchemeNew<BBMgr_Skip>);
}
bool QueryNullName(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BBSchemeAnswer(q, a, nullptr, 202, "..\\BBMgr_NullName", &BBSchemeNew<BBMgr_Skip>);
}
// Refused here and null in QueryNullCtor: the two ways a unit can fail to supply its construct
// function.
bool QueryNoCtor(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    if (q == BadBlockMgr::BB_QUERY_CONSTRUCT) return false;
    return BBSchemeAnswer(q, a, "No ctor", 203, "..\\BBMgr_NoCtor", &BBSchemeNew<BBMgr_Skip>);
}
bool QueryNullCtor(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    return BBSchemeAnswer(q, a, "Null ctor", 204, "..\\BBMgr_NullCtor", nullptr);
}
// A query is a plain function pointer without state, so the count has to be a global. The test
// resets it before listing.
int g_asked_no_file = 0;
bool QueryNoFile(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** a) {
    ++g_asked_no_file;
    if (q == BadBlockMgr::BB_QUERY_FILE_NAME) return false;
    return BBSchemeAnswer(q, a, "No file", 205, "", &BBSchemeNew<BBMgr_Skip>);
}

TEST(BBSchemeRegistry, SettingSelectsTheScheme) {
    SchemeFixture f;
    // An image larger than the device separates the two counts of "None": 8192 blocks to program,
    // 9000 to read.
    f.params.img_blocks = 9000;
    BadBlockMgr& none = f.Build(0);
    EXPECT_EQ(none.NumBlocksProgGet(), 8192u);
    EXPECT_EQ(none.NumBlocksReadGet(), 9000u);
    EXPECT_EQ(f.Events(), std::vector<std::string>{"Bad blocking scheme = None"});
    f.host().ClearEventLog();
    f.params.img_blocks = 8192;
    BadBlockMgr& skip = f.Build(1);
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(&skip), nullptr);
    // 8192 device blocks less the 160 held back for bad blocks leave 8032. The image was set back
    // to 8192 first so that it does not limit the result.
    EXPECT_EQ(skip.NumBlocksProgGet(), 8032u);
    EXPECT_EQ(f.Events(), std::vector<std::string>{"Bad blocking scheme = Skip Bad Blocks"});
}

TEST(BBSchemeRegistry, UnregisteredIdIsError553WithTheIdInHex) {
    // The ID is padded with a space to two hex digits and grows when it needs more: 5 gives " 5",
    // 31 gives "1F" and 0x1234 keeps all four digits.
    const std::pair<u32, const char*> cases[] = {{31, "1F"}, {5, " 5"}, {0x1234, "1234"}};
    for (const auto& c : cases) {
        SchemeFixture f;
        auto e = f.Raised([&] { f.Build(c.first); });
        ExpectError(e, 553, std::string("Unsupported Bad block handling type ID=0x") + c.second);
        // The scheme name is posted only once a unit has been found, so an unknown ID leaves the
        // event log empty.
        EXPECT_TRUE(f.Events().empty());
        EXPECT_EQ(f.Leaks(), "");
    }
}

TEST(BBSchemeRegistry, MissingSettingIsError553) {
    SchemeFixture f;
    // A null name selects the default setting, which this test never sets.
    auto e = f.Raised([&] { BadBlockMgr::Construct(&f.params, nullptr); });
    ExpectError(e, 553, "Missing parameter: Bad block handling type");
}

TEST(BBSchemeRegistry, CallerSettingNameReplacesTheDefault) {
    SchemeFixture f;
    // The default setting holds the unregistered ID 31. If the registry fell back to it, the error
    // would speak of ID 1F and not of the missing inner setting.
    f.Set(BadBlockMgr::m_setting_BB_type, 31);
    char name[] = "Inner scheme type";
    auto e = f.Raised([&] { BadBlockMgr::Construct(&f.params, name); });
    ExpectError(e, 553, "Missing parameter: Inner scheme type");
    f.Set(name, 299);
    // 299 is 0x12B, and the message carries the caller's setting name in place of the default one.
    e = f.Raised([&] { BadBlockMgr::Construct(&f.params, name); });
    ExpectError(e, 553, "Unsupported Inner scheme type ID=0x12B");
    BadBlockMgr& s = f.Build(6, {}, name);
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(&s), nullptr);
    // A name longer than the 99 characters the registry keeps.
    const std::string longname(120, 'n');
    // The message shows the first 99 of the 120 characters, so the name is cut and does not
    // overrun its buffer. The cast is there because Construct takes a plain char pointer.
    auto e2 = f.Raised([&] { BadBlockMgr::Construct(&f.params, const_cast<char*>(longname.c_str())); });
    ExpectError(e2, 553, "Missing parameter: " + longname.substr(0, 99));
}

TEST(BBSchemeRegistry, GlobalListingInRegistryOrder) {
    SchemeFixture f;
    f.DebugClear();
    const int n = BadBlockMgr::GetAllBBSchemes();
    const std::string want = std::string(BBText::kRegistryHead) + ListingLine("None", 0, "..\\BBMgr_None") +
                             ListingLine("Skip Bad Blocks", 1, "..\\BBMgr_Skip") +
                             ListingLine("Qualcomm MSM6100 style", 6, "..\\BBMgr_Qualcomm") +
                             ListingLine("None_IgnoreBB", 273, "..\\BBMgr_None_IgnoreBB");
    // Later units add lines between these; the four keep their order.
    const std::string text = f.Debug();
    // The global registry may hold more than the four units checked here, so the count is only
    // bounded from below.
    ASSERT_GE(n, 4);
    EXPECT_EQ(text.rfind(BBText::kRegistryHead, 0), 0u);
    size_t at = 0;
    for (const std::string& line : {ListingLine("None", 0, "..\\BBMgr_None"),
                                    ListingLine("Skip Bad Blocks", 1, "..\\BBMgr_Skip"),
                                    ListingLine("Qualcomm MSM6100 style", 6, "..\\BBMgr_Qualcomm"),
                                    ListingLine("None_IgnoreBB", 273, "..\\BBMgr_None_IgnoreBB")}) {
        // Each search begins where the previous match ended, so a line that is present but out of
        // order is not found and fails the test.
        size_t p = text.find(line, at);
        ASSERT_NE(p, std::string::npos) << line;
        at = p + line.size();
    }
    // The whole text can be compared only when no other unit has added a line.
    if (n == 4) {
        EXPECT_EQ(text, want);
    }
    EXPECT_EQ(ListingLine("None", 0, "..\\BBMgr_None"),
              "    None                          \tID=0x 0  FileName=..\\BBMgr_None       \n");
}

TEST(BBSchemeRegistry, ListingOfManySchemesIsFlushedWithoutCuttingLines) {
    SchemeFixture f;
    BBSchemeRegistry r;
    // Adding the same function again is allowed, which gives 140 equal lines, some ten thousand
    // characters in all. The output has to be flushed in several parts, and each line must survive
    // whole.
    for (int i = 0; i < 140; ++i) r.Add(&QueryGood);
    f.DebugClear();
    EXPECT_EQ(r.List(), 140);
    std::string want = BBText::kRegistryHead;
    for (int i = 0; i < 140; ++i) want += ListingLine("Test scheme", 200, "..\\BBMgr_Test");
    EXPECT_EQ(f.Debug(), want);
}

TEST(BBSchemeRegistry, FailingUnitIsListedAsAnErrorAndAskingStops) {
    SchemeFixture f;
    BBSchemeRegistry r;
    r.Add(&QueryNoFile);
    r.Add(&QueryGood);
    f.DebugClear();
    g_asked_no_file = 0;
    // The failing unit still counts as an entry, and the unit after it is listed normally.
    EXPECT_EQ(r.List(), 2);
    EXPECT_EQ(g_asked_no_file, 3);  // 0, 1, 2; not 3 after the failure
    EXPECT_EQ(f.Debug(), std::string(BBText::kRegistryHead) + BBText::kRegistryQueryError +
                             ListingLine("Test scheme", 200, "..\\BBMgr_Test"));
}

TEST(BBSchemeRegistry, NullEntryIsAnAssertion) {
    SchemeFixture f;
    BBSchemeRegistry r;
    r.Add(&QueryGood);
    // Add takes the null pointer without raising; the assertion comes when List reaches the entry.
    r.Add(nullptr);
    auto e = f.Raised([&] { r.List(); });
    ExpectError(e, 32, BBText::kAssertQueryNull);
}

TEST(BBSchemeRegistry, FullRegistryRefusesFurtherSchemes) {
    SchemeFixture f;
    BBSchemeRegistry r;
    // Add returns the new number of entries, so the 256th call returns 256 and fills the registry.
    for (int i = 1; i <= 256; ++i) ASSERT_EQ(r.Add(&QueryGood), i);
    f.DebugClear();
    EXPECT_EQ(r.Add(&QueryGoodTwin), -1);
    // The refused entry must leave the count as it was.
    EXPECT_EQ(r.Count(), 256);
    EXPECT_EQ(f.Debug(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
}

TEST(BBSchemeRegistry, UnitsThatCannotNameOrBuildTheirScheme) {
    SchemeFixture f;
    BBSchemeRegistry r;
    for (auto fn : {&QueryNoName, &QueryNullName, &QueryNoCtor, &QueryNullCtor}) r.Add(fn);
    for (u32 id : {201u, 202u}) {
        f.Set(BadBlockMgr::m_setting_BB_type, id);
        // IDs 201 and 202 are matched, so the error comes from the name question and not from an
        // unsupported ID.
        ExpectError(f.Raised([&] { r.Construct(&f.params, nullptr); }), 553, BBText::kErrorQuerying);
    }
    for (u32 id : {203u, 204u}) {
        f.host().ClearEventLog();
        f.Set(BadBlockMgr::m_setting_BB_type, id);
        // The name is known for these two, so the failure comes one step later and carries a
        // different message.
        ExpectError(f.Raised([&] { r.Construct(&f.params, nullptr); }), 553, BBText::kErrorConstructing);
        EXPECT_EQ(f.Events().size(), 1u);  // the name was posted first
    }
    EXPECT_EQ(f.Leaks(), "");
}

TEST(BBSchemeRegistry, FirstMatchWinsAndCompositesBuildByCallback) {
    SchemeFixture f;
    BBSchemeRegistry r;
    r.Add(&QueryGood);
    r.Add(&QueryGoodTwin);
    // The pointer starts non-null, so the failed lookup below can prove that it is set to null.
    BBSchemeQueryFn fp = &QueryNoName;
    EXPECT_TRUE(r.Find(200, &fp));
    EXPECT_EQ(fp, &QueryGood);
    EXPECT_FALSE(r.Find(201, &fp));
    EXPECT_EQ(fp, nullptr);

    // The global registry, as a composite scheme uses it.
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(31, &fp));
    EXPECT_EQ(fp, nullptr);
    // This lookup uses the global registry, which holds the real units; the local one above holds
    // only the two test units.
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(6, &fp));
    const char* name = "unchanged";
    EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(fp, &name));
    EXPECT_STREQ(name, "Qualcomm MSM6100 style");
    BadBlockMgr* obj = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(fp, &f.params, &obj));
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(obj), nullptr);
    // The caller owns the object built through the callback and must release it with DeleteObj.
    obj->DeleteObj();

    name = "unchanged";
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&QueryNoName, &name));
    // A failed name query replaces the caller's pointer with null, unlike a failed construct,
    // which leaves its output alone.
    EXPECT_EQ(name, nullptr);
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&QueryNullName, &name));
    // This address is only compared and never used as an object. Any non-null value would do to
    // show that both failing calls leave obj unchanged.
    BadBlockMgr* untouched = reinterpret_cast<BadBlockMgr*>(&fp);
    obj = untouched;
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&QueryNoCtor, &f.params, &obj));
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&QueryNullCtor, &f.params, &obj));
    EXPECT_EQ(obj, untouched);
    EXPECT_EQ(f.Leaks(), "");
}

TEST(BBSchemeRegistry, UnitQueryAnswers) {
    BBSchemeQueryFn fp = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(273, &fp));
    void* a = nullptr;
    ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_UNIQUE_ID, &a));
    // The ID is returned in the pointer value itself, so it is converted to an integer and must
    // not be dereferenced.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a), 273u);
    ASSERT_TRUE(fp(BadBlockMgr::BB_QUERY_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), "..\\BBMgr_None_IgnoreBB");
    a = &fp;
    // Question 4 is not one that the unit answers: it returns false and must not write to the
    // output, which was set to a known address first.
    EXPECT_FALSE(fp((BadBlockMgr::BB_SUPPORT_QUERY_E)4, &a));
    EXPECT_EQ(a, &fp);
}

}  // namespace
