// The hover evaluator of data tips: a second tree grammar over the same syntax trees as the
// executing walker (shared vocabulary, imported as ScriptTokenTypes.txt). The parser generator
// turns it into CHoverEvaluator. It does not run the script: it walks the kept tree of the last
// run in source order, passes over what lies before the target line, evaluates the nodes of the
// target line from left to right without side effects, and throws the value reached so far (a
// `value`) at the first node that begins beyond the pointer. The position tests and the
// describers are in hover_evaluator_base.cpp.

header "post_include_cpp" {
#include "interp/builtin_functions.h"
#include "interp/script_walker_support.h"
#include "script/vector_builtins.h"
}

header "pre_include_hpp" {
#include "interp/hover_evaluator_base.h"
#include "script/root_context.h"
#include "script/value.h"
}

options {
  language = "Cpp";
}

class CHoverEvaluator extends TreeParser("CHoverEvaluatorBase");

options {
  importVocab = Script;
  // Every exception ends the walk; no rule recovers from one.
  defaultErrorHandler = false;
}

{
protected:
  value ExpressionValue(const antlr::RefAST& node) override { return expression(node); }
}

// ---------------------------------------------------------------------------------------------
// Statements and declarations
// ---------------------------------------------------------------------------------------------

// The top-level statements, from the first node on, while they are statements.
program
{ m_found = false; m_showValue = true; }
  : ( statement )*
  ;

// One statement. Every part of it is walked once, whatever a condition says; nothing loops,
// no scope is opened and every expression's value is dropped.
statement
{ EnterStatement(_t); value dropped; }
  : #(BLOCK ( statement )* )
  | EMPTY_STAT
  | #("if" dropped=expression statement ( statement )? )
  | #("for" #(FOR_INIT ( expressionList | declaration )? )
            #(FOR_CONDITION ( dropped=expression )? )
            #(FOR_ITERATOR ( expressionList )? )
            statement )
  | #("while" dropped=expression statement )
  | #("switch" dropped=expression ( caseGroup )* )
  | "break"
  | #("return" ( dropped=expression )? )
  | declaration
  | dropped=expression
  ;

// The labels of a case group, then its statements.
caseGroup
{ value dropped; }
  : #(CASE_GROUP ( #("case" dropped=expression) | "default" )+ #(SLIST ( statement )* ) )
  ;

// `var`, `ivar`, `class` and `function`: skipped whole before the target line; on it, the name
// and its value describe the tip. Nothing is declared.
declaration
{
  if (!EnterDeclaration(_t)) {
    _retTree = NextSiblingOf(_t);
    return;
  }
  value dropped;
}
  : #("var" v:IDENT { DescribeVariable(v); } ( dropped=expression )? )
  | #("ivar" iv:IDENT { DescribeVariable(iv); } ( dropped=expression )? )
  | #("class" c:IDENT { DescribeDeclaredClass(c); } #(FORMAL_ARGLIST ( IDENT )* ) #(BODY ( statement )* ) )
  // The parameters and the body of a function are not walked.
  | #("function" f:IDENT { DescribeDeclaredFunction(f); } FORMAL_ARGLIST BODY )
  ;

// Expressions evaluated for the tip alone.
expressionList
{ value dropped; }
  : #(ELIST ( dropped=expression )* )
  ;

// Argument expressions from the first one on, while they are expressions; their values dropped.
arguments
{ value dropped; }
  : ( dropped=expression )*
  ;

// ---------------------------------------------------------------------------------------------
// Expressions
// ---------------------------------------------------------------------------------------------

// One expression node: skipped whole before the target line, the end of the search beyond the
// pointer; at the pointer, its value (when it has one) becomes the value found so far.
expression returns [value r]
{
  if (!EnterExpression(_t)) {
    _retTree = NextSiblingOf(_t);
    return r;
  }
  // A chain of binary operators is as deep as it is long: walked in a loop, not by the rules.
  if (IsChainTop(_t)) {
    r = ChainValue(_t);
    CompleteExpression(r);
    _retTree = NextSiblingOf(_t);
    return r;
  }
}
  : r=expressionKind { CompleteExpression(r); }
  ;

// The value of an expression node at the pointer: what the executing walker computes, with every
// action that changes the program's state removed. An empty result leaves the value found so far.
expressionKind returns [value r]
{ value a; value b; ValueList args; const antlr::RefAST node = _t; }
  // Literals, constants and names.
  : NUM_INT        { r = value(DecimalLiteralValue(node->getText())); }
  | NUM_HEX        { r = value(HexLiteralValue(node->getText())); }
  | NUM_FLOAT      { r = value(FloatLiteralValue(node->getText())); }
  | STRING_LITERAL { r = value(TextOf(node)); }
  | CHAR_LITERAL   { r = value(TextOf(node)); }
  | "true"         { r = value(std::int32_t{1}); }
  | "false"        { r = value(std::int32_t{0}); }
  | namedConstant  { r = value(NamedConstantValue(node->getType())); }
  | "newline"      { r = value(L"\n"); }
  | "version"      { r = value(L"1,5,0,3"); }
  | id:IDENT       { r = LookupCopy(id); }
  | "self"
  | "factory"      { DescribeObject(node); r = FactoryObject(); }
  | "scene"        { DescribeObject(node); r = SceneObject(); }
  | "simulator"    { DescribeObject(node); r = SimulatorObject(); }

  // Operators, as executed.
  | #(UNARY_MIN a=expression)  { value::Negate(a, r); }
  | #(UNARY_PLUS a=expression) { r = a.Deref(); }
  | #(BNOT a=expression)       { value::BitNot(a, r); }
  | #(LNOT a=expression)       { value::Not(a, r); }
  | #(STAR a=expression b=expression)      { value::Multiply(a, b, r); }
  | #(DIV a=expression b=expression)       { value::Divide(a, b, r); }
  | #(MOD a=expression b=expression)       { value::Modulo(a, b, r); }
  | #(PLUS a=expression b=expression)      { value::Add(a, b, r); }
  | #(MINUS a=expression b=expression)     { value::Subtract(a, b, r); }
  | #(SL a=expression b=expression)        { value::ShiftLeft(a, b, r); }
  | #(SR a=expression b=expression)        { value::ShiftRight(a, b, r); }
  | #(LT a=expression b=expression)        { value::Less(a, b, r); }
  | #(GT a=expression b=expression)        { value::Greater(a, b, r); }
  | #(LE a=expression b=expression)        { value::LessEqual(a, b, r); }
  | #(GE a=expression b=expression)        { value::GreaterEqual(a, b, r); }
  | #(EQUAL a=expression b=expression)     { value::Equal(a, b, r); }
  | #(NOT_EQUAL a=expression b=expression) { value::NotEqual(a, b, r); }
  | #(BAND a=expression b=expression)      { value::BitAnd(a, b, r); }
  | #(BXOR a=expression b=expression)      { value::BitXor(a, b, r); }
  | #(BOR a=expression b=expression)       { value::BitOr(a, b, r); }
  | #(LAND a=expression b=expression)      { value::LogicalAnd(a, b, r); }
  | #(LOR a=expression b=expression)       { value::LogicalOr(a, b, r); }

  // Assignments store nothing: the right-hand side, then the target's current value.
  | #(ASSIGN a=expression r=expression)
  | #(PLUS_ASSIGN a=expression r=expression)
  | #(MINUS_ASSIGN a=expression r=expression)
  | #(STAR_ASSIGN a=expression r=expression)
  | #(DIV_ASSIGN a=expression r=expression)
  | #(MOD_ASSIGN a=expression r=expression)
  | #(POST_INC a=expression)
  | #(POST_DEC a=expression)

  // No array is built from a brace list, and the brace itself has no tip: the node's name,
  // found as its text, is dropped.
  | #(VECTOR_EXPR { m_result = value(); } arguments)

  // Member reads by name and indexing, as copies.
  | #(T_DOT a=expression member:IDENT)                  { r = ReadNamedMember(a, member); }
  | #(T_DOT_STR a=expression quoted:STRING_LITERAL)     { r = ReadNamedMember(a, quoted); }
  | #(INDEX_OP a=expression b=expression)               { r = ReadElement(a, b); }

  // Built-in members: methods are only described, properties read through their getters.
  | #(T_DOT_BUILD_IN_METHOD a=expression method:.)
    { if (DescribeMethod(method, a)) arguments(FirstChildOf(method)); }
  | #(T_DOT_BUILD_IN_PROPERTY a=expression property:.) { r = ReadProperty(property, a); }

  // A call evaluates its callee and arguments and calls nothing.
  | #(FUNCTION_CALL { m_description = L"function"; } a=expression arguments)

  // Constructions, `solve` and the functions with an effect are only described: "class " or
  // "function " and the keyword.
  | #("array" { DescribeClass(node); } arguments)
  | #("State" { DescribeClass(node); } arguments)
  | #("Mesh" { DescribeClass(node); } arguments)
  | #("Box" { DescribeClass(node); } arguments)
  | #("Cylinder" { DescribeClass(node); } arguments)
  | #("Sphere" { DescribeClass(node); } arguments)
  | #("HollowCylinder" { DescribeClass(node); } arguments)
  | #("Light" { DescribeClass(node); } arguments)
  | #("PointJoint" { DescribeClass(node); } arguments)
  | #("FixedAxisJoint" { DescribeClass(node); } arguments)
  | #("FreeAxisJoint" { DescribeClass(node); } arguments)
  | #("Spring" { DescribeClass(node); } arguments)
  | #("Damper" { DescribeClass(node); } arguments)
  | #("Force" { DescribeClass(node); } arguments)
  | #("Arrow" { DescribeClass(node); } arguments)
  | #("AbsForce" { DescribeClass(node); } arguments)
  | #("RelForce" { DescribeClass(node); } arguments)
  | #("Texture" { DescribeClass(node); } arguments)
  | #("VideoTexture" { DescribeClass(node); } arguments)
  | #("EnvTexture" { DescribeClass(node); } arguments)
  | #("Material" { DescribeClass(node); } arguments)
  | #("Trace" { DescribeClass(node); } arguments)
  | #("Graph" { DescribeClass(node); } arguments)
  | #("Canvas" { DescribeClass(node); } arguments)
  | #("FEElement" { DescribeClass(node); } arguments)
  | #("solve" { DescribeClass(node); } arguments)
  | #("print" { DescribeFunction(node); } arguments)
  | #("RGB" { DescribeFunction(node); } arguments)
  | #("WaitFrame" { DescribeFunction(node); } arguments)
  | #("eval" { DescribeFunction(node); } arguments)
  | #("syncExtLock" { DescribeFunction(node); } arguments)
  | #("createObject" { DescribeFunction(node); } arguments)
  | #("getObject" { DescribeFunction(node); } arguments)
  | #("pitchYawRollToQuaternion" arguments) { DescribeFunction(node); }
  | "rand" { r = value(std::int32_t{0}); }
  | #("srand" a=expression)

  // Functions of numbers and vectors, as executed.
  | r=numberFunction
  | #("abs" a=expression)              { r = AbsoluteValue(a); }
  | #("sgn" a=expression)              { r = SignOf(a); }
  | #("max" a=expression b=expression) { r = Maximum(a, b); }
  | #("min" a=expression b=expression) { r = Minimum(a, b); }
  | #("norm" a=expression)             { r = CallVectorOperation(BuiltinLength, {a}); }
  | #("cross" a=expression b=expression) { r = CallVectorOperation(BuiltinCross, {a, b}); }
  | #("dot" a=expression b=expression)   { r = CallVectorOperation(BuiltinDot, {a, b}); }
  | #("rotAxisToQuaternion" a=expression b=expression)
    { r = CallVectorOperation(BuiltinRotAxisToQuaternion, {value(a.ToDouble()), b}); }
  | #("quaternionAngle" a=expression) { r = CallVectorOperation(BuiltinQuaternionAngle, {a}); }
  | #("quaternionAxis" a=expression)  { r = CallVectorOperation(BuiltinQuaternionAxis, {a}); }
  ;

// A named constant of the language.
namedConstant
  : "GRAPH_MIN_Y" | "GRAPH_MAX_Y" | "GRAPH_ON_SIM" | "GRAPH_ON_WAITFRAME" | "GRAPH_ON_UPDATE"
  | "FACE_TOP" | "FACE_BOTTOM" | "FACE_LEFT" | "FACE_RIGHT" | "FACE_FRONT" | "FACE_BACK"
  | "FACE_SIDE" | "FACE_INNER_SIDE"
  | "LIGHT_POINT" | "LIGHT_SPOT" | "LIGHT_DIRECTIONAL"
  | "VT_STOP" | "VT_PLAY" | "VT_PAUSE" | "VT_NEXT" | "VT_PREV" | "VT_REWIND" | "VT_LOOP"
  | "FLIP_HORZ" | "FLIP_VERT" | "WRAP_MIRRORED"
  | "SIM_RK1" | "SIM_RK2" | "SIM_RK2A" | "SIM_RK4" | "SIM_RK4A"
  | "SOLVE_MIN" | "SOLVE_MAX" | "SOLVE_EQ" | "DETECT_COLLISION_ALL"
  | "SYNC_NONE" | "SYNC_ONCE" | "SYNC_ALWAYS"
  ;

// A function of numbers: each argument as a double, the result a double.
numberFunction returns [value r]
{ const antlr::RefAST function = _t; value a; value b; }
  : ( #("sqrt" a=expression) | #("sqr" a=expression)
    | #("sin" a=expression) | #("cos" a=expression) | #("tan" a=expression)
    | #("exp" a=expression) | #("ln" a=expression) | #("log" a=expression)
    | #("asin" a=expression) | #("acos" a=expression) | #("atan" a=expression)
    | #("floor" a=expression) | #("ceil" a=expression)
    | #("pow" a=expression b=expression)
    )
    { r = value(NumberFunction(function->getType(), a.ToDouble(), b.ToDouble())); }
  ;
