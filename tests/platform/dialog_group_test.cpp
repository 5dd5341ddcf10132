/*
 * Tests how a Dialog built from a DialogTemplate groups its controls: WS_GROUP starts a new group,
 * and GetNextDlgGroupItem steps through one group in template order, wrapping at its ends. It also
 * checks that plain check-box and radio entries get automatic button types. GroupDialog subclasses
 * control 11 in DoDataExchange, so the group walk must return the subclassing object.
 */
#include "platform/Controls.h"
#include "platform/Dialog.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Group A: 10 (starts the dialog without WS_GROUP), 11, 12 (an edit), 13.
// Group B: 20 (WS_GROUP), 21. Group C: 30 (WS_GROUP) alone.
const DialogTemplate kGroups{910, 200, 200, WS_POPUP, "Groups",
                             {{10, ControlKind::RadioButton, 0, 0, 20, 20, 0, "A1"},
                              {11, ControlKind::RadioButton, 0, 20, 20, 20, 0, "A2"},
                              {12, ControlKind::Edit, 0, 40, 20, 20, 0, ""},
                              {13, ControlKind::RadioButton, 0, 60, 20, 20, 0, "A3", false, true},
                              {20, ControlKind::RadioButton, 0, 80, 20, 20, WS_GROUP, "B1"},
                              {21, ControlKind::CheckBox, 0, 100, 20, 20, 0, "B2", true},
                              {30, ControlKind::Static, 0, 120, 20, 20, WS_GROUP, "C"}}};

class GroupDialog : public Dialog {
public:
    using Dialog::Dialog;
    Button member; // takes control 11's place

protected:
    // After subclassing, GetDlgItem(11) returns member, which the first test asserts before
    // walking the groups.
    void DoDataExchange() override { SubclassDlgItem(11, &member); }
};

} // namespace

TEST(DialogGroups, StepsWrapInsideTheGroupInTemplateOrder)
{
    Window owner;
    GroupDialog dlg(&kGroups, &owner);
    ASSERT_TRUE(dlg.Create(&owner));
    ASSERT_EQ(dlg.GetDlgItem(11), &dlg.member);

    struct Case { int from; bool previous; int to; };
    // Hidden (21) and disabled (13) controls are members like the others.
    const Case cases[] = {{10, false, 11}, {11, false, 12}, {13, false, 10}, {10, true, 13}, {12, true, 11},
                          {20, false, 21}, {21, false, 20}, {20, true, 21}, {30, false, 30}, {30, true, 30}};
    for (const Case& c : cases) {
        Window* next = dlg.GetNextDlgGroupItem(dlg.GetDlgItem(c.from), c.previous);
        ASSERT_NE(next, nullptr) << c.from;
        EXPECT_EQ(next->GetDlgCtrlID(), c.to) << c.from << (c.previous ? " back" : " forward");
    }

    // A control made in code joins at the end: the last group grows.
    Button extra;
    // Id 40 has no WS_GROUP, so it joins group C after control 30.
    extra.Create("", WS_VISIBLE, Rect(0, 140, 20, 160), &dlg, 40);
    EXPECT_EQ(dlg.GetNextDlgGroupItem(dlg.GetDlgItem(30)), &extra);
    EXPECT_EQ(dlg.GetNextDlgGroupItem(&extra), dlg.GetDlgItem(30));

    // Not a control of this dialog: no group.
    Button stranger;
    // A control outside this dialog, or null, gives null instead of a group neighbour.
    EXPECT_EQ(dlg.GetNextDlgGroupItem(&stranger), nullptr);
    EXPECT_EQ(dlg.GetNextDlgGroupItem(nullptr), nullptr);
}

TEST(DialogGroups, CheckAndRadioEntriesAreAutomaticUnlessTheyNameTheirType)
{
    static const DialogTemplate tpl{911, 100, 100, WS_POPUP, "",
                                    {{1, ControlKind::CheckBox, 0, 0, 10, 10, 0, ""},
                                     {2, ControlKind::RadioButton, 0, 10, 10, 10, WS_GROUP, ""},
                                     {3, ControlKind::CheckBox, 0, 20, 10, 10, BS_CHECKBOX, ""}}};
    Window owner;
    Dialog dlg(&tpl, &owner);
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_EQ(dlg.GetDlgItem(1)->GetStyle() & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(dlg.GetDlgItem(2)->GetStyle() & BS_TYPEMASK, BS_AUTORADIOBUTTON);
    EXPECT_TRUE(dlg.GetDlgItem(2)->GetStyle() & WS_GROUP);
    // An entry that names BS_CHECKBOX keeps it, and other style bits such as WS_GROUP survive the
    // defaulting.
    EXPECT_EQ(dlg.GetDlgItem(3)->GetStyle() & BS_TYPEMASK, BS_CHECKBOX);
}
