/*
 * Exercises reading, limit checks and cloning of described fields through ReadValues, ReadSettings
 * and World::Instantiate. Two tables of JSON snippets run through Check, which loads each into a
 * fresh Sample and compares the outcome with the expected field path and reason. Two further tests
 * follow a fault out of nested records into the final error text, and make a source and its clone
 * disagree on their description.
 */
#include <cstdint>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/core/object.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// The one-byte underlying type is what bounds a Mode read as a number, so 255 loads although no
// enumerator has that value.
enum class Mode : std::uint8_t { Off, Low, High };

// One field of each integer width and sign, an enum, a float, and fields with limits.
struct Sample {
    // The order must follow Mode, since the position becomes the value. Static storage keeps the
    // names alive for the limits that point at them.
    static constexpr const char* kModes[] = {"Off", "Low", "High"};
    std::int8_t Small = 0;
    int Whole = 0;
    unsigned Count = 0;
    std::uint64_t Seed = 0;
    Mode Raw = Mode::Off;
    Mode Named = Mode::Off;
    float Ratio = 0;
    bool Flag = false;
    float Damage = 0;
    float Slope = 0;
    float Cell = 1;
    std::string Name = "x";
    std::string Id;
    Vector3 Extents{1, 1, 1};
    std::vector<int> Levels;
    std::optional<float> Delay;
    void Describe(FieldVisitor& v) {
        v.Field("Small", Small);
        v.Field("Whole", Whole);
        v.Field("Count", Count);
        v.Field("Seed", Seed);
        v.Field("Raw", Raw);
        v.Field("Named", Named, EnumNames(kModes));
        v.Field("Ratio", Ratio);
        v.Field("Flag", Flag);
        v.Field("Damage", Damage, Range(0, 1000));
        // The two limits combine into one range, from 0 inclusive to 90 exclusive.
        v.Field("Slope", Slope, AtLeast(0), Below(90));
        v.Field("Cell", Cell, Above(0));
        v.Field("Name", Name, NonEmpty);
        v.Field("Id", Id, Required);
        // On a vector the limit holds for each component, and on a list for each item, so errors
        // name an index.
        v.Field("Extents", Extents, Above(0));
        v.Field("Levels", Levels, Range(1, 3));
        v.Field("Delay", Delay, AtLeast(0));
    }
};

struct Case {
    const char* json;      // the fields beside "Id"
    const char* field;     // the faulty field's path; nullptr when the value fits
    const char* reason;    // part of the reason
};

void Check(const Case& c) {
    SCOPED_TRACE(c.json);
    Sample s;
    // The snippet is spliced in after "Id", so it must be a bare key and value. Supplying the
    // required Id keeps its absence from failing cases about something else.
    const Json j = Json::parse(std::string(R"({"Id": "a", )") + c.json + "}");
    try {
        ReadValues(j, s);
        EXPECT_EQ(c.field, nullptr) << "accepted";
    } catch (const FieldError& e) {
        // ASSERT leaves the function, so the comparison below does not run with a null field.
        ASSERT_NE(c.field, nullptr) << e.what();
        EXPECT_EQ(e.Field(), c.field) << e.what();
        EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(FieldRanges, IntegersAndEnumsMustFitTheirTypeAndFloatsMustBeFiniteNumbers) {
    // Values sit on and just past the edges of the types. 2147483648 fits int64 but not int, while
    // 18446744073709551615 does not fit int64 and takes the unsigned check in ReadSigned. 1e39 is
    // finite as a double but not as a float; inside Extents it is refused with the list as a
    // whole, hence no index in the path.
    const Case cases[] = {
        {R"("Small": 127)", nullptr, ""},
        {R"("Small": -128)", nullptr, ""},
        {R"("Small": 128)", "Small", "must be in -128..127, not 128"},
        {R"("Small": -129)", "Small", "must be in -128..127"},
        {R"("Whole": 2147483647)", nullptr, ""},
        {R"("Whole": 2147483648)", "Whole", "must be in -2147483648..2147483647"},
        {R"("Whole": -2147483649)", "Whole", "must be in"},
        {R"("Whole": 18446744073709551615)", "Whole", "must be in"},
        {R"("Whole": 1.5)", "Whole", "expected an integer"},
        {R"("Count": 4294967295)", nullptr, ""},
        {R"("Count": 4294967296)", "Count", "must be in 0..4294967295"},
        {R"("Count": -1)", "Count", "must be in 0..4294967295, not -1"},
        {R"("Seed": 18446744073709551615)", nullptr, ""},
        {R"("Seed": -1)", "Seed", "must be in 0..18446744073709551615"},
        {R"("Raw": 255)", nullptr, ""},
        {R"("Raw": 256)", "Raw", "must be in 0..255"},
        {R"("Raw": -1)", "Raw", "must be in 0..255"},
        {R"("Raw": "Low")", "Raw", "expected an integer (enum value)"},
        {R"("Ratio": 3.4e38)", nullptr, ""},
        {R"("Ratio": 1e39)", "Ratio", "must be a finite number"},
        {R"("Ratio": "1")", "Ratio", "expected a number"},
        {R"("Ratio": true)", "Ratio", "expected a number"},
        {R"("Ratio": null)", "Ratio", "expected a number"},
        {R"("Flag": 1)", "Flag", "expected a boolean"},
        {R"("Extents": [1, 2, 1e39])", "Extents", "expected a list of 3 numbers"},
    };
    for (const Case& c : cases) Check(c);
}

TEST(FieldLimits, AreCheckedAtLoadJustInsideAndJustOutside) {
    // Closed bounds admit their edge and open ones refuse it: 1000 passes for Damage, 90 fails for
    // Slope. A zero in Extents gets as far as the limit check, which names the component as
    // Extents[2].
    const Case cases[] = {
        {R"("Damage": 0)", nullptr, ""},
        {R"("Damage": 1000)", nullptr, ""},
        {R"("Damage": -0.001)", "Damage", "must be in 0..1000, not -0.001"},
        {R"("Damage": 1000.5)", "Damage", "must be in 0..1000"},
        {R"("Slope": 0)", nullptr, ""},
        {R"("Slope": 89.99)", nullptr, ""},
        {R"("Slope": 90)", "Slope", "must be >= 0 and < 90, not 90"},
        {R"("Slope": -1)", "Slope", "must be >= 0 and < 90"},
        {R"("Cell": 0.0001)", nullptr, ""},
        {R"("Cell": 0)", "Cell", "must be > 0, not 0"},
        {R"("Name": "a")", nullptr, ""},
        {R"("Name": "")", "Name", "must not be empty"},
        {R"("Named": "High")", nullptr, ""},
        {R"("Named": "Medium")", "Named", R"(expected one of "Off", "Low", "High", found "Medium")"},
        {R"("Named": 1)", "Named", "expected one of"},
        {R"("Extents": [1, 0.5, 2])", nullptr, ""},
        {R"("Extents": [1, 2, 0])", "Extents[2]", "must be > 0, not 0"},
        {R"("Levels": [1, 3])", nullptr, ""},
        {R"("Levels": [1, 4])", "Levels[1]", "must be in 1..3, not 4"},
        {R"("Delay": 0)", nullptr, ""},
        {R"("Delay": -1)", "Delay", "must be >= 0"},
        {R"("Dmg": 1)", "Dmg", "no such field"},
    };
    for (const Case& c : cases) Check(c);

    // Check supplies an Id, so the missing-field case is loaded by hand.
    Sample s;
    try {
        ReadValues(Json::parse(R"({"Damage": 5})"), s);
        ADD_FAILURE() << "a required field was left out";
    } catch (const FieldError& e) {
        EXPECT_EQ(e.Field(), "Id");
        EXPECT_EQ(e.Reason(), "missing");
    }
    ReadValues(Json::parse(R"({"Id": "b", "Named": "Low", "Delay": 2.5, "Small": -3})"), s);
    EXPECT_EQ(s.Named, Mode::Low);
    EXPECT_EQ(s.Delay, 2.5f);
    EXPECT_EQ(s.Small, -3);
}

TEST(FieldLimits, ASettingsFileFaultIsReportedInTheOneFormat) {
    struct File {
        Sample Inner;
        std::vector<Sample> List;
        void Describe(FieldVisitor& v) {
            v.Field("Inner", Inner);
            v.Field("List", List);
        }
    };
    test::TempDir dir;
    const std::string path = (dir / "settings.json").string();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read. The fault picks up its path on the way out: "Slope", then "[1].Slope", then
    // "List[1].Slope".
    std::ofstream(path) << R"({"comment": "ignored", "Inner": {"Id": "a"}, "List": [{"Id": "b"}, {"Id": "c", "Slope": 95}]})";
    File f;
    try {
        ReadSettings(LoadJsonFile(path), f, "settings.json", "Road");
        ADD_FAILURE() << "accepted";
    } catch (const LoadError& e) {
        EXPECT_STREQ(e.what(), "settings.json: object 'Road', field 'List[1].Slope': must be >= 0 and < 90, not 95");
        EXPECT_EQ(e.File(), "settings.json");
        EXPECT_EQ(e.ObjectPath(), "Road");
        EXPECT_EQ(e.ComponentName(), "");
        EXPECT_EQ(e.FieldName(), "List[1].Slope");
    }
    // Opening the file again truncates it, and the unfinished JSON must surface as a LoadError
    // too, not as the parser's own exception.
    std::ofstream(path) << R"({"Inner": )";
    EXPECT_THROW(ReadSettings(LoadJsonFile(path), f, "settings.json"), LoadError);
    EXPECT_EQ(LoadErrorText("a.json", "", "Door", "Speed", "bad"), "a.json: component 'Door', field 'Speed': bad");
}

namespace {
// Describes a second field once told to: a description that depends on state.
class Shifty : public Component {
    TETHER_COMPONENT(Shifty)
public:
    float A = 1, B = 2;
    // Extra is not described, so a clone does not receive it and keeps its default.
    bool Extra = false;
    void Describe(FieldVisitor& v) override {
        v.Field("A", A);
        if (Extra) v.Field("B", B);
    }
};
}  // namespace

TEST(FieldClone, ASourceDescribedDifferentlyFromItsCopyIsAnError) {
    ComponentRegistry::Instance().Register<Shifty>();
    World world;
    Object* original = world.CreateObject("Original");
    auto* s = original->AddComponent<Shifty>();
    s->A = 5;
    Object* copy = world.Instantiate(*original);
    EXPECT_EQ(copy->GetComponent<Shifty>()->A, 5.0f) << "alike descriptions copy";

    s->Extra = true;  // the copy starts with Extra false and describes one field fewer
    try {
        // The original now describes A and B but the new copy just A, so CopyFields sees 2 fields
        // against 1 and throws before copying.
        world.Instantiate(*original);
        ADD_FAILURE() << "cloned a component described differently";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Shifty"), std::string::npos) << e.what();
    }
}
