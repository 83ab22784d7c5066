/*
 * Parses short scripts under the name test.orx and checks the printed trees, the syntax errors and
 * the positions of nodes. Printed and ErrorOf in the fixture turn a parse into one string for the
 * table-driven tests, while At walks down a tree by child indexes for tests that look at single
 * nodes. The fixture sets up a fake main frame first, asks it for a file index and makes that file
 * the current one, then clears the position when it goes. The last tests sort the keywords by type
 * number into grammar roles, parse them in those roles, and check that the role sets cover the
 * keyword range.
 */
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>
#include <antlr/RecognitionException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

#include "lang/antlr_error.h"
#include "lang/ast_printer.h"
#include "lang/latin1.h"
#include "lang/line_ast.h"
#include "lang/script_parser.h"
#include "lang/script_parsing.h"
#include "lang/text_lexer.h"
#include "lang/token_names.h"
#include "script/error.h"
#include "script/source_position.h"
#include "tests/lang/token_dump.h"
#include "tests/support/fake_main_frame.h"

namespace {

// Texts parsed as the script "test.orx", which is the current source file.
class ParserTest : public ::testing::Test {
protected:
  // The frame has to be in place before a file index is asked for, because error texts find the
  // file's name through it.
  ParserTest() : scoped_(frame_) {
    fileIndex_ = frame_.GetFileIndex(L"test.orx");
    SetSourcePosition(fileIndex_, -1, -1);
  }
  ~ParserTest() override { SetSourcePosition(-1, -1, -1); }

  SyntaxTree Parse(const std::wstring& text) { return ParseText(text, fileIndex_); }

  // The printed trees of a text, or its syntax error after "<error> ".
  std::wstring Printed(const std::wstring& text) {
    // Only syntax errors are turned into text. Errors of the token stream and CError are of other
    // types, so they leave this function and fail the test that did not expect them.
    try {
      return PrintTrees(Parse(text));
    } catch (const antlr::RecognitionException& error) {
      return L"<error> " + Described(error);
    }
  }

  // The syntax error of a text as "message@line:col", or "<no error>".
  std::wstring ErrorOf(const std::wstring& text) {
    try {
      Parse(text);
    } catch (const antlr::RecognitionException& error) {
      return Described(error);
    }
    // Reached only when the parse succeeded; the tree itself is dropped.
    return L"<no error>";
  }

  // The runtime's message holds no position, so line and column are added from the exception. A
  // missing ";" in "break a;" becomes "expecting ;, found 'a'@1:7".
  static std::wstring Described(const antlr::RecognitionException& error) {
    return WidenLatin1(error.getMessage()) + L"@" + std::to_wstring(error.getLine()) + L":" +
           std::to_wstring(error.getColumn());
  }

  // Declared before scoped_, which refers to it: members are built in this order and destroyed in
  // reverse, so the frame outlives its registration.
  FakeMainFrame frame_;
  ScopedMainFrame scoped_;
  std::int32_t fileIndex_ = -1;
};

// The node reached from a root by child indexes (0: first child); null where there is none.
const LineAST* At(const antlr::RefAST& root, std::initializer_list<int> path) {
  antlr::RefAST node = root;
  // An empty path gives the root itself, and {0, 1} gives the second child of the first child.
  for (const int index : path) {
    // Once a step finds nothing the node stays null through the remaining steps, so a path that is
    // too long is harmless.
    node = node ? node->getFirstChild() : antlr::RefAST();
    for (int i = 0; i < index && node; ++i) node = node->getNextSibling();
  }
  // The plain pointer does not keep the node alive, so the caller must hold the tree while using
  // it. The cast also gives null for a node that is not a LineAST.
  return dynamic_cast<const LineAST*>(node.get());
}

SourcePosition PositionOf(const LineAST* node) {
  // The node's own fields are read instead of calling GetPosition, which would answer with a
  // child's position for a node whose line is unset. A missing node gives -2, which differs both
  // from an unset position (-1) and from a made node's 0.
  return node != nullptr ? SourcePosition{node->line, node->column, node->fileIndex}
                         : SourcePosition{-2, -2, -2};
}

// ---------------------------------------------------------------------------------------------
// Trees

struct TreeCase {
  // In the expected tree a node with children is written "#(node child child)" and a leaf as its
  // bare text. Statements follow one another with a space between them, so "a; b;" gives "a b" and
  // a script without statements gives an empty string.
  const wchar_t* source;
  const wchar_t* tree;
};

// Test names show the source, in characters that test names may carry.
std::string SourceName(const wchar_t* source) {
  return *source == L'\0' ? std::string("<empty>") : EscapedText(source);
}

void PrintTo(const TreeCase& c, std::ostream* out) { *out << SourceName(c.source); }

// ParserTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TreeTest : public ParserTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(TreeTest, BuildsTheTree) {
  EXPECT_EQ(Printed(GetParam().source), GetParam().tree) << NarrowLatin1(GetParam().source);
}

// A lone ";" leaves no node in a statement list, but becomes EMPTY_STAT where a body is required,
// as in "while (c) ;". Parameter lists, bodies and the three clauses of a "for" are present even
// when empty, so child indexes stay fixed. An "else" belongs to the nearest "if". Braces at the
// start of a statement are a block when they hold statements or nothing, and a vector when they
// hold expressions separated by commas: "{ }" is BLOCK, while "{ {}, 1 };" is a VECTOR_EXPR whose
// first element is an empty vector.
INSTANTIATE_TEST_SUITE_P(Statements, TreeTest, ::testing::Values(
  TreeCase{L"", L""},
  TreeCase{L";;;", L""},
  TreeCase{L"a; b;", L"a b"},
  TreeCase{L"var a;", L"#(var a)"},
  TreeCase{L"var a = b;", L"#(var a b)"},
  TreeCase{L"ivar m = 1;", L"#(ivar m 1)"},
  TreeCase{L"function f(a, b) { return a; };",
           L"#(function f #(FORMAL_ARGLIST a b) #(BODY #(return a)))"},
  TreeCase{L"function f { };", L"#(function f FORMAL_ARGLIST BODY)"},
  TreeCase{L"function f() { };", L"#(function f FORMAL_ARGLIST BODY)"},
  TreeCase{L"class C(n) { ivar m = n; function g() { return m; }; };",
           L"#(class C #(FORMAL_ARGLIST n) #(BODY #(ivar m n) "
           L"#(function g FORMAL_ARGLIST #(BODY #(return m)))))"},
  TreeCase{L"if (a) if (b) x; else y;", L"#(if a #(if b x y))"},
  TreeCase{L"if (a) x; else y;", L"#(if a x y)"},
  TreeCase{L"if (c) ; else s;", L"#(if c EMPTY_STAT s)"},
  TreeCase{L"if (c) ;", L"#(if c EMPTY_STAT)"},
  TreeCase{L"if (a) if (b) ; else s;", L"#(if a #(if b EMPTY_STAT s))"},
  TreeCase{L"{ ; x; ; }", L"#(BLOCK x)"},
  TreeCase{L"if (c) s;", L"#(if c s)"},
  TreeCase{L"if (c) s; else ;", L"#(if c s EMPTY_STAT)"},
  TreeCase{L"if (a) var b = 1;", L"#(if a #(var b 1))"},
  TreeCase{L"while (c) ;", L"#(while c EMPTY_STAT)"},
  TreeCase{L"while (c) function f() { };", L"#(while c #(function f FORMAL_ARGLIST BODY))"},
  TreeCase{L"return;", L"return"},
  TreeCase{L"return a;", L"#(return a)"},
  TreeCase{L"break;", L"break"},
  TreeCase{L"continue;", L"continue"},
  TreeCase{L"while (c) { if (d) continue; x; }", L"#(while c #(BLOCK #(if d continue) x))"},
  TreeCase{L"{ }", L"BLOCK"},
  TreeCase{L"{ a; b; }", L"#(BLOCK a b)"},
  TreeCase{L"{ };", L"BLOCK"},
  TreeCase{L"{ { { a; } } b; }", L"#(BLOCK #(BLOCK #(BLOCK a)) b)"},
  TreeCase{L"{a, b, c};", L"#(VECTOR_EXPR a b c)"},
  TreeCase{L"{ {1, 2}; }", L"#(BLOCK #(VECTOR_EXPR 1 2))"},
  TreeCase{L"{ {}, 1 };", L"#(VECTOR_EXPR VECTOR_EXPR 1)"},
  TreeCase{L"{ { {} }, { a } };", L"#(VECTOR_EXPR #(VECTOR_EXPR VECTOR_EXPR) #(VECTOR_EXPR a))"},
  TreeCase{L"{ {} x; }", L"#(BLOCK BLOCK x)"},
  TreeCase{L"{ var v = {1}; }", L"#(BLOCK #(var v #(VECTOR_EXPR 1)))"},
  TreeCase{L"for (;;) x;", L"#(for FOR_INIT FOR_CONDITION FOR_ITERATOR x)"},
  TreeCase{L"for (;;) ;", L"#(for FOR_INIT FOR_CONDITION FOR_ITERATOR EMPTY_STAT)"},
  TreeCase{L"for (var i = a; c; d, e) x;",
           L"#(for #(FOR_INIT #(var i a)) #(FOR_CONDITION c) #(FOR_ITERATOR #(ELIST d e)) x)"},
  TreeCase{L"for (a, b; ; ) x;", L"#(for #(FOR_INIT #(ELIST a b)) FOR_CONDITION FOR_ITERATOR x)"},
  TreeCase{L"for (i = 0; i < 3; i++) print(i);",
           L"#(for #(FOR_INIT #(ELIST #(= 0 i))) #(FOR_CONDITION #(< i 3)) "
           L"#(FOR_ITERATOR #(ELIST #(POST_INC i))) #(print i))"},
  TreeCase{L"switch (k) { case a: case b: x; break; default: y; }",
           L"#(switch k #(CASE_GROUP #(case a) #(case b) #(SLIST x break)) "
           L"#(CASE_GROUP default #(SLIST y)))"},
  TreeCase{L"switch (k) { }", L"#(switch k)"},
  TreeCase{L"switch (k) { case a: }", L"#(switch k #(CASE_GROUP #(case a) SLIST))"},
  TreeCase{L"switch (k) { default: case 1 + 1: ; { x; } }",
           L"#(switch k #(CASE_GROUP default #(case #(+ 1 1)) #(SLIST #(BLOCK x))))"}
));

// "*" binds tighter than "/" and "%", unlike in C: "a / b * c" divides a by the product. The other
// binary operators group to the left. Assignment groups to the right and puts the value before the
// target, so "a = b = c" is #(= #(= c b) a); the parser accepts any expression as a target, even
// "1 = 2". Postfix operators bind tighter than a sign, so "-a++" negates the result of a++. After
// a dot, the node's type depends on whether a plain name, a string, a property keyword or a method
// keyword follows.
INSTANTIATE_TEST_SUITE_P(Expressions, TreeTest, ::testing::Values(
  TreeCase{L"a / b * c;", L"#(/ a #(* b c))"},
  TreeCase{L"a * b / c;", L"#(/ #(* a b) c)"},
  TreeCase{L"a % b * c;", L"#(% a #(* b c))"},
  TreeCase{L"a / b / c;", L"#(/ #(/ a b) c)"},
  TreeCase{L"a / b % c;", L"#(% #(/ a b) c)"},
  TreeCase{L"a - b + c;", L"#(+ #(- a b) c)"},
  TreeCase{L"a < b < c;", L"#(< #(< a b) c)"},
  TreeCase{L"a >= b <= c > d;", L"#(> #(<= #(>= a b) c) d)"},
  TreeCase{L"a != b == c;", L"#(== #(!= a b) c)"},
  TreeCase{L"a >> b << c;", L"#(<< #(>> a b) c)"},
  TreeCase{L"a || b && c | d ^ e & f == g < h << i + j / k * l;",
           L"#(|| a #(&& b #(| c #(^ d #(& e #(== f #(< g #(<< h #(+ i #(/ j #(* k l)))))))))))"},
  TreeCase{L"a * b / c % d - e >> f > g != h & i ^ j | k && l || m;",
           L"#(|| #(&& #(| #(^ #(& #(!= #(> #(>> #(- #(% #(/ #(* a b) c) d) e) f) g) h) i) j) "
           L"k) l) m)"},
  TreeCase{L"a = b = c;", L"#(= #(= c b) a)"},
  TreeCase{L"x += 1;", L"#(+= 1 x)"},
  TreeCase{L"x -= 1; x *= 2; x /= 3; x %= 4;", L"#(-= 1 x) #(*= 2 x) #(/= 3 x) #(%= 4 x)"},
  TreeCase{L"v.x *= 2;", L"#(*= 2 #(T_DOT v x))"},
  TreeCase{L"1 = 2;", L"#(= 2 1)"},
  TreeCase{L"a + b = c;", L"#(= c #(+ a b))"},
  TreeCase{L"a ? b : c = d;", L"#(= d #(? a b c))"},
  TreeCase{L"a ? b = 1 : c;", L"#(? a #(= 1 b) c)"},
  TreeCase{L"a ? b : c ? d : e;", L"#(? a b #(? c d e))"},
  TreeCase{L"a || b ? c : d;", L"#(? #(|| a b) c d)"},
  TreeCase{L"-a * b;", L"#(* #(UNARY_MIN a) b)"},
  TreeCase{L"-(-x);", L"#(UNARY_MIN #(UNARY_MIN x))"},
  TreeCase{L"+x; ~x; !x;", L"#(UNARY_PLUS x) #(~ x) #(! x)"},
  TreeCase{L"-x.y;", L"#(UNARY_MIN #(T_DOT x y))"},
  TreeCase{L"!f(x);", L"#(! #(FUNCTION_CALL f x))"},
  TreeCase{L"-a++;", L"#(UNARY_MIN #(POST_INC a))"},
  TreeCase{L"x++; x--;", L"#(POST_INC x) #(POST_DEC x)"},
  TreeCase{L"a.b++;", L"#(POST_INC #(T_DOT a b))"},
  TreeCase{L"f();", L"#(FUNCTION_CALL f)"},
  TreeCase{L"f(1, 2);", L"#(FUNCTION_CALL f 1 2)"},
  TreeCase{L"f(x)(y);", L"#(FUNCTION_CALL #(FUNCTION_CALL f x) y)"},
  TreeCase{L"(a);", L"a"},
  TreeCase{L"((a + b));", L"#(+ a b)"},
  TreeCase{L"a[1][2];", L"#(INDEX_OP #(INDEX_OP a 1) 2)"},
  TreeCase{L"a[i = 1];", L"#(INDEX_OP a #(= 1 i))"},
  TreeCase{L"obj.\"x\";", L"#(T_DOT_STR obj \"x\")"},
  TreeCase{L"obj.\"count\"(1);", L"#(FUNCTION_CALL #(T_DOT_STR obj \"count\") 1)"},
  TreeCase{L"obj.mass;", L"#(T_DOT_BUILD_IN_PROPERTY obj mass)"},
  TreeCase{L"obj.count();", L"#(T_DOT_BUILD_IN_METHOD obj count)"},
  TreeCase{L"a.b.c;", L"#(T_DOT #(T_DOT a b) c)"},
  TreeCase{L"obj.move(1, 2, 3);", L"#(T_DOT_BUILD_IN_METHOD obj #(move 1 2 3))"},
  TreeCase{L"obj.f(1);", L"#(FUNCTION_CALL #(T_DOT obj f) 1)"},
  TreeCase{L"f(x).y[2]++;", L"#(POST_INC #(INDEX_OP #(T_DOT #(FUNCTION_CALL f x) y) 2))"},
  TreeCase{L"a[0].color.x = 1;",
           L"#(= 1 #(T_DOT #(T_DOT_BUILD_IN_PROPERTY #(INDEX_OP a 0) color) x))"},
  TreeCase{L"x = {};", L"#(= VECTOR_EXPR x)"},
  TreeCase{L"x = {1, 2, 3, 4};", L"#(= #(VECTOR_EXPR 1 2 3 4) x)"},
  TreeCase{L"{1, {2}}[0];", L"#(INDEX_OP #(VECTOR_EXPR 1 #(VECTOR_EXPR 2)) 0)"},
  TreeCase{L"true; false; factory; scene; simulator; self;",
           L"true false factory scene simulator self"},
  TreeCase{L"scene.camera; simulator.run(10);",
           L"#(T_DOT_BUILD_IN_PROPERTY scene camera) #(T_DOT_BUILD_IN_METHOD simulator #(run 10))"},
  TreeCase{L"self.x = factory.color;",
           L"#(= #(T_DOT_BUILD_IN_PROPERTY factory color) #(T_DOT self x))"},
  TreeCase{L"b.position = {0, 1, 0};",
           L"#(= #(VECTOR_EXPR 0 1 0) #(T_DOT_BUILD_IN_PROPERTY b position))"}
));

// A built-in function is the root of its own call, with the arguments as its children and no
// FUNCTION_CALL node; without arguments it is a bare leaf. The same keyword may also follow a dot:
// "createObject(1)" stands alone, while "obj.createObject(1)" puts that same subtree under
// T_DOT_BUILD_IN_METHOD.
INSTANTIATE_TEST_SUITE_P(Builtins, TreeTest, ::testing::Values(
  TreeCase{L"print();", L"print"},
  TreeCase{L"print(\"a\", 1, b);", L"#(print \"a\" 1 b)"},
  TreeCase{L"print(a = 3);", L"#(print #(= 3 a))"},
  TreeCase{L"array(); WaitFrame();", L"array WaitFrame"},
  TreeCase{L"Box(1, 2, 3, 4, 5, 6, 7);", L"#(Box 1 2 3 4 5 6 7)"},
  TreeCase{L"print(Box(1, 2, 3));", L"#(print #(Box 1 2 3))"},
  TreeCase{L"Box({0,0,0}, 1, 2, 3);", L"#(Box #(VECTOR_EXPR 0 0 0) 1 2 3)"},
  TreeCase{L"RGB(1, 2, 3).x;", L"#(T_DOT #(RGB 1 2 3) x)"},
  TreeCase{L"var b = Box(1, 2, 3); b.mass *= 2;",
           L"#(var b #(Box 1 2 3)) #(*= 2 #(T_DOT_BUILD_IN_PROPERTY b mass))"},
  TreeCase{L"createObject(1); obj.createObject(1);",
           L"#(createObject 1) #(T_DOT_BUILD_IN_METHOD obj #(createObject 1))"},
  TreeCase{L"a.count(); a.size;",
           L"#(T_DOT_BUILD_IN_METHOD a count) #(T_DOT_BUILD_IN_PROPERTY a size)"},
  TreeCase{L"o.delay(1);", L"#(T_DOT_BUILD_IN_METHOD o #(delay 1))"},
  TreeCase{L"pitchYawRollToQuaternion(); pitchYawRollToQuaternion(p, y, r);",
           L"pitchYawRollToQuaternion #(pitchYawRollToQuaternion p y r)"},
  TreeCase{L"rand();", L"rand"},
  TreeCase{L"min(a, max(b, c));", L"#(min a #(max b c))"},
  TreeCase{L"pow(a, 2); sqrt(x + 1);", L"#(pow a 2) #(sqrt #(+ x 1))"}
));

// Literals are printed with their quotes, although the lexer's tokens hold only the text between
// them. A negative number is a UNARY_MIN over a positive literal, since the sign is no part of the
// number. Constants match in exact case, so "sim_rk4a" is an ordinary name that happens to print
// the same way.
INSTANTIATE_TEST_SUITE_P(Constants, TreeTest, ::testing::Values(
  TreeCase{L"42; 0x1F; 1.5e3; 'c'; \"text\";", L"42 0x1F 1.5e3 'c' \"text\""},
  TreeCase{L"-5;", L"#(UNARY_MIN 5)"},
  TreeCase{L"print(newline);", L"#(print newline)"},
  TreeCase{L"x = version;", L"#(= version x)"},
  TreeCase{L"simulator.method = SIM_RK4A;",
           L"#(= SIM_RK4A #(T_DOT_BUILD_IN_PROPERTY simulator method))"},
  TreeCase{L"b.detectCollision = DETECT_COLLISION_ALL;",
           L"#(= DETECT_COLLISION_ALL #(T_DOT_BUILD_IN_PROPERTY b detectCollision))"},
  TreeCase{L"sim_rk4a;", L"sim_rk4a"}
));

// ---------------------------------------------------------------------------------------------
// Syntax errors

struct ErrorCase {
  const wchar_t* source;
  const wchar_t* error;  // message@line:column
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << SourceName(c.source); }

class SyntaxErrorTest : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SyntaxErrorTest, FailsAtTheOffendingToken) {
  // The comparison covers message and position together, so an error found one token too late
  // fails even when its wording is right.
  EXPECT_EQ(ErrorOf(GetParam().source), GetParam().error) << NarrowLatin1(GetParam().source);
}

// A missing fixed token is a mismatch ("expecting ..."); a token that no choice accepts is "no
// viable alternative" ("unexpected ...").
TEST_P(SyntaxErrorTest, KindFollowsTheMessage) {
  // Runs over the same tables as the test above, but looks at the exception's type, which the
  // printed text does not show.
  const std::wstring expected = GetParam().error;
  try {
    Parse(GetParam().source);
    ADD_FAILURE() << "no error";
  } catch (const antlr::MismatchedTokenException&) {
    // rfind with a start of 0 can match only at the beginning, so this asks whether the text
    // starts with the prefix. "unexpected end of file" belongs to the second kind in the same way.
    EXPECT_EQ(expected.rfind(L"expecting ", 0), 0u) << expected;
  } catch (const antlr::NoViableAltException&) {
    EXPECT_EQ(expected.rfind(L"unexpected ", 0), 0u) << expected;
  }
}

// A token that can begin no statement ends the statement list, so the complaint is about what
// should follow the list: EOF at the top level, "}" inside a body. Functions need a ";" after the
// closing brace, which blocks do not: "function f(a) { return a; }" fails at column 28, one past
// its end, where the found text is empty. "{ a }" without a ";" inside is taken for a vector of
// one element, so in "{ a }\nb;" the error lies at "b" on the next line and not at the brace.
INSTANTIATE_TEST_SUITE_P(Statements, SyntaxErrorTest, ::testing::Values(
  ErrorCase{L"var a, b;", L"unexpected token: ,@1:6"},
  ErrorCase{L"var a = b, c = d;", L"expecting ;, found ','@1:10"},
  ErrorCase{L"break a;", L"expecting ;, found 'a'@1:7"},
  ErrorCase{L"continue 1;", L"expecting ;, found '1'@1:10"},
  ErrorCase{L"var count = 1;", L"expecting IDENT, found 'count'@1:5"},
  ErrorCase{L"var print;", L"expecting IDENT, found 'print'@1:5"},
  ErrorCase{L"function Box() { };", L"expecting IDENT, found 'Box'@1:10"},
  ErrorCase{L"var SIM_RK1;", L"expecting IDENT, found 'SIM_RK1'@1:5"},
  ErrorCase{L"}", L"expecting EOF, found '}'@1:1"},
  ErrorCase{L"a;\nelse b;", L"expecting EOF, found 'else'@2:1"},
  ErrorCase{L"case 1: x;", L"expecting EOF, found 'case'@1:1"},
  ErrorCase{L"size = a;", L"expecting EOF, found 'size'@1:1"},
  ErrorCase{L"delay(1);", L"expecting EOF, found 'delay'@1:1"},
  ErrorCase{L"++x;", L"expecting EOF, found '++'@1:1"},
  ErrorCase{L"x = 1", L"unexpected end of file@1:6"},
  ErrorCase{L"function f(a) { return a; }", L"expecting ;, found ''@1:28"},
  ErrorCase{L"function f(a) { return a; } g;", L"expecting ;, found 'g'@1:29"},
  ErrorCase{L"function f() { else; };", L"expecting }, found 'else'@1:16"},
  ErrorCase{L"function f;", L"unexpected token: ;@1:11"},
  ErrorCase{L"function f(1) { };", L"unexpected token: 1@1:12"},
  ErrorCase{L"function f(a,) { };", L"expecting IDENT, found ')'@1:14"},
  ErrorCase{L"function f(a b) { };", L"expecting ), found 'b'@1:14"},
  ErrorCase{L"if a;", L"expecting (, found 'a'@1:4"},
  ErrorCase{L"if (a) else b;", L"unexpected token: else@1:8"},
  ErrorCase{L"if (a) x; size;", L"unexpected token: size@1:11"},
  ErrorCase{L"while (c) }", L"unexpected token: }@1:11"},
  ErrorCase{L"return );", L"unexpected token: )@1:8"},
  ErrorCase{L"for (;;)", L"unexpected end of file@1:9"},
  ErrorCase{L"for (:;;) x;", L"unexpected token: :@1:6"},
  ErrorCase{L"for (; :;) x;", L"unexpected token: :@1:8"},
  ErrorCase{L"for (;; ;) x;", L"unexpected token: ;@1:9"},
  ErrorCase{L"for (x y;;) x;", L"unexpected token: y@1:8"},
  ErrorCase{L"for (var i, j;;) x;", L"unexpected token: ,@1:11"},
  ErrorCase{L"switch (k) { x; }", L"expecting }, found 'x'@1:14"},
  ErrorCase{L"switch (k) { case 1 }", L"expecting :, found '}'@1:21"},
  ErrorCase{L"switch (k) case 1: x;", L"expecting {, found 'case'@1:12"},
  ErrorCase{L"{ a }\nb;", L"unexpected token: b@2:1"},
  // A block whose statement has ended with ";" is no vector: its errors are its own.
  ErrorCase{L"{ a; b }", L"expecting ;, found '}'@1:8"},
  ErrorCase{L"if (0) {\n  x = 1;\n  y = ;\n}", L"unexpected token: ;@3:7"},
  ErrorCase{L"{ { a; } b c; }", L"unexpected token: c@1:12"},
  ErrorCase{L"a;\n  b c;", L"unexpected token: c@2:5"}
));

// A prefix operator cannot follow another one directly, so "- -x" fails although "-(-x)" parses,
// and "++" exists only after its operand. Lists accept no comma before the closing bracket. In
// "obj.1" the lexer has already made ".1" a number, so the error names ".1" at column 4 and not a
// "1" after a dot.
INSTANTIATE_TEST_SUITE_P(Expressions, SyntaxErrorTest, ::testing::Values(
  ErrorCase{L"- -x;", L"unexpected token: -@1:3"},
  ErrorCase{L"!!x;", L"unexpected token: !@1:2"},
  ErrorCase{L"-~x;", L"unexpected token: ~@1:2"},
  ErrorCase{L"x = ++x;", L"unexpected token: ++@1:5"},
  ErrorCase{L"x++ ++;", L"unexpected token: ++@1:5"},
  ErrorCase{L"x-- --;", L"unexpected token: --@1:5"},
  ErrorCase{L"f(1,);", L"unexpected token: )@1:5"},
  ErrorCase{L"f(1;", L"expecting ), found ';'@1:4"},
  ErrorCase{L"a[1, 2];", L"expecting ], found ','@1:4"},
  ErrorCase{L"a[];", L"unexpected token: ]@1:3"},
  ErrorCase{L"(a;", L"expecting ), found ';'@1:3"},
  ErrorCase{L"a ? b;", L"expecting :, found ';'@1:6"},
  ErrorCase{L"obj.Box;", L"unexpected token: Box@1:5"},
  ErrorCase{L"obj.sin(1);", L"unexpected token: sin@1:5"},
  ErrorCase{L"obj.print(1);", L"unexpected token: print@1:5"},
  ErrorCase{L"obj.1;", L"unexpected token: .1@1:4"},
  ErrorCase{L"obj.;", L"unexpected token: ;@1:5"},
  ErrorCase{L"{1, 2,};", L"unexpected token: }@1:7"},
  ErrorCase{L"{1 2};", L"unexpected token: 2@1:4"},
  ErrorCase{L"{1; 2};", L"expecting ;, found '}'@1:6"},
  ErrorCase{L"x = {,};", L"unexpected token: ,@1:6"},
  ErrorCase{L"a b;", L"unexpected token: b@1:3"},
  ErrorCase{L"x = ;", L"unexpected token: ;@1:5"},
  ErrorCase{L"x = delay(1);", L"unexpected token: delay@1:5"},
  ErrorCase{L"x = size;", L"unexpected token: size@1:5"},
  ErrorCase{L"x = var;", L"unexpected token: var@1:5"},
  ErrorCase{L"a = b = ;", L"unexpected token: ;@1:9"}
));

// A built-in function cannot be named without being called, so "Box;" fails at the ";" where "("
// is due. Functions with a fixed number of arguments report the separator they need: "pow(2)"
// lacks a ",", while "sin(1, 2)" should have closed at column 6. Functions that take any number
// still refuse an empty place between commas.
INSTANTIATE_TEST_SUITE_P(Builtins, SyntaxErrorTest, ::testing::Values(
  ErrorCase{L"Box;", L"expecting (, found ';'@1:4"},
  ErrorCase{L"print \"x\";", L"expecting (, found 'x'@1:7"},
  ErrorCase{L"print(,);", L"unexpected token: ,@1:7"},
  ErrorCase{L"Box(;", L"unexpected token: ;@1:5"},
  ErrorCase{L"Box(1 2);", L"unexpected token: 2@1:7"},
  ErrorCase{L"Box(1,);", L"unexpected token: )@1:7"},
  ErrorCase{L"a.count;", L"expecting (, found ';'@1:8"},
  ErrorCase{L"b.clear", L"expecting (, found ''@1:8"},
  ErrorCase{L"sin(1, 2);", L"expecting ), found ','@1:6"},
  ErrorCase{L"sqrt();", L"unexpected token: )@1:6"},
  ErrorCase{L"syncExtLock();", L"unexpected token: )@1:13"},
  ErrorCase{L"pow(2);", L"expecting ,, found ')'@1:6"},
  ErrorCase{L"max(1, 2, 3);", L"expecting ), found ','@1:9"},
  ErrorCase{L"rand(5);", L"expecting ), found '5'@1:6"},
  ErrorCase{L"sin x;", L"expecting (, found 'x'@1:5"},
  ErrorCase{L"rand;", L"expecting (, found ';'@1:5"}
));

TEST_F(ParserTest, ErrorTextNamesTheFileAndPosition) {
  try {
    Parse(L"var a;\nvar b, c;");
    FAIL() << "no error";
  } catch (const antlr::RecognitionException& error) {
    // The reported place is the comma, the sixth character of the second line. DescribeAntlrError
    // puts file and position in front of the message, which the exception keeps apart.
    EXPECT_EQ(DescribeAntlrError(error), L"test.orx (2, 6): unexpected token: ,");
    EXPECT_EQ(error.getFilename(), "test.orx");
  }
  try {
    Parse(L"break\n  x;");
    FAIL() << "no error";
  } catch (const antlr::RecognitionException& error) {
    // A line break does not end a statement, so the missing ";" is noticed only at the next token,
    // on the following line.
    EXPECT_EQ(DescribeAntlrError(error), L"test.orx (2, 3): expecting ;, found 'x'");
  }
}

// Errors of the lexer and of the include machinery are no syntax errors: a trial parse of a block
// lets them through instead of taking them for a failed trial.
TEST_F(ParserTest, ErrorsOfTheTokenStreamPassThroughTrialParses) {
  // In both texts the fault lies inside the outer braces, so it comes up while these are being
  // tried as a block. If the trial swallowed it, the braces would be read as a vector and a
  // misleading syntax error would come out.
  EXPECT_THROW(Parse(L"{ a; @ }"), antlr::TokenStreamRecognitionException);
  EXPECT_THROW(Parse(L"{ { a; } #include \"other.orx\" }"), CError);
}

// ---------------------------------------------------------------------------------------------
// Node types, texts and positions

TEST_F(ParserTest, AssignmentIsAMadeNodeAtItsLeftOperand) {
  const SyntaxTree tree = Parse(L"  a = b\n = c;\n\nv.x *= 2;");
  const LineAST* outer = At(tree, {});
  // The value is the first child, so this is "b = c", which the outer assignment takes as its
  // value.
  const LineAST* inner = At(tree, {0});
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->getType(), CScriptParserTokenTypes::ASSIGN);
  // A made node has no token and so no text; its type alone tells which operator it is.
  EXPECT_EQ(outer->getText(), "");
  EXPECT_EQ(inner->getText(), "");
  EXPECT_EQ(PositionOf(outer), (SourcePosition{1, 3, fileIndex_}));
  // The inner assignment stands at "b", column 7 of the first line, although its own "=" is on the
  // second.
  EXPECT_EQ(PositionOf(inner), (SourcePosition{1, 7, fileIndex_}));

  const LineAST* compound = dynamic_cast<const LineAST*>(tree->getNextSibling().get());
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->getType(), CScriptParserTokenTypes::STAR_ASSIGN);
  EXPECT_EQ(compound->getType(), 250);
  // The left operand here is the member access, whose node stands at its dot, so the assignment is
  // at column 2 and not at the "v" in column 1.
  EXPECT_EQ(PositionOf(compound), (SourcePosition{4, 2, fileIndex_}));
}

TEST_F(ParserTest, RetypedNodesKeepTheirTokensTextAndPosition) {
  const SyntaxTree tree = Parse(L"-f(x).y[1];\nobj.\"m\";\nobj.mass;\nobj.count();\nx++;");
  // In "-f(x).y[1]" the operator applied last is on top, so each step down the first child goes
  // from the sign to the index, the dot and then the call, against the order in which they are
  // applied.
  const LineAST* minus = At(tree, {});
  const LineAST* index = At(tree, {0});
  const LineAST* dot = At(tree, {0, 0});
  const LineAST* call = At(tree, {0, 0, 0});
  // One check is enough: the call lies deepest, so the nodes above it on the path exist as well.
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(minus->getType(), CScriptParserTokenTypes::UNARY_MIN);
  EXPECT_EQ(minus->getText(), "-");
  EXPECT_EQ(PositionOf(minus), (SourcePosition{1, 1, fileIndex_}));
  EXPECT_EQ(index->getText(), "[");
  EXPECT_EQ(PositionOf(index), (SourcePosition{1, 8, fileIndex_}));
  EXPECT_EQ(dot->getType(), CScriptParserTokenTypes::T_DOT);
  EXPECT_EQ(PositionOf(dot), (SourcePosition{1, 6, fileIndex_}));
  // The call was made from its opening parenthesis, hence the text "(" and column 3 instead of the
  // name's column 2.
  EXPECT_EQ(call->getText(), "(");
  EXPECT_EQ(PositionOf(call), (SourcePosition{1, 3, fileIndex_}));

  antlr::RefAST statement = tree->getNextSibling();
  // The types are in the order of the three statements that follow in the text, and the loop moves
  // on by one sibling for each. In all three the dot is the fourth character of the line.
  for (const int type : {CScriptParserTokenTypes::T_DOT_STR,
                         CScriptParserTokenTypes::T_DOT_BUILD_IN_PROPERTY,
                         CScriptParserTokenTypes::T_DOT_BUILD_IN_METHOD}) {
    const auto* node = dynamic_cast<const LineAST*>(statement.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getType(), type);
    EXPECT_EQ(node->getText(), ".");
    EXPECT_EQ(node->column, 4);
    statement = statement->getNextSibling();
  }
  // After three steps the walk has reached the last statement, "x++".
  EXPECT_EQ(statement->getType(), CScriptParserTokenTypes::POST_INC);
  EXPECT_EQ(statement->getText(), "++");
}

TEST_F(ParserTest, IndexNodesStandAtTheirBrackets) {
  const SyntaxTree tree = Parse(L"a[1] [2];");
  // The outer node is the second index, whose bracket is at column 6 after the space; its first
  // child is the first index at column 2.
  EXPECT_EQ(PositionOf(At(tree, {})), (SourcePosition{1, 6, fileIndex_}));
  EXPECT_EQ(PositionOf(At(tree, {0})), (SourcePosition{1, 2, fileIndex_}));
}

TEST_F(ParserTest, VectorLiteralStandsAtItsBrace) {
  const SyntaxTree tree = Parse(L"x =\n   {};\ny = { 1,\n 2 };");
  const LineAST* empty = At(tree, {0});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getType(), CScriptParserTokenTypes::VECTOR_EXPR);
  // Unlike an assignment, a vector node carries the name of its type as text.
  EXPECT_EQ(empty->getText(), "VECTOR_EXPR");
  // Path {0} leads to the vector because an assignment's value comes before its target. The brace
  // on the second line gives the position, not the "x" or "=" above it.
  EXPECT_EQ(PositionOf(empty), (SourcePosition{2, 4, fileIndex_}));
  const SyntaxTree second = tree->getNextSibling();
  EXPECT_EQ(PositionOf(At(second, {0})), (SourcePosition{3, 5, fileIndex_}));
  // The elements keep their own lines.
  EXPECT_EQ(PositionOf(At(second, {0, 1})), (SourcePosition{4, 2, fileIndex_}));
}

TEST_F(ParserTest, BlockBodyAndParameterListStandAtTheirBrackets) {
  const SyntaxTree tree = Parse(L"  { }\nfunction f (a)\n  { };\nclass C { };");
  EXPECT_EQ(PositionOf(At(tree, {})), (SourcePosition{1, 3, fileIndex_}));
  const SyntaxTree function = tree->getNextSibling();
  // A function's children are its name, its parameter list and its body, in that order. The list
  // stands at "(", column 12, and the body at "{" on the next line.
  EXPECT_EQ(PositionOf(At(function, {1})), (SourcePosition{2, 12, fileIndex_}));
  EXPECT_EQ(PositionOf(At(function, {2})), (SourcePosition{3, 3, fileIndex_}));
  // A left-out parameter list has no place of its own.
  const SyntaxTree klass = function->getNextSibling();
  EXPECT_EQ(At(klass, {1})->getType(), CScriptParserTokenTypes::FORMAL_ARGLIST);
  // The list is made without a token and never placed, so its line and column stay 0 while the
  // file is still filled in. Code that reports positions must expect such nodes.
  EXPECT_EQ(PositionOf(At(klass, {1})), (SourcePosition{0, 0, fileIndex_}));
}

TEST_F(ParserTest, CaseGroupsStandAtTheirFirstLabel) {
  const SyntaxTree tree = Parse(L"switch (k) {\n  case 1: x;\n    default: y;\n}");
  // Child 0 of a switch is the expression, so the groups begin at index 1.
  EXPECT_EQ(PositionOf(At(tree, {1})), (SourcePosition{2, 3, fileIndex_}));
  EXPECT_EQ(PositionOf(At(tree, {2})), (SourcePosition{3, 5, fileIndex_}));
  const LineAST* statements = At(tree, {1, 1});
  EXPECT_EQ(statements->getType(), CScriptParserTokenTypes::SLIST);
  // The statement list inside a group is a made node that gets no position, even when it holds
  // statements with places of their own.
  EXPECT_EQ(PositionOf(statements), (SourcePosition{0, 0, fileIndex_}));
}

TEST_F(ParserTest, ForClausesHaveNoPlaceButTheirListsDo) {
  const SyntaxTree tree = Parse(L"for (a, b; c;\n  -d) x;");
  // The three clause nodes are the first children of the "for", and the body comes after them as
  // child 3.
  for (const int clause : {0, 1, 2}) {
    const LineAST* node = At(tree, {clause});
    EXPECT_EQ(node->getText(), "");
    EXPECT_EQ(PositionOf(node), (SourcePosition{0, 0, fileIndex_}));
  }
  // An expression list stands at its first expression: "a" at column 6, and the "-" of "-d" on the
  // second line.
  EXPECT_EQ(PositionOf(At(tree, {0, 0})), (SourcePosition{1, 6, fileIndex_}));
  EXPECT_EQ(PositionOf(At(tree, {2, 0})), (SourcePosition{2, 3, fileIndex_}));
}

// A function body is parsed once, a statement-level block once in trial and once for real: in
// neither case may the trial leave nodes behind.
TEST_F(ParserTest, NestedBlocksAreBuiltOnce) {
  // Nodes left over from a trial would show in this text as repeated or additional children.
  EXPECT_EQ(Printed(L"{ { { a; } } }\nfunction f() { { b; } };"),
            L"#(BLOCK #(BLOCK #(BLOCK a))) #(function f FORMAL_ARGLIST #(BODY #(BLOCK b)))");
}

// A chain of binary operators is walked down its left edge in a loop, so the whole chain is one
// level of nesting however long it is: generated sums and polynomials of any length parse, in the
// tree the operators' precedence gives. Postfix chains and nested conditionals recurse in the
// walkers: each of their operators is a level, and too many are a syntax error at the operator
// that goes too deep.
TEST_F(ParserTest, BinaryChainsAreOneLevelAndPostfixChainsOneLevelPerOperator) {
  const auto chain = [](const wchar_t* first, const wchar_t* link, int links) {
    std::wstring text = first;
    for (int i = 0; i < links; ++i) text += link;
    return text;
  };
  // One link of each binary operator, and two mixed ones in which precedence changes at every
  // step. At 100000 links, a parser that recursed once per operator would run out of nesting
  // levels or of stack.
  for (const wchar_t* link : {L"+1", L"-1", L"*2", L"/3", L"%4", L"<<1", L"<1", L"==1", L"!=1", L"&1", L"^1",
                              L"|1", L"&&b", L"||b", L"*2+1", L"+1*2"}) {
    SCOPED_TRACE(NarrowLatin1(link));
    const SyntaxTree tree = Parse(L"x = " + chain(L"a", link, 100000) + L";");
    ASSERT_TRUE(tree);
  }
  // The printer goes down the left edge in a loop too.
  const std::wstring printed = Printed(L"x = " + chain(L"a", L"+1", 100000) + L";");
  EXPECT_EQ(printed.substr(0, 16), L"#(= #(+ #(+ #(+ ");
  // The text begins with "#(= ", followed by 100000 openings "#(+ " of four characters each, so
  // the innermost operand starts at 4 + 400000.
  EXPECT_EQ(printed.substr(4 + 4 * 100000, 6), L"a 1) 1");
  EXPECT_EQ(printed.substr(printed.size() - 9), L" 1) 1) x)");
  // One "#" for each "+" and one for the assignment.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), L'#'), 100001);
  EXPECT_EQ(Printed(L"x = a * 2 + b - c * d / e;"),
            L"#(= #(- #(+ #(* a 2) b) #(/ #(* c d) e)) x)");
  for (const wchar_t* link : {L"[0]", L".a", L"(1)", L"?b:c"}) {
    // These links do cost a level each: 200 of them parse and 20000 do not. Only the start of the
    // message is compared, so the exact limit stays free to change within that span.
    SCOPED_TRACE(NarrowLatin1(link));
    EXPECT_NO_THROW(Parse(L"x = " + chain(L"a", link, 200) + L";"));
    const std::wstring error = ErrorOf(L"x = " + chain(L"a", link, 20000) + L";");
    EXPECT_EQ(error.rfind(L"nesting too deep@1:", 0), 0u) << NarrowLatin1(error);
  }
  // The levels of a postfix chain end with it: chains side by side do not add up.
  EXPECT_NO_THROW(Parse(L"y = (" + chain(L"a", L"[0]", 200) + L") * (" + chain(L"a", L"[0]", 200) + L");"));
  // Parentheses around a chain's operands still nest: each pair is a level.
  const std::wstring nested = L"x = " + chain(L"", L"(1+", 300) + L"1" + std::wstring(300, L')') + L";";
  EXPECT_EQ(ErrorOf(nested).rfind(L"nesting too deep@1:", 0), 0u);
}

// One operator between two names or literals (x + 1, i < n) is read without going through the
// levels of the operators: the node, its operands, their positions and the nesting counted are
// what the operator's level makes of the same text where it is read the long way (here as the
// condition of a ?:).
TEST_F(ParserTest, OneOperatorBetweenTwoOperandsIsReadAsItsLevelReadsIt) {
  for (const wchar_t* op : {L"||", L"&&", L"|", L"^", L"&", L"!=", L"==", L"<", L">", L"<=", L">=", L"<<",
                            L">>", L"+", L"-", L"/", L"%", L"*"}) {
    SCOPED_TRACE(NarrowLatin1(op));
    // Both texts put this piece right after "x = ", so its tokens have the same columns in both
    // and the positions can be compared directly.
    const std::wstring text = std::wstring(L"a ") + op + L" \"t\"";
    const SyntaxTree quick = Parse(L"x = " + text + L";");
    const SyntaxTree long_way = Parse(L"x = " + text + L" ? 1 : 2;");
    const LineAST* made = At(quick, {0});
    // Path {0} is the "?:" node and the second 0 its condition, which is the same operator read
    // through the levels.
    const LineAST* read = At(long_way, {0, 0});
    ASSERT_NE(made, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(PrintTree(made), PrintTree(read));
    // The three paths are the operator itself, its left operand and its right operand.
    for (std::initializer_list<int> path : {std::initializer_list<int>{}, {0}, {1}}) {
      const LineAST* a = At(quick, {0});
      const LineAST* b = At(long_way, {0, 0});
      for (const int index : path) {
        // The runtime's reference type takes no pointer to const. It keeps its count with the
        // node, so this short-lived reference shares the tree's count and does not free the node.
        a = At(antlr::RefAST(const_cast<LineAST*>(a)), {index});
        b = At(antlr::RefAST(const_cast<LineAST*>(b)), {index});
      }
      EXPECT_EQ(PositionOf(a), PositionOf(b));
    }
  }
  // Too deep inside parentheses at the same operator as a chain of two.
  bool failed = false;
  bool passed = false;
  // The range is chosen to lie across the nesting limit. At each depth the short and the long way
  // must agree, both on success and on the exact error with its column.
  for (int depth = 250; depth <= 258; ++depth) {
    SCOPED_TRACE(depth);
    const auto nested = [depth](const wchar_t* inside) {
      return L"x = " + std::wstring(depth, L'(') + inside + std::wstring(depth, L')') + L";";
    };
    const std::wstring error = ErrorOf(nested(L"a + b"));
    EXPECT_EQ(error, ErrorOf(nested(L"a + b + c")));
    (error == L"<no error>" ? passed : failed) = true;
  }
  // Guards the loop itself: if the limit moved out of the range, the comparisons would cover only
  // one side of it and still pass. The depths must then be adapted.
  EXPECT_TRUE(failed);
  EXPECT_TRUE(passed);
}

// Whether a "{" begins a block is tried once per brace: nested blocks used to be tried again for
// every enclosing block, which took time exponential in their depth (60 levels would never end).
TEST_F(ParserTest, DeeplyNestedBlocksParseWithoutTryingThemAgainAndAgain) {
  // Sixty braces are far below the nesting limit, so only the time is at stake: with two tries per
  // level the work would double sixty times. The nest occurs twice in a row, which must give two
  // sibling blocks.
  const std::wstring nested = std::wstring(60, L'{') + L"a;" + std::wstring(60, L'}');
  const SyntaxTree tree = Parse(nested + L"\n" + nested);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->getType(), CScriptParser::BLOCK);
  ASSERT_TRUE(tree->getNextSibling());
  EXPECT_EQ(tree->getNextSibling()->getType(), CScriptParser::BLOCK);
}

TEST_F(ParserTest, NodesCarryTheTextsFileIndex) {
  // The fixture has made test.orx the current file, so this shows that the index handed to
  // ParseText decides. The paths cover nodes made without a token as well as nodes that come from
  // one: the assignment, the vector, the call inside it and the target.
  const SyntaxTree tree = ParseText(L"x = {a, f(1)};", kImmediateFileIndex);
  for (const LineAST* node : {At(tree, {}), At(tree, {0}), At(tree, {0, 1}), At(tree, {1})}) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->fileIndex, kImmediateFileIndex);
  }
}

// ---------------------------------------------------------------------------------------------
// Token names and the node factory

TEST_F(ParserTest, AnswersTokenNamesFromTheSharedTable) {
  // The parser is only asked for names and never run, so an empty text will do.
  CTextLexer lexer(L"", fileIndex_, nullptr);
  CScriptParser parser(lexer.Lexer());
  EXPECT_EQ(parser.getNumTokens(), kTokenTypeCount);
  for (int type = 0; type < kTokenTypeCount; ++type) {
    EXPECT_STREQ(parser.getTokenName(type), NarrowTokenNames()[type]) << type;
    EXPECT_STREQ(parser.getTokenNames()[type], NarrowTokenNames()[type]) << type;
  }
  // One past the last type gives null instead of reading beyond the table.
  EXPECT_EQ(parser.getTokenName(kTokenTypeCount), nullptr);
}

TEST_F(ParserTest, FactoryMakesLineNodesForEveryType) {
  antlr::ASTFactory factory("LineAST", &LineAST::factory);
  CTextLexer lexer(L"", fileIndex_, nullptr);
  CScriptParser parser(lexer.Lexer());
  parser.initializeASTFactory(factory);
  // A sample across the range of types. A plain node of the runtime would fail the cast, and code
  // that reads line, column and file index from tree nodes relies on it succeeding.
  for (const int type : {4, 85, 239, 292}) {
    const antlr::RefAST node = factory.create(type);
    EXPECT_NE(dynamic_cast<const LineAST*>(node.get()), nullptr) << type;
    EXPECT_EQ(node->getType(), type);
  }
}

// ---------------------------------------------------------------------------------------------
// Every keyword in its place

// The keywords by the role the grammar gives them.
const std::set<int> kConstructions = {61,  77,  78,  79,  80,  81,  82,  83,  84,  86,  87,
                                      88,  89,  90,  91,  92,  93,  94,  95,  96,  102, 103,
                                      129, 130, 131, 132, 134, 135, 136, 138, 139, 232};
// Keywords that may be called after a dot. 138, createObject, is listed among the constructions
// too because it also works without an object.
const std::set<int> kMethods = {118, 138, 140, 141, 142, 143, 144, 145, 146, 147,
                                149, 150, 151, 152, 153, 154, 155, 156, 157, 158,
                                159, 160, 161, 162, 163, 164, 165, 166, 233};
// These take exactly one argument; a comma after it is an error.
const std::set<int> kOneArgumentFunctions = {100, 101, 104, 105, 106, 107, 108, 109,
                                             110, 111, 112, 113, 114, 116, 117, 121,
                                             125, 127, 128, 137, 226, 227, 230};
// These take exactly two arguments, so one alone is an error at the closing parenthesis.
const std::set<int> kTwoArgumentFunctions = {115, 119, 120, 122, 123, 225, 228, 229};
// Keywords that are complete expressions without parentheses. Leaves() adds the types from 26 to
// 60 to them.
const std::set<int> kObjectLeaves = {24, 25, 97, 98, 99, 126, 62, 133, 236, 237, 238};

std::set<int> Properties() {
  // Four properties lie apart from the block of types 167 to 223 that the loop adds, which makes
  // 61 in all.
  std::set<int> properties = {148, 231, 234, 235};
  for (int type = 167; type <= 223; ++type) properties.insert(type);
  return properties;
}

std::set<int> Leaves() {
  std::set<int> leaves = kObjectLeaves;
  for (int type = 26; type <= 60; ++type) leaves.insert(type);
  return leaves;
}

std::wstring Keyword(int type) {
  // Drops the quotes that the table keeps around keywords; types without quotes, such as the dot,
  // must not be passed in.
  const std::wstring name = TokenName(type);
  return name.substr(1, name.size() - 2);
}

TEST_F(ParserTest, EveryKeywordParsesInItsRoleOnly) {
  const std::set<int> properties = Properties();
  const std::set<int> leaves = Leaves();
  for (int type = 24; type <= 238; ++type) {
    // The dot lies inside the keyword range and has no quoted name.
    if (type == CScriptParserTokenTypes::T_DOT) continue;
    const std::wstring k = Keyword(type);
    SCOPED_TRACE(NarrowLatin1(k));
    const bool member = kMethods.count(type) != 0 || properties.count(type) != 0;
    if (type >= 63 && type <= 76) {
      continue;  // statement keywords, tested with their statements
    } else if (kConstructions.count(type) != 0) {
      // Called with two arguments as a statement and with none inside an expression, which shows
      // that the number is not fixed and that both places accept the call.
      EXPECT_EQ(Printed(k + L"(1, 2);"), L"#(" + k + L" 1 2)");
      EXPECT_EQ(Printed(L"x = " + k + L"();"), L"#(= " + k + L" x)");
    } else if (kOneArgumentFunctions.count(type) != 0) {
      EXPECT_EQ(Printed(k + L"(1);"), L"#(" + k + L" 1)");
      // The comma follows the keyword, "(" and "1", so it stands at the keyword's length plus 3:
      // for "sin" that is column 6.
      EXPECT_EQ(ErrorOf(k + L"(1, 2);"), L"expecting ), found ','@1:" +
                                            std::to_wstring(k.size() + 3));
    } else if (kTwoArgumentFunctions.count(type) != 0) {
      EXPECT_EQ(Printed(k + L"(1, 2);"), L"#(" + k + L" 1 2)");
      // The same sum applies to the ")" in "pow(1)", which comes where the second argument's comma
      // is due.
      EXPECT_EQ(ErrorOf(k + L"(1);"), L"expecting ,, found ')'@1:" +
                                         std::to_wstring(k.size() + 3));
    } else if (type == 224) {
      EXPECT_EQ(Printed(k + L"(1, 2, 3, 4);"), L"#(" + k + L" 1 2 3 4)");
    } else if (type == 124) {
      EXPECT_EQ(Printed(k + L"();"), k);
    } else if (leaves.count(type) != 0) {
      EXPECT_EQ(Printed(k + L";"), k);
      // The second form shows that the keyword can be an operand and not only a statement of its
      // own.
      EXPECT_EQ(Printed(L"x = -" + k + L";"), L"#(= #(UNARY_MIN " + k + L") x)");
    } else {
      // Members are checked further down; a keyword that is in no set at all ends here and fails.
      EXPECT_TRUE(member) << "keyword without a role";
    }
    // A separate check, not another branch of the chain above, because createObject has to pass
    // both as a construction and as a method.
    if (kMethods.count(type) != 0) {
      EXPECT_EQ(Printed(L"o." + k + L"(1, 2);"),
                L"#(T_DOT_BUILD_IN_METHOD o #(" + k + L" 1 2))");
    } else if (properties.count(type) != 0) {
      EXPECT_EQ(Printed(L"o." + k + L";"), L"#(T_DOT_BUILD_IN_PROPERTY o " + k + L")");
    } else {
      // The keyword begins right after "o.", at column 3. Being valid elsewhere does not make it a
      // member.
      EXPECT_EQ(ErrorOf(L"o." + k + L";"), L"unexpected token: " + k + L"@1:3");
    }
    // Methods and properties mean nothing without an object. createObject is left out since it may
    // begin an expression.
    if (member && kConstructions.count(type) == 0) {
      EXPECT_EQ(ErrorOf(L"x = " + k + L";"), L"unexpected token: " + k + L"@1:5");
    }
    // Applies to all keywords that get this far: none can be used as the name of a variable.
    EXPECT_EQ(ErrorOf(L"var " + k + L";"), L"expecting IDENT, found '" + k + L"'@1:5");
  }
}

// The role lists above cover each keyword, and only one role apart from createObject's two.
TEST(KeywordRoles, CoverEveryKeywordOnce) {
  // A multiset keeps repeats, so a keyword listed under two roles is counted twice instead of
  // vanishing.
  std::multiset<int> roles;
  for (const auto* set : {&kConstructions, &kMethods, &kOneArgumentFunctions,
                          &kTwoArgumentFunctions}) {
    roles.insert(set->begin(), set->end());
  }
  for (const int type : Properties()) roles.insert(type);
  for (const int type : Leaves()) roles.insert(type);
  // The two functions that the test above handles by number because their argument counts fit none
  // of the sets.
  roles.insert({124, 224});
  for (int type = 63; type <= 76; ++type) roles.insert(type);
  for (int type = 24; type <= 238; ++type) {
    if (type == 85) continue;
    // A new keyword must be put into exactly one set; a count of 0 here means that it was
    // forgotten.
    EXPECT_EQ(roles.count(type), type == 138 ? 2u : 1u) << type;
  }
  // The range 24 to 238 has 215 types; leaving out the dot makes 214, and the second role of
  // createObject brings it back to 215. A larger total means that a set holds a type outside the
  // range.
  EXPECT_EQ(roles.size(), 215u);
}

}  // namespace
