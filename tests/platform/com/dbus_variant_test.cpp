/*
 * Checks the conversion between CVariant values and D-Bus arguments, first in memory and then over
 * a bus. The in-memory tests pass tables of values and target signatures to ToDBusTyped and
 * compare the resulting tree, written out as text by DescribeTyped, with the expected text. The
 * wire test turns a table into arguments with ToDBusArgument, sends them in one call to the raw
 * echo, and converts the reply back with FromDBusArguments. It compares by position, so the order
 * of the table, the arguments and the reply must stay the same.
 */
#include <gtest/gtest.h>

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusSignature>

#include <cstdint>
#include <limits>

#include "platform/com/dbus_dispatch.h"
#include "platform/com/dbus_link.h"
#include "platform/com/dbus_variant.h"
#include "tests/platform/com/dbus_test_support.h"
#include "tests/platform/com/test_service_fixture.h"

namespace {

using namespace platform;
using orx_test::Describe;

// Arrays, structs and dictionary entries all start as this one shape, an array whose elements may
// differ in type. The signature given to the conversion decides which of them it becomes.
CVariant Arr(std::vector<CVariant> elements) { return CVariant::Array(VT_VARIANT, std::move(elements)); }
CVariant S(const wchar_t* text) { return CVariant::Bstr(text); }

// "i:2", "ai[i:1,i:2]", "v[s:x]": the signature and value of each node.
std::string DescribeTyped(const DBusTypedValue& v) {
  // Needs a non-empty signature, so the tests describe a result only after its conversion has
  // succeeded.
  const char code = v.signature.front();
  // Container nodes keep their value in items, basic nodes in basic. Dictionary entries lie flat
  // as key, value, key, value, so two entries of a{si} print as "a{si}[s:a,i:1,s:b,i:2]"; a
  // variant prints its content as a single item with its own signature.
  if (code == 'a' || code == '(' || code == 'v') {
    std::string text = v.signature + "[";
    for (std::size_t i = 0; i < v.items.size(); ++i) text += (i ? "," : "") + DescribeTyped(v.items[i]);
    return text + "]";
  }
  std::string value;
  // The unsigned codes are read as unsigned, or the largest t would print as -1 instead of
  // 18446744073709551615. The signed n, i and x take the default branch.
  switch (code) {
    case 'y': case 'q': case 'u': case 't': value = std::to_string(v.basic.toULongLong()); break;
    case 'b': value = v.basic.toBool() ? "true" : "false"; break;
    case 'd': value = std::to_string(v.basic.toDouble()); break;
    case 'o': value = v.basic.value<QDBusObjectPath>().path().toStdString(); break;
    case 'g': value = v.basic.value<QDBusSignature>().signature().toStdString(); break;
    case 's': value = v.basic.toString().toStdString(); break;
    default: value = std::to_string(v.basic.toLongLong()); break;
  }
  return v.signature + ":" + value;
}

struct CoercionCase {
  CVariant value;
  std::string signature;
  std::string expected;  // "" when the conversion must fail
};

TEST(DBusVariantTest, CoercesToTheDeclaredBasicTypes) {
  // A by-reference variant keeps the address of its target, so the target is a named local that
  // outlives the table.
  const CVariant seven = CVariant::I4(7);
  // The range check follows the rounding: 2147483647.4 becomes 2147483647 and fits i, while
  // 2147483647.5 becomes 2147483648 and is refused. Currency counts ten-thousandths, so Cy(25000)
  // is 2.5 and gives the even 2. An empty variant counts as 0, but Null has no value and fails,
  // even for a string.
  const CoercionCase cases[] = {
      // Reals round to the nearest integer, halves to even.
      {CVariant::R8(1.7), "i", "i:2"},
      {CVariant::R8(2.5), "i", "i:2"},
      {CVariant::R8(3.5), "i", "i:4"},
      {CVariant::R8(-2.5), "i", "i:-2"},
      {CVariant::R8(2147483647.4), "i", "i:2147483647"},
      {CVariant::R8(2147483647.5), "i", ""},
      {CVariant::Cy(25000), "i", "i:2"},
      {S(L" 42 "), "i", "i:42"},
      {S(L"1e3"), "x", "x:1000"},
      {S(L"abc"), "i", ""},
      {S(L""), "i", ""},
      {CVariant(), "i", "i:0"},
      {CVariant::Null(), "i", ""},
      {CVariant::ByRef(const_cast<CVariant*>(&seven)), "i", "i:7"},
      // Ranges are checked, also between signed and unsigned.
      {CVariant::UI4(4294967295u), "u", "u:4294967295"},
      {CVariant::UI4(4294967295u), "i", ""},
      {CVariant::I4(-1), "u", ""},
      {CVariant::I4(255), "y", "y:255"},
      {CVariant::I4(256), "y", ""},
      {CVariant::I4(-32768), "n", "n:-32768"},
      {CVariant::I4(32768), "n", ""},
      {CVariant::UI8(std::numeric_limits<std::uint64_t>::max()), "t", "t:18446744073709551615"},
      {CVariant::UI8(std::numeric_limits<std::uint64_t>::max()), "x", ""},
      {CVariant::R8(1e30), "x", ""},
      // Booleans are -1 (all bits for unsigned types) and 0.
      {CVariant::Bool(true), "i", "i:-1"},
      {CVariant::Bool(true), "y", "y:255"},
      {CVariant::Bool(true), "b", "b:true"},
      {CVariant::I4(0), "b", "b:false"},
      {CVariant::R8(0.1), "b", "b:true"},
      {S(L"TRUE"), "b", "b:true"},
      {S(L"0"), "b", "b:false"},
      {S(L"maybe"), "b", ""},
      {CVariant::I4(3), "d", "d:3.000000"},
      {S(L"2.5"), "d", "d:2.500000"},
      {CVariant::Cy(15000), "d", "d:1.500000"},
      {CVariant::I4(3), "s", "s:3"},
      {CVariant::R8(0.5), "s", "s:0.5"},
      {CVariant::Date(1.5), "s", "s:1899-12-31T12:00:00"},
      {CVariant::Null(), "s", ""},
      {S(L"/a/b"), "o", "o:/a/b"},
      {S(L"a/b"), "o", ""},
      {S(L"a{sv}"), "g", "g:a{sv}"},
      {S(L"a{"), "g", ""},
      {CVariant::I4(1), "h", ""},
      {Arr({CVariant::I4(1)}), "i", ""},
  };
  for (const CoercionCase& c : cases) {
    DBusTypedValue typed;
    // A new error for each case, so a code left by an earlier refusal cannot satisfy the check
    // below.
    ComError error;
    const bool converted = ToDBusTyped(c.value, c.signature, typed, error);
    const std::string label = Describe(c.value) + " to " + c.signature;
    if (c.expected.empty()) {
      EXPECT_FALSE(converted) << label << " gave " << DescribeTyped(typed);
      EXPECT_EQ(error.hr, E_INVALIDARG) << label;
    } else {
      // Stops the test at the first unexpected refusal, as there is then no result to describe.
      ASSERT_TRUE(converted) << label;
      EXPECT_EQ(DescribeTyped(typed), c.expected) << label;
    }
  }
}

TEST(DBusVariantTest, CoercesContainersElementWiseAndVariantsByTheirOwnType) {
  // A struct needs exactly as many elements as it has fields, and a dictionary entry must itself
  // be an array of two. One element that does not fit refuses the whole value, as the plain 1 in
  // the a(ii) case does. For v the tag picks the type: I1 widens to n because the D-Bus byte is
  // unsigned, and an array becomes av with every element wrapped again, at each depth.
  const CoercionCase cases[] = {
      {Arr({CVariant::I4(1), CVariant::R8(2.6), S(L"3")}), "ai", "ai[i:1,i:3,i:3]"},
      {Arr({Arr({CVariant::I4(1), CVariant::I4(2)}), Arr({CVariant::I4(3)})}), "aad", "aad[ad[d:1.000000,d:2.000000],ad[d:3.000000]]"},
      {Arr({CVariant::I4(1), S(L"x")}), "as", "as[s:1,s:x]"},
      {CVariant(), "ai", "ai[]"},
      {CVariant::I4(1), "ai", ""},
      {Arr({CVariant::I4(7), S(L"x")}), "(is)", "(is)[i:7,s:x]"},
      {Arr({CVariant::I4(7)}), "(is)", ""},
      {Arr({Arr({S(L"a"), CVariant::I4(1)}), Arr({S(L"b"), CVariant::I4(2)})}), "a{si}", "a{si}[s:a,i:1,s:b,i:2]"},
      {Arr({Arr({S(L"a")})}), "a{si}", ""},
      {Arr({S(L"a"), S(L"b")}), "a{ss}", ""},
      {CVariant::I4(5), "v", "v[i:5]"},
      {CVariant::I1(-1), "v", "v[n:-1]"},
      {CVariant::UI4(7), "v", "v[u:7]"},
      {CVariant::Bool(false), "v", "v[b:false]"},
      {CVariant::Cy(15000), "v", "v[d:1.500000]"},
      {CVariant::Date(0.0), "v", "v[s:1899-12-30T00:00:00]"},
      {CVariant(), "v", "v[s:]"},
      {Arr({CVariant::I4(1), Arr({S(L"a")})}), "v", "v[av[v[i:1],v[av[v[s:a]]]]]"},
      {CVariant::Dispatch(nullptr), "v", ""},
      {Arr({CVariant::I4(1), Arr({CVariant::I4(2), CVariant::I4(3)})}), "a(ii)", ""},
  };
  for (const CoercionCase& c : cases) {
    DBusTypedValue typed;
    ComError error;
    const bool converted = ToDBusTyped(c.value, c.signature, typed, error);
    const std::string label = Describe(c.value) + " to " + c.signature;
    if (c.expected.empty()) {
      EXPECT_FALSE(converted) << label << " gave " << DescribeTyped(typed);
    } else {
      ASSERT_TRUE(converted) << label;
      EXPECT_EQ(DescribeTyped(typed), c.expected) << label;
    }
  }
}

// Values go to the raw echo of the test service, which answers with the signature it received
// and the arguments untouched: both directions over a real bus.
class DBusVariantWireTest : public orx_test::TestServiceFixture {};

struct WireCase {
  std::string signature;
  CVariant value;
  std::string expected;  // Describe of the value received back
};

TEST_F(DBusVariantWireTest, ValuesCrossTheBusWithTheirDeclaredTypes) {
  // The tag that comes back follows the signature, not the tag that was sent: I4(200) sent as y
  // returns as UI1, and I4(1) sent as b returns as -1, the variant form of true. Variants arrive
  // unwrapped. The object path must stay the last case, because the check of its peer takes the
  // last value received.
  const WireCase cases[] = {
      {"y", CVariant::I4(200), "UI1:200"},
      {"b", CVariant::I4(1), "BOOL:-1"},
      {"n", CVariant::I4(-2), "I2:-2"},
      {"q", CVariant::I4(65535), "UI2:65535"},
      {"i", CVariant::R8(1.7), "I4:2"},
      {"u", CVariant::UI4(4294967295u), "UI4:4294967295"},
      {"x", CVariant::I8(-9000000000), "I8:-9000000000"},
      {"t", CVariant::UI8(18446744073709551615u), "UI8:18446744073709551615"},
      {"d", CVariant::R8(1.5), "R8:1.500000"},
      {"s", S(L"text"), "BSTR:text"},
      {"g", S(L"a{sv}"), "BSTR:a{sv}"},
      {"ai", Arr({CVariant::I4(1), CVariant::I4(2), CVariant::I4(3)}), "[I4:1,I4:2,I4:3]"},
      {"ad", Arr({CVariant::R8(1.5), CVariant::I4(2)}), "[R8:1.500000,R8:2.000000]"},
      {"as", Arr({S(L"a"), S(L"b")}), "[BSTR:a,BSTR:b]"},
      {"ay", Arr({CVariant::I4(1), CVariant::I4(255)}), "[UI1:1,UI1:255]"},
      {"av", Arr({CVariant::I4(1), S(L"x"), Arr({CVariant::R8(2.5)})}), "[I4:1,BSTR:x,[R8:2.500000]]"},
      {"aai", Arr({Arr({CVariant::I4(1), CVariant::I4(2)}), Arr({CVariant::I4(3)})}), "[[I4:1,I4:2],[I4:3]]"},
      {"ai", CVariant(), "[]"},
      {"aas", Arr({Arr({S(L"a")}), Arr({S(L"b"), S(L"c")})}), "[[BSTR:a],[BSTR:b,BSTR:c]]"},
      {"(ayi)", Arr({Arr({CVariant::I4(9)}), CVariant::I4(1)}), "[[UI1:9],I4:1]"},
      {"(is)", Arr({CVariant::I4(7), S(L"x")}), "[I4:7,BSTR:x]"},
      {"a(is)", Arr({Arr({CVariant::I4(1), S(L"a")}), Arr({CVariant::I4(2), S(L"b")})}), "[[I4:1,BSTR:a],[I4:2,BSTR:b]]"},
      {"a{si}", Arr({Arr({S(L"a"), CVariant::I4(1)}), Arr({S(L"b"), CVariant::I4(2)})}), "[[BSTR:a,I4:1],[BSTR:b,I4:2]]"},
      {"a{sv}", Arr({Arr({S(L"k"), Arr({CVariant::I4(1), CVariant::I4(2)})})}), "[[BSTR:k,[I4:1,I4:2]]]"},
      {"v", CVariant::I4(5), "I4:5"},
      {"v", Arr({CVariant::I4(1), Arr({CVariant::I4(2), CVariant::I4(3)})}), "[I4:1,[I4:2,I4:3]]"},
      {"o", S(L"/org/orrikan/TestService"), "OBJ:/org/orrikan/TestService"},
  };
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdWString(orx_test::kTestServiceRawName),
                                                     QString::fromStdWString(orx_test::kTestServiceRawPath),
                                                     QStringLiteral("org.orrikan.Raw"), QStringLiteral("Echo"));
  // The signature of a message is its arguments' signatures in a row, so this grows to "ybnq..."
  // in step with the call.
  std::string signature;
  for (const WireCase& c : cases) {
    QVariant argument;
    ComError error;
    ASSERT_TRUE(ToDBusArgument(c.value, c.signature, argument, error)) << c.signature;
    call << argument;
    signature += c.signature;
  }
  // The call blocks without running this thread's event loop, which works because the service
  // answers from a process of its own.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  QList<QVariant> args = reply.arguments();
  // One extra for the signature that the echo puts in front. A wrong count ends the test here,
  // since the values are matched to the cases by index.
  ASSERT_EQ(args.size(), static_cast<qsizetype>(std::size(cases)) + 1);
  // Shows that the types were right on the wire, which the values alone could not: an array sent
  // as av instead of ai would read back the same. Taking the signature off also lines up the
  // remaining arguments with the cases.
  EXPECT_EQ(args.takeFirst().toString().toStdString(), signature);

  ComError error;
  const DBusPeer peer{DBusLink::Session(error), orx_test::kTestServiceRawName};
  const std::vector<CVariant> received = FromDBusArguments(args, &peer);
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(Describe(received[i]), cases[i].expected) << cases[i].signature;
  }
  // An object path becomes an object of the same peer.
  const auto* object = dynamic_cast<const CDBusDispatch*>(received.back().Object().get());
  // Must hold before the next line uses the pointer.
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->BusName(), orx_test::kTestServiceRawName);
  // Without a peer it stays a text.
  EXPECT_EQ(Describe(FromDBusValue(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/a"))))), "BSTR:/a");
}

}  // namespace
