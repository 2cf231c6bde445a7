// KeyButtonsTest.cpp - the key buttons' tooltips and assigned marks, the G
// buttons' two layers and the reset of a profile, on the fixture skin.
#include <gtest/gtest.h>

#include <QWidget>

#include "ConfigTestSupport.h"
#include "FixtureSkin.h"
#include "KeyButtons.h"
#include "KeyCatalogue.h"
#include "support/TempFolder.h"

namespace {

using keys::KeyAssignment;

// Every text is its key in brackets, so the expected tooltips spell out which
// texts were put together.
class BracketTexts : public settings::TextSource {
  public:
    // Ignores the section and returns the key wrapped in brackets. For example, "KEY_PROMPT_SET"
    // becomes "[KEY_PROMPT_SET]", so each expected tooltip is the bracketed keys joined in the
    // order the code joins them.
    std::string Lookup(std::string_view, std::string_view key) const override {
        return "[" + std::string(key) + "]";
    }
};

// Builds an assignment with only type and data set. Every other field keeps KeyAssignment's
// default, which lets later checks compare whole records against KeyAssignment{} or a copy of this
// one.
KeyAssignment record(uint16_t type, int32_t data = 0) {
    KeyAssignment r;
    r.type = type;
    r.data = data;
    return r;
}

class KeyButtonsTest : public testing::Test {
  protected:
    // The block is allocated before KeyButtons is built because at() and the buttons both read
    // store.block. The skin is written into the temporary folder before SkinSheets::load reads it
    // back.
    void SetUp() override {
        store.block = std::make_unique<keys::AssignmentBlock>();
        const QString skin = QString::fromStdString(folder.path()) + "/";
        fixture::WriteSkin(skin);
        // The six sheets load in this order: normal, over, down, disable, color0, color1.
        // PlaceKeyButtons below gets s[0], s[1], s[2], s[0], s[3], so the normal sheet is passed
        // twice. The two colour sheets are passed separately.
        sheets =
            widgets::SkinSheets::load(skin,
                                      {"main_normal.jpg", "main_over.jpg", "main_down.jpg",
                                       "main_disable.jpg", "main_color0.jpg", "main_color1.jpg"},
                                      1.0);
        // The lambdas capture this and read profile and layer only when KeyButtons calls them. A
        // test switches what is shown by assigning the field and then calling a Show method.
        buttons = std::make_unique<keysui::KeyButtons>(
            store, texts, [this] { return profile; }, [this] { return layer; });
        // ASSERT_TRUE ends SetUp early if loading failed, so *sheets below is never read from an
        // empty optional.
        ASSERT_TRUE(sheets);
        const widgets::SkinSheets& s = *sheets;
        buttons->PlaceKeyButtons(&window, folder.file("Main.ini"),
                                 {&s[0], &s[1], &s[2], &s[0], &s[3]}, &s[4], &s[5]);
    }
    // Records are laid out 512 per profile. Profile 1, key index 30 is element 542. The cast to
    // size_t happens before the multiply.
    KeyAssignment& at(int p, int keyIndex) {
        return store.block->records[static_cast<size_t>(p) * 512 + keyIndex];
    }
    // Turns a position in KeyButtonTable into the record index of that button's key.
    static int indexOfPosition(int position) {
        return keys::CodeToIndex(keys::KeyButtonTable[position].key);
    }

    testsupport::TempFolder folder;
    QWidget window;
    keys::AssignmentStore store;
    BracketTexts texts;
    std::optional<widgets::SkinSheets> sheets;
    std::unique_ptr<keysui::KeyButtons> buttons;
    // Starts at profile 1, so records written to profiles 0 and 2 act as another profile until a
    // test changes this field.
    int profile = 1;
    int layer = 0;
};

TEST(DescribeAssignment, TooltipsAndMarksOfEachType) {
    keys::AssignmentStore store;
    store.block = std::make_unique<keys::AssignmentBlock>();
    store.macros.push_back(testing_config::makeMacro(7, u"Combo", {}));
    BracketTexts texts;
    // Every assigned tooltip starts with the name passed in ("A") followed by the bracketed set
    // prompt.
    const std::string set = "A[KEY_PROMPT_SET]";
    // These expectations go through the same BracketTexts as DescribeAssignment, so they follow
    // whatever KeyName and ShortKeyName build.
    const std::string keyB = keys::KeyName(0x30, texts);
    const std::string media0 = keys::KeyName(keys::MediaKeyList[0].key, texts);
    const std::string shortB = keys::ShortKeyName(0x30, texts);
    const std::string shortMedia0 = keys::ShortKeyName(keys::MediaKeyList[0].key, texts);
    struct Case {
        KeyAssignment record;
        std::string tooltip;
        bool assigned;
        std::string legend;  // the second legend on the cap
    } cases[] = {
        {record(keys::kAssignDefault), "A", false, ""},
        // Types without a target say only that the key is set, no ")".
        {record(keys::kAssignDisabled), set, true, "[KEY_SHORT_OFF]"},
        {record(keys::kAssignLaunch), set, true, "[KEY_SHORT_LAUNCH]"},
        {record(keys::kAssignStopMacro), set, true, "[KEY_SHORT_STOP_MACRO]"},
        {record(keys::kAssignTextBlock), set, true, "[KEY_SHORT_TEXT]"},
        {record(keys::kAssignKey, 0x30), set + "[KEY_PROMPT_SINGLE]" + keyB + ")", true, shortB},
        {record(keys::kAssignMacro, 0x30007), set + "[KEY_PROMPT_MACRO]Combo)", true,
         "[KEY_SHORT_MACRO]Combo"},
        // A macro id no macro has: the name stays empty.
        {record(keys::kAssignMacro, 9), set + "[KEY_PROMPT_MACRO])", true, "[KEY_SHORT_MACRO]"},
        {record(keys::kAssignMedia, 0), set + "[KEY_PROMPT_MEDIA]" + media0 + ")", true,
         shortMedia0},
        {record(keys::kAssignMedia, 99), set + "[KEY_PROMPT_MEDIA])", true, ""},
        {record(keys::kAssignFunction, 2), set + "[KEY_PROMPT_FUNCTION][FUNC_KEY_DESC3])", true,
         "[SHORT_FUNC_KEY_DESC3]"},
    };
    // The record type is streamed into each failure message, so a failing row can be told apart
    // from the others.
    for (const Case& c : cases) {
        const auto d = keysui::DescribeAssignment("A", c.record, store, texts);
        EXPECT_EQ(d.tooltip, c.tooltip) << "type " << c.record.type;
        EXPECT_EQ(d.assigned, c.assigned) << "type " << c.record.type;
        EXPECT_EQ(d.legend, c.legend) << "type " << c.record.type;
    }
    // Without a block the store holds no macros to name.
    store.block.reset();
    EXPECT_EQ(keysui::DescribeAssignment("A", record(keys::kAssignMacro, 7), store, texts).tooltip,
              set + "[KEY_PROMPT_MACRO])");
}

TEST_F(KeyButtonsTest, GButtonsShowTheRecordsOfTheCurrentLayer) {
    at(1, keys::kFirstGRecord) = record(keys::kAssignDisabled);          // G1, layer A
    at(1, keys::kFirstGRecord + 9 + 1) = record(keys::kAssignDisabled);  // G2, layer B
    buttons->ShowProfileAssignments();
    EXPECT_TRUE(buttons->gButton(0)->isChecked());
    EXPECT_FALSE(buttons->gButton(1)->isChecked());
    // A disabled G button has no target, so its tooltip ends at the set prompt with no ")".
    EXPECT_EQ(buttons->gButton(0)->toolTip(), "G1[KEY_PROMPT_SET]");

    layer = 1;
    // Layer is read through the lambda, so the G buttons are re-read for layer 1. G1 now finds no
    // assignment there, and its tooltip falls back to the bare name.
    buttons->ShowGButtonAssignments();
    EXPECT_FALSE(buttons->gButton(0)->isChecked());
    EXPECT_TRUE(buttons->gButton(1)->isChecked());
    EXPECT_EQ(buttons->gButton(0)->toolTip(), "G1");
    // On layer 1, G1's accessible name has a second part that G6's name does not.
    EXPECT_EQ(buttons->gButton(0)->accessibleName(), "G1 B1");
    EXPECT_EQ(buttons->gButton(5)->accessibleName(), "G6");
    EXPECT_EQ(buttons->recordOfControl(keys::GButtonTable[0]), keys::kFirstGRecord + 9);
}

TEST_F(KeyButtonsTest, KeyButtonsShowTheCurrentProfilesRecords) {
    // Profile 0 holds a disabled record and profile 1 a single-key record for the same key, so the
    // button's tooltip shows which profile is being read.
    const int a = indexOfPosition(0);
    at(0, a) = record(keys::kAssignDisabled);  // another profile
    at(1, a) = record(keys::kAssignKey, 0x30);
    buttons->ShowProfileAssignments();
    EXPECT_TRUE(buttons->keyButton(0)->isChecked());
    EXPECT_NE(buttons->keyButton(0)->toolTip().indexOf("[KEY_PROMPT_SINGLE]"), -1);

    profile = 0;
    buttons->ShowProfileAssignments();
    // Both profiles mark the button as checked. Only the tooltip and the sub-caption show that
    // profile 0's disabled record is the one being shown.
    EXPECT_TRUE(buttons->keyButton(0)->isChecked());
    EXPECT_EQ(buttons->keyButton(0)->toolTip().indexOf("[KEY_PROMPT_SINGLE]"), -1);
    EXPECT_EQ(buttons->keyButton(0)->subCaption(), "[KEY_SHORT_OFF]");

    // RefreshKeyButton shows the button unassigned, whatever its record says.
    buttons->RefreshKeyButton(a);
    EXPECT_FALSE(buttons->keyButton(0)->isChecked());
    EXPECT_EQ(buttons->keyButton(0)->subCaption(), "");
}

TEST_F(KeyButtonsTest, ResetZeroesOnlyTheCurrentProfilesButtonsAndLayer) {
    // A key index without a button on the keyboard picture.
    int noButton = -1;
    // Index 0 is skipped and the search stops at the first index in 1..255 that no KeyButtonTable
    // entry maps to.
    for (int i = 1; i < 256 && noButton < 0; ++i) {
        bool hasButton = false;
        for (const auto& b : keys::KeyButtonTable) hasButton |= keys::CodeToIndex(b.key) == i;
        if (!hasButton)
            noButton = i;
    }
    ASSERT_GE(noButton, 0);
    const KeyAssignment set = record(keys::kAssignDisabled);
    // Five records are set: a key with a button, a key without one, G1 on both layers and a key in
    // profile 2. Only the first and the layer A G1 are expected to be cleared.
    at(1, indexOfPosition(5)) = set;
    at(1, noButton) = set;
    at(1, keys::kFirstGRecord) = set;      // G1 on layer A (current)
    at(1, keys::kFirstGRecord + 9) = set;  // G1 on layer B
    at(2, indexOfPosition(5)) = set;       // another profile
    buttons->ShowProfileAssignments();

    int changed = 0;
    // The counter checks that the reset emits changed exactly once, not once per cleared record.
    QObject::connect(buttons.get(), &keysui::KeyButtons::changed, [&] { ++changed; });
    buttons->ResetProfileAssignments();

    EXPECT_EQ(at(1, indexOfPosition(5)), KeyAssignment{});
    // A G record keeps only its key identifier, as in a new profile.
    KeyAssignment g1;
    // gKeyIdentifier gives the aux value a fresh G record carries. Any other field still set would
    // make the comparison fail.
    g1.aux = keys::gKeyIdentifier(keys::kFirstGRecord);
    EXPECT_EQ(at(1, keys::kFirstGRecord), g1);
    EXPECT_EQ(at(1, noButton), set);
    EXPECT_EQ(at(1, keys::kFirstGRecord + 9), set);
    EXPECT_EQ(at(2, indexOfPosition(5)), set);
    EXPECT_FALSE(buttons->keyButton(5)->isChecked());
    EXPECT_FALSE(buttons->gButton(0)->isChecked());
    EXPECT_EQ(changed, 1);
}

TEST_F(KeyButtonsTest, AccessibleNameIsTheKeyNameAndCheckedIsTheMark) {
    at(1, indexOfPosition(0)) = record(keys::kAssignDisabled);
    buttons->ShowProfileAssignments();
    widgets::CPngButton* key = buttons->keyButton(0);
    // The accessible name must equal KeyName of the table's key, built with the same bracket
    // texts.
    EXPECT_EQ(key->accessibleName().toStdString(),
              keys::KeyName(keys::KeyButtonTable[0].key, texts));
    EXPECT_TRUE(key->isCheckable());
    EXPECT_TRUE(key->isChecked());
}

}  // namespace
