// Lattice nodes: one connection record per connected node, counted holds that a reset gives back,
// and failed calls that change nothing.
#include "mechanics/fe_element.h"

#include <gtest/gtest.h>

#include "mechanics/material.h"
#include "tests/support/error_text.h"
#include "tests/support/fake_run_services.h"
#include "tests/support/number_values.h"

namespace {

value Of(CScriptObject& object) { return value(&object); }

TEST(FEElementTest, ConnectingTwiceKeepsOneRecordWithTheLaterValues) {
  CStartedRoot started;
  CFEElement e(ValueList{NumberArray({1, 2, 3}), value(2.0)});
  CFEElement f{ValueList{}};
  value result;
  e.connect(result, nullptr, ValueList{Of(f)});
  EXPECT_EQ(result.ToObject(), &e);
  e.connect(result, nullptr, ValueList{Of(f), value(3), value(10.0), value(0.5), value(99)});
  ASSERT_EQ(e.Connections().size(), 1u);
  const CFEElement::Connection& c = e.Connections()[0];
  EXPECT_EQ(c.element, &f);
  EXPECT_EQ(c.flags, 3);
  EXPECT_EQ(c.springConstant, 10.0);
  EXPECT_EQ(c.damperConstant, 0.5);
  EXPECT_EQ(c.index, -1);
  // One hold for the one record (the value above has let go).
  result.Reset();
  EXPECT_EQ(f.GetRefCount(), 1);
  // Failed calls change nothing.
  CMaterial notANode;
  EXPECT_EQ(ErrorText([&] { e.connect(result, nullptr, ValueList{Of(notANode)}); }),
            L"E124: connect: argument 1 should be an object");
  EXPECT_EQ(ErrorText([&] { e.SetPosition(result, value(1), false); }),
            L"E137: position: vector of 3 elements expected");
  EXPECT_EQ(e.Connections().size(), 1u);
  EXPECT_EQ(e.Position().z, 3.0);
  // A reset gives the hold back and keeps the node itself.
  e.Reset();
  EXPECT_TRUE(e.Connections().empty());
  EXPECT_EQ(f.GetRefCount(), 0);
  EXPECT_EQ(e.Position().x, 1.0);
  EXPECT_EQ(e.Mass(), 2.0);
}

TEST(FEElementTest, TheMassIsReadOnlyFromExactlyTwoArguments) {
  CStartedRoot started;
  EXPECT_EQ(CFEElement(ValueList{NumberArray({1, 2, 3}), value(2.0), value(7.0)}).Mass(), 1.0);
  EXPECT_EQ(CFEElement(ValueList{NumberArray({1, 2, 3}), value(2.0)}).Mass(), 2.0);
}

}  // namespace
